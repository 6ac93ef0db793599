// The story table: one row per AR scene (the six story scenes and PuzzleBox) with everything
// the shared game code needs to know about that particular scene.
//
// The bar, the dialogue, the diorama placement and the unlock record read these rows instead of
// comparing scene names, so a new level is its code, its scene and phrase files, and one row
// here. What is built from a scene's name (its intro, dialogue and outro keys) stays built from
// the name. The rows are fixed at build time; a scene the table does not know (a test scene, a
// menu) gets no row, and every reader says what it does then.
// Depends on nothing but the standard library; never touches the engine.
#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace game {

// How a scene's level ends when its level logic calls InGameUIController.OnLevelComplete.
enum class LevelEnding {
  // The scene has no level of its own (PuzzleBox); a call all the same plays the outro, which
  // has no scene to move on to.
  None,
  // The win screen ("GameWin") and the win narration; its own controls lead on.
  WinScreen,
  // The outro (fade, outro picture, text and narration) and then the next scene's story intro.
  Outro,
  // The outro and then the closing sequence that leaves the dance button; nothing loads.
  ClosingSequence,
};

// Where and how the scene's diorama waits until the child places it.
struct DioramaRules {
  // Until placed, the diorama stays active far out of view (so its level's routines and sounds
  // run on) instead of being hidden.
  bool runsFarAwayUntilPlaced = false;
};

struct StoryScene {
  std::string_view name = {};
  // Place in the story order, from 0 (SceneOne); none for a scene outside the story.
  std::optional<int> storyPlace = std::nullopt;
  LevelEnding ending = LevelEnding::None;
  // Whether the outro waits for the voice still playing (the level's last line) before it
  // starts; otherwise it starts over whatever plays.
  bool outroWaitsForVoice = false;
  // Whether the bar's repeat button is ever interactable in this scene.
  bool offersRepeat = true;
  // Whether repeat still replays a line after the dialogue has handed over to the level logic
  // (whose level plays further lines through the dialogue).
  bool repeatsAfterHandOver = false;
  // Whether the bar shows the slider that scales the diorama.
  bool showsScaleSlider = true;
  DioramaRules diorama = {};
};

// Every row: the story scenes in story order, then the scenes outside the story.
std::span<const StoryScene> StoryTable();
// The row of `sceneName`; none for a scene the table does not know.
const StoryScene* FindStoryScene(std::string_view sceneName);
// The row of `sceneName`, or for a scene the table does not know (a test scene) the row of a
// scene outside the story with the defaults: repeat and the slider offered, the outro at its
// level end (with no scene to move on to), the diorama hidden until placed.
const StoryScene& StorySceneOrDefault(std::string_view sceneName);
// The names of the story scenes in story order ("SceneOne" first).
std::span<const std::string_view> StoryOrder();
// The story scene after `sceneName`; none for the last one and for a scene outside the story.
std::optional<std::string_view> NextStoryScene(std::string_view sceneName);

}  // namespace game
