// The game's own expectations for scenario scripts (engine/harness/script.h), beside the steps
// the harness has: `expect next-level NAME|unset` reads the shell's NextLevel.
//
// They live with the runner rather than in game/, so the game's libraries never link the
// harness; the runner here and the playthrough tests register them before parsing a script.
#pragma once

namespace redhood {

// Registers every game expectation with engine::Script. Safe to call more than once.
void RegisterScriptExpectations();

}  // namespace redhood
