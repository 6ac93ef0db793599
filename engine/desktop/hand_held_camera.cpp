// The simulated hand-held camera: the phone the child holds, led by the mouse and the keys.
#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "engine/camera/camera.h"
#include "engine/core/scene_object.h"
#include "engine/desktop/desktop.h"

namespace engine {

HandHeldCameraSystem::HandHeldCameraSystem(HandHeldCameraDef def) : def_(def) {}

HandHeldCameraSystem* HandHeldCameraSystem::Find() {
  Engine* engine = Engine::Current();
  return engine ? engine->System<HandHeldCameraSystem>() : nullptr;
}

void HandHeldCameraSystem::AfterSceneLoad() { camera_ = {}; }

void HandHeldCameraSystem::AfterUpdate() {
  HandHeldCameraInput input = input_;
  input_.look = glm::vec2(0.0f);
  input_.closer = 0.0f;
  input_.reset = false;

  Camera* camera = Camera::Main();
  if (camera == nullptr) return;
  Transform& transform = camera->GetTransform();
  // A camera seen for the first time, or one that something else has moved since the last
  // frame (the AR session starting its world where the phone is, a scene script): the hand
  // starts again from where the camera now is.
  const bool movedElsewhere = glm::distance(transform.Position(), placedPosition_) > 1e-5f ||
                              std::abs(glm::dot(transform.Rotation(), placedRotation_)) < 0.999999f;
  if (!(camera->Handle() == camera_) || movedElsewhere) {
    camera_ = camera->Handle();
    basePosition_ = transform.Position();
    baseRotation_ = transform.Rotation();
    targetYaw_ = targetPitch_ = yaw_ = pitch_ = 0.0f;
    targetOffset_ = offset_ = glm::vec3(0.0f);
  }
  if (input.reset) {
    targetYaw_ = targetPitch_ = 0.0f;
    targetOffset_ = glm::vec3(0.0f);
  }

  const float dt = std::clamp(Engine::Get().UnscaledDeltaTime(), 0.0f, 0.1f);
  targetYaw_ += input.look.x * def_.lookDegreesPerPixel;
  targetPitch_ = std::clamp(targetPitch_ + input.look.y * def_.lookDegreesPerPixel, -def_.maxPitchDegrees,
                            def_.maxPitchDegrees);

  // Walking follows where the hand points, level with the floor; the wheel goes straight along
  // the view, as a child leaning in does.
  const glm::vec3 up(0.0f, 1.0f, 0.0f);
  const glm::quat heading = glm::angleAxis(glm::radians(targetYaw_), up) * baseRotation_;
  glm::vec3 forward = heading * glm::vec3(0.0f, 0.0f, 1.0f);
  glm::vec3 level(forward.x, 0.0f, forward.z);
  level = glm::length(level) > 1e-4f ? glm::normalize(level) : glm::vec3(0.0f, 0.0f, 1.0f);
  const glm::vec3 right = glm::normalize(glm::cross(up, level));
  const glm::quat aim = heading * glm::angleAxis(glm::radians(-targetPitch_), glm::vec3(1.0f, 0.0f, 0.0f));
  const glm::vec3 view = aim * glm::vec3(0.0f, 0.0f, 1.0f);
  targetOffset_ += (right * input.move.x + up * input.move.y + level * input.move.z) * def_.walkSpeed * dt;
  targetOffset_ += view * input.closer * def_.wheelStep;
  if (glm::length(targetOffset_) > def_.reach) targetOffset_ = glm::normalize(targetOffset_) * def_.reach;

  // The pose follows with an exponential lag, which frame rate does not change.
  const float follow = def_.smoothingSeconds > 0.0f ? 1.0f - std::exp(-dt / def_.smoothingSeconds) : 1.0f;
  yaw_ += (targetYaw_ - yaw_) * follow;
  pitch_ += (targetPitch_ - pitch_) * follow;
  offset_ += (targetOffset_ - offset_) * follow;

  // A held phone is never quite still: a slow, small sway of incommensurate sines.
  tremorTime_ += dt;
  const float t = tremorTime_;
  const glm::vec3 tremor = def_.tremorMetres * glm::vec3(std::sin(t * 1.31f) + 0.5f * std::sin(t * 3.7f),
                                                         std::sin(t * 1.07f + 1.0f) + 0.4f * std::sin(t * 2.9f),
                                                         0.6f * std::sin(t * 0.83f + 2.0f));
  const float tremorDegrees = def_.tremorMetres * 60.0f * std::sin(t * 0.91f + 0.5f);

  const glm::quat rotation = glm::angleAxis(glm::radians(yaw_), up) * baseRotation_ *
                             glm::angleAxis(glm::radians(-pitch_ + tremorDegrees), glm::vec3(1.0f, 0.0f, 0.0f));
  transform.SetPosition(basePosition_ + offset_ + tremor);
  transform.SetRotation(rotation);
  placedPosition_ = transform.Position();
  placedRotation_ = transform.Rotation();
}

}  // namespace engine
