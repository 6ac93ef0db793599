#include "game/levels/register.h"

#include "engine/core/registry.h"
#include "game/levels/scene_one/level_one_logic.h"

namespace game {

void RegisterLevelsComponents() {
  engine::Registry::Register<LevelOneLogic>("LevelOneLogic");
}

}  // namespace game
