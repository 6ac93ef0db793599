// Geometry shared by the camera, physics and graphics services: rays, planes, axis-aligned
// boxes and the frustum box test.
//
// Depends on glm only. Never touches scene objects: these are plain values.
#pragma once

#include <array>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

namespace engine {

// A half-line in world space. `direction` is a unit vector when it comes from the engine.
struct Ray {
  glm::vec3 origin{0.0f};
  glm::vec3 direction{0.0f, 0.0f, 1.0f};

  glm::vec3 GetPoint(float distance) const { return origin + direction * distance; }
};

// The plane of points p with dot(normal, p) + distance == 0; `normal` is a unit vector and
// points to the plane's positive side (for frustum planes: into the frustum).
struct Plane {
  glm::vec3 normal{0.0f, 1.0f, 0.0f};
  float distance = 0.0f;

  float GetDistanceToPoint(glm::vec3 point) const;
  bool GetSide(glm::vec3 point) const { return GetDistanceToPoint(point) > 0.0f; }
};

// An axis-aligned box given by its centre and half its size (world units).
struct Bounds {
  glm::vec3 center{0.0f};
  glm::vec3 extents{0.0f};

  static Bounds FromMinMax(glm::vec3 min, glm::vec3 max);
  static Bounds FromCenterSize(glm::vec3 center, glm::vec3 size) { return {center, size * 0.5f}; }

  glm::vec3 Size() const { return extents * 2.0f; }
  glm::vec3 Min() const { return center - extents; }
  glm::vec3 Max() const { return center + extents; }
  // Grows the box to contain `point` / `other`.
  void Encapsulate(glm::vec3 point);
  void Encapsulate(const Bounds& other);
  bool Contains(glm::vec3 point) const;
  bool Intersects(const Bounds& other) const;
  // The box around this box carried through `matrix` (a local-to-world transform).
  Bounds Transformed(const glm::mat4& matrix) const;
};

// The six planes of the frustum of `viewProjection` (clip = viewProjection * world), in the
// order left, right, bottom, top, near, far, with normals pointing inward.
std::array<Plane, 6> CalculateFrustumPlanes(const glm::mat4& viewProjection);

// True when `bounds` lies inside the volume bounded by `planes` or crosses it. Conservative like
// every plane test: a box just outside a frustum corner may still count as crossing.
bool TestPlanesAABB(const std::array<Plane, 6>& planes, const Bounds& bounds);

}  // namespace engine
