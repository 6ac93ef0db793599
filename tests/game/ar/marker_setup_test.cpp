// The marker-engine set-up: anchoring the diorama, relaying the engine's status reports as
// visibility events, the ground-plane placement and the focus request.
#include <glm/gtc/epsilon.hpp>

#include "game/ar/vuforia_manager_loader.h"
#include "tests/game/ar/ar_test_support.h"

namespace {

using artest::ArTest;
using artest::VisibilityRecorder;
using engine::TrackableStatus;
using game::VisibilityState;

constexpr VisibilityState kVisible = VisibilityState::Visible;
constexpr VisibilityState kNone = VisibilityState::None;

void LookFrom(glm::vec3 eye, glm::vec3 target) {
  engine::Camera* camera = engine::Camera::Main();
  ASSERT_NE(camera, nullptr);
  camera->GetTransform().SetPosition(eye);
  camera->GetTransform().SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  camera->GetTransform().LookAt(target);
}

class MarkerSetupTest : public ArTest {
 protected:
  void Start(engine::Harness& harness, const std::string& boot) {
    artest::Boot(harness, boot);
    ASSERT_TRUE(harness.LoadScene("ArStory"));
    harness.Step();
    ASSERT_TRUE(Recorder(harness)->Listening());
  }
  VisibilityRecorder* Recorder(engine::Harness& harness) { return harness.FindComponent<VisibilityRecorder>("Listener"); }
  engine::ImageTarget* Target(engine::Harness& harness) {
    return harness.FindComponent<engine::ImageTarget>("VuforiaImageTarget");
  }
  glm::vec3 Marker() const { return engine::CurrentVirtualRoom().FindCard("PuzzleMarker")->center; }
};

TEST_F(MarkerSetupTest, OnThePrintedMarkerTheDioramaHasTwiceItsSceneScale) {
  engine::Harness harness(Options());
  Start(harness, "VUFORIA_NO_GROUND_PLANE");
  engine::SceneObject* diorama = harness.Find("GameObjects");
  EXPECT_EQ(diorama->Parent(), harness.Find("VuforiaImageTarget"));
  EXPECT_EQ(diorama->GetTransform().LocalScale(), glm::vec3(1.0f));
  EXPECT_TRUE(harness.Find("VuforiaImageTarget")->ActiveSelf());
  EXPECT_GT(diorama->GetTransform().Position().y, 9000.0f);  // out of sight until the marker is found
  EXPECT_FALSE(harness.Find("VuforiaGroundPlaneStage")->ActiveSelf());
  EXPECT_FALSE(harness.Find("VuforiaPlaneFinder")->ActiveSelf());
  EXPECT_TRUE(harness.FindComponent<engine::MarkerCamera>("VuforiaCamera")->Enabled());
  EXPECT_TRUE(engine::MarkerEngine::Current()->IsStarted());
}

TEST_F(MarkerSetupTest, EveryStatusReportOfTheMarkerIsRelayed) {
  engine::Harness harness(Options());
  Start(harness, "VUFORIA_NO_GROUND_PLANE");
  VisibilityRecorder* recorder = Recorder(harness);
  EXPECT_TRUE(recorder->events.empty());  // the report at registration came before it listened

  LookFrom(Marker() + glm::vec3(0, 0.45f, -0.4f), Marker());
  harness.Step();
  EXPECT_EQ(Target(harness)->Status(), TrackableStatus::Detected);
  harness.Step();
  EXPECT_EQ(Target(harness)->Status(), TrackableStatus::Tracked);
  EXPECT_EQ(recorder->States(), (std::vector{kVisible, kVisible}));
  // The target stands on the card, and the diorama with it.
  EXPECT_LT(glm::distance(harness.Find("VuforiaImageTarget")->GetTransform().Position(), Marker()), 1e-5f);
  // The diorama keeps the offset from the target it had in the scene (its scene pose was
  // (0, -1.2, 1.5), the target's the origin), now measured in the card's space.
  const glm::vec3 onCard = harness.Find("VuforiaImageTarget")->GetTransform().TransformPoint({0.0f, -1.2f, 1.5f});
  EXPECT_LT(glm::distance(harness.Find("GameObjects")->GetTransform().Position(), onCard), 1e-4f);

  // Seen steeply: limited, which is not in view.
  recorder->events.clear();
  LookFrom(Marker() + glm::vec3(0, 0.3f, -1.12f), Marker());
  harness.Step();
  EXPECT_EQ(Target(harness)->Status(), TrackableStatus::Limited);
  EXPECT_EQ(recorder->States(), std::vector{kNone});

  // Found again, then out of view: extended tracking keeps it in view for a while.
  recorder->events.clear();
  LookFrom(Marker() + glm::vec3(0, 0.45f, -0.4f), Marker());
  harness.Step(2);
  LookFrom(Marker() + glm::vec3(0, 0.45f, -0.4f), Marker() + glm::vec3(0, 2.0f, 0));
  harness.Step();
  EXPECT_EQ(Target(harness)->Status(), TrackableStatus::ExtendedTracked);
  harness.RunFor(2.5);
  EXPECT_EQ(Target(harness)->Status(), TrackableStatus::NoPose);
  // Detected, tracked, extended tracked: each sends Visible again; no pose sends None.
  EXPECT_EQ(recorder->States(), (std::vector{kVisible, kVisible, kVisible, kNone}));
}

TEST_F(MarkerSetupTest, EnablingTheLoaderReportsTheCurrentStatusToListenersAlreadyThere) {
  engine::Harness harness(Options());
  Start(harness, "VUFORIA_NO_GROUND_PLANE");
  LookFrom(Marker() + glm::vec3(0, 0.45f, -0.4f), Marker());
  harness.Step(2);
  auto* loader = harness.FindComponent<game::VuforiaManagerLoader>("VuforiaSetup");
  VisibilityRecorder* recorder = Recorder(harness);
  loader->SetEnabled(false);
  recorder->events.clear();
  loader->SetEnabled(true);
  EXPECT_EQ(recorder->States(), std::vector{kVisible});
}

TEST_F(MarkerSetupTest, OnTheGroundPlaneTheTapPlacesTheStageAndSendsVisibleFirst) {
  engine::Harness harness(Options());
  Start(harness, "VUFORIA");
  engine::SceneObject* diorama = harness.Find("GameObjects");
  EXPECT_EQ(diorama->Parent(), harness.Find("VuforiaGroundPlaneStage"));
  EXPECT_EQ(diorama->GetTransform().LocalScale(), glm::vec3(0.5f));
  // Until the stage is placed it waits out of sight, the diorama with it.
  const glm::vec3 before = diorama->GetTransform().Position();
  EXPECT_EQ(harness.Find("VuforiaGroundPlaneStage")->GetTransform().Position(), engine::kUnplacedTrackablePosition);
  EXPECT_GT(before.y, 9000.0f);
  EXPECT_TRUE(harness.Find("VuforiaPlaneFinder")->ActiveSelf());
  EXPECT_FALSE(harness.Find("VuforiaImageTarget")->ActiveSelf());

  artest::Aim(50.0f, -90.0f);
  harness.Step();
  EXPECT_TRUE(harness.Find("GroundReticle")->ActiveSelf());
  VisibilityRecorder* recorder = Recorder(harness);
  EXPECT_TRUE(recorder->events.empty());
  harness.PressAt(artest::ScreenCenter());
  EXPECT_FALSE(harness.Find("VuforiaPlaneFinder")->ActiveSelf());
  auto* stage = harness.FindComponent<engine::GroundPlaneStage>("VuforiaGroundPlaneStage");
  EXPECT_TRUE(stage->Anchored());
  EXPECT_NEAR(stage->GetTransform().Position().x, -1.2f / std::tan(glm::radians(50.0f)), 1e-3f);
  // The diorama moved with the stage.
  EXPECT_LT(glm::distance(diorama->GetTransform().Position(), stage->GetTransform().TransformPoint(
                                                                  diorama->GetTransform().LocalPosition())),
            1e-4f);
  EXPECT_NE(diorama->GetTransform().Position(), before);
  // The placement's Visible, then the placed stage's first report in the same frame.
  ASSERT_EQ(recorder->events.size(), 2u);
  EXPECT_EQ(recorder->States(), (std::vector{kVisible, kVisible}));
  // The plane finder stays off for the rest of the scene; the stage's reports go on.
  harness.Step(5);
  EXPECT_FALSE(harness.Find("VuforiaPlaneFinder")->ActiveSelf());
  recorder->events.clear();
  artest::Aim(50.0f, 90.0f);
  harness.Step();
  EXPECT_EQ(stage->Status(), TrackableStatus::ExtendedTracked);
  EXPECT_EQ(recorder->States(), std::vector{kVisible});
}

// The ring and the stage go on the nearest surface under the aim: the table top when aimed at
// the table (not the floor beneath it), the floor beside it.
TEST_F(MarkerSetupTest, TheRingAndTheStageStandOnTheNearestSurfaceAimedAt) {
  const engine::RoomSurface* table = engine::CurrentVirtualRoom().FindSurface("TableTop");
  ASSERT_NE(table, nullptr);
  const float floor = engine::CurrentVirtualRoom().floorHeight;
  for (const glm::vec3 aim : {table->center + glm::vec3(0.2f, 0.0f, -0.1f),
                              glm::vec3(table->center.x + table->size.x, floor, table->center.z)}) {
    SCOPED_TRACE(testing::Message() << "aimed at y " << aim.y);
    engine::Harness harness(Options());
    Start(harness, "VUFORIA");
    LookFrom({0.0f, 0.0f, 0.0f}, aim);
    harness.Step();
    engine::SceneObject* reticle = harness.Find("GroundReticle");
    ASSERT_TRUE(reticle->ActiveSelf());
    EXPECT_LT(glm::distance(reticle->GetTransform().Position(), aim), 1e-3f);
    harness.PressAt(artest::ScreenCenter());
    auto* stage = harness.FindComponent<engine::GroundPlaneStage>("VuforiaGroundPlaneStage");
    ASSERT_TRUE(stage->Anchored());
    EXPECT_LT(glm::distance(stage->GetTransform().Position(), aim), 1e-3f);
    EXPECT_EQ(harness.Find("GameObjects")->Parent(), &stage->Object());
  }
}

TEST_F(MarkerSetupTest, AMissingReferenceConfiguresNothingYetTheLoaderIsReady) {
  engine::Harness harness(Options());
  artest::Boot(harness, "VUFORIA_NO_GROUND_PLANE");
  ASSERT_TRUE(harness.LoadSceneText(R"(scene: Partial
objects:
  - name: GameObjects
    scale: 0.5
  - name: VuforiaSetup
    components:
      - type: VuforiaManagerLoader
        VuforiaImageTarget: Target
        ARCamera: Phone
        ObjectToPlace: GameObjects
    children:
      - name: Phone
        tag: MainCamera
        components:
          - type: Camera
          - type: MarkerCamera
            enabled: false
      - name: Target
        active: false
        components:
          - type: ImageTarget
)"));
  auto* loader = harness.FindComponent<game::VuforiaManagerLoader>("VuforiaSetup");
  EXPECT_TRUE(loader->Ready());
  EXPECT_TRUE(harness.FindComponent<engine::MarkerCamera>("Phone")->Enabled());
  EXPECT_FALSE(harness.Find("Target")->ActiveSelf());
  EXPECT_EQ(harness.Find("GameObjects")->Parent(), nullptr);
  EXPECT_EQ(harness.Find("GameObjects")->GetTransform().LocalScale(), glm::vec3(0.5f));
}

TEST_F(MarkerSetupTest, OnThePlaneBackEndTheMarkerLoaderDoesNothing) {
  engine::Harness harness(Options());
  artest::Boot(harness, "AR_FOUNDATION");
  ASSERT_TRUE(harness.LoadScene("ArStory"));
  // Shown by hand, as a scene whose roots start active would have it.
  harness.Find("VuforiaSetup")->SetActive(true);
  auto* loader = harness.FindComponent<game::VuforiaManagerLoader>("VuforiaSetup");
  EXPECT_FALSE(loader->Ready());
  EXPECT_FALSE(harness.FindComponent<engine::MarkerCamera>("VuforiaCamera")->Enabled());
  EXPECT_EQ(harness.Find("GameObjects")->Parent(), nullptr);
}

TEST_F(MarkerSetupTest, TheFocusRequestIsLoggedEitherWay) {
  for (bool accepted : {true, false}) {
    SCOPED_TRACE(accepted);
    engine::ArConfig config;
    config.focusModeAccepted = accepted;
    engine::SetArConfig(config);
    engine::LogCapture log;
    engine::Harness harness(Options());
    Start(harness, "VUFORIA_NO_GROUND_PLANE");
    harness.Step();
    EXPECT_EQ(log.Contains("Focus mode set to autofocus"), accepted);
    EXPECT_EQ(log.Contains("Failed to set focus mode (unsupported mode)"), !accepted);
    EXPECT_EQ(engine::MarkerEngine::Current()->CurrentFocusMode() == engine::FocusMode::ContinuousAuto, accepted);
  }
}

}  // namespace
