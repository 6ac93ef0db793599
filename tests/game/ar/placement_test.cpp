// Set-up selection and plane placement, driven through a story scene's real AR frame.
#include <fstream>
#include <iterator>

#include <glm/gtc/epsilon.hpp>

#include "engine/graphics/graphics.h"
#include "engine/physics/physics.h"
#include "game/ar/ar_manager_loader.h"
#include "game/ar/ar_object_placement_manager.h"
#include "game/ar/vuforia_manager_loader.h"
#include "tests/game/ar/ar_test_support.h"

namespace {

using artest::Aim;
using artest::ArTest;
using artest::VisibilityRecorder;
using game::ARPlatforms;
using game::VisibilityState;

// Drives the placement component of a loaded scene through simulated frames and checks what a
// player would see: the indicator, the diorama and the visibility events. A test usually boots a
// back end, loads a scene, aims the phone, steps until the floor is found and presses the screen,
// then reads the results back from named scene objects. The helpers build on each other in that
// order: Start, then FindFloor, with Place adding the tap. The phone stays at the origin, 1.2 m
// above the floor, in the tests that check distances, so an expected distance is 1.2 divided by
// the tangent of the downward angle.
class PlacementTest : public ArTest {
 protected:
  // Boot has to come before the scene load, because the back end chosen there decides which set-up
  // the scene switches on. The ASSERT macros need a function that returns void, so the helpers
  // that use them hand nothing back.
  void Start(engine::Harness& harness, const std::string& boot = "AR_FOUNDATION", const std::string& scene = "ArStory") {
    artest::Boot(harness, boot);
    ASSERT_TRUE(harness.LoadScene(scene));
    harness.Step();  // the placement's first frame: the phone is put at the session's origin
  }
  game::ARObjectPlacementManager* Placement(engine::Harness& harness) {
    return harness.FindComponent<game::ARObjectPlacementManager>("ARPlacement");
  }
  VisibilityRecorder* Recorder(engine::Harness& harness) { return harness.FindComponent<VisibilityRecorder>("Listener"); }
  // Looks at the floor off to the left, away from the table, until the floor is found.
  void FindFloor(engine::Harness& harness) {
    Aim(50.0f, -90.0f);
    // Detection takes some simulated time, so this steps until the indicator shows and fails after
    // three seconds without it.
    ASSERT_TRUE(harness.RunUntil([&] { return harness.Find("PlacementIndicator")->ActiveSelf(); }, 3.0));
  }
  void Place(engine::Harness& harness) {
    FindFloor(harness);
    // The indicator sits where the centre of the view meets the floor, so a press at the screen
    // centre lands on its tap target. FindFloor must have succeeded first, since a press without a
    // plane is ignored.
    harness.PressAt(artest::ScreenCenter());
    ASSERT_TRUE(Placement(harness)->ObjectPlaced());
  }
};

TEST_F(PlacementTest, EachBackEndSwitchesOnItsOwnSetUp) {
  struct SelectionCase {
    const char* boot;
    bool platformRoot;
    bool markerRoot;
    bool loader;
  };
  // The columns are boot name, platform root active, marker root active and loader expected. Both
  // VUFORIA rows expect the same set-up, so a missing ground plane must not change the selection.
  const SelectionCase cases[] = {{"AR_FOUNDATION", true, false, true},
                                 {"VUFORIA", false, true, true},
                                 {"VUFORIA_NO_GROUND_PLANE", false, true, true},
                                 {"NONE", false, false, false}};
  for (const SelectionCase& test : cases) {
    SCOPED_TRACE(test.boot);
    engine::Harness harness(Options());
    if (std::string(test.boot) == "NONE") {
      // No early scene ran: no ARCapabilities at all.
      ASSERT_TRUE(harness.LoadScene("ArStory"));
    } else {
      artest::Boot(harness, test.boot);
      ASSERT_TRUE(harness.LoadScene("ArStory"));
    }
    auto* manager = harness.FindComponent<game::ARManager>("ARManager");
    // Ready is expected in the NONE case too: having no back end is a finished selection, not a
    // pending one.
    EXPECT_TRUE(manager->Ready());
    EXPECT_EQ(harness.Find("ARFoundationSetup")->ActiveSelf(), test.platformRoot);
    EXPECT_EQ(harness.Find("VuforiaSetup")->ActiveSelf(), test.markerRoot);
    game::IARManagerLoader* loader = manager->ActiveManagerLoader();
    ASSERT_EQ(loader != nullptr, test.loader);
    // The NONE case ends here. Its null loader was already matched against the table, and the
    // checks below would dereference it.
    if (loader == nullptr) continue;
    EXPECT_TRUE(loader->Ready());
    EXPECT_NE(loader->ActiveAREventDispatcher(), nullptr);
    if (test.platformRoot) {
      EXPECT_NE(dynamic_cast<game::ARManagerLoader*>(loader), nullptr);
      EXPECT_TRUE(Placement(harness)->Enabled());
    } else {
      EXPECT_NE(dynamic_cast<game::VuforiaManagerLoader*>(loader), nullptr);
    }
    // The recorder gets three frames to attach to the dispatcher, so the test does not depend on
    // that happening during the load itself.
    harness.Step(3);
    EXPECT_TRUE(Recorder(harness)->Listening());
  }
}

TEST_F(PlacementTest, WithoutAPlaneTheIndicatorHidesAndPressesAreIgnored) {
  engine::Harness harness(Options());
  Start(harness);
  auto* camera = engine::Camera::Main();
  // The distances expected in the other tests are measured from this origin, so a shifted start
  // pose would upset them as well.
  EXPECT_EQ(camera->GetTransform().Position(), glm::vec3(0.0f));
  EXPECT_FALSE(harness.Find("GameObjects")->ActiveSelf());
  // Looking at the horizon: no surface under the screen centre.
  Aim(0.0f, 0.0f);
  // Two seconds give the session time to run, so a hidden indicator means that no surface is under
  // the centre and not merely that the first frame has yet to pass.
  harness.RunFor(2.0);
  EXPECT_FALSE(harness.Find("PlacementIndicator")->ActiveSelf());
  harness.PressAt(artest::ScreenCenter());
  EXPECT_FALSE(Placement(harness)->ObjectPlaced());
  EXPECT_TRUE(Recorder(harness)->events.empty());
}

TEST_F(PlacementTest, TheIndicatorSitsOnTheFloorFacingTheWayThePhoneLooks) {
  engine::Harness harness(Options());
  Start(harness);
  FindFloor(harness);
  const engine::Transform& indicator = harness.Find("PlacementIndicator")->GetTransform();
  EXPECT_NEAR(indicator.Position().y, engine::CurrentVirtualRoom().floorHeight, 1e-4f);
  // The phone is 1.2 m above the floor and looks 50 degrees down towards -X, so the view meets the
  // floor at 1.2 / tan(50°), about 1.007 m out, at x = -1.007.
  EXPECT_NEAR(indicator.Position().x, -1.2f / std::tan(glm::radians(50.0f)), 1e-3f);
  // Upright, its forward level and along the view (to -X).
  EXPECT_NEAR(indicator.Up().y, 1.0f, 1e-4f);
  // Forward has unit length, so an x of -1 also means that its y and z are practically zero: the
  // 50-degree tilt of the view is not passed on.
  EXPECT_NEAR(indicator.Forward().x, -1.0f, 1e-4f);
  // Nothing is sent before placement.
  EXPECT_TRUE(Recorder(harness)->events.empty());
}

TEST_F(PlacementTest, TappingTheIndicatorPlacesTheDioramaAndSwitchesTheDrawingsOff) {
  engine::Harness harness(Options());
  Start(harness);
  FindFloor(harness);
  // Taken by value before the tap, so it can later show both that the diorama landed here and that
  // the indicator stayed put.
  const glm::vec3 where = harness.Find("PlacementIndicator")->GetTransform().Position();
  harness.PressAt(artest::ScreenCenter());
  ASSERT_TRUE(Placement(harness)->ObjectPlaced());
  engine::SceneObject* diorama = harness.Find("GameObjects");
  EXPECT_TRUE(diorama->ActiveSelf());
  // As a child of the indicator the diorama would vanish if that object were deactivated. This is
  // why the ring and the tap collider are switched off as components while the indicator object
  // stays active.
  EXPECT_EQ(diorama->Parent(), harness.Find("PlacementIndicator"));
  EXPECT_LT(glm::distance(diorama->GetTransform().Position(), where), 1e-4f);
  EXPECT_FALSE(harness.FindComponent<engine::SpriteRenderer>("PlacementRing")->Enabled());
  EXPECT_FALSE(harness.FindComponent<engine::BoxCollider>("PlacementTapTarget")->Enabled());
  // The diorama's own renderers stay on.
  EXPECT_TRUE(harness.FindComponent<engine::MeshRenderer>("Cottage")->Enabled());
  // Placement also ends the search for surfaces: both trackers stop, and the planes already found
  // go inactive along with their drawings.
  EXPECT_FALSE(harness.FindComponent<engine::PlaneTracker>("ARPlacement")->Enabled());
  EXPECT_FALSE(harness.FindComponent<engine::PointCloudTracker>("ARPlacement")->Enabled());
  for (const engine::ArPlane& plane : engine::ArSession::Current()->Planes()) EXPECT_FALSE(plane.active);
  EXPECT_FALSE(harness.Find("DetectedPlane Floor")->ActiveSelf());
  // Visible at the tap, then once more at the end of the same frame.
  const auto& events = Recorder(harness)->events;
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].first, events[1].first);
  EXPECT_EQ(Recorder(harness)->States(), (std::vector{VisibilityState::Visible, VisibilityState::Visible}));
  // Nothing moves the indicator afterwards.
  Aim(60.0f, 0.0f);
  // An indicator still following the view would now move to about 0.69 m out (1.2 / tan(60°)) in
  // another direction, so exact equality shows that it is fixed.
  harness.Step(5);
  EXPECT_EQ(harness.Find("PlacementIndicator")->GetTransform().Position(), where);
}

TEST_F(PlacementTest, APlaneLostInTheFrameOfTheTapIgnoresTheTap) {
  engine::Harness harness(Options());
  Start(harness);
  // Aim far across the floor, then turn just above its far edge in the frame of the tap.
  Aim(24.0f, -90.0f);
  ASSERT_TRUE(harness.RunUntil([&] { return harness.Find("PlacementIndicator")->ActiveSelf(); }, 3.0));
  const glm::vec3 target = harness.Find("PlacementTapTarget")->GetTransform().Position();
  Aim(21.0f, -90.0f);
  // Projects the old target through the new view. It was centred at 24 degrees down and the view
  // is now at 21, so it appears about 3 degrees below the centre.
  const glm::vec3 onScreen = engine::Camera::Main()->WorldToScreenPoint(target);
  // Preconditions of the case: the target must be in front of the camera and above the lower
  // screen edge. Otherwise the tap would miss by itself and prove nothing about the lost plane.
  ASSERT_GT(onScreen.z, 0.0f);
  ASSERT_GT(onScreen.y, 0.0f);
  harness.PressAt({onScreen.x, onScreen.y});
  EXPECT_FALSE(Placement(harness)->ObjectPlaced());
  EXPECT_FALSE(harness.Find("PlacementIndicator")->ActiveSelf());
}

// Another component's physics query earlier in the frame of the tap, as a level's tap check
// makes, must not leave the tap ray testing the indicator where it stood the frame before.
class EarlierRayCaster : public engine::Component {
 protected:
  void OnUpdate() override {
    engine::RaycastHit hit;
    // The ray starts 50 m up, points upwards and is 1 m long, so it stays clear of the scene.
    // Making the query is what matters; its result is not used.
    engine::Physics::Raycast(engine::Ray{glm::vec3{0.0f, 50.0f, 0.0f}, glm::vec3{0.0f, 1.0f, 0.0f}}, hit, 1.0f);
  }
};

TEST_F(PlacementTest, ATapHitsTheIndicatorWhereThisFrameHasMovedIt) {
  // The type name must be registered before the edited scene text that mentions it is loaded.
  engine::Registry::Register<EarlierRayCaster>("EarlierRayCaster");
  std::ifstream file(artest::kTestContent / "scenes/ArStory.yaml");
  std::string scene((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  const std::string objects = "objects:\n";
  // The new object goes in as the first entry of the list so that its query comes before the
  // placement's work in the frame. The text must contain the "objects:" line, or replace throws
  // because find returned npos.
  scene.replace(scene.find(objects), objects.size(),
                objects + "  - name: EarlierRayCaster\n    components:\n      - type: EarlierRayCaster\n");
  engine::Harness harness(Options());
  artest::Boot(harness, "AR_FOUNDATION");
  ASSERT_TRUE(harness.LoadSceneText(scene));
  harness.Step();
  FindFloor(harness);
  // In the frame of the tap the phone has tilted up: the indicator moves 40 cm further out.
  Aim(40.0f, -90.0f);
  harness.PressAt(artest::ScreenCenter());
  ASSERT_TRUE(Placement(harness)->ObjectPlaced());
  // At 40 degrees the indicator is at x = -1.430, against -1.007 at the former 50 degrees, so the
  // 1 mm tolerance clearly tells this frame's position from the last one's.
  EXPECT_NEAR(harness.Find("GameObjects")->GetTransform().Position().x, -1.2f / std::tan(glm::radians(40.0f)), 1e-3f);
}

TEST_F(PlacementTest, OnlyTheFirstTouchCounts) {
  const glm::vec2 center = artest::ScreenCenter();
  const glm::vec2 corner{20.0f, 20.0f};
  struct TouchCase {
    const char* what;
    std::vector<engine::Touch> touches;
    bool placed;
  };
  // The first touch is the first entry of the list, whatever its phase: in the last case a resting
  // finger keeps the slot, and the new touch on the ring does not count.
  const TouchCase cases[] = {
      {"first touch on the ring", {{0, center, engine::TouchPhase::Began}, {1, corner, engine::TouchPhase::Began}}, true},
      {"second touch on the ring", {{0, corner, engine::TouchPhase::Began}, {1, center, engine::TouchPhase::Began}}, false},
      {"first touch held, second begins on the ring",
       {{0, corner, engine::TouchPhase::Stationary}, {1, center, engine::TouchPhase::Began}}, false},
  };
  for (const TouchCase& test : cases) {
    SCOPED_TRACE(test.what);
    engine::Harness harness(Options());
    Start(harness);
    FindFloor(harness);
    engine::Input::QueueTouches(test.touches);
    harness.Step();
    // Touches are queued through a static call, not on the harness, so an empty list is queued to
    // keep these from carrying over into the next case.
    engine::Input::QueueTouches({});
    EXPECT_EQ(Placement(harness)->ObjectPlaced(), test.placed);
  }
}

TEST_F(PlacementTest, InSceneFiveTheDioramaPlaysOnFarAwayUntilPlaced) {
  engine::Harness harness(Options());
  Start(harness, "AR_FOUNDATION", "SceneFive");
  engine::SceneObject* diorama = harness.Find("GameObjects");
  EXPECT_TRUE(diorama->ActiveSelf());
  // This scene keeps its diorama active and parks it at 9999 on every axis, unlike ArStory, where
  // it is inactive until placed.
  EXPECT_EQ(diorama->GetTransform().Position(), glm::vec3(9999.0f));
  FindFloor(harness);
  EXPECT_TRUE(diorama->ActiveSelf());
  harness.PressAt(artest::ScreenCenter());
  EXPECT_TRUE(Placement(harness)->ObjectPlaced());
  // Placement brings it down from 9999 to the floor, at about -1.2.
  EXPECT_LT(diorama->GetTransform().Position().y, -1.0f);
}

TEST_F(PlacementTest, AfterPlacementEveryFrameEndTellsWhetherTheFootprintIsInView) {
  engine::Harness harness(Options());
  Start(harness);
  Place(harness);
  VisibilityRecorder* recorder = Recorder(harness);
  // Drops the two events of the placement frame, so that the three steps must yield exactly three,
  // one for each frame end.
  recorder->events.clear();
  harness.Step(3);
  EXPECT_EQ(recorder->States(), std::vector<VisibilityState>(3, VisibilityState::Visible));
  // Turned the other way: out of view, every frame again.
  Aim(50.0f, 90.0f);
  recorder->events.clear();
  harness.Step(3);
  EXPECT_EQ(recorder->States(), std::vector<VisibilityState>(3, VisibilityState::None));
  // Looking level over the diorama: the mast is in view, the flat footprint at the pivot is
  // below the picture, so it counts as out of view.
  Aim(0.0f, -90.0f);
  const glm::vec3 mastTop = harness.Find("Mast")->GetTransform().Position();
  const glm::vec3 pivot = harness.Find("GameObjects")->GetTransform().Position();
  ASSERT_GT(engine::Camera::Main()->WorldToViewportPoint(mastTop).y, 0.0f);
  // Viewport y is 0 at the lower edge of the picture. The point 0.3 m nearer the phone is 1.2 m
  // down and about 0.7 m out, some 60 degrees below the level view. Together with the mast check
  // this makes sure the case really separates the two rules.
  ASSERT_LT(engine::Camera::Main()->WorldToViewportPoint(pivot + glm::vec3(0.3f, 0, 0)).y, 0.0f);
  recorder->events.clear();
  harness.Step();
  EXPECT_EQ(recorder->States(), std::vector<VisibilityState>{VisibilityState::None});
}

TEST_F(PlacementTest, AListenerAddedAfterPlacementHearsTheNextFrameEnd) {
  engine::Harness harness(Options());
  Start(harness);
  Place(harness);
  engine::SceneObject* late = harness.GetEngine().CreateObject("LateListener");
  // The object stays inactive until arManager is set, so the recorder is not enabled without a
  // manager to subscribe to.
  late->SetActive(false);
  auto* recorder = late->AddComponent<VisibilityRecorder>();
  recorder->arManager = engine::Ref<game::ARManager>(harness.FindComponent<game::ARManager>("ARManager"));
  late->SetActive(true);
  // Subscribing does not replay the current state; the first event comes with the next frame end.
  EXPECT_TRUE(recorder->events.empty());
  harness.Step();
  EXPECT_EQ(recorder->States(), std::vector<VisibilityState>{VisibilityState::Visible});
  // Removing an equal handler stops the events.
  late->SetActive(false);
  harness.Step();
  EXPECT_EQ(recorder->events.size(), 1u);
}

TEST_F(PlacementTest, AReloadStartsPlacementOverWithANewSession) {
  engine::Harness harness(Options());
  Start(harness);
  Place(harness);
  // Loads again without a new boot: the back end chosen earlier still applies, while the
  // placement, the session and its planes start afresh.
  ASSERT_TRUE(harness.LoadScene("ArStory"));
  harness.Step();
  EXPECT_FALSE(Placement(harness)->ObjectPlaced());
  EXPECT_FALSE(harness.Find("GameObjects")->ActiveSelf());
  EXPECT_TRUE(engine::ArSession::Current()->Planes().empty());
  EXPECT_TRUE(harness.FindComponent<engine::PlaneTracker>("ARPlacement")->Enabled());
  FindFloor(harness);
}

TEST_F(PlacementTest, APlacementRunIsTheSameEveryTime) {
  // Each call builds and destroys its own harness, so equal hashes also show that nothing left
  // over from one run changes the other.
  auto run = [&] {
    engine::Harness harness(Options());
    Start(harness);
    Place(harness);
    Aim(30.0f, -60.0f);
    harness.RunFor(1.0);
    return harness.StateHash();
  };
  EXPECT_EQ(run(), run());
}

TEST_F(PlacementTest, LookingStraightDownPlacesUprightWithoutFailing) {
  engine::Harness harness(Options());
  Start(harness);
  Aim(90.0f, 0.0f, {-1.0f, 0.0f, 0.0f});
  ASSERT_TRUE(harness.RunUntil([&] { return harness.Find("PlacementIndicator")->ActiveSelf(); }, 3.0));
  const engine::Transform& indicator = harness.Find("PlacementIndicator")->GetTransform();
  // Straight down, the view direction has no level part to take a heading from, and normalising a
  // zero-length vector would put NaN into the rotation.
  const glm::quat rotation = indicator.Rotation();
  EXPECT_FALSE(glm::any(glm::isnan(glm::vec4(rotation.x, rotation.y, rotation.z, rotation.w))));
  EXPECT_NEAR(indicator.Up().y, 1.0f, 1e-4f);
  harness.PressAt(artest::ScreenCenter());
  EXPECT_TRUE(Placement(harness)->ObjectPlaced());
}

TEST_F(PlacementTest, InTheEditorTheDioramaStaysWhereTheSceneHasItAndEventsFlowAtOnce) {
  engine::Harness harness(Options(/*editor=*/true));
  artest::Boot(harness, "AR_FOUNDATION");
  ASSERT_TRUE(harness.LoadScene("ArStory"));
  harness.Step(2);
  engine::SceneObject* diorama = harness.Find("GameObjects");
  EXPECT_TRUE(diorama->ActiveSelf());
  EXPECT_EQ(diorama->GetTransform().Position(), glm::vec3(0.0f, -1.2f, 1.5f));
  // In the editor the placement counts as done without a plane or a tap, which is why events are
  // already there after two frames.
  EXPECT_TRUE(Placement(harness)->ObjectPlaced());
  EXPECT_FALSE(harness.Find("PlacementIndicator")->ActiveSelf());
  EXPECT_FALSE(Recorder(harness)->events.empty());
}

}  // namespace
