// Input: the pointer and the touches of the current frame.
//
// The platform layer (SDL) or the test harness feeds events in; the engine latches them at the
// start of each frame so that every component sees the same state for the whole frame.
// Positions are in screen pixels, origin at the bottom left, y up.
#pragma once

#include <glm/vec2.hpp>
#include <vector>

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  glm::vec2 position{0.0f};
  TouchPhase phase = TouchPhase::Began;
};

class Input {
 public:
  // The primary pointer (a touch or the left mouse button) went down this frame.
  static bool PointerDown();
  // The primary pointer is held this frame.
  static bool PointerHeld();
  // The primary pointer went up this frame.
  static bool PointerUp();
  static glm::vec2 PointerPosition();
  static const std::vector<Touch>& Touches();
  static int TouchCount() { return static_cast<int>(Touches().size()); }

  // Events between frames, from the platform layer or the harness.
  static void QueuePointerDown(glm::vec2 position);
  static void QueuePointerMove(glm::vec2 position);
  static void QueuePointerUp(glm::vec2 position);
  static void QueueTouches(std::vector<Touch> touches);

  // Called by the engine at the start of a frame: queued events become this frame's state.
  static void BeginFrame();
  static void Reset();
};

// The screen (window or headless frame) size in pixels.
class Screen {
 public:
  static int Width();
  static int Height();
  static void SetSize(int width, int height);
};

}  // namespace engine
