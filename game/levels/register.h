// Registers the story levels' components with the component registry, so that scenes can
// name them.
#pragma once

namespace game {

void RegisterLevelsComponents();

}  // namespace game
