/*
 * Derives each frame's scale from the one saved in OnStart, not from the current scale, so the
 * changes never accumulate.
 */
#include "game/ar/placement_indicator_pulse.h"

#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"

namespace game {

void PlacementIndicatorPulse::Describe(engine::TypeBuilder<PlacementIndicatorPulse>& type) {
  type.Field("period", &PlacementIndicatorPulse::period).Field("amount", &PlacementIndicatorPulse::amount);
}

void PlacementIndicatorPulse::OnStart() { baseScale_ = GetTransform().LocalScale(); }

void PlacementIndicatorPulse::OnUpdate() {
  if (period <= 0.0f) return;
  // With period 1.4 and amount 0.12, at 0.35 s the phase is 0.25, the sine is 1 and the scale is
  // 1.12 times the base.
  const double phase = engine::Engine::Get().UnscaledTime() / period;
  const float wave = static_cast<float>(std::sin(phase * 2.0 * glm::pi<double>()));
  GetTransform().SetLocalScale(baseScale_ * (1.0f + amount * wave));
}

}  // namespace game
