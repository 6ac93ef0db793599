// The simulated platform session and marker engine over the virtual room.
#include <gtest/gtest.h>

#include "engine/ar/ar.h"
#include "engine/camera/camera.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/harness/harness.h"

namespace {

// One tracker of each kind sits on the Session object, and the tests look them up by that name.
// The raw string starts right after the parenthesis, so the scene key is on its first line.
constexpr const char* kScene = R"(scene: Room
objects:
  - name: Phone
    tag: MainCamera
    components:
      - type: Camera
        nearClipPlane: 0.03
  - name: Session
    components:
      - type: PlaneRaycaster
      - type: PlaneTracker
      - type: PointCloudTracker
      - type: ImageTracker
        referenceLibrary: [PuzzleBoxEN]
)";

// The AR configuration and the virtual room are global, so both are reset before the scene loads
// and again after each test; otherwise a card removed in one test would be missing in the next.
// Every image event is kept in changes_ in order of arrival, so the latest is at the back.
class SessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::SetArConfig({});
    engine::ResetVirtualRoom();
    ASSERT_TRUE(harness_.LoadSceneText(kScene));
    auto* tracker = harness_.FindComponent<engine::ImageTracker>("Session");
    tracker->Subscribe([this](const engine::TrackedImagesChangedEventArgs& args) { changes_.push_back(args); });
  }
  void TearDown() override {
    engine::SetArConfig({});
    engine::ResetVirtualRoom();
  }
  // Sets the rotation to identity (glm takes w first) before turning to the target, so the result
  // does not depend on where an earlier call left the camera looking.
  static void LookFrom(glm::vec3 eye, glm::vec3 target) {
    engine::Transform& phone = engine::Camera::Main()->GetTransform();
    phone.SetPosition(eye);
    phone.SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    phone.LookAt(target);
  }
  // Dereferences the current session unchecked, so it may only be called once the scene has
  // loaded.
  engine::ArSession& Session() { return *engine::ArSession::Current(); }

  engine::Harness harness_;
  std::vector<engine::TrackedImagesChangedEventArgs> changes_;
};

TEST_F(SessionTest, ASurfaceIsFoundAfterTheCameraHasLookedAtItForAMoment) {
  LookFrom({0, 0, 0}, {-1.0f, -1.2f, -1.0f});  // the floor behind on the left, away from the table
  // Half a second is too short to find the floor and 0.9 seconds in total is enough, so the two
  // waits bracket the time needed without fixing its exact value.
  harness_.RunFor(0.5);
  EXPECT_TRUE(Session().Planes().empty());
  harness_.RunFor(0.4);
  ASSERT_EQ(Session().Planes().size(), 1u);
  const engine::ArPlane& floor = Session().Planes().front();
  EXPECT_EQ(floor.surface, "Floor");
  EXPECT_EQ(floor.boundary.size(), 4u);
  EXPECT_FALSE(Session().FeaturePoints().empty());
  // Its drawing follows the trackable's active flag.
  ASSERT_NE(harness_.Find("DetectedPlane Floor"), nullptr);
  harness_.FindComponent<engine::PlaneTracker>("Session")->SetTrackablesActive(false);
  EXPECT_FALSE(harness_.Find("DetectedPlane Floor")->ActiveSelf());
}

TEST_F(SessionTest, RaycastsHitDetectedPlanesInsideTheirBoundariesNearestFirst) {
  // Look at the table until both the table top and the floor are found.
  LookFrom({0, 0, 0}, {0.0f, -0.65f, 1.0f});
  // One second for each view is more than the 0.9 seconds that sufficed in the test above, so each
  // surface has time to be found.
  harness_.RunFor(1.0);
  LookFrom({0, 0, 0}, {-1.5f, -1.2f, 1.0f});
  harness_.RunFor(1.0);
  ASSERT_EQ(Session().Planes().size(), 2u);
  // No frame is stepped after this, so the raycast has to use the camera's present pose and the
  // planes found earlier.
  LookFrom({0, 0, 0}, {0.0f, -0.65f, 1.0f});
  const glm::vec2 center{engine::Screen::Width() * 0.5f, engine::Screen::Height() * 0.5f};
  auto hits = Session().Raycast(center);
  // The ray drops 0.65 for each unit forward, so it meets the table top at z 1 and, carried on,
  // the floor at z 1.2 / 0.65, about 1.85. Both points lie inside their boundaries, which gives
  // two hits.
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_NEAR(hits[0].pose.position.y, -0.65f, 1e-3f);  // the table top, then the floor under it
  EXPECT_NEAR(hits[1].pose.position.y, -1.2f, 1e-3f);
  EXPECT_LT(hits[0].distance, hits[1].distance);
  // Beyond the far wall the floor's boundary ends.
  LookFrom({0, 0, 0}, {0.0f, -1.2f, 30.0f});
  EXPECT_TRUE(Session().Raycast(center).empty());
}

TEST_F(SessionTest, TrackedPicturesAreAddedUpdatedAndRemoved) {
  // A copy, because the room is replaced further down while the card's centre is still in use.
  const engine::RoomCard wolf = *engine::CurrentVirtualRoom().FindCard("CardWolf");
  // About 0.4 from the card, since the square root of 0.35² + 0.2² is 0.403; near enough for full
  // tracking in a single step.
  LookFrom(wolf.center + glm::vec3(0, 0.35f, -0.2f), wolf.center);
  harness_.Step();
  ASSERT_FALSE(changes_.empty());
  // Returns a pointer into the list it is given, so the result must be used before another step
  // can add to changes_ and move its events. The cast on the null return gives both returns one
  // type, which the lambda's deduced return type requires.
  auto find = [](const std::vector<engine::TrackedImage>& images, const std::string& name) {
    for (const auto& image : images) {
      if (image.referenceName == name) return &image;
    }
    return static_cast<const engine::TrackedImage*>(nullptr);
  };
  const engine::TrackedImage* added = find(changes_.back().added, "CardWolf");
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->trackingState, engine::TrackingState::Tracking);
  EXPECT_EQ(added->pose.position, wolf.center);
  // Far off: limited. Out of view: none, reported once.
  LookFrom(wolf.center + glm::vec3(0, 0.3f, -2.0f), wolf.center);
  harness_.Step();
  EXPECT_EQ(find(changes_.back().updated, "CardWolf")->trackingState, engine::TrackingState::Limited);
  // The eye stays where it was but looks up at a point 3 above the card. That is about 53 degrees
  // up, while the card lies about 9 degrees down, so it is some 62 degrees off the view axis.
  LookFrom(wolf.center + glm::vec3(0, 0.3f, -2.0f), wolf.center + glm::vec3(0, 3.0f, 0));
  harness_.Step();
  EXPECT_EQ(find(changes_.back().updated, "CardWolf")->trackingState, engine::TrackingState::None);
  const std::size_t before = changes_.size();
  // The state stays None over these frames, so no further event may arrive; a repeat in each frame
  // would raise the count by three.
  harness_.Step(3);
  EXPECT_EQ(changes_.size(), before);
  // The card taken off the table.
  engine::VirtualRoom room = engine::CurrentVirtualRoom();
  std::erase_if(room.cards, [](const engine::RoomCard& card) { return card.name == "CardWolf"; });
  engine::SetVirtualRoom(room);
  harness_.Step();
  EXPECT_NE(find(changes_.back().removed, "CardWolf"), nullptr);
}

TEST(SimulatedSession, ADeviceWithoutPlatformArFindsNothing) {
  engine::ResetVirtualRoom();
  engine::ArConfig config;
  config.availability = engine::ArAvailability::Unsupported;
  config.availabilityKnownAtStart = true;
  // Set before the harness and scene exist, so the session starts with the unsupported state
  // already known.
  engine::SetArConfig(config);
  engine::Harness harness;
  ASSERT_TRUE(harness.LoadSceneText(kScene));
  const engine::RoomCard& wolf = *engine::CurrentVirtualRoom().FindCard("CardWolf");
  // The same offset from the card that gives full tracking on a supported device after one step,
  // so the lack of events is not due to a poor view.
  engine::Camera::Main()->GetTransform().SetPosition(wolf.center + glm::vec3(0, 0.35f, -0.2f));
  engine::Camera::Main()->GetTransform().LookAt(wolf.center);
  int changes = 0;
  harness.FindComponent<engine::ImageTracker>("Session")->Subscribe([&](const auto&) { ++changes; });
  // Two seconds is over twice the time in which the first session test finds a surface, so an
  // empty plane list is not just a matter of waiting longer.
  harness.RunFor(2.0);
  EXPECT_TRUE(engine::ArSession::Current()->Planes().empty());
  EXPECT_EQ(changes, 0);
  // The configuration outlives the harness, so the default is put back for the tests that follow.
  engine::SetArConfig({});
}

// The marker engine's camera (off until a test switches it on), the paid marker's target and a
// target of the default dataset.
constexpr const char* kMarkerScene = R"(scene: Marker
objects:
  - name: Phone
    tag: MainCamera
    components:
      - type: Camera
      - type: MarkerCamera
        enabled: false
  - name: Target
    components:
      - type: ImageTarget
        dataset: PaidPuzzleMarker
        targetName: PaidPuzzleMarker
  - name: Free
    components:
      - type: ImageTarget
)";

// Places the main camera about 0.6 from the card, above it and to one side, so the scene must be
// loaded and the room must still hold PuzzleMarker.
void AimAtThePuzzleMarker() {
  const glm::vec3 card = engine::CurrentVirtualRoom().FindCard("PuzzleMarker")->center;
  engine::Camera::Main()->GetTransform().SetPosition(card + glm::vec3(0, 0.45f, -0.4f));
  engine::Camera::Main()->GetTransform().LookAt(card);
}

// Keeps each report as a pair of old and new status in the order received, so a test can check
// both the number of changes and that each one starts where the last ended.
class StatusLog : public engine::ITrackableStatusListener {
 public:
  void OnTrackableStateChanged(engine::TrackableStatus previous, engine::TrackableStatus next) override {
    reports.emplace_back(previous, next);
  }
  std::vector<std::pair<engine::TrackableStatus, engine::TrackableStatus>> reports;
};

TEST(MarkerEngine, ATargetReportsOnRegistrationAndOnEveryChangeWhileTheCameraRuns) {
  engine::SetArConfig({});
  engine::ResetVirtualRoom();
  engine::Harness harness;
  ASSERT_TRUE(harness.LoadSceneText(kMarkerScene));
  StatusLog paid, free;
  harness.FindComponent<engine::ImageTarget>("Target")->RegisterListener(&paid);
  harness.FindComponent<engine::ImageTarget>("Free")->RegisterListener(&free);
  using engine::TrackableStatus;
  // Registering reports the current status at once, before any frame. Every listener therefore
  // starts with one entry, and the later counts include it.
  ASSERT_EQ(free.reports.size(), 1u);
  EXPECT_EQ(free.reports[0], std::pair(TrackableStatus::NoPose, TrackableStatus::NoPose));
  AimAtThePuzzleMarker();
  harness.Step(3);
  EXPECT_EQ(free.reports.size(), 1u);  // the engine is not running yet
  harness.FindComponent<engine::MarkerCamera>("Phone")->SetEnabled(true);
  // Two frames are enough for both changes, to Detected and then to Tracked, which with the
  // registration report makes three entries.
  harness.Step(2);
  ASSERT_EQ(free.reports.size(), 3u);
  EXPECT_EQ(free.reports[1], std::pair(TrackableStatus::NoPose, TrackableStatus::Detected));
  EXPECT_EQ(free.reports[2], std::pair(TrackableStatus::Detected, TrackableStatus::Tracked));
  // The paid marker's picture is not the one on the table.
  EXPECT_EQ(paid.reports.size(), 1u);
  // Stopping the camera loses the pose.
  harness.FindComponent<engine::MarkerCamera>("Phone")->SetEnabled(false);
  // No frame is stepped after the camera is switched off, so the loss has to be reported from
  // within SetEnabled itself.
  EXPECT_EQ(free.reports.back().second, TrackableStatus::NoPose);
}

// A level's loader listens as a component; one destroyed without unregistering is never told
// again (it would be called through a dangling pointer otherwise).
class ListeningComponent : public engine::Component, public engine::ITrackableStatusListener {
 public:
  // Owned by the test and null until set. The callback uses it unchecked, so it must be set before
  // the listener is registered.
  std::vector<std::string>* heard = nullptr;
  std::string name;
  void OnTrackableStateChanged(engine::TrackableStatus, engine::TrackableStatus next) override {
    heard->push_back(name + ":" + std::string(engine::TrackableStatusName(next)));
  }
};

TEST(MarkerEngine, AListeningComponentDestroyedWithoutUnregisteringIsNeverToldAgain) {
  engine::SetArConfig({});
  engine::ResetVirtualRoom();
  engine::Harness harness;
  ASSERT_TRUE(harness.LoadSceneText(kMarkerScene));
  engine::Engine& engine = harness.GetEngine();
  std::vector<std::string> heard;
  auto listen = [&](const std::string& name) {
    auto* listener = engine.CreateObject(name)->AddComponent<ListeningComponent>();
    // Both fields are filled in before RegisterListener, because registering calls the listener
    // straight away and that call writes name into heard.
    listener->heard = &heard;
    listener->name = name;
    harness.FindComponent<engine::ImageTarget>("Free")->RegisterListener(listener);
  };
  listen("gone");
  listen("kept");
  engine.Destroy(harness.Find("gone"));
  // The frame lets the destruction take effect; the assertion after it confirms that the object is
  // gone before any status changes.
  harness.Step();
  ASSERT_EQ(harness.Find("gone"), nullptr);
  // Drops the reports made on registration. Without this the one from "gone" would fail the check
  // at the end, though it was rightly made while the component was alive.
  heard.clear();

  AimAtThePuzzleMarker();
  harness.FindComponent<engine::MarkerCamera>("Phone")->SetEnabled(true);
  harness.Step(2);
  // Needed for the loop to prove anything: with no reports at all it would pass without a single
  // check.
  ASSERT_FALSE(heard.empty());
  for (const std::string& report : heard) EXPECT_TRUE(report.starts_with("kept:")) << report;
}

}  // namespace
