// The game's phrase keys: the fixed keys the game's code sets, the keys it builds from a scene's
// name or a food's tag, and the reading of a scene's dialogue lines out of the current
// translations.
//
// The phrase tables under content/phrases/ hold rows under exactly these keys. A key built from
// a scene's name uses the scene stem, the name upper-cased letter by letter, so a new level's
// keys follow from its name alone.
// Depends on engine/l10n (the current translations); never reads a table itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

// The scene stem: the scene name upper-cased letter by letter ("SceneOne" gives "SCENEONE").
std::string SceneStem(std::string_view sceneName);
// Counts the current keys that start with STEM + "_DIALOGUE_" and returns the texts of
// STEM_DIALOGUE_1 up to that count, in this numeric order; a key without a text gives none.
// Call engine::Localization::RebuildTranslations first so the loaded scene's tables are in.
std::vector<std::optional<std::string>> ReadDialogueLines(std::string_view sceneName);

namespace keys {

inline constexpr std::string_view kLevelOutroAudio = "LocalizedLevelOutroAudio";
inline constexpr std::string_view kWinAudio = "LocalizedWinAudio";
inline constexpr std::string_view kLevelTaskAudio = "LocalizedLevelTaskAudio";
inline constexpr std::string_view kSceneOneTask = "SCENEONE_TASK";
inline constexpr std::string_view kSceneTwoTask = "SCENETWO_TASK";
inline constexpr std::string_view kSceneThreeTask = "SCENETHREE_TASK";
inline constexpr std::string_view kSceneThreeTakeKey = "SCENETHREE_TAKE_KEY";
inline constexpr std::string_view kSceneThreeTryElsewhere = "SCENETHREE_TRY_ELSEWHERE";

// The story intro of a scene (the transition scene): "INTRO_" + stem, "SPEAKER_" + stem,
// "IMAGE_" + stem.
std::string IntroText(std::string_view sceneName);
std::string IntroSpeaker(std::string_view sceneName);
std::string IntroImage(std::string_view sceneName);
// STEM + "_DIALOGUE_", and with the line number n (from 1) appended.
std::string DialoguePrefix(std::string_view sceneName);
std::string DialogueText(std::string_view sceneName, int n);
// "DialogueLine" + n: the voice of dialogue line n (from 1).
std::string DialogueAudio(int n);
// STEM + "_OUTRO".
std::string OutroText(std::string_view sceneName);
// "SCENEONE_GAME_" + the food tag upper-cased; "FoodAudio" + the tag as written.
std::string FoodItemText(std::string_view foodTag);
std::string FoodAudio(std::string_view foodTag);

}  // namespace keys

}  // namespace game
