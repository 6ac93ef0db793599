#include "game/scene_helpers/smooth_look_at.h"

#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/engine.h"
#include "engine/core/scene_object.h"

namespace game {

namespace {

constexpr float kNoDirection = 1e-6f;

// The shortest turn that takes the unit vector `from` onto the unit vector `to`.
glm::quat ShortestTurn(glm::vec3 from, glm::vec3 to) {
  const float cosine = std::clamp(glm::dot(from, to), -1.0f, 1.0f);
  glm::vec3 axis = glm::cross(from, to);
  if (glm::length(axis) < kNoDirection) {
    if (cosine > 0.0f) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    // Opposite: half a turn about any axis across `from`.
    axis = glm::cross(from, std::abs(from.x) < 0.9f ? glm::vec3(1, 0, 0) : glm::vec3(0, 1, 0));
  }
  return glm::angleAxis(std::acos(cosine), glm::normalize(axis));
}

// The rotation whose forward axis (+Z) runs along `direction` with its up towards `up`. When the
// two are parallel there is no such rotation: the shortest turn that brings `current`'s forward
// onto the direction serves instead. A zero direction keeps `current`.
glm::quat LookRotation(glm::vec3 direction, glm::vec3 up, glm::quat current) {
  if (glm::length(direction) < kNoDirection) return current;
  const glm::vec3 forward = glm::normalize(direction);
  if (glm::length(glm::cross(forward, glm::normalize(up))) < kNoDirection) {
    const glm::vec3 currentForward = current * glm::vec3(0.0f, 0.0f, 1.0f);
    return glm::normalize(ShortestTurn(currentForward, forward) * current);
  }
  return glm::quatLookAtLH(forward, glm::normalize(up));
}

}  // namespace

void SmoothLookAt::Describe(engine::TypeBuilder<SmoothLookAt>& type) {
  type.Field("targetObject", &SmoothLookAt::targetObject).Field("keepVertical", &SmoothLookAt::keepVertical);
}

void SmoothLookAt::OnUpdate() {
  engine::SceneObject* target = targetObject.Get();
  if (target == nullptr || target->IsDestroyed()) return;
  engine::Transform& transform = GetTransform();
  const glm::quat current = transform.Rotation();
  glm::vec3 direction = target->GetTransform().Position() - transform.Position();
  glm::vec3 up(0.0f, 1.0f, 0.0f);
  if (keepVertical) {
    // The direction in the object's own axes, flattened onto its own horizontal plane.
    glm::vec3 local = glm::inverse(current) * direction;
    local.y = 0.0f;
    direction = current * local;
    up = current * glm::vec3(0.0f, 1.0f, 0.0f);
  }
  const glm::quat wanted = LookRotation(direction, up, current);
  const float factor = std::min(engine::Engine::Get().DeltaTime() * TURN_RATE, 1.0f);
  transform.SetRotation(glm::slerp(current, wanted, factor));
}

}  // namespace game
