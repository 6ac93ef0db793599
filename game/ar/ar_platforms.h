// ARPlatforms: the AR back-end a run anchors its dioramas with.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace game {

enum class ARPlatforms : std::int32_t {
  NONE = -1,                    // no back-end; as an override: detect
  AR_FOUNDATION = 0,            // platform AR session: the diorama stands on a detected plane
  VUFORIA = 1,                  // marker engine with ground-plane detection
  VUFORIA_NO_GROUND_PLANE = 2,  // marker engine on the printed image marker only
};

// The names and values, as scene files give them.
const std::vector<std::pair<std::string, int>>& ARPlatformsNames();

}  // namespace game
