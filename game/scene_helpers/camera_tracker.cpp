/*
 * Blends the object's position towards the main camera each frame, looking the camera up again
 * whenever the held reference is empty.
 */
#include "game/scene_helpers/camera_tracker.h"

#include <algorithm>

#include <glm/common.hpp>

#include "engine/camera/camera.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"

namespace game {

void CameraTracker::Describe(engine::TypeBuilder<CameraTracker>&) {}

void CameraTracker::OnStart() { activeMainCamera = engine::Camera::Main(); }

void CameraTracker::OnUpdate() {
  if (activeMainCamera.Get() == nullptr) activeMainCamera = engine::Camera::Main();
  engine::Camera* camera = activeMainCamera.Get();
  if (camera == nullptr) return;
  // The cap stops a long frame from overshooting: 0.3 s gives 1.5, cut to 1, which lands exactly
  // on the camera.
  const float factor = std::min(engine::Engine::Get().DeltaTime() * FOLLOW_RATE, 1.0f);
  engine::Transform& transform = GetTransform();
  transform.SetPosition(glm::mix(transform.Position(), camera->GetTransform().Position(), factor));
}

}  // namespace game
