// SmoothLookAt: turns its object smoothly towards a target object.
//
// Each frame the rotation moves towards the one that looks at the target, by frame time x 5 of
// the way (all of it on a frame of 0.2 s or more). With `keepVertical` the object turns only
// about its own up axis, however high or low the target is: a character stays upright while
// following the viewer. A target straight above or below it (with `keepVertical`), or at its own
// position, gives no direction to turn to, and the object keeps its rotation. Level logic sets
// `targetObject` and switches the component on and off; switched off, the object keeps its last
// rotation, and switched on again it turns smoothly from there.
#pragma once

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/registry.h"

namespace game {

class SmoothLookAt : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<SmoothLookAt>& type);

  // How fast the object turns: this share of the remaining turn per second.
  static constexpr float TURN_RATE = 5.0f;

  // What to look at; none (or destroyed) leaves the object as it is.
  engine::Ref<engine::SceneObject> targetObject;
  // Turn only about the object's own up axis.
  bool keepVertical = true;

 protected:
  void OnUpdate() override;
};

}  // namespace game
