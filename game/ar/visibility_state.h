// VisibilityState: the payload of a visibility event, whether the diorama is in view.
#pragma once

#include <cstdint>

namespace game {

enum class VisibilityState : std::int32_t {
  None = 0,     // not in view: not tracked, or outside the camera's view
  Limited = 1,  // part of the set; no back-end sends it
  Visible = 2,  // in view
};

}  // namespace game
