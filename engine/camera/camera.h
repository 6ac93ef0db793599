// Camera: the perspective camera component, the main-camera lookup and the conversions
// between world, viewport and screen space.
//
// Conventions: world space has +X right, +Y up, +Z forward; a camera looks along its object's
// forward (+Z) axis. Screen points are in pixels of the Screen size with the origin at the
// bottom left; viewport points run from (0, 0) bottom left to (1, 1) top right. The view matrix
// maps to a right-handed eye space looking down -Z, and the projection is OpenGL's (clip z from
// -w to w), so the renderer can use them as they are, with counter-clockwise front faces.
//
// Depends on engine/core (scene objects, Screen) and glm. Never draws, never reads input.
//
// Scene-file form:
//   - type: Camera
//     fieldOfView: 60          # vertical, degrees
//     nearClipPlane: 0.05      # metres
//     farClipPlane: 100
//     backgroundColor: [0.55, 0.75, 0.95, 1]   # linear RGBA
// Tag the object "MainCamera" to make it the main camera.
#pragma once

#include <array>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/camera/geometry.h"
#include "engine/core/component.h"
#include "engine/core/registry.h"

namespace engine {

class Engine;

inline constexpr const char* kMainCameraTag = "MainCamera";

class Camera : public Component {
 public:
  float fieldOfView = 60.0f;       // vertical field of view, degrees
  float nearClipPlane = 0.3f;      // metres, > 0
  float farClipPlane = 1000.0f;    // metres, > nearClipPlane
  glm::vec4 backgroundColor{0.19f, 0.30f, 0.47f, 1.0f};  // linear RGBA

  static void Describe(TypeBuilder<Camera>& type);

  // The first enabled camera, in object creation order, on an active object tagged
  // "MainCamera"; nullptr when there is none. Looks only at the cameras there are, so it is
  // cheap enough to call several times a frame; the pointer is valid until the frame's end.
  static Camera* Main();
  bool IsMain() const { return Main() == this; }

  // Width over height of the Screen (1 when the screen has no size yet).
  float Aspect() const;

  // World to eye space (no scale: a scaled camera object does not distort the picture).
  glm::mat4 ViewMatrix() const;
  // Eye to clip space, perspective, with the Screen's aspect.
  glm::mat4 ProjectionMatrix() const;
  glm::mat4 ViewProjectionMatrix() const { return ProjectionMatrix() * ViewMatrix(); }

  // The ray from the near plane through the screen point (pixels, origin bottom left).
  Ray ScreenPointToRay(glm::vec2 screenPoint) const;
  Ray ViewportPointToRay(glm::vec2 viewportPoint) const;
  // x, y in pixels (origin bottom left); z the distance in front of the camera along its
  // forward axis, in world units (negative for points behind it).
  glm::vec3 WorldToScreenPoint(glm::vec3 worldPoint) const;
  // As WorldToScreenPoint, with x, y in viewport units (0..1 across the screen).
  glm::vec3 WorldToViewportPoint(glm::vec3 worldPoint) const;
  // Viewport (0..1) to pixels; z is passed through.
  glm::vec3 ViewportToScreenPoint(glm::vec3 viewportPoint) const;
  glm::vec3 ScreenToViewportPoint(glm::vec3 screenPoint) const;
  // The world point at pixel (x, y) and distance z in front of the camera.
  glm::vec3 ScreenToWorldPoint(glm::vec3 screenPoint) const;

  // The six frustum planes (left, right, bottom, top, near, far), normals inward.
  std::array<Plane, 6> FrustumPlanes() const;
  // True when `bounds` is inside the frustum of `planes` or crosses it.
  static bool TestPlanesAABB(const std::array<Plane, 6>& planes, const Bounds& bounds) {
    return engine::TestPlanesAABB(planes, bounds);
  }

  ~Camera() override;

 protected:
  void OnCreate() override;
};

// Registers Camera with the registry. The camera service has no frame system.
void InstallCamera(Engine& engine);

}  // namespace engine
