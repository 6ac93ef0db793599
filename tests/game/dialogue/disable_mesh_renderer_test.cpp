/*
 * Checks which renderers go dark when colliders come near the watcher, and which come back when
 * they leave. The fixture loads one inline scene, and each test teleports objects by transform and
 * steps the engine so that the watcher can notice the change. Results are read from two places:
 * the enabled flag of the renderers and the watcher's own set of entered colliders. The two can
 * differ, since a collider may be in the set while its renderers stay on.
 */
#include "game/dialogue/disable_mesh_renderer.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/log.h"
#include "engine/graphics/graphics.h"
#include "engine/harness/harness.h"
#include "engine/physics/physics.h"
#include "game/register.h"

namespace game {
namespace {

// A watcher at the origin and, far from it, objects that the tests move in and out.
constexpr const char* kScene = R"(scene: HidingTest
objects:
  - name: Watcher
    components:
      - type: DisableMeshRenderer
  - name: Wolf
    tag: Wolf
    layer: 2                 # ignored by ray casts, but watched all the same
    position: [5, 0, 0]
    components:
      - type: SphereCollider
        radius: 0.1
      - type: MeshRenderer
    children:
      - name: Body
        components:
          - type: MeshRenderer
      - name: Tail
        active: false
        components:
          - type: MeshRenderer
      - name: Paw
        tag: Wolf
        position: [0.05, 0, 0]
        components:
          - type: SphereCollider
            radius: 0.1
          - type: MeshRenderer
  - name: DialogueMarker
    tag: Wolf
    position: [-5, 0, 0]
    components:
      - type: SphereCollider
        radius: 0.1
      - type: MeshRenderer
  - name: Tree
    tag: Untagged
    position: [0, 5, 0]
    components:
      - type: SphereCollider
        radius: 0.1
      - type: MeshRenderer
)";

class DisableMeshRendererTest : public ::testing::Test {
 protected:
  // The game's component types are registered before loading because the scene text names
  // DisableMeshRenderer by type. The first step runs with every collider still far from the
  // origin, so tests begin with nothing entered.
  void SetUp() override {
    RegisterGameComponents();
    ASSERT_TRUE(harness_.LoadSceneText(kScene, "HidingTest.yaml"));
    harness_.Step();
  }

  void MoveTo(const std::string& name, glm::vec3 position) {
    harness_.Find(name)->GetTransform().SetPosition(position);
    harness_.Step();
  }
  // Whether every renderer of the object and its descendants (inactive ones too) is on.
  bool AllOn(const std::string& name, bool on) {
    // An object without renderers would pass for either value, so use this only on names that have
    // some.
    for (auto* renderer : harness_.Find(name)->GetComponentsInChildren<engine::Renderer>(true)) {
      if (renderer->Enabled() != on) return false;
    }
    return true;
  }
  DisableMeshRenderer& Watcher() { return *harness_.FindComponent<DisableMeshRenderer>("Watcher"); }

  // Declared before the harness, so it is constructed first and destroyed after it.
  engine::LogCapture quiet_;  // the scene-loaded line
  engine::Harness harness_;
};

TEST_F(DisableMeshRendererTest, HidesACharacterWithAllItsPartsWhileInsideAndShowsItAfter) {
  MoveTo("Wolf", {0.05f, 0, 0});
  EXPECT_TRUE(AllOn("Wolf", false));
  EXPECT_EQ(Watcher().EnteredColliders().size(), 2u);  // the body and the paw
  MoveTo("Wolf", {5, 0, 0});
  EXPECT_TRUE(AllOn("Wolf", true));
  EXPECT_TRUE(Watcher().EnteredColliders().empty());
}

TEST_F(DisableMeshRendererTest, NeverHidesDialogueMarkersOrUntaggedObjects) {
  MoveTo("DialogueMarker", {0, 0, 0});
  MoveTo("Tree", {0, 0, 0});
  EXPECT_TRUE(AllOn("DialogueMarker", true));
  EXPECT_TRUE(AllOn("Tree", true));
  // Both colliders are recorded although neither object is hidden. The marker even carries the
  // Wolf tag, so the tag alone does not decide hiding.
  EXPECT_EQ(Watcher().EnteredColliders().size(), 2u);
}

TEST_F(DisableMeshRendererTest, ExitShowsEveryRendererEvenOneThatWasOffBefore) {
  // The state before entry is not remembered: this renderer is off on entry and on after the exit.
  harness_.Find("Wolf/Body")->GetComponent<engine::MeshRenderer>()->SetEnabled(false);
  MoveTo("Wolf", {0.05f, 0, 0});
  MoveTo("Wolf", {5, 0, 0});
  EXPECT_TRUE(AllOn("Wolf", true));
}

TEST_F(DisableMeshRendererTest, OneOfTwoCollidersLeavingShowsOnlyWhatIsUnderIt) {
  // The paw reaches into the sphere, then the body alone stays inside.
  MoveTo("Wolf", {-0.09f, 0, 0});
  ASSERT_TRUE(AllOn("Wolf", false));
  // The paw lands at x = -0.09 - 1 = -1.09, while the body collider stays at -0.09.
  harness_.Find("Wolf/Paw")->GetTransform().SetLocalPosition({-1, 0, 0});
  harness_.Step();
  EXPECT_TRUE(AllOn("Wolf/Paw", true));
  EXPECT_FALSE(harness_.Find("Wolf/Body")->GetComponent<engine::MeshRenderer>()->Enabled());
  EXPECT_EQ(Watcher().EnteredColliders().size(), 1u);
}

TEST_F(DisableMeshRendererTest, ADestroyedColliderLeavesTheSetWithoutTouchingRenderers) {
  MoveTo("Wolf", {0.05f, 0, 0});
  ASSERT_EQ(Watcher().EnteredColliders().size(), 2u);
  harness_.GetEngine().Destroy(harness_.Find("Wolf/Paw"));
  // The set is read only after two steps, so removal need not happen in the very frame of the
  // destruction.
  harness_.Step();
  harness_.Step();
  EXPECT_EQ(Watcher().EnteredColliders().size(), 1u);
  EXPECT_TRUE(AllOn("Wolf", false));  // the body is still inside: still hidden
}

}  // namespace
}  // namespace game
