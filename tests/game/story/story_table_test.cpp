/*
 * Checks the story table against the scene files on disk and against the saved unlock record. The
 * first test loads every scene file and compares the presence of the bar with the presence of a
 * row, then walks the rows back to the files, so a mismatch on either side fails. The second fixes
 * the order of the six story scenes and follows it through the row's place, the next scene and the
 * unlock flags.
 */
#include "game/story/story_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/harness/harness.h"
#include "engine/storage/storage.h"
#include "game/dialogue/in_game_ui_controller.h"
#include "game/register.h"
#include "game/shell/level_progress_manager.h"

namespace {

using game::FindStoryScene;
using game::LevelProgressManager;
using game::NextStoryScene;
using game::StoryOrder;
using game::StoryTable;

// Every scene file of the game holds the in-level bar exactly when the story table has its row,
// and every row that is not a story scene still to come has its scene file.
TEST(StoryTable, RowsAreTheArScenesOfTheSceneCatalogue) {
  game::RegisterGameComponents();
  const std::filesystem::path scenes = std::filesystem::path(REDHOOD_SOURCE_DIR) / "content/scenes";
  std::set<std::string> sceneFiles;
  for (const auto& entry : std::filesystem::directory_iterator(scenes)) {
    // The file name without its extension serves as the scene name. Subfolders are not searched.
    if (entry.path().extension() == ".yaml") sceneFiles.insert(entry.path().stem().string());
  }
  // With no names gathered, the loop below would pass without checking a scene.
  ASSERT_FALSE(sceneFiles.empty());
  for (const std::string& name : sceneFiles) {
    SCOPED_TRACE(name);
    engine::Harness harness;
    ASSERT_TRUE(harness.LoadScene(name));
    const bool hasBar =
        harness.GetEngine().FindObjectOfType<game::InGameUIController>(/*includeInactive=*/true) != nullptr;
    EXPECT_EQ(FindStoryScene(name) != nullptr, hasBar);
  }
  std::set<std::string_view> names;
  for (const game::StoryScene& row : StoryTable()) {
    SCOPED_TRACE(std::string(row.name));
    EXPECT_TRUE(names.insert(row.name).second) << "two rows of one scene";
    EXPECT_TRUE(row.storyPlace || sceneFiles.contains(std::string(row.name)))
        << "a scene outside the story without its scene file";
  }
}

// The story order is the unlock record's order and the order a finished level moves on in.
TEST(StoryTable, StoryOrderIsTheUnlockOrderAndEachStorySceneLeadsToTheNext) {
  const std::vector<std::string_view> expected = {"SceneOne",  "SceneTwo",  "SceneThree",
                                                  "SceneFour", "SceneFive", "SceneSix"};
  ASSERT_EQ(std::vector<std::string_view>(StoryOrder().begin(), StoryOrder().end()), expected);
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(std::string(expected[i]));
    ASSERT_NE(FindStoryScene(expected[i]), nullptr);
    EXPECT_EQ(FindStoryScene(expected[i])->storyPlace, static_cast<int>(i));
    // SceneFive at i = 4 must lead to SceneSix, while SceneSix at i = 5 has no successor and must
    // give nullopt.
    const std::optional<std::string_view> next =
        i + 1 < expected.size() ? std::optional(expected[i + 1]) : std::nullopt;
    EXPECT_EQ(NextStoryScene(expected[i]), next);
  }
  EXPECT_EQ(NextStoryScene("PuzzleBox"), std::nullopt);
  EXPECT_EQ(NextStoryScene("MainMenu"), std::nullopt);

  engine::Harness harness;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(std::string(expected[i]));
    // Flags are not cleared between turns, so they add up: after i = 2 the first three entries
    // must read true and the last three false.
    engine::Settings::SetInt(expected[i], 1);
    const std::vector<bool> unlocked = LevelProgressManager::GetUnlockedScenes();
    // The inner loop runs over the returned list, so a list that is too short would pass without
    // this check.
    ASSERT_EQ(unlocked.size(), expected.size());
    for (std::size_t j = 0; j < unlocked.size(); ++j) EXPECT_EQ(unlocked[j], j <= i);
  }
}

}  // namespace
