// Shared set-up of the shell tests: a harness with the game's components, the shell's test
// content in front of the game's, and NextLevel unset as at process start.
#pragma once

#include <filesystem>
#include <memory>

#include "engine/harness/harness.h"
#include "game/register.h"
#include "game/shell/level_progress_manager.h"

namespace shell_test {

inline std::filesystem::path TestContent(const char* folder = "") {
  return std::filesystem::path(REDHOOD_SOURCE_DIR) / "tests" / "content" / "shell" / folder;
}

inline std::unique_ptr<engine::Harness> MakeHarness(bool developmentBuild = false,
                                                   std::vector<std::filesystem::path> roots = {}) {
  game::RegisterGameComponents();
  game::LevelProgressManager::NextLevel.reset();
  engine::HarnessOptions options;
  options.developmentBuild = developmentBuild;
  options.extraContentRoots = std::move(roots);
  options.extraContentRoots.push_back(TestContent());
  return std::make_unique<engine::Harness>(options);
}

}  // namespace shell_test
