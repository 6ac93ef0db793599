/*
 * Builds phrase keys by joining fixed text to a scene name, a food tag or a line number, and uses
 * the dialogue prefix to count and fetch a scene's lines. Keys that contain a scene name take it
 * through SceneStem, so its casing is decided in one place.
 */
#include "game/story/phrase_keys.h"

#include "engine/l10n/l10n.h"

namespace game {

namespace {

// Changes the letters a to z and passes other bytes through, so the result does not depend on the
// locale and UTF-8 sequences stay whole.
std::string UpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

}  // namespace

std::string SceneStem(std::string_view sceneName) { return UpperAscii(sceneName); }

std::vector<std::optional<std::string>> ReadDialogueLines(std::string_view sceneName) {
  const std::string prefix = keys::DialoguePrefix(sceneName);
  const int count = engine::Localization::CountKeysWithPrefix(prefix);
  std::vector<std::optional<std::string>> lines;
  lines.reserve(static_cast<std::size_t>(count));
  // Line n is the key with the number n, whatever order the table lists them in.
  for (int n = 1; n <= count; ++n) lines.push_back(engine::Localization::GetText(prefix + std::to_string(n)));
  return lines;
}

namespace keys {

std::string IntroText(std::string_view sceneName) { return "INTRO_" + SceneStem(sceneName); }
std::string IntroSpeaker(std::string_view sceneName) { return "SPEAKER_" + SceneStem(sceneName); }
std::string IntroImage(std::string_view sceneName) { return "IMAGE_" + SceneStem(sceneName); }
std::string DialoguePrefix(std::string_view sceneName) { return SceneStem(sceneName) + "_DIALOGUE_"; }
std::string DialogueText(std::string_view sceneName, int n) { return DialoguePrefix(sceneName) + std::to_string(n); }
std::string DialogueAudio(int n) { return "DialogueLine" + std::to_string(n); }
std::string OutroText(std::string_view sceneName) { return SceneStem(sceneName) + "_OUTRO"; }
std::string FoodItemText(std::string_view foodTag) { return "SCENEONE_GAME_" + UpperAscii(foodTag); }
std::string FoodAudio(std::string_view foodTag) { return "FoodAudio" + std::string(foodTag); }

}  // namespace keys

}  // namespace game
