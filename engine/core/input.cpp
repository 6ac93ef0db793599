#include "engine/core/input.h"

namespace engine {
namespace {

struct InputState {
  // Queued since the last frame.
  bool queuedDown = false;
  bool queuedUp = false;
  bool queuedMoved = false;
  glm::vec2 queuedPosition{0.0f};
  bool queuedTouches = false;
  std::vector<Touch> pendingTouches;
  // Latched for the current frame.
  bool down = false;
  bool up = false;
  bool held = false;
  glm::vec2 position{0.0f};
  std::vector<Touch> touches;
};

InputState& State() {
  static InputState state;
  return state;
}

struct ScreenSize {
  int width = 1280;
  int height = 720;
};

ScreenSize& Size() {
  static ScreenSize size;
  return size;
}

}  // namespace

bool Input::PointerDown() { return State().down; }
bool Input::PointerHeld() { return State().held; }
bool Input::PointerUp() { return State().up; }
glm::vec2 Input::PointerPosition() { return State().position; }
const std::vector<Touch>& Input::Touches() { return State().touches; }

void Input::QueuePointerDown(glm::vec2 position) {
  State().queuedDown = true;
  State().queuedPosition = position;
  State().queuedMoved = true;
}

void Input::QueuePointerMove(glm::vec2 position) {
  State().queuedPosition = position;
  State().queuedMoved = true;
}

void Input::QueuePointerUp(glm::vec2 position) {
  State().queuedUp = true;
  State().queuedPosition = position;
  State().queuedMoved = true;
}

void Input::QueueTouches(std::vector<Touch> touches) {
  State().pendingTouches = std::move(touches);
  State().queuedTouches = true;
}

void Input::BeginFrame() {
  InputState& state = State();
  state.down = state.queuedDown;
  // A press and a release between two frames still make a press this frame; the release
  // takes effect on the next one.
  const bool releaseLater = state.queuedUp && state.queuedDown;
  state.up = state.queuedUp && !state.queuedDown;
  if (state.queuedMoved) state.position = state.queuedPosition;
  if (state.down) state.held = true;
  if (state.up) state.held = false;
  state.queuedUp = releaseLater;
  state.queuedDown = false;
  state.queuedMoved = false;
  if (state.queuedTouches) {
    state.touches = std::move(state.pendingTouches);
    state.pendingTouches.clear();
    state.queuedTouches = false;
  } else {
    // Touches that ended last frame are gone; the rest stand still until the platform says more.
    std::erase_if(state.touches, [](const Touch& touch) {
      return touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled;
    });
    for (Touch& touch : state.touches) touch.phase = TouchPhase::Stationary;
  }
}

void Input::Reset() { State() = InputState{}; }

int Screen::Width() { return Size().width; }
int Screen::Height() { return Size().height; }
void Screen::SetSize(int width, int height) {
  Size().width = width;
  Size().height = height;
}

}  // namespace engine
