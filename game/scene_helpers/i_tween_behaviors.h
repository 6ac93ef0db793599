// ITweenBehaviors: starts an endless bob and an endless spin of its object on the first frame,
// through the tween service (a floating pointer, a turning coin).
//
// With `MoveBy` the object rises BOB_HEIGHT along its own y axis in BOB_SECONDS and sinks back in
// the next, for ever. `RotateBy` is whole turns about its own y axis per SPIN_SECONDS at a
// steady speed, for ever (0: no spin). Both tweens run in game time, so they hold while the
// game is paused, and in the object's parent's space, so they follow a placed or scaled diorama.
#pragma once

#include "engine/core/component.h"
#include "engine/core/registry.h"

namespace game {

class ITweenBehaviors : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<ITweenBehaviors>& type);

  // Units the object rises, and the seconds it takes to rise (and again to sink).
  static constexpr float BOB_HEIGHT = 0.015f;
  static constexpr float BOB_SECONDS = 1.0f;
  // Seconds for `RotateBy` turns.
  static constexpr float SPIN_SECONDS = 3.0f;

  // Bob up and down.
  bool MoveBy = false;
  // Spin amount: whole turns per SPIN_SECONDS.
  float RotateBy = 0.0f;

 protected:
  void OnStart() override;
};

}  // namespace game
