// ARManagerLoader: the platform-AR set-up's loader. On creation, on the plane back-end, it
// switches on the ARObjectPlacementManager beside it and hands it out as the scene's
// visibility dispatcher.
#pragma once

#include "engine/core/component.h"
#include "engine/core/registry.h"
#include "game/ar/i_ar_manager_loader.h"

namespace game {

class ARObjectPlacementManager;

class ARManagerLoader : public engine::Component, public IARManagerLoader {
 public:
  static void Describe(engine::TypeBuilder<ARManagerLoader>& type);

  IARCustomEventDispatcher* ActiveAREventDispatcher() const override;
  bool Ready() const override { return ready_; }

 protected:
  void OnCreate() override;

 private:
  bool ready_ = false;
  engine::Ref<ARObjectPlacementManager> planePlacement;
  // What ActiveAREventDispatcher returns: the placement above, once set.
  engine::Ref<ARObjectPlacementManager> activeEventDispatcher;
};

}  // namespace game
