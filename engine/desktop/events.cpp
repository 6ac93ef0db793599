// The event loop's mapping of SDL's mouse, touch and key events to the engine.
#include <SDL.h>

#include <algorithm>

#include "engine/core/input.h"
#include "engine/desktop/desktop.h"

namespace engine {

namespace {

// A press that moves further than this (pixels) has become a drag that turns the camera.
constexpr float kDragThreshold = 10.0f;

// Looked up afresh at each use; null when there is no current engine or it lacks the camera
// system, and callers then drop the camera input.
HandHeldCameraInput* CameraInput() {
  HandHeldCameraSystem* camera = HandHeldCameraSystem::Find();
  return camera ? &camera->Input() : nullptr;
}

}  // namespace

// Mouse events come in window units from the top left. With a 1280x720 window on a 2560x1440
// drawable, (100, 50) becomes (200, 1340). A zero window size falls back to a scale of 1 rather
// than dividing by zero.
glm::vec2 EventRouter::ToScreen(float windowX, float windowY) const {
  const glm::ivec2 window = window_.WindowSize();
  const glm::ivec2 drawable = window_.DrawableSize();
  const float scaleX = window.x > 0 ? static_cast<float>(drawable.x) / static_cast<float>(window.x) : 1.0f;
  const float scaleY = window.y > 0 ? static_cast<float>(drawable.y) / static_cast<float>(window.y) : 1.0f;
  return {windowX * scaleX, static_cast<float>(drawable.y) - windowY * scaleY};
}

// Touches arrive as fractions of the window, so only the drawable size matters: (0.25, 0.25) on
// 1280x720 gives (320, 540).
glm::vec2 EventRouter::TouchToScreen(float normalizedX, float normalizedY) const {
  const glm::ivec2 drawable = window_.DrawableSize();
  return {normalizedX * static_cast<float>(drawable.x), (1.0f - normalizedY) * static_cast<float>(drawable.y)};
}

// The pointer leads into `fingers_`, so use it before a finger is added or erased.
Touch* EventRouter::FindFinger(int fingerId) {
  for (Touch& touch : fingers_) {
    if (touch.fingerId == fingerId) return &touch;
  }
  return nullptr;
}

// Adds rather than assigns: several motions in one batch sum up until the camera system's
// AfterUpdate clears them.
void EventRouter::Look(glm::vec2 deltaPixels) {
  if (HandHeldCameraInput* camera = CameraInput()) camera->look += deltaPixels;
}

EventResult EventRouter::Poll() {
  EventResult result;
  SDL_Event event;
  bool touched = false;
  // Fingers lifted last frame are gone; the others stand still until they move.
  std::erase_if(fingers_, [](const Touch& touch) { return touch.phase == TouchPhase::Ended; });
  // Must come before the events are handled, which then mark the fingers that really moved or
  // lifted.
  for (Touch& touch : fingers_) touch.phase = TouchPhase::Stationary;
  while (SDL_PollEvent(&event) != 0) {
    if (event.type == SDL_FINGERDOWN || event.type == SDL_FINGERMOTION || event.type == SDL_FINGERUP) touched = true;
    Handle(event, result);
  }
  // Hands over the whole list, fingers standing still included, once the batch is complete.
  if (touched) Input::QueueTouches(fingers_);
  // Keys held carry the camera: W/A/S/D or the arrows, and Q/E for up and down.
  if (HandHeldCameraInput* camera = CameraInput()) {
    // Read after the loop above, because polling events is what brings SDL's key state up to date.
    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    const auto held = [&](SDL_Scancode a, SDL_Scancode b) { return keys[a] != 0 || keys[b] != 0; };
    glm::vec3 move(0.0f);
    if (held(SDL_SCANCODE_W, SDL_SCANCODE_UP)) move.z += 1.0f;
    if (held(SDL_SCANCODE_S, SDL_SCANCODE_DOWN)) move.z -= 1.0f;
    if (held(SDL_SCANCODE_D, SDL_SCANCODE_RIGHT)) move.x += 1.0f;
    if (held(SDL_SCANCODE_A, SDL_SCANCODE_LEFT)) move.x -= 1.0f;
    if (held(SDL_SCANCODE_E, SDL_SCANCODE_PAGEUP)) move.y += 1.0f;
    if (held(SDL_SCANCODE_Q, SDL_SCANCODE_PAGEDOWN)) move.y -= 1.0f;
    // Assigned, not added: AfterUpdate leaves `move` alone, so this overwrite is what stops the
    // camera when the keys are released. Opposite keys cancel to 0.
    camera->move = move;
  }
  return result;
}

// Mouse and lead finger share `dragging_`, `pressAt_` and `last_`, so a change to one path's use
// of them affects the other.
void EventRouter::Handle(const SDL_Event& event, EventResult& result) {
  switch (event.type) {
    case SDL_QUIT:
      result.quit = true;
      break;
    case SDL_WINDOWEVENT:
      if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || event.window.event == SDL_WINDOWEVENT_RESIZED) {
        result.resized = true;
      }
      break;
    case SDL_KEYDOWN:
      // Auto-repeat is ignored, or holding F11 would keep flipping fullscreen on and off.
      if (event.key.repeat != 0) break;
      if (event.key.keysym.sym == SDLK_F11) {
        window_.ToggleFullscreen();
        result.resized = true;
      } else if (event.key.keysym.sym == SDLK_ESCAPE && window_.IsFullscreen()) {
        window_.ToggleFullscreen();
        result.resized = true;
      } else if (event.key.keysym.sym == SDLK_HOME || event.key.keysym.sym == SDLK_r) {
        // Stays set until the camera system's next AfterUpdate consumes it.
        if (HandHeldCameraInput* camera = CameraInput()) camera->reset = true;
      }
      break;
    case SDL_MOUSEBUTTONDOWN: {
      // Skips mouse events SDL makes up from touches; the finger cases handle those, and a press
      // would otherwise be queued twice.
      if (event.button.which == SDL_TOUCH_MOUSEID) break;
      const glm::vec2 at = ToScreen(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
      if (event.button.button == SDL_BUTTON_LEFT) {
        leftDown_ = true;
        dragging_ = false;
        pressAt_ = at;
        Input::QueuePointerDown(at);
      } else if (event.button.button == SDL_BUTTON_RIGHT) {
        rightDown_ = true;
      }
      // Set for either button, so the first motion of a right-button drag is measured from the
      // press and not from an older position.
      last_ = at;
      break;
    }
    case SDL_MOUSEMOTION: {
      if (event.motion.which == SDL_TOUCH_MOUSEID) break;
      const glm::vec2 at = ToScreen(static_cast<float>(event.motion.x), static_cast<float>(event.motion.y));
      Input::QueuePointerMove(at);
      if (leftDown_ && !dragging_ && glm::length(at - pressAt_) > kDragThreshold) {
        dragging_ = true;
        // Rewinds to the press so the travel below the threshold is not lost: pressed at x = 100,
        // moved to 106 and then 112, the first turn is 12 pixels, not 6.
        last_ = pressAt_;
      }
      // The right button turns the camera at once, with no threshold.
      if (rightDown_ || dragging_) Look(at - last_);
      last_ = at;
      break;
    }
    case SDL_MOUSEBUTTONUP: {
      if (event.button.which == SDL_TOUCH_MOUSEID) break;
      const glm::vec2 at = ToScreen(static_cast<float>(event.button.x), static_cast<float>(event.button.y));
      if (event.button.button == SDL_BUTTON_LEFT) {
        leftDown_ = false;
        dragging_ = false;
        Input::QueuePointerUp(at);
      } else if (event.button.button == SDL_BUTTON_RIGHT) {
        rightDown_ = false;
      }
      break;
    }
    case SDL_MOUSEWHEEL: {
      if (event.wheel.which == SDL_TOUCH_MOUSEID) break;
      // Smooth wheels report fractions of a notch in preciseY; the whole count serves when that is
      // zero.
      const float notches = event.wheel.preciseY != 0.0f ? event.wheel.preciseY : static_cast<float>(event.wheel.y);
      if (HandHeldCameraInput* camera = CameraInput()) {
        // Flipped ("natural") scrolling reports the opposite sign, so -1 there counts as +1.
        camera->closer += event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -notches : notches;
      }
      break;
    }
    case SDL_FINGERDOWN: {
      const glm::vec2 at = TouchToScreen(event.tfinger.x, event.tfinger.y);
      fingers_.push_back({static_cast<int>(event.tfinger.fingerId), at, TouchPhase::Began});
      // The first finger leads: it is the primary pointer, and its press is a tap.
      if (leadFinger_ < 0) {
        // Later fingers join `fingers_` but do not move the pointer or turn the camera while this
        // id is set; -1 means no leader.
        leadFinger_ = static_cast<std::int64_t>(event.tfinger.fingerId);
        pressAt_ = at;
        last_ = at;
        dragging_ = false;
        Input::QueuePointerDown(at);
      }
      break;
    }
    case SDL_FINGERMOTION: {
      const glm::vec2 at = TouchToScreen(event.tfinger.x, event.tfinger.y);
      const auto finger = static_cast<std::int64_t>(event.tfinger.fingerId);
      if (Touch* touch = FindFinger(static_cast<int>(finger))) {
        touch->position = at;
        // A finger that lands and moves within one batch stays Began, so its start is still
        // reported.
        if (touch->phase != TouchPhase::Began) touch->phase = TouchPhase::Moved;
      }
      if (finger == leadFinger_) {
        Input::QueuePointerMove(at);
        if (!dragging_ && glm::length(at - pressAt_) > kDragThreshold) {
          dragging_ = true;
          last_ = pressAt_;
        }
        if (dragging_) Look(at - last_);
        last_ = at;
      }
      break;
    }
    case SDL_FINGERUP: {
      const glm::vec2 at = TouchToScreen(event.tfinger.x, event.tfinger.y);
      const auto finger = static_cast<std::int64_t>(event.tfinger.fingerId);
      if (Touch* touch = FindFinger(static_cast<int>(finger))) {
        touch->position = at;
        // Kept in the list so this batch reports the lift; the next Poll erases it.
        touch->phase = TouchPhase::Ended;
      }
      if (finger == leadFinger_) {
        // Fingers still down do not take over; the next one to land becomes the leader.
        leadFinger_ = -1;
        dragging_ = false;
        Input::QueuePointerUp(at);
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace engine
