// The signed distance field of a part: one distance function per shape type, combined in order
// by smooth union and smooth subtraction, with colour carried along by the same weights.
#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>

#include "tools/shapes/shapes.h"

namespace shapes {
namespace {

float Length2(glm::vec3 v) { return glm::dot(v, v); }

float Sphere(glm::vec3 p, float radius) { return glm::length(p) - radius; }

// Distance to an ellipsoid: not exact, but a close bound near the surface, where it matters.
float Ellipsoid(glm::vec3 p, glm::vec3 radii) {
  const float k0 = glm::length(p / radii);
  const float k1 = glm::length(p / (radii * radii));
  if (k1 < 1e-12f) return -glm::min(radii.x, glm::min(radii.y, radii.z));
  return k0 * (k0 - 1.0f) / k1;
}

float RoundBox(glm::vec3 p, glm::vec3 half, float round) {
  const glm::vec3 q = glm::abs(p) - (half - glm::vec3(round));
  return glm::length(glm::max(q, glm::vec3(0.0f))) + glm::min(glm::max(q.x, glm::max(q.y, q.z)), 0.0f) - round;
}

// A capsule from `a` (radius ra) to `b` (radius rb): the hull of two spheres.
float RoundCone(glm::vec3 p, glm::vec3 a, glm::vec3 b, float ra, float rb) {
  const glm::vec3 ba = b - a;
  const float l2 = glm::dot(ba, ba);
  const float rr = ra - rb;
  const float a2 = l2 - rr * rr;
  if (l2 < 1e-12f || a2 <= 1e-12f) {
    // One sphere holds the other: the bigger one is the shape.
    return ra >= rb ? Sphere(p - a, ra) : Sphere(p - b, rb);
  }
  const float il2 = 1.0f / l2;
  const glm::vec3 pa = p - a;
  const float y = glm::dot(pa, ba);
  const float z = y - l2;
  const float x2 = Length2(pa * l2 - ba * y);
  const float y2 = y * y * l2;
  const float z2 = z * z * l2;
  const float k = (rr > 0.0f ? 1.0f : (rr < 0.0f ? -1.0f : 0.0f)) * rr * rr * x2;
  if ((z > 0.0f ? 1.0f : -1.0f) * a2 * z2 > k) return std::sqrt(x2 + z2) * il2 - rb;
  if ((y > 0.0f ? 1.0f : -1.0f) * a2 * y2 < k) return std::sqrt(x2 + y2) * il2 - ra;
  return (std::sqrt(x2 * a2 * il2) + y * rr) * il2 - ra;
}

// A cone cut flat at both ends: radius ra at a, rb at b.
float CappedCone(glm::vec3 p, glm::vec3 a, glm::vec3 b, float ra, float rb) {
  const float rba = rb - ra;
  const float baba = glm::dot(b - a, b - a);
  const float papa = glm::dot(p - a, p - a);
  const float paba = glm::dot(p - a, b - a) / baba;
  const float x = std::sqrt(std::max(papa - paba * paba * baba, 0.0f));
  const float cax = std::max(0.0f, x - (paba < 0.5f ? ra : rb));
  const float cay = std::abs(paba - 0.5f) - 0.5f;
  const float k = rba * rba + baba;
  const float f = std::clamp((rba * (x - ra) + paba * baba) / k, 0.0f, 1.0f);
  const float cbx = x - ra - f * rba;
  const float cby = paba - f;
  const float s = (cbx < 0.0f && cay < 0.0f) ? -1.0f : 1.0f;
  return s * std::sqrt(std::min(cax * cax + cay * cay * baba, cbx * cbx + cby * cby * baba));
}

float Torus(glm::vec3 p, float radius, float thickness) {
  const glm::vec2 q(glm::length(glm::vec2(p.x, p.z)) - radius, p.y);
  return glm::length(q) - thickness;
}

float ShapeDistance(const Shape& shape, glm::vec3 p) {
  switch (shape.type) {
    case ShapeType::Sphere:
      return Sphere(p - shape.center, shape.radius);
    case ShapeType::Ellipsoid:
      return Ellipsoid(glm::inverse(shape.rotation) * (p - shape.center), shape.radii);
    case ShapeType::Box:
      return RoundBox(glm::inverse(shape.rotation) * (p - shape.center), shape.size * 0.5f, shape.round);
    case ShapeType::Capsule:
      return RoundCone(p, shape.a, shape.b, shape.radius, shape.radiusB);
    case ShapeType::Cone: {
      if (shape.round <= 0.0f) return CappedCone(p, shape.a, shape.b, shape.radius, shape.radiusB);
      // Shrunk by the rounding on every side, then grown back with round edges.
      const glm::vec3 axis = glm::normalize(shape.b - shape.a);
      return CappedCone(p, shape.a + axis * shape.round, shape.b - axis * shape.round,
                        std::max(shape.radius - shape.round, 0.0f), std::max(shape.radiusB - shape.round, 0.0f)) -
             shape.round;
    }
    case ShapeType::Torus:
      return Torus(glm::inverse(shape.rotation) * (p - shape.center), shape.radius, shape.thickness);
  }
  return 1e9f;
}

// How far p is outside the shape's box: outside it, a lower bound of the shape's distance;
// inside it (0) no bound at all, since the shape's distance may be negative there.
float BoxDistance(const Shape& shape, glm::vec3 p) {
  return glm::length(glm::max(glm::max(shape.boundsMin - p, p - shape.boundsMax), glm::vec3(0.0f)));
}

// The part's field; `color` false skips the colour work.
FieldSample Combine(const Part& part, glm::vec3 p, bool color) {
  FieldSample field{1e9f, glm::vec3(1.0f)};
  bool first = true;
  for (const Shape& shape : part.shapes) {
    if (first) {
      field = {ShapeDistance(shape, p), shape.color};
      first = false;
      continue;
    }
    const float k = shape.blend.value_or(part.blend);
    // A shape too far away to change the result is passed over: a union's weight is zero once
    // the shape is k further than what is there, a subtraction's once it is k beyond the
    // surface's other side.
    const float outside = BoxDistance(shape, p);
    if (outside > 0.0f && outside >= (shape.subtract ? k - field.distance : field.distance + k)) continue;
    const float d = ShapeDistance(shape, p);
    if (!shape.subtract) {
      // Polynomial smooth minimum; h is how much of the result is the new shape.
      float h = 0.0f;
      if (k > 0.0f) {
        h = std::clamp(0.5f + 0.5f * (field.distance - d) / k, 0.0f, 1.0f);
        field.distance = glm::mix(field.distance, d, h) - k * h * (1.0f - h);
      } else {
        h = d < field.distance ? 1.0f : 0.0f;
        field.distance = std::min(field.distance, d);
      }
      if (color) field.color = glm::mix(field.color, shape.color, h);
    } else {
      float h = 0.0f;
      if (k > 0.0f) {
        h = std::clamp(0.5f - 0.5f * (field.distance + d) / k, 0.0f, 1.0f);
        field.distance = glm::mix(field.distance, -d, h) + k * h * (1.0f - h);
      } else {
        h = -d > field.distance ? 1.0f : 0.0f;
        field.distance = std::max(field.distance, -d);
      }
      if (color && shape.hasColor) field.color = glm::mix(field.color, shape.color, h);
    }
  }
  return field;
}

}  // namespace

void SetShapeBounds(Shape& shape) {
  glm::vec3 low(1e9f), high(-1e9f);
  const auto add = [&](glm::vec3 centre, float reach) {
    low = glm::min(low, centre - glm::vec3(reach));
    high = glm::max(high, centre + glm::vec3(reach));
  };
  switch (shape.type) {
    case ShapeType::Sphere:
      add(shape.center, shape.radius);
      break;
    case ShapeType::Ellipsoid:
      add(shape.center, glm::max(shape.radii.x, glm::max(shape.radii.y, shape.radii.z)));
      break;
    case ShapeType::Box:
      add(shape.center, glm::length(shape.size) * 0.5f);
      break;
    case ShapeType::Capsule:
    case ShapeType::Cone:
      add(shape.a, shape.radius);
      add(shape.b, shape.radiusB);
      break;
    case ShapeType::Torus:
      add(shape.center, shape.radius + shape.thickness);
      break;
  }
  shape.boundsMin = low;
  shape.boundsMax = high;
}

FieldSample SamplePart(const Part& part, glm::vec3 point) { return Combine(part, point, true); }

float PartDistance(const Part& part, glm::vec3 point) { return Combine(part, point, false).distance; }

float OcclusionDistance(const Model& model, const Part& part, glm::vec3 point) {
  float distance = PartDistance(part, point);
  for (const Part& other : model.parts) {
    if (&other != &part && other.occludes) distance = std::min(distance, PartDistance(other, point));
  }
  return distance;
}

}  // namespace shapes
