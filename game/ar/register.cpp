#include "game/ar/register.h"

#include "engine/core/registry.h"
#include "game/ar/ar_capabilities.h"

namespace game {

void RegisterArComponents() {
  engine::Registry::Register<ARCapabilities>("ARCapabilities");
}

}  // namespace game
