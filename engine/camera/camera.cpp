/*
 * Turns a camera's transform, lens fields and the current Screen size into matrices, rays and
 * point conversions. Nothing is cached, so each call reflects the values at that moment.
 * Conversions between world and screen pass through viewport units and use the tangent of half the
 * field of view directly instead of inverting the matrices; both routes must keep the same
 * conventions. A shared list of live cameras, filled on creation and emptied by the destructor,
 * serves the main-camera lookup.
 */
#include "engine/camera/camera.h"

#include <cmath>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/scene_object.h"

namespace engine {

namespace {

// Keeps a degenerate denominator away from zero with its sign, so points in the camera's own
// plane project far off screen instead of to NaN.
float NonZero(float value) {
  constexpr float kTiny = 1e-12f;
  if (std::abs(value) >= kTiny) return value;
  // Exact zero, negative zero included, takes the positive side.
  return value < 0.0f ? -kTiny : kTiny;
}

// Every camera whose object has been active, in the order they were created.
std::vector<Camera*>& LiveCameras() {
  // A function-local static is built on first use, so it does not depend on initialisation order
  // between source files. It holds raw pointers and owns none of the cameras.
  static std::vector<Camera*> cameras;
  return cameras;
}

}  // namespace

void Camera::Describe(TypeBuilder<Camera>& type) {
  type.Field("fieldOfView", &Camera::fieldOfView)
      .Field("nearClipPlane", &Camera::nearClipPlane)
      .Field("farClipPlane", &Camera::farClipPlane)
      .Field("backgroundColor", &Camera::backgroundColor);
}

void Camera::OnCreate() { LiveCameras().push_back(this); }

// Erasing is harmless when OnCreate never ran and the camera was not listed.
Camera::~Camera() { std::erase(LiveCameras(), this); }

Camera* Camera::Main() {
  Camera* main = nullptr;
  for (Camera* camera : LiveCameras()) {
    const SceneObject& object = camera->Object();
    if (!camera->Enabled() || object.IsDestroyed() || !object.CompareTag(kMainCameraTag) ||
        !object.ActiveInHierarchy()) {
      continue;
    }
    // Compares the objects' sequence numbers because list order follows the cameras' creation, not
    // their objects'. On a tie the camera listed first stays.
    if (main == nullptr || object.Sequence() < main->Object().Sequence()) main = camera;
  }
  return main;
}

float Camera::Aspect() const {
  const int width = Screen::Width();
  const int height = Screen::Height();
  if (width <= 0 || height <= 0) return 1.0f;
  return static_cast<float>(width) / static_cast<float>(height);
}

glm::mat4 Camera::ViewMatrix() const {
  const Transform& transform = GetTransform();
  const glm::mat3 rotation = glm::mat3_cast(transform.Rotation());
  // The transpose of a pure rotation is its inverse. The object's scale is never read.
  const glm::mat3 inverseRotation = glm::transpose(rotation);
  glm::mat4 worldToCamera(inverseRotation);
  // An unrotated camera at (0, 0, -5) gets translation (0, 0, 5): the world origin lies 5 in
  // front, and the flip below makes that -5 in eye space.
  worldToCamera[3] = glm::vec4(-(inverseRotation * transform.Position()), 1.0f);
  // Camera space looks along +Z; eye space looks along -Z.
  return glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f)) * worldToCamera;
}

glm::mat4 Camera::ProjectionMatrix() const {
  return glm::perspective(glm::radians(fieldOfView), Aspect(), nearClipPlane, farClipPlane);
}

glm::vec3 Camera::ScreenToWorldPoint(glm::vec3 screenPoint) const {
  const glm::vec3 viewport = ScreenToViewportPoint(screenPoint);
  const float halfHeight = std::tan(glm::radians(fieldOfView) * 0.5f);
  const float depth = viewport.z;
  // At 60 degrees halfHeight is tan(30°), about 0.577, so the top centre of the screen at depth 10
  // lies about 5.77 above the axis.
  const glm::vec3 local((viewport.x * 2.0f - 1.0f) * halfHeight * Aspect() * depth,
                        (viewport.y * 2.0f - 1.0f) * halfHeight * depth, depth);
  const Transform& transform = GetTransform();
  return transform.Position() + transform.Rotation() * local;
}

Ray Camera::ScreenPointToRay(glm::vec2 screenPoint) const {
  // Two points under the same pixel, one unit of depth apart, give the direction. The origin is on
  // the near plane, so distances along the ray do not start at the camera's position.
  const glm::vec3 nearPoint = ScreenToWorldPoint({screenPoint, nearClipPlane});
  const glm::vec3 farPoint = ScreenToWorldPoint({screenPoint, nearClipPlane + 1.0f});
  return {nearPoint, glm::normalize(farPoint - nearPoint)};
}

Ray Camera::ViewportPointToRay(glm::vec2 viewportPoint) const {
  const glm::vec3 screen = ViewportToScreenPoint({viewportPoint, 0.0f});
  return ScreenPointToRay({screen.x, screen.y});
}

glm::vec3 Camera::WorldToViewportPoint(glm::vec3 worldPoint) const {
  const Transform& transform = GetTransform();
  const glm::vec3 local = glm::inverse(transform.Rotation()) * (worldPoint - transform.Position());
  const float halfHeight = std::tan(glm::radians(fieldOfView) * 0.5f);
  // Only the divisor is adjusted; the z returned is the real depth. Behind the camera the negative
  // divisor mirrors x and y, so callers should test z before using them.
  const float depth = NonZero(local.z);
  const float ndcX = local.x / (depth * halfHeight * Aspect());
  const float ndcY = local.y / (depth * halfHeight);
  return {ndcX * 0.5f + 0.5f, ndcY * 0.5f + 0.5f, local.z};
}

glm::vec3 Camera::WorldToScreenPoint(glm::vec3 worldPoint) const {
  return ViewportToScreenPoint(WorldToViewportPoint(worldPoint));
}

glm::vec3 Camera::ViewportToScreenPoint(glm::vec3 viewportPoint) const {
  return {viewportPoint.x * static_cast<float>(Screen::Width()),
          viewportPoint.y * static_cast<float>(Screen::Height()), viewportPoint.z};
}

glm::vec3 Camera::ScreenToViewportPoint(glm::vec3 screenPoint) const {
  // A screen without a size counts as one pixel, which avoids dividing by zero.
  const float width = static_cast<float>(Screen::Width() > 0 ? Screen::Width() : 1);
  const float height = static_cast<float>(Screen::Height() > 0 ? Screen::Height() : 1);
  return {screenPoint.x / width, screenPoint.y / height, screenPoint.z};
}

std::array<Plane, 6> Camera::FrustumPlanes() const {
  // The matrix takes world points, so the planes are in world space. They are a copy and must be
  // fetched again after the camera moves.
  return CalculateFrustumPlanes(ViewProjectionMatrix());
}

void InstallCamera(Engine&) { Registry::Register<Camera>("Camera"); }

}  // namespace engine
