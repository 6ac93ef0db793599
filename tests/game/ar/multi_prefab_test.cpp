// The puzzle box: one model per marker, shown on its picture while tracked, hidden when
// tracking weakens or a shown model of another marker already lies there.
#include <glm/gtc/quaternion.hpp>

#include "game/ar/ar_multi_prefab_manager.h"
#include "tests/game/ar/ar_test_support.h"

namespace {

using artest::ArTest;
using engine::TrackedImage;
using engine::TrackingState;

// Marker One is listed twice on purpose, first with ModelA and then with ModelC, to show which
// pair wins. The scene has no picture cards of its own; the tests using it call the manager's
// notification by hand.
constexpr const char* kScene = R"(scene: Box
objects:
  - name: Phone
    tag: MainCamera
    components:
      - type: Camera
  - name: Tracker
    components:
      - type: ImageTracker
        referenceLibrary: [PuzzleBoxEN]
      - type: ARMultiPrefabManager
        markerPrefabCombos:
          - marker: One
            prefab: artest/ModelA
          - marker: Two
            prefab: artest/ModelB
          - marker: One
            prefab: artest/ModelC
)";

// Builds a report as the tracker would send it. The picture is turned 0.3 radians about the
// vertical axis, so callers give only what their case depends on: name, place and state.
TrackedImage Image(const char* name, glm::vec3 where, TrackingState state = TrackingState::Tracking) {
  return {name, state, {where, glm::angleAxis(0.3f, glm::vec3{0, 1, 0})}, {0.14f, 0.14f}};
}

// Drives the manager directly through its change notification, so the tests choose exactly which
// pictures arrive, in which order and in which state, without aiming a camera.
class MultiPrefabTest : public ArTest {
 protected:
  // Loads the scene but runs no frame. The models are built in the first frame, so callers must
  // Step before they expect ModelFor to return one.
  void Start(engine::Harness& harness) {
    ASSERT_TRUE(harness.LoadSceneText(kScene));
    manager_ = harness.FindComponent<game::ARMultiPrefabManager>("Tracker");
    ASSERT_NE(manager_, nullptr);
  }
  // The notification takes three lists in this order: added, updated, removed. These two helpers
  // fill one and leave the others empty.
  void Added(std::vector<TrackedImage> images) { manager_->OnTrackedImagesChanged({std::move(images), {}, {}}); }
  void Updated(std::vector<TrackedImage> images) { manager_->OnTrackedImagesChanged({{}, std::move(images), {}}); }
  engine::SceneObject* Model(const char* marker) const { return manager_->ModelFor(marker); }
  // Points into the scene of the harness last given to Start, and is valid only as long as that
  // harness. Tests that loop over harnesses call Start again in each round.
  game::ARMultiPrefabManager* manager_ = nullptr;
};

TEST_F(MultiPrefabTest, TheFirstFrameBuildsOneHiddenModelPerMarkerAndTheLaterPairWins) {
  engine::Harness harness(Options());
  Start(harness);
  // Before the first frame there is no model: a notification changes nothing.
  Added({Image("One", {0, 0, 1})});
  EXPECT_EQ(Model("One"), nullptr);
  harness.Step();
  ASSERT_NE(Model("One"), nullptr);
  // The built model carries the marker's name, not the prefab's, so the prefab has to be
  // recognised by its child part. ModelCPart under One shows that the later pair won.
  EXPECT_EQ(Model("One")->Name(), "One");
  EXPECT_FALSE(Model("One")->ActiveSelf());
  EXPECT_NE(Model("One")->GetTransform().Find("ModelCPart"), nullptr);
  EXPECT_NE(Model("Two")->GetTransform().Find("ModelBPart"), nullptr);
  // The earlier pair's model stays in the scene, hidden, with no entry.
  int firstModels = 0;
  for (const auto& object : harness.GetEngine().AllObjects()) {
    // Prefab assets and destroyed objects are left out, so that only live instances in the scene
    // are counted.
    if (object->Name() == "One" && !object->IsAsset() && !object->IsDestroyed()) ++firstModels;
  }
  // The two are the instances of ModelA and ModelC, both named One, though ModelFor reaches only
  // the second.
  EXPECT_EQ(firstModels, 2);
}

TEST_F(MultiPrefabTest, AModelFollowsItsPictureWhileTrackedAndHidesWhenTrackingWeakens) {
  engine::Harness harness(Options());
  Start(harness);
  harness.Step();
  const TrackedImage one = Image("One", {0.2f, -0.6f, 1.0f});
  Added({one});
  ASSERT_TRUE(Model("One")->ActiveSelf());
  EXPECT_EQ(Model("One")->GetTransform().Position(), one.pose.position);
  EXPECT_LT(glm::length(glm::vec4(Model("One")->GetTransform().Rotation().x - one.pose.rotation.x)), 1e-5f);
  Updated({Image("One", {0.25f, -0.6f, 1.0f})});
  EXPECT_FLOAT_EQ(Model("One")->GetTransform().Position().x, 0.25f);
  for (TrackingState weak : {TrackingState::Limited, TrackingState::None}) {
    // The model is shown again before each weak state. Otherwise the round for None would start
    // with a model already hidden by Limited and would prove nothing.
    Updated({Image("One", {0.25f, -0.6f, 1.0f})});
    Updated({Image("One", {0.25f, -0.6f, 1.0f}, weak)});
    EXPECT_FALSE(Model("One")->ActiveSelf());
  }
  // An image with no model is ignored; a removed image's model is gone, and so is the image.
  Added({Image("Unknown", {0, 0, 0})});
  manager_->OnTrackedImagesChanged({{}, {}, {Image("One", {})}});
  // A frame is run after the removal before the entry is looked up.
  harness.Step();
  EXPECT_EQ(Model("One"), nullptr);
  // Adding the picture again does not bring the model back, because models are built in the first
  // frame and not when a picture arrives.
  Added({Image("One", {0, 0, 1})});
  EXPECT_EQ(Model("One"), nullptr);
}

// The limit is exclusive: a gap of exactly 0.15 m already counts as apart.
TEST_F(MultiPrefabTest, APictureOnAnotherShownModelIsSuppressedBelowFifteenCentimetres) {
  struct DistanceCase {
    float apart;
    bool secondShown;
  };
  // The middle two rows sit on either side of the limit. The first picture is at x = 0, so the
  // second one's x is the row's value itself and no addition rounds it.
  const DistanceCase cases[] = {{0.10f, false}, {0.1499f, false}, {0.15f, true}, {0.30f, true}};
  for (const DistanceCase& test : cases) {
    SCOPED_TRACE(test.apart);
    engine::Harness harness(Options());
    Start(harness);
    harness.Step();
    const glm::vec3 first{0.0f, 0.0f, 1.0f};
    const glm::vec3 second = first + glm::vec3{test.apart, 0.0f, 0.0f};
    // The order in the list matters. One is handled first and is already shown when Two is
    // compared with it, so Two is the one suppressed.
    Added({Image("One", first), Image("Two", second)});
    EXPECT_TRUE(Model("One")->ActiveSelf());
    EXPECT_EQ(Model("Two")->ActiveSelf(), test.secondShown);
    // The remaining steps are about a suppressed model, so the 0.15 and 0.30 rows end here.
    if (test.secondShown) continue;
    // Suppressed whatever its state, and not moved while the first is shown.
    const glm::vec3 parked = Model("Two")->GetTransform().Position();
    // The first entry lies 1 cm closer, so a gap of 0.10 becomes 0.09 and stays under the limit.
    // If the manager moved suppressed models, the position would differ from the parked one.
    Updated({Image("Two", second - glm::vec3{0.01f, 0, 0}), Image("Two", second, TrackingState::Limited)});
    EXPECT_FALSE(Model("Two")->ActiveSelf());
    EXPECT_EQ(Model("Two")->GetTransform().Position(), parked);
    // Once the first is hidden, the second shows on its next update.
    Updated({Image("One", first, TrackingState::Limited), Image("Two", second)});
    // Both changes came in one notification: One is hidden first, and Two, handled after it, no
    // longer finds a shown model in its way.
    EXPECT_FALSE(Model("One")->ActiveSelf());
    EXPECT_TRUE(Model("Two")->ActiveSelf());
    EXPECT_EQ(Model("Two")->GetTransform().Position(), second);
  }
}

// The scene must be refused as a whole, with an error that gives both the place and the reason.
TEST_F(MultiPrefabTest, ABadMarkerPairNamesTheFileAndLine) {
  struct BadPair {
    const char* item;
    const char* expected;
  };
  // The rows cover a misspelt key, a missing marker, a prefab that cannot be found, and an item
  // that is not a map.
  const BadPair cases[] = {
      {"          - marker: One\n            model: artest/ModelA\n", "unknown key 'model'"},
      {"          - prefab: artest/ModelA\n", "needs a 'marker' name"},
      {"          - marker: One\n            prefab: artest/NoSuchModel\n", "artest/NoSuchModel"},
      {"          - One\n", "expected a map with 'marker' and 'prefab'"},
  };
  for (const BadPair& bad : cases) {
    SCOPED_TRACE(bad.item);
    engine::Harness harness(Options());
    engine::LogCapture log;
    const std::string scene = std::string("scene: Box\nobjects:\n  - name: Tracker\n    components:\n"
                                          "      - type: ARMultiPrefabManager\n        markerPrefabCombos:\n") +
                              bad.item;
    EXPECT_FALSE(harness.LoadSceneText(scene, "box.yaml"));
    EXPECT_TRUE(log.Contains("box.yaml:7", engine::LogLevel::Error)) << log.Joined();
    EXPECT_TRUE(log.Contains(bad.expected, engine::LogLevel::Error)) << log.Joined();
  }
}

// Here the reports come from the scene's own tracker looking at the virtual room, not from the
// test, so the whole path from camera to model is covered.
TEST_F(MultiPrefabTest, ThePuzzleBoxSceneShowsAModelOnEachPictureThePhoneSees) {
  engine::Harness harness(Options());
  artest::Boot(harness);  // the menu's run has decided the back-end before the box is entered
  ASSERT_TRUE(harness.LoadScene("PuzzleBox"));
  harness.Step();
  auto* manager = harness.FindComponent<game::ARMultiPrefabManager>("PuzzleBoxTracker");
  ASSERT_NE(manager, nullptr);
  const engine::RoomCard* wolf = engine::CurrentVirtualRoom().FindCard("CardWolf");
  const engine::RoomCard* girl = engine::CurrentVirtualRoom().FindCard("CardGirl");
  ASSERT_NE(wolf, nullptr);
  // Looking down at the wolf card from 40 cm.
  engine::Camera* camera = engine::Camera::Main();
  // 0.35 m up and 0.2 m back gives sqrt(0.1225 + 0.04), about 0.40 m from the card.
  camera->GetTransform().SetPosition(wolf->center + glm::vec3(0.0f, 0.35f, -0.2f));
  camera->GetTransform().LookAt(wolf->center);
  harness.Step(2);
  engine::SceneObject* wolfModel = manager->ModelFor("CardWolf");
  ASSERT_NE(wolfModel, nullptr);
  EXPECT_TRUE(wolfModel->ActiveSelf());
  EXPECT_LT(glm::distance(wolfModel->GetTransform().Position(), wolf->center), 1e-5f);
  // Far away, or out of view, it hides again.
  camera->GetTransform().SetPosition(wolf->center + glm::vec3(0.0f, 0.3f, -2.2f));
  // The camera still points straight at the card, now about 2.2 m away and at a low angle, so it
  // is not the aim that hides the model.
  camera->GetTransform().LookAt(wolf->center);
  harness.Step();
  EXPECT_FALSE(wolfModel->ActiveSelf());
  camera->GetTransform().SetPosition(girl->center + glm::vec3(0.0f, 0.4f, -0.15f));
  camera->GetTransform().LookAt(girl->center);
  harness.Step();
  EXPECT_TRUE(manager->ModelFor("CardGirl")->ActiveSelf());
  // The marker engine's half stays idle on a device with platform AR.
  EXPECT_FALSE(engine::MarkerEngine::Current()->IsStarted());
}

// Uses the same view of the wolf card as the test above, so the different outcome comes from the
// back-end. The image targets are objects of the scene itself and are found by name, not through
// the manager.
TEST_F(MultiPrefabTest, WhereTheMarkerEngineStandsInItsImageTargetsCarryTheModels) {
  engine::ConfigureAr(std::nullopt, std::string("marker-no-ground"), std::nullopt);
  engine::Harness harness(Options());
  ASSERT_TRUE(harness.LoadScene("PuzzleBox"));
  harness.Step();
  EXPECT_TRUE(engine::MarkerEngine::Current()->IsStarted());
  const engine::RoomCard* wolf = engine::CurrentVirtualRoom().FindCard("CardWolf");
  engine::Camera* camera = engine::Camera::Main();
  camera->GetTransform().SetPosition(wolf->center + glm::vec3(0.0f, 0.35f, -0.2f));
  camera->GetTransform().LookAt(wolf->center);
  harness.Step(2);
  EXPECT_TRUE(harness.Find("BoxENWolf")->ActiveSelf());
  EXPECT_FALSE(harness.Find("BoxBGWolf")->ActiveSelf());  // the Bulgarian box's picture is not on the table
  // The platform session's half finds nothing.
  EXPECT_FALSE(harness.FindComponent<game::ARMultiPrefabManager>("PuzzleBoxTracker")->ModelFor("CardWolf")->ActiveSelf());
}

TEST_F(MultiPrefabTest, StartedOnADeviceWithoutPlatformArOnlyTheMarkerEngineShowsModels) {
  // The run starts in the puzzle box: its ARCapabilities runs the availability check here.
  engine::ArConfig config;
  config.availability = engine::ArAvailability::Unsupported;
  engine::SetArConfig(config);
  engine::Harness harness(Options());
  ASSERT_TRUE(harness.LoadScene("PuzzleBox"));
  const engine::RoomCard* wolf = engine::CurrentVirtualRoom().FindCard("CardWolf");
  engine::Camera* camera = engine::Camera::Main();
  // The phone is aimed before the first frame, so the card is in view during the whole time the
  // back-end is undecided.
  camera->GetTransform().SetPosition(wolf->center + glm::vec3(0.0f, 0.35f, -0.2f));
  camera->GetTransform().LookAt(wolf->center);
  auto* manager = harness.FindComponent<game::ARMultiPrefabManager>("PuzzleBoxTracker");
  bool sessionShowedAModel = false;
  for (int frame = 0; frame < 45; ++frame) {
    harness.Step();
    // Looked at in every frame, because a model shown briefly during the check and hidden again
    // would go unnoticed at the end. The null test covers the time before the models are built.
    if (engine::SceneObject* model = manager->ModelFor("CardWolf"); model != nullptr && model->ActiveSelf()) {
      sessionShowedAModel = true;
    }
  }
  // Makes the next expectation meaningful: the frames above must have reached past the decision,
  // not just stayed within the check.
  ASSERT_TRUE(game::ARCapabilities::Instance()->Ready());
  EXPECT_FALSE(sessionShowedAModel);
  EXPECT_TRUE(harness.Find("BoxENWolf")->ActiveSelf());
}

}  // namespace
