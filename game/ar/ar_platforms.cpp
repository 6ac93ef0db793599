/*
 * Pairs each back-end's spelling with its number in one table, built on the first call and shared
 * afterwards.
 */
#include "game/ar/ar_platforms.h"

namespace game {

const std::vector<std::pair<std::string, int>>& ARPlatformsNames() {
  static const std::vector<std::pair<std::string, int>> names = {
      {"NONE", -1}, {"AR_FOUNDATION", 0}, {"VUFORIA", 1}, {"VUFORIA_NO_GROUND_PLANE", 2}};
  return names;
}

}  // namespace game
