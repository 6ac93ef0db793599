// LockedBadge: shows a badge (a padlock) on a menu button exactly while the button cannot be
// used, so a child sees which story scenes are still locked.
//
// Sits on the button's object; `badge` is usually a child drawn over the button's picture.
// Depends on engine/core and engine/ui.
#pragma once

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/registry.h"

namespace game {

class LockedBadge : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<LockedBadge>& type);

  engine::Ref<engine::SceneObject> badge;

 protected:
  void OnEnable() override { Refresh(); }
  void OnLateUpdate() override { Refresh(); }

 private:
  void Refresh();
};

}  // namespace game
