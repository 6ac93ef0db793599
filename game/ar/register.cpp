/*
 * Enters the AR components in the engine's registry, one call for each type.
 */
#include "game/ar/register.h"

#include "engine/core/registry.h"
#include "game/ar/ar_capabilities.h"
#include "game/ar/ar_manager.h"
#include "game/ar/ar_manager_loader.h"
#include "game/ar/ar_multi_prefab_manager.h"
#include "game/ar/ar_object_placement_manager.h"
#include "game/ar/auto_focus_setter.h"
#include "game/ar/placement_indicator_pulse.h"
#include "game/ar/vuforia_manager_loader.h"

namespace game {

void RegisterArComponents() {
  // The name is a string of its own, so renaming a class leaves its registered name unchanged. A
  // new component in this layer needs its header included above and its own call here.
  engine::Registry::Register<ARCapabilities>("ARCapabilities");
  engine::Registry::Register<ARManager>("ARManager");
  engine::Registry::Register<ARManagerLoader>("ARManagerLoader");
  engine::Registry::Register<ARObjectPlacementManager>("ARObjectPlacementManager");
  engine::Registry::Register<VuforiaManagerLoader>("VuforiaManagerLoader");
  engine::Registry::Register<AutoFocusSetter>("AutoFocusSetter");
  engine::Registry::Register<ARMultiPrefabManager>("ARMultiPrefabManager");
  engine::Registry::Register<PlacementIndicatorPulse>("PlacementIndicatorPulse");
}

}  // namespace game
