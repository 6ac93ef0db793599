/*
 * Adds a script check that compares its one argument, as text, with the next level at the moment
 * the check runs.
 */
#include "apps/redhood/script_expectations.h"

#include "engine/harness/script.h"
#include "game/shell/level_progress_manager.h"

namespace redhood {

void RegisterScriptExpectations() {
  engine::Script::RegisterExpectation(
      "next-level", 1, [](engine::Harness&, const std::vector<std::string>& args) {
        const auto& next = game::LevelProgressManager::NextLevel;
        engine::ExpectationResult result;
        result.expected = args.at(0);
        // No next level compares as the word "unset".
        result.got = next ? *next : "unset";
        result.passed = result.expected == result.got;
        return result;
      });
}

}  // namespace redhood
