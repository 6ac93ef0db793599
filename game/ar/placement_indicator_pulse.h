// PlacementIndicatorPulse: makes the placement ring breathe, so a child sees where to tap.
//
// Scales its object between (1 - amount) and (1 + amount) times its first-frame scale, once
// per `period` seconds of real time (it keeps breathing while the game is paused).
#pragma once

#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/core/registry.h"

namespace game {

class PlacementIndicatorPulse : public engine::Component {
 public:
  float period = 1.4f;   // seconds per breath
  float amount = 0.12f;  // fraction of the scale

  static void Describe(engine::TypeBuilder<PlacementIndicatorPulse>& type);

 protected:
  void OnStart() override;
  void OnUpdate() override;

 private:
  glm::vec3 baseScale_{1.0f};
};

}  // namespace game
