// LevelProgressManager: the destination carried through the transition and loading scenes, and
// the record of which story scenes have been reached.
//
// `NextLevel` is unset when the process starts, survives every scene switch and is never
// stored. The unlock record is one stored integer per scene name (engine::Settings); a story
// scene counts as unlocked when its integer is non-zero, or always in a development build.
// Depends on engine/core and engine/storage. Main thread only; never lowers or deletes a flag.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

// The scene names the game loads by name.
namespace scenes {
inline constexpr std::string_view kSplashScreen = "SplashScreen";
inline constexpr std::string_view kMainMenu = "MainMenu";
inline constexpr std::string_view kLevelTransitionScene = "LevelTransitionScene";
inline constexpr std::string_view kLoading = "Loading";
inline constexpr std::string_view kPuzzleBox = "PuzzleBox";
inline constexpr std::string_view kSceneOne = "SceneOne";
}  // namespace scenes

class LevelProgressManager {
 public:
  LevelProgressManager() = delete;

  // The scene to show next; none until something writes it.
  static inline std::optional<std::string> NextLevel;

  // One flag per story scene, in the story table's order (SceneOne first): true when the engine is a development build or
  // the integer stored under that scene's name is non-zero. Reads only.
  static std::vector<bool> GetUnlockedScenes();

  // Stores 1 under the name held in NextLevel and saves at once. With NextLevel unset nothing
  // is stored (logged).
  static void UnlockNextLevel();
};

}  // namespace game
