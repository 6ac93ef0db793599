/*
 * Enters the six level logic classes in the component registry, each under its class name as a
 * string. The level four and level five code repeat the same spelling in kTypeName for their log
 * messages, so a rename has to reach both places.
 */
#include "game/levels/register.h"

#include "engine/core/registry.h"
#include "game/levels/scene_five/level_five_logic.h"
#include "game/levels/scene_four/level_four_logic.h"
#include "game/levels/scene_one/level_one_logic.h"
#include "game/levels/scene_six/level_six_logic.h"
#include "game/levels/scene_three/level_three_logic.h"
#include "game/levels/scene_two/level_two_logic.h"

namespace game {

void RegisterLevelsComponents() {
  engine::Registry::Register<LevelOneLogic>("LevelOneLogic");
  engine::Registry::Register<LevelTwoLogic>("LevelTwoLogic");
  engine::Registry::Register<LevelThreeLogic>("LevelThreeLogic");
  engine::Registry::Register<LevelFourLogic>("LevelFourLogic");
  engine::Registry::Register<LevelFiveLogic>("LevelFiveLogic");
  engine::Registry::Register<LevelSixLogic>("LevelSixLogic");
}

}  // namespace game
