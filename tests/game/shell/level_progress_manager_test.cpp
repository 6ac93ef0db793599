/*
 * Checks how scene unlocks are recorded and read back: a test puts a name in the static NextLevel,
 * calls UnlockNextLevel, and reads six flags in story order with GetUnlockedScenes. Both the name
 * and the settings are reached through static calls, so a test builds its harness first and counts
 * on starting with NextLevel empty.
 */
#include <unistd.h>

#include "game/shell/level_progress_manager.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/storage/storage.h"
#include "tests/game/shell/shell_test_support.h"

namespace {

using game::LevelProgressManager;

TEST(LevelProgressManager, FreshInstallLocksEverySceneAndDevelopmentBuildUnlocksThemAll) {
  {
    // The braces destroy this harness before the development one is built, so the two never exist
    // together.
    auto harness = shell_test::MakeHarness(false);
    EXPECT_EQ(LevelProgressManager::GetUnlockedScenes(), std::vector<bool>(6, false));
    EXPECT_FALSE(LevelProgressManager::NextLevel.has_value());
  }
  auto harness = shell_test::MakeHarness(true);
  // Even a stored 0 must not lock a scene in a development build.
  engine::Settings::SetInt("SceneFour", 0);
  EXPECT_EQ(LevelProgressManager::GetUnlockedScenes(), std::vector<bool>(6, true));
}

TEST(LevelProgressManager, UnlockingIsPerSceneAndListedInStoryOrder) {
  auto harness = shell_test::MakeHarness(false);
  LevelProgressManager::NextLevel = "SceneThree";
  LevelProgressManager::UnlockNextLevel();
  EXPECT_EQ(LevelProgressManager::GetUnlockedScenes(),
            (std::vector<bool>{false, false, true, false, false, false}));

  // Set out of story order; a value this system never writes still counts.
  engine::Settings::SetInt("SceneSix", 1);
  engine::Settings::SetInt("SceneTwo", 5);
  // MainMenu and PuzzleBox are stored under their own names but have no place among the six flags,
  // so only indices 1 and 5, set directly above, change in the list.
  LevelProgressManager::NextLevel = "MainMenu";
  LevelProgressManager::UnlockNextLevel();
  LevelProgressManager::NextLevel = "PuzzleBox";
  LevelProgressManager::UnlockNextLevel();
  EXPECT_EQ(LevelProgressManager::GetUnlockedScenes(),
            (std::vector<bool>{false, true, true, false, false, true}));
  EXPECT_EQ(engine::Settings::GetInt("MainMenu"), 1);
  EXPECT_EQ(engine::Settings::GetInt("PuzzleBox"), 1);

  // Entering a scene again writes the same value.
  LevelProgressManager::NextLevel = "SceneThree";
  LevelProgressManager::UnlockNextLevel();
  EXPECT_EQ(engine::Settings::GetInt("SceneThree"), 1);
}

TEST(LevelProgressManager, UnlockIsOnDiskAtOnceAndSurvivesTheNextRun) {
  // The process id keeps runs at the same time out of each other's directory; the removal below
  // clears what an earlier run with the same id may have left.
  const auto dataDir = std::filesystem::temp_directory_path() / ("redhood-shell-unlock-test-" + std::to_string(::getpid()));
  std::filesystem::remove_all(dataDir);
  {
    game::RegisterGameComponents();
    engine::HarnessOptions options;
    options.dataDir = dataDir;
    engine::Harness harness(options);
    LevelProgressManager::NextLevel = "SceneOne";
    LevelProgressManager::UnlockNextLevel();
  }
  engine::HarnessOptions options;
  options.dataDir = dataDir;
  // Opened on the same directory as the harness above, so the unlock can only come from what was
  // stored there.
  engine::Harness nextRun(options);
  EXPECT_EQ(LevelProgressManager::GetUnlockedScenes()[0], true);
  // nextRun is still alive here, so the settings are closed before their directory is deleted.
  engine::Settings::Close();
  std::filesystem::remove_all(dataDir);
}

TEST(LevelProgressManager, UnlockWithoutNextLevelStoresNothing) {
  auto harness = shell_test::MakeHarness(false);
  engine::LogCapture log;
  LevelProgressManager::UnlockNextLevel();
  EXPECT_TRUE(log.Contains("no next level", engine::LogLevel::Error));
  EXPECT_EQ(LevelProgressManager::GetUnlockedScenes(), std::vector<bool>(6, false));
}

}  // namespace
