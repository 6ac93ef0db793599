/*
 * Reads and writes the unlock record kept in the settings, keyed by the story scene's own name, so
 * a scene with nothing stored counts as locked outside development builds.
 */
#include "game/shell/level_progress_manager.h"

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/storage/storage.h"
#include "game/story/story_table.h"

namespace game {

std::vector<bool> LevelProgressManager::GetUnlockedScenes() {
  const engine::Engine* engine = engine::Engine::Current();
  // With no current engine the stored integers alone decide.
  const bool development = engine != nullptr && engine->IsDevelopmentBuild();
  std::vector<bool> unlocked;
  unlocked.reserve(StoryOrder().size());
  for (std::string_view scene : StoryOrder()) {
    unlocked.push_back(development || engine::Settings::GetInt(scene, 0) != 0);
  }
  return unlocked;
}

void LevelProgressManager::UnlockNextLevel() {
  if (!NextLevel) {
    engine::Log::Error("shell: no next level to unlock");
    return;
  }
  engine::Settings::SetInt(*NextLevel, 1);
  engine::Settings::Save();
}

}  // namespace game
