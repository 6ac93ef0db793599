#include "game/ar/ar_manager_loader.h"

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "game/ar/ar_capabilities.h"
#include "game/ar/ar_object_placement_manager.h"

namespace game {

void ARManagerLoader::Describe(engine::TypeBuilder<ARManagerLoader>&) {}

IARCustomEventDispatcher* ARManagerLoader::ActiveAREventDispatcher() const { return activeEventDispatcher.Get(); }

void ARManagerLoader::OnCreate() {
  const ARCapabilities* capabilities = ARCapabilities::Instance();
  if (capabilities == nullptr || capabilities->ARPlatform() != ARPlatforms::AR_FOUNDATION) return;
  planePlacement = engine::Ref<ARObjectPlacementManager>(GetComponent<ARObjectPlacementManager>());
  ARObjectPlacementManager* placement = planePlacement.Get();
  if (placement == nullptr) {
    // Without a placement there is no dispatcher to hand out; staying not ready keeps listeners
    // waiting instead of registering with nothing.
    engine::Log::Error("ar: '{}' has an ARManagerLoader but no ARObjectPlacementManager", Object().Name());
    return;
  }
  placement->SetEnabled(true);
  activeEventDispatcher = planePlacement;
  ready_ = true;
}

}  // namespace game
