// What every run of the game does, headless or on the desktop: register the game's
// components, apply the command line, load the first scene.
#pragma once

#include "apps/redhood/options.h"
#include "engine/harness/harness.h"

namespace redhood {

engine::HarnessOptions HarnessOptionsFor(const Options& options);
// Registers the game, applies the options and loads the start scene. False when it cannot.
bool StartGame(engine::Harness& harness, const Options& options);
// Before the first frame of a headless run (sets up offscreen frames for --screenshot).
void PrepareHeadless(engine::Harness& harness, const Options& options);
// The end of a limited headless run (writes the screenshot when asked). Returns the exit code.
int FinishHeadless(engine::Harness& harness, const Options& options);
// Draws the current frame offscreen into a PNG file (headless runs prepared for pictures);
// false when this build or machine has no offscreen frames.
bool WriteHeadlessFrame(const std::string& file);
// When a scene could not be loaded and there was no scene to go to instead (the menu itself is
// broken): says so and returns true; the run should end with exit code 1 rather than sit on a
// dead screen.
bool GameCannotGoOn(engine::Harness& harness);
// Plays the story to its end as a child would, printing what happens. Returns the exit code.
int Autoplay(engine::Harness& harness, const Options& options);

// The desktop front end, when this build has one and there is a display; else false, with what
// was missing in `why`.
bool HasDesktop(std::string& why);
int RunDesktop(const Options& options);

}  // namespace redhood
