// ARManager: switches on the AR set-up of the decided back-end in a story scene and hands out
// its loader.
//
// A story scene holds two set-up roots: the platform-AR set-up (plane placement, with an
// ARManagerLoader) and the marker-engine set-up (with a VuforiaManagerLoader on its root). On
// creation the manager reads ARCapabilities::Instance()->ARPlatform() once, deactivates the
// other root, activates the matching one and remembers its loader. With no ARCapabilities (the
// early scene never ran) or an unknown back-end it switches nothing on; listeners then wait.
#pragma once

#include "engine/core/component.h"
#include "engine/core/registry.h"
#include "game/ar/i_ar_manager_loader.h"

namespace game {

class ARManager : public engine::Component {
 public:
  engine::Ref<engine::SceneObject> ARFoundationSetup;  // root of the platform-AR set-up
  engine::Ref<engine::SceneObject> VuforiaSetup;       // root of the marker-engine set-up

  static void Describe(engine::TypeBuilder<ARManager>& type);

  // True once the creation hook has run.
  bool Ready() const { return ready_; }
  // The loader of the switched-on set-up; nullptr if none was switched on (or it is gone).
  IARManagerLoader* ActiveManagerLoader() const;

 protected:
  void OnCreate() override;

 private:
  engine::Ref<engine::Component> activeManagerLoader_;
  bool ready_ = false;
};

}  // namespace game
