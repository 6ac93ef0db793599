// The order of component hooks and deferred destruction.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/harness/harness.h"

namespace {

using engine::Component;
using engine::Harness;
using engine::SceneObject;

// The Recorder hooks append to whichever vector this points at, without a null check, so a hook
// may only run while the Lifecycle fixture has it set. Each Harness is a local of its test body
// and is therefore gone before TearDown sets this back to null.
std::vector<std::string>* journal = nullptr;

class Recorder : public Component {
 public:
  // Read when a hook fires, not when the component is added, so a label set after AddComponent
  // marks only the later entries.
  std::string label = "r";
  void OnCreate() override { journal->push_back(label + ":create"); }
  void OnEnable() override { journal->push_back(label + ":enable"); }
  void OnDisable() override { journal->push_back(label + ":disable"); }
  void OnStart() override { journal->push_back(label + ":start"); }
  void OnUpdate() override { journal->push_back(label + ":update"); }
  void OnLateUpdate() override { journal->push_back(label + ":late"); }
  void OnDestroy() override { journal->push_back(label + ":destroy"); }
};

class Lifecycle : public ::testing::Test {
 protected:
  void SetUp() override { journal = &log; }
  void TearDown() override { journal = nullptr; }
  std::vector<std::string> log;
};

TEST_F(Lifecycle, EnabledComponentRunsCreateEnableStartUpdateInOrder) {
  Harness harness;
  SceneObject* object = harness.GetEngine().CreateObject("A");
  object->AddComponent<Recorder>();
  harness.Step(2);
  // Start comes once, in the first frame and ahead of the first update; the second step adds only
  // another update and late pair.
  EXPECT_EQ(log, (std::vector<std::string>{"r:create", "r:enable", "r:start", "r:update", "r:late",
                                           "r:update", "r:late"}));
}

TEST_F(Lifecycle, DisabledComponentIsCreatedWhenItsObjectFirstShowsAndStartsWhenEnabled) {
  Harness harness;
  SceneObject* object = harness.GetEngine().CreateObject("A");
  object->SetActive(false);
  // Added to a hidden object, so not even the create hook has run yet. Disabling it before the
  // object shows is what keeps enable out of the log below.
  auto* recorder = object->AddComponent<Recorder>();
  recorder->SetEnabled(false);
  harness.Step();
  EXPECT_TRUE(log.empty());
  object->SetActive(true);
  EXPECT_EQ(log, (std::vector<std::string>{"r:create"}));
  harness.Step();
  EXPECT_EQ(log.size(), 1u) << "a disabled component gets no frame hooks";
  recorder->SetEnabled(true);
  harness.Step();
  EXPECT_EQ(log, (std::vector<std::string>{"r:create", "r:enable", "r:start", "r:update", "r:late"}));
}

TEST_F(Lifecycle, HidingAndShowingPairsDisableWithEnableButCreatesOnce) {
  Harness harness;
  SceneObject* parent = harness.GetEngine().CreateObject("Parent");
  SceneObject* child = harness.GetEngine().CreateObject("Child", parent);
  child->AddComponent<Recorder>();
  parent->SetActive(false);
  parent->SetActive(true);
  // No frame is stepped, so these entries come from AddComponent and SetActive themselves, and
  // there is no start among them.
  EXPECT_EQ(log, (std::vector<std::string>{"r:create", "r:enable", "r:disable", "r:enable"}));
  // Hiding the parent reached the child's hooks but left the child's own flag as it was.
  EXPECT_TRUE(child->ActiveSelf());
}

TEST_F(Lifecycle, DestructionWaitsForTheEndOfTheFrame) {
  Harness harness;
  engine::Engine& engine = harness.GetEngine();
  SceneObject* object = engine.CreateObject("Doomed");
  engine.CreateObject("Child", object)->AddComponent<Recorder>()->label = "c";
  engine::Ref<SceneObject> ref = object->Self();
  engine.Destroy(object);
  EXPECT_TRUE(ref) << "still there until the frame ends";
  EXPECT_EQ(engine::FindObjectInScene("Doomed"), object);
  harness.Step();
  EXPECT_FALSE(ref);
  EXPECT_EQ(engine::FindObjectInScene("Doomed"), nullptr);
  // Destroying the parent takes the child with it, and a live component is disabled before it is
  // destroyed. The entries are read from the back because create and enable were logged earlier
  // under the default label.
  EXPECT_EQ(log.back(), "c:destroy");
  EXPECT_EQ(log[log.size() - 2], "c:disable");
}

TEST_F(Lifecycle, RefToARemovedComponentReadsAsNoneEvenWhenItsSlotIsReused) {
  Harness harness;
  engine::Engine& engine = harness.GetEngine();
  auto* recorder = engine.CreateObject("A")->AddComponent<Recorder>();
  engine::Ref<Recorder> ref(recorder);
  engine.Destroy(&recorder->Object());
  harness.Step();
  // Same type as the removed component, so it can land in the freed slot. The old ref must still
  // read as null and not as this newcomer.
  engine.CreateObject("B")->AddComponent<Recorder>();
  EXPECT_EQ(ref.Get(), nullptr);
}

}  // namespace
