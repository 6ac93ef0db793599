#include "engine/camera/geometry.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <glm/mat3x3.hpp>

namespace engine {

float Plane::GetDistanceToPoint(glm::vec3 point) const {
  return glm::dot(normal, point) + distance;
}

Bounds Bounds::FromMinMax(glm::vec3 min, glm::vec3 max) {
  return {(min + max) * 0.5f, (max - min) * 0.5f};
}

void Bounds::Encapsulate(glm::vec3 point) {
  *this = FromMinMax(glm::min(Min(), point), glm::max(Max(), point));
}

void Bounds::Encapsulate(const Bounds& other) {
  *this = FromMinMax(glm::min(Min(), other.Min()), glm::max(Max(), other.Max()));
}

bool Bounds::Contains(glm::vec3 point) const {
  const glm::vec3 offset = glm::abs(point - center);
  return offset.x <= extents.x && offset.y <= extents.y && offset.z <= extents.z;
}

bool Bounds::Intersects(const Bounds& other) const {
  const glm::vec3 offset = glm::abs(other.center - center);
  const glm::vec3 reach = extents + other.extents;
  return offset.x <= reach.x && offset.y <= reach.y && offset.z <= reach.z;
}

Bounds Bounds::Transformed(const glm::mat4& matrix) const {
  // The extents of a box carried through a linear map are |M| times the extents.
  const glm::mat3 linear(matrix);
  glm::mat3 absolute;
  for (int column = 0; column < 3; ++column) absolute[column] = glm::abs(linear[column]);
  return {glm::vec3(matrix * glm::vec4(center, 1.0f)), absolute * extents};
}

std::array<Plane, 6> CalculateFrustumPlanes(const glm::mat4& viewProjection) {
  // Each plane is a sum or difference of the matrix's last row with one of the others
  // (glm is column-major: row i is m[0][i], m[1][i], m[2][i], m[3][i]).
  auto row = [&](int i) {
    return glm::vec4(viewProjection[0][i], viewProjection[1][i], viewProjection[2][i],
                     viewProjection[3][i]);
  };
  const glm::vec4 w = row(3);
  const glm::vec4 raw[6] = {w + row(0), w - row(0), w + row(1), w - row(1), w + row(2), w - row(2)};
  std::array<Plane, 6> planes;
  for (int i = 0; i < 6; ++i) {
    const glm::vec3 normal(raw[i]);
    const float length = glm::length(normal);
    planes[i].normal = length > 0.0f ? normal / length : glm::vec3(0.0f);
    planes[i].distance = length > 0.0f ? raw[i].w / length : raw[i].w;
  }
  return planes;
}

bool TestPlanesAABB(const std::array<Plane, 6>& planes, const Bounds& bounds) {
  for (const Plane& plane : planes) {
    // The box is outside when even its corner furthest along the normal is behind the plane.
    const float reach = glm::dot(bounds.extents, glm::abs(plane.normal));
    if (plane.GetDistanceToPoint(bounds.center) + reach < 0.0f) return false;
  }
  return true;
}

}  // namespace engine
