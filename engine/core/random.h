// Random: the one shared generator of the game.
//
// Unseeded (from the system's entropy) by default; Seed() makes a run repeatable, as
// `--seed N` does. The draws are written out here rather than taken from <random>'s
// distributions, whose results differ between standard libraries.
#pragma once

#include <cstdint>

namespace engine {

class Random {
 public:
  static void Seed(std::uint64_t seed);
  // Seeds from the system's entropy; what a run gets without --seed.
  static void SeedFromEntropy();
  // A whole number from [low, high); equal bounds (or high < low) give low.
  static int Range(int low, int high);
  // A number from [low, high] (both ends possible).
  static float Range(float low, float high);
  // A number from [0, 1].
  static float Value();
  static std::uint64_t NextBits();
};

}  // namespace engine
