// The desktop front end: the hand-held camera through the harness, and the event loop's mapping
// of SDL's mouse, touch and keys, on SDL's offscreen video driver (no display needed).
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include <glm/geometric.hpp>

#include "engine/camera/camera.h"
#include "engine/core/input.h"
#include "engine/harness/harness.h"

#ifdef REDHOOD_HAS_DESKTOP
#include <SDL.h>

#include "engine/desktop/desktop.h"
#include "tests/engine/render/keep_gl_driver.h"

namespace engine {
namespace {

constexpr const char* kScene = R"(
scene: Room
objects:
  - name: ARCamera
    tag: MainCamera
    position: [0, 0.2, -1]
    components:
      - type: Camera
)";

class HandHeldCameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    HandHeldCameraDef def;
    def.tremorMetres = 0.0f;  // a still hand, so poses can be compared exactly
    camera_ = harness_.GetEngine().AddSystem<HandHeldCameraSystem>(def);
    ASSERT_TRUE(harness_.LoadSceneText(kScene));
    harness_.Step();
  }
  Transform& Pose() { return Camera::Main()->GetTransform(); }

  Harness harness_;
  HandHeldCameraSystem* camera_ = nullptr;
};

TEST_F(HandHeldCameraTest, StartsWhereTheSceneHoldsItAndStaysThereUntouched) {
  harness_.RunFor(1.0);
  EXPECT_NEAR(glm::distance(Pose().Position(), glm::vec3(0.0f, 0.2f, -1.0f)), 0.0f, 1e-5f);
  EXPECT_NEAR(Pose().Forward().z, 1.0f, 1e-5f);
}

TEST_F(HandHeldCameraTest, DragTurnsItSmoothlyLikeAHandNotAtOnce) {
  camera_->Input().look = {200.0f, 0.0f};  // a drag to the right: turn right by 24 degrees
  harness_.Step();
  const float firstFrame = Pose().Forward().x;
  harness_.RunFor(1.5);
  const float settled = Pose().Forward().x;
  EXPECT_GT(firstFrame, 0.0f);
  EXPECT_LT(firstFrame, settled * 0.5f);  // lags behind the hand
  EXPECT_NEAR(settled, std::sin(glm::radians(24.0f)), 0.01f);
  // Looking around does not move the phone.
  EXPECT_NEAR(glm::distance(Pose().Position(), glm::vec3(0.0f, 0.2f, -1.0f)), 0.0f, 1e-4f);
}

TEST_F(HandHeldCameraTest, KeysCarryItAlongTheFloorAndTheWheelBringsItCloser) {
  for (int frame = 0; frame < 30; ++frame) {  // one second of W held
    camera_->Input().move = {0.0f, 0.0f, 1.0f};
    harness_.Step();
  }
  camera_->Input().move = glm::vec3(0.0f);
  harness_.RunFor(2.0);
  EXPECT_NEAR(Pose().Position().z, -1.0f + 0.6f, 0.02f);
  EXPECT_NEAR(Pose().Position().y, 0.2f, 1e-4f);

  camera_->Input().closer = 2.0f;  // two notches: 16 cm nearer
  harness_.RunFor(2.0);
  EXPECT_NEAR(Pose().Position().z, -1.0f + 0.6f + 0.16f, 0.02f);
}

TEST_F(HandHeldCameraTest, StaysWithinReachAndGoesBackOnReset) {
  camera_->Input().closer = 1000.0f;
  harness_.RunFor(3.0);
  EXPECT_NEAR(glm::distance(Pose().Position(), glm::vec3(0.0f, 0.2f, -1.0f)), 2.5f, 0.02f);
  camera_->Input().reset = true;
  harness_.RunFor(3.0);
  EXPECT_NEAR(glm::distance(Pose().Position(), glm::vec3(0.0f, 0.2f, -1.0f)), 0.0f, 0.01f);
}

TEST_F(HandHeldCameraTest, ACameraMovedByTheSceneIsWhereTheHandStartsAgain) {
  camera_->Input().look = {100.0f, 0.0f};
  harness_.RunFor(1.0);
  // The AR session starts its world where the phone is: it puts the camera at the origin.
  Pose().SetPosition(glm::vec3(0.0f));
  Pose().SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  harness_.RunFor(1.0);
  EXPECT_NEAR(glm::length(Pose().Position()), 0.0f, 1e-5f);
  EXPECT_NEAR(Pose().Forward().z, 1.0f, 1e-4f);
}

// ---- events ----

// One window for the whole program, as the game has. It is never closed: SDL and the GL driver
// stay up until the process ends (closing leaves Mesa's allocations to the leak checker).
DesktopWindow* SharedWindow(std::string& error) {
  static std::string reason;
  static DesktopWindow* window = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    testing::KeepGlDriverLoaded();
    std::unique_ptr<DesktopWindow> made;
    if (InitDesktopVideo(reason)) made = DesktopWindow::Open({}, reason);
    return made.release();
  }();
  error = reason;
  return window;
}

class EventRouterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    window_ = SharedWindow(error);
    if (window_ == nullptr) GTEST_SKIP() << "no SDL window: " << error;
    camera_ = harness_.GetEngine().AddSystem<HandHeldCameraSystem>();
    router_ = std::make_unique<EventRouter>(*window_);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    Input::Reset();
  }
  void TearDown() override { Input::Reset(); }
  void Send(SDL_Event event) {
    EventResult result;
    router_->Handle(event, result);
  }
  static SDL_Event Mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event event{};
    event.type = type;
    if (type == SDL_MOUSEMOTION) {
      event.motion.x = x;
      event.motion.y = y;
    } else {
      event.button.button = button;
      event.button.x = x;
      event.button.y = y;
    }
    return event;
  }
  static SDL_Event Finger(Uint32 type, SDL_FingerID finger, float x, float y) {
    SDL_Event event{};
    event.type = type;
    event.tfinger.fingerId = finger;
    event.tfinger.x = x;
    event.tfinger.y = y;
    return event;
  }

  Harness harness_;
  DesktopWindow* window_ = nullptr;
  std::unique_ptr<EventRouter> router_;
  HandHeldCameraSystem* camera_ = nullptr;
};

TEST_F(EventRouterTest, LeftClickIsATapAtTheSamePointWithYUp) {
  const glm::ivec2 size = window_->DrawableSize();
  Send(Mouse(SDL_MOUSEBUTTONDOWN, 100, 50));
  Input::BeginFrame();
  EXPECT_TRUE(Input::PointerDown());
  EXPECT_EQ(Input::PointerPosition(), glm::vec2(100.0f, static_cast<float>(size.y) - 50.0f));
  Send(Mouse(SDL_MOUSEBUTTONUP, 100, 50));
  Input::BeginFrame();
  EXPECT_TRUE(Input::PointerUp());
  EXPECT_EQ(camera_->Input().look, glm::vec2(0.0f));  // a click is not a drag
}

TEST_F(EventRouterTest, DraggingPastAFewPixelsTurnsTheCamera) {
  Send(Mouse(SDL_MOUSEBUTTONDOWN, 100, 100));
  Send(Mouse(SDL_MOUSEMOTION, 104, 100));  // a wobble of the hand: still a tap
  EXPECT_EQ(camera_->Input().look, glm::vec2(0.0f));
  Send(Mouse(SDL_MOUSEMOTION, 160, 80));
  EXPECT_EQ(camera_->Input().look, glm::vec2(60.0f, 20.0f));  // screen y is up
  Send(Mouse(SDL_MOUSEBUTTONUP, 160, 80));
  Send(Mouse(SDL_MOUSEBUTTONDOWN, 160, 80, SDL_BUTTON_RIGHT));  // the right button always looks
  Send(Mouse(SDL_MOUSEMOTION, 170, 80));
  EXPECT_EQ(camera_->Input().look, glm::vec2(70.0f, 20.0f));
}

TEST_F(EventRouterTest, FirstTouchLeadsAndAPressIsATap) {
  const glm::vec2 size = window_->DrawableSize();
  Send(Finger(SDL_FINGERDOWN, 7, 0.25f, 0.25f));
  Send(Finger(SDL_FINGERDOWN, 9, 0.75f, 0.75f));  // a second finger does not take over
  Input::BeginFrame();
  EXPECT_TRUE(Input::PointerDown());
  EXPECT_EQ(Input::PointerPosition(), glm::vec2(0.25f * size.x, 0.75f * size.y));
  Send(Finger(SDL_FINGERUP, 9, 0.75f, 0.75f));
  Input::BeginFrame();
  EXPECT_TRUE(Input::PointerHeld());
  Send(Finger(SDL_FINGERUP, 7, 0.25f, 0.25f));
  Input::BeginFrame();
  EXPECT_TRUE(Input::PointerUp());
}

TEST_F(EventRouterTest, TouchesReportTheirPhasesFrameByFrame) {
  SDL_Event down = Finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f);
  SDL_PushEvent(&down);
  router_->Poll();
  Input::BeginFrame();
  ASSERT_EQ(Input::TouchCount(), 1);
  EXPECT_EQ(Input::Touches()[0].phase, TouchPhase::Began);
  SDL_Event up = Finger(SDL_FINGERUP, 3, 0.5f, 0.5f);
  SDL_PushEvent(&up);
  router_->Poll();
  Input::BeginFrame();
  ASSERT_EQ(Input::TouchCount(), 1);
  EXPECT_EQ(Input::Touches()[0].phase, TouchPhase::Ended);
}

}  // namespace
}  // namespace engine
#endif
