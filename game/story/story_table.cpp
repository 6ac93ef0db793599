#include "game/story/story_table.h"

#include <algorithm>
#include <array>

namespace game {

namespace {

// The story scenes first, in story order, then the scenes outside the story.
constexpr std::array<StoryScene, 7> kRows = {{
    {.name = "SceneOne", .storyPlace = 0, .ending = LevelEnding::WinScreen},
    {.name = "SceneTwo", .storyPlace = 1, .ending = LevelEnding::WinScreen},
    {.name = "SceneThree", .storyPlace = 2, .ending = LevelEnding::Outro},
    // Level four plays its questions through the dialogue, so repeat keeps working after it.
    {.name = "SceneFour", .storyPlace = 3, .ending = LevelEnding::Outro, .repeatsAfterHandOver = true},
    // Level five's countdown and snoring run from the start, wherever the diorama is.
    {.name = "SceneFive",
     .storyPlace = 4,
     .ending = LevelEnding::WinScreen,
     .diorama = {.runsFarAwayUntilPlaced = true}},
    // The last scene: its closing exchange is played by the level logic, whose last line the
    // outro lets finish, and the story ends on the dance.
    {.name = "SceneSix",
     .storyPlace = 5,
     .ending = LevelEnding::ClosingSequence,
     .outroWaitsForVoice = true,
     .offersRepeat = false},
    // The puzzle box: models on the printed pictures, no dialogue to repeat, nothing to scale.
    {.name = "PuzzleBox", .ending = LevelEnding::None, .offersRepeat = false, .showsScaleSlider = false},
}};

constexpr std::size_t CountStoryScenes() {
  std::size_t count = 0;
  for (const StoryScene& row : kRows) count += row.storyPlace.has_value() ? 1 : 0;
  return count;
}

// The story rows come first and their places count up from 0, so a row's place is its index.
constexpr bool StoryRowsLeadInOrder() {
  for (std::size_t i = 0; i < kRows.size(); ++i) {
    const bool inStory = i < CountStoryScenes();
    if (kRows[i].storyPlace.has_value() != inStory) return false;
    if (inStory && *kRows[i].storyPlace != static_cast<int>(i)) return false;
  }
  return true;
}
static_assert(StoryRowsLeadInOrder(), "story rows must come first, their places counting up from 0");

constexpr std::array<std::string_view, CountStoryScenes()> kStoryOrder = [] {
  std::array<std::string_view, CountStoryScenes()> names{};
  for (std::size_t i = 0; i < names.size(); ++i) names[i] = kRows[i].name;
  return names;
}();

}  // namespace

std::span<const StoryScene> StoryTable() { return kRows; }

const StoryScene* FindStoryScene(std::string_view sceneName) {
  const auto row = std::find_if(kRows.begin(), kRows.end(),
                                [&](const StoryScene& candidate) { return candidate.name == sceneName; });
  return row == kRows.end() ? nullptr : &*row;
}

const StoryScene& StorySceneOrDefault(std::string_view sceneName) {
  static constexpr StoryScene kUnknown{.ending = LevelEnding::Outro};
  const StoryScene* row = FindStoryScene(sceneName);
  return row != nullptr ? *row : kUnknown;
}

std::span<const std::string_view> StoryOrder() { return kStoryOrder; }

std::optional<std::string_view> NextStoryScene(std::string_view sceneName) {
  const StoryScene* row = FindStoryScene(sceneName);
  if (row == nullptr || !row->storyPlace) return std::nullopt;
  const auto next = static_cast<std::size_t>(*row->storyPlace) + 1;
  if (next >= kStoryOrder.size()) return std::nullopt;
  return kStoryOrder[next];
}

}  // namespace game
