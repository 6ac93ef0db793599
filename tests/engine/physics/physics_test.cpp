// Colliders in the collision world: ray casts, sphere overlaps, poses, layers and tap points.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/camera/camera.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/harness/harness.h"
#include "engine/physics/physics.h"

namespace {

using engine::Collider;
using engine::Harness;
using engine::Physics;
using engine::Ray;
using engine::RaycastHit;

// Three colliders stand on the +Z axis, so one ray can meet them in turn. The box at 5 has no size
// given, and the tests count on a default edge of 1, putting its front face at 4.5. The sphere's
// front is at 10 - 1 = 9.
constexpr const char* kRow = R"(
scene: Row
objects:
  - name: Hidden
    position: [0, 0, 2]
    components:
      - type: BoxCollider
        enabled: false
  - name: Near
    position: [0, 0, 5]
    components:
      - type: BoxCollider
  - name: Far
    position: [0, 0, 10]
    components:
      - type: SphereCollider
        radius: 1
)";

// The direction has length 1 and the origin is zero, so a hit's distance equals its z coordinate.
const Ray kForward{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}};

// Turns a hit or a miss into one comparable string. "none" stands for a miss, so no object in
// these scenes may bear that name. The default mask leaves out layer 2.
std::string HitName(const Ray& ray, float maxDistance = 9999.0f, int mask = engine::kDefaultRaycastLayers) {
  RaycastHit hit;
  if (!Physics::Raycast(ray, hit, maxDistance, mask)) return "none";
  return hit.object->Name();
}

TEST(Raycast, PicksTheNearestEnabledColliderWithPointNormalAndDistance) {
  Harness harness;
  ASSERT_TRUE(harness.LoadSceneText(kRow));
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(kForward, hit, 9999.0f));
  EXPECT_EQ(hit.object->Name(), "Near");
  EXPECT_EQ(hit.collider, hit.object->GetComponent<Collider>());
  // The box centre at 5 less half its edge, 0.5, gives 4.5. The normal points back toward the
  // ray's origin, hence -1 in z.
  EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
  EXPECT_NEAR(hit.point.z, 4.5f, 1e-4f);
  EXPECT_NEAR(hit.normal.z, -1.0f, 1e-4f);

  // Disabling the near one lets the ray through; enabling the hidden one puts it in front.
  harness.Find("Near")->GetComponent<Collider>()->SetEnabled(false);
  // No frame runs between switching the collider off and this ray, so the change must count at
  // once. The call also leaves out the maximum distance to cover the default.
  RaycastHit far;
  ASSERT_TRUE(Physics::Raycast(kForward, far));
  EXPECT_EQ(far.object->Name(), "Far");
  EXPECT_NEAR(far.distance, 9.0f, 1e-3f);
  harness.Find("Hidden")->GetComponent<Collider>()->SetEnabled(true);
  EXPECT_EQ(HitName(kForward), "Hidden");
  // An inactive object's collider is out of the world too.
  harness.Find("Hidden")->SetActive(false);
  EXPECT_EQ(HitName(kForward), "Far");
}

TEST(Raycast, StopsAtTheMaximumDistanceAndHonoursTheLayerMask) {
  Harness harness;
  ASSERT_TRUE(harness.LoadSceneText(kRow));
  // The front face is at 4.5, so a reach of 4.4 falls short of it and 4.6 gets there.
  EXPECT_EQ(HitName(kForward, 4.4f), "none");
  EXPECT_EQ(HitName(kForward, 4.6f), "Near");
  EXPECT_EQ(HitName({{0, 0, 0}, {0, 0, -1}}), "none");  // nothing behind
  EXPECT_EQ(HitName({{0, 0, 0}, {0, 0, 0}}), "none");   // no direction: no ray

  // Layer 2 ("Ignore Raycast") is skipped by default; a mask that names it still sees it.
  harness.Find("Near")->SetLayer(engine::kIgnoreRaycastLayer);
  // A frame runs after the layer change, before the rays look for its effect.
  harness.Step();
  EXPECT_EQ(HitName(kForward), "Far");
  EXPECT_EQ(HitName(kForward, 9999.0f, engine::kAllLayers), "Near");
  // This mask holds layer 5 alone. Near is now on layer 2 and Far on its original layer, so
  // neither may answer.
  EXPECT_EQ(HitName(kForward, 9999.0f, 1 << 5), "none");
}

TEST(Raycast, FollowsTheObjectsPoseRotationAndScale) {
  Harness harness;
  // The box takes its place from its parent at z = 5 plus its own centre offset. The capsule is
  // kept at y = -5 so that it stays clear of the forward ray, which must be able to report "none"
  // later on.
  ASSERT_TRUE(harness.LoadSceneText(R"(
scene: Poses
objects:
  - name: Parent
    position: [0, 0, 5]
    children:
      - name: Box
        components:
          - type: BoxCollider
            center: [0, 0, 1]
            size: [1, 1, 1]
  - name: Capsule
    position: [0, -5, 20]
    components:
      - type: CapsuleCollider
        radius: 0.5
        height: 4
        direction: X
)"));
  RaycastHit hit;
  ASSERT_TRUE(Physics::Raycast(kForward, hit));
  EXPECT_NEAR(hit.distance, 5.5f, 1e-4f);  // centre offset 1, half size 0.5

  // Moved, scaled and turned through its parent: seen from the next frame on.
  engine::SceneObject* parent = harness.Find("Parent");
  parent->GetTransform().SetPosition({0, 0, 8});
  parent->GetTransform().SetLocalScale(glm::vec3(2.0f));
  harness.Step();
  ASSERT_TRUE(Physics::Raycast(kForward, hit));
  // The scale of 2 applies to the centre offset as well as to the size: the centre is at 8 + 2 * 1
  // = 10 and the half size is 2 * 0.5 = 1, so the front face is at 9.
  EXPECT_NEAR(hit.distance, 8.0f + 2.0f - 1.0f, 1e-4f);
  parent->GetTransform().SetRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0)));
  Physics::SyncTransforms();  // same frame: ask for the new pose explicitly
  // A quarter turn about Y carries the offset (0, 0, 2) to (2, 0, 0). The box then covers x from 1
  // to 3, while the ray runs along x = 0.
  EXPECT_EQ(HitName(kForward), "none");  // the box swung off the line

  // The capsule lies along X: a ray down onto x = 1.2 hits its cylinder top, x = 2.2 misses.
  ASSERT_TRUE(Physics::Raycast({{1.2f, 0.0f, 20.0f}, {0, -1, 0}}, hit));
  // The axis lies at y = -5 and the radius is 0.5, so the top of the cylinder is at -4.5.
  EXPECT_NEAR(hit.point.y, -4.5f, 1e-3f);
  // The height of 4 includes the round ends, so the capsule stops at x = 2. Were the ends added on
  // top, it would reach 2.5 and this ray would hit.
  EXPECT_EQ(HitName({{2.2f, 0.0f, 20.0f}, {0, -1, 0}}), "none");
}

TEST(Raycast, SeesCollidersAddedAndMovedInTheSameFrame) {
  Harness harness;
  auto& engine = harness.GetEngine();
  harness.Step();
  EXPECT_EQ(HitName(kForward), "none");
  engine::SceneObject* box = engine.CreateObject("Fresh");
  box->AddComponent<engine::BoxCollider>();
  box->GetTransform().SetPosition({0, 0, 3});
  // Neither a step nor SyncTransforms comes between creating the box, moving it and casting, so
  // the ray itself must find the new collider at its final position.
  EXPECT_EQ(HitName(kForward), "Fresh");
  engine.Destroy(box);
  // Removal is checked only after a frame has run, unlike creation above.
  harness.Step();
  EXPECT_EQ(HitName(kForward), "none");
}

TEST(OverlapSphere, FindsTouchingCollidersOnEveryLayerInCreationOrder) {
  Harness harness;
  // Distances from the origin decide who touches a sphere of radius 0.5. The first sphere comes
  // within 0.3 - 0.2 = 0.1, the box within 0.5 - 0.1 = 0.4 and the capsule's end within 0.9 - 0.5
  // = 0.4. JustOutside ends at 0.52 - 0.01 = 0.51. Disabled sits at the origin and would be found
  // if its collider were on.
  ASSERT_TRUE(harness.LoadSceneText(R"(
scene: Overlap
objects:
  - name: OnDefault
    position: [0.3, 0, 0]
    components: [{type: SphereCollider, radius: 0.2}]
  - name: OnIgnoreRaycast
    layer: 2
    position: [0, 0.5, 0]
    components: [{type: BoxCollider, size: [0.2, 0.2, 0.2]}]
  - name: OnUi
    layer: 5
    position: [0, 0, -0.9]
    components: [{type: CapsuleCollider, radius: 0.1, height: 1, direction: Z}]
  - name: JustOutside
    position: [0, -0.52, 0]
    components: [{type: BoxCollider, size: [0.02, 0.02, 0.02]}]
  - name: Disabled
    components: [{type: SphereCollider, enabled: false}]
)"));
  // Keeps the order of the result, so comparing the names also checks the creation order.
  auto names = [](const std::vector<Collider*>& colliders) {
    std::vector<std::string> result;
    for (Collider* collider : colliders) result.push_back(collider->Object().Name());
    return result;
  };
  EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 0}, 0.5f)),
            (std::vector<std::string>{"OnDefault", "OnIgnoreRaycast", "OnUi"}));
  // Without a mask the overlap covers layer 2 too, unlike a default ray; a given mask narrows it,
  // here to layer 5.
  EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 0}, 0.5f, 1 << 5)), (std::vector<std::string>{"OnUi"}));
  EXPECT_TRUE(Physics::OverlapSphere({0, 0, 50}, 0.011f).empty());
  // A negative radius must give an empty list.
  EXPECT_TRUE(Physics::OverlapSphere({0, 0, 0}, -1.0f).empty());
}

TEST(OverlapSphere, ATinySphereSeesACharacterWalkIntoItAndOut) {
  Harness harness;
  ASSERT_TRUE(harness.LoadSceneText(R"(
scene: Walk
objects:
  - name: Wolf
    position: [-1, 0, 0]
    components: [{type: CapsuleCollider, radius: 0.05, height: 0.3}]
)"));
  engine::SceneObject* wolf = harness.Find("Wolf");
  EXPECT_TRUE(Physics::OverlapSphere({0, 0, 0}, 0.011f).empty());
  wolf->GetTransform().SetPosition({0.055f, 0.1f, 0.0f});
  harness.Step();
  // The spheres' reach is 0.05 + 0.011 = 0.061. The upright capsule's inner segment runs from y =
  // 0 to 0.2 here, so its distance from the origin is just x: 0.055 touches, and 0.07 below does
  // not.
  EXPECT_EQ(Physics::OverlapSphere({0, 0, 0}, 0.011f).size(), 1u);
  wolf->GetTransform().SetPosition({0.07f, 0.1f, 0.0f});
  harness.Step();
  EXPECT_TRUE(Physics::OverlapSphere({0, 0, 0}, 0.011f).empty());
}

TEST(TapPoint, ProjectsTheFirstEnabledColliderThroughTheMainCamera) {
  Harness harness;
  // The girl's only colliders are on her child, and the first of them is disabled. A tap point
  // must therefore search the children and pass over the disabled box.
  ASSERT_TRUE(harness.LoadSceneText(R"(
scene: Tap
objects:
  - name: Camera
    tag: MainCamera
    components: [{type: Camera, fieldOfView: 60}]
  - name: Girl
    position: [0, 0, 5]
    children:
      - name: DialogueCollider
        position: [1, 0, 0]
        components:
          - {type: BoxCollider, enabled: false}
          - {type: SphereCollider, center: [0, 0.5, 0]}
  - name: Behind
    position: [0, 0, -5]
    components: [{type: BoxCollider}]
  - name: Prop
    position: [0, 0, 5]
)"));
  const auto point = engine::TapPointFor(*harness.Find("Girl"));
  ASSERT_TRUE(point.has_value());
  // The sphere's world centre: x from the child, y from the collider's centre and z from the
  // parent.
  const glm::vec3 expected = engine::Camera::Main()->WorldToScreenPoint({1.0f, 0.5f, 5.0f});
  EXPECT_NEAR(point->x, expected.x, 1e-3f);
  EXPECT_NEAR(point->y, expected.y, 1e-3f);
  EXPECT_GT(point->x, 640.0f);
  EXPECT_GT(point->y, 360.0f);
  // A collider behind the camera has no point on the screen, so the result is empty.
  EXPECT_FALSE(engine::TapPointFor(*harness.Find("Behind")).has_value());
  EXPECT_FALSE(engine::TapPointFor(*harness.Find("Prop")).has_value());  // no collider

  // The tap lands on the collider: the ray through the point hits it.
  RaycastHit hit;
  const Ray ray = engine::Camera::Main()->ScreenPointToRay(*point);
  ASSERT_TRUE(Physics::Raycast(ray, hit, 9999.0f));
  // The hit names the child that carries the collider, not the girl whose tap point was asked for.
  EXPECT_EQ(hit.object->Name(), "DialogueCollider");

  // With the camera inactive there is nothing to project through, so no point comes back.
  harness.Find("Camera")->SetActive(false);
  EXPECT_FALSE(engine::TapPointFor(*harness.Find("Girl")).has_value());
}

// What a level does with a tap: the ray from the main camera through the pointer.
class TapProbe : public engine::Component {
 public:
  // One entry for each frame in which the pointer went down, with "none" for a ray that hit
  // nothing. A stray tap thus differs from no tap.
  std::vector<std::string> tapped;
  // Uses the main camera directly, so the scene must have an active one whenever the pointer goes
  // down.
  void OnUpdate() override {
    if (!engine::Input::PointerDown()) return;
    RaycastHit hit;
    const Ray ray = engine::Camera::Main()->ScreenPointToRay(engine::Input::PointerPosition());
    tapped.push_back(Physics::Raycast(ray, hit, 9999.0f) ? hit.object->Name() : "none");
  }
};

TEST(TapPoint, AHarnessTapReachesTheTappedObjectsColliderThroughTheGamesRay) {
  Harness harness;
  // The camera is pitched 35 degrees downward. At z = 0, 1.5 ahead of it, the view axis has
  // dropped about 1.05 from 1.2 to roughly 0.15, close to the two small objects.
  ASSERT_TRUE(harness.LoadSceneText(R"(
scene: Table
objects:
  - name: Camera
    tag: MainCamera
    position: [0, 1.2, -1.5]
    rotation: [35, 0, 0]
    components: [{type: Camera, nearClipPlane: 0.05}]
  - name: Rock
    position: [0.3, 0.05, 0.2]
    components: [{type: SphereCollider, radius: 0.08}]
  - name: DoorKey
    position: [-0.3, 0.02, 0]
    components: [{type: BoxCollider, size: [0.06, 0.02, 0.12]}]
)"));
  auto* probe = harness.GetEngine().CreateObject("Probe")->AddComponent<TapProbe>();
  harness.Step();
  // The test runs no frame of its own after a tap, so TapObject must itself carry the press
  // through to the probe's OnUpdate.
  EXPECT_TRUE(harness.TapObject("DoorKey"));
  EXPECT_TRUE(harness.TapObject("Rock"));
  harness.Find("Rock")->SetActive(false);
  EXPECT_FALSE(harness.TapObject("Rock"));  // nothing to tap on a hidden object
  // The refused tap on the inactive rock leaves no entry, not even "none", so no press was sent
  // for it.
  EXPECT_EQ(probe->tapped, (std::vector<std::string>{"DoorKey", "Rock"}));
}

TEST(ColliderSceneForm, ABadDirectionNamesTheFileAndLine) {
  Harness harness;
  // Must exist before the scene loads, because it is what collects the error messages.
  engine::LogCapture capture;
  EXPECT_FALSE(harness.LoadSceneText(R"(
scene: Bad
objects:
  - name: Pole
    components:
      - type: CapsuleCollider
        direction: W
)", "bad.yaml"));
  EXPECT_TRUE(capture.Contains("bad.yaml:7", engine::LogLevel::Error)) << capture.Joined();
  EXPECT_TRUE(capture.Contains("direction", engine::LogLevel::Error));
}

}  // namespace
