// Autoplay: the game played headless as a child would, for development and tests.
//
// From the splash through the menu's start control into the story, or within one story scene,
// the autoplay listens to every narration, places the diorama with the phone (the main camera)
// on the run's AR back-end, taps the character who shows the tap-me marker, plays the level's
// mini-game to a win (autoplay_levels.cpp) and goes on, through taps at screen points and
// presses of visible controls only (autoplay_child.h). It prints one line per scene reached and
// `scene complete: NAME in N s of game time` per story scene played to its end; a scene that
// makes no progress for `stuckSeconds` of game time ends the run with what it waited for.
// Deterministic for a given seed (the game's draws and the child's own choices).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>

#include "engine/harness/harness.h"

namespace redhood {

struct AutoplaySettings {
  std::uint64_t seed = 1;  // the child's own choices (which wrong food, when)
  double stuckSeconds = 120.0;
  // Pictures along the way: a numbered frame every `screenshotEvery` seconds of game time
  // (0: none) and at each scene's key moments, into `screenshotDir`, drawn by `writeFrame`.
  double screenshotEvery = 0.0;
  std::filesystem::path screenshotDir;
  std::function<bool(const std::filesystem::path& file)> writeFrame;
};

// Plays from the harness's active scene: a story scene alone, or anything else as the whole
// story. Returns the exit code: 0 when the scene (or the story, as far as this build has it)
// was played to its end, 1 when stuck.
int RunAutoplay(engine::Harness& harness, const AutoplaySettings& settings, std::ostream& out, std::ostream& err);

}  // namespace redhood
