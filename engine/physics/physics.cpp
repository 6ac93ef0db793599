// The collision world on Bullet, the collider components and the queries.
//
// Bullet's dynamic box tree finds the colliders near a ray or sphere; the exact shape tests
// (box, sphere, capsule) are done here, so hits are exact at any ray length.
//
// Sections: shapes and the broadphase · Collider · exact shape tests · PhysicsWorld · queries ·
// tap points · installation.
#include "engine/physics/physics.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <BulletCollision/BroadphaseCollision/btOverlappingPairCache.h>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/camera/camera.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"

namespace engine {

// ---- shapes and the broadphase ----

namespace {

// Queries and Sync pass glm values to Bullet only through this conversion; the exact shape tests
// stay in glm.
btVector3 ToBullet(glm::vec3 v) { return {v.x, v.y, v.z}; }

// Creation order of colliders, so that query results come out in a stable order.
std::uint64_t nextColliderSerial = 1;

}  // namespace

// A collider's shape as it stands in the world, from the last sync: exactly what the queries
// test against. Bullet's tree holds the box around it and finds the candidates.
struct WorldShape {
  // The numeric value must follow the order of Collider::Shape (Box 0, Sphere 1, Capsule 2),
  // because Sync casts the enum and the shape tests switch on the bare number.
  int kind = 0;                      // Collider::Shape
  glm::vec3 center{0.0f};            // world
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 halfExtents{0.0f};       // box: half its scaled size, along its own axes
  float radius = 0.0f;               // sphere and capsule
  glm::vec3 segmentA{0.0f};          // capsule: the ends of its core segment, world
  glm::vec3 segmentB{0.0f};
};

// What a collider last told the world, so that an unmoved collider costs one comparison.
struct ColliderBody {
  btBroadphaseProxy* proxy = nullptr;
  std::uint64_t serial = 0;
  // While false, Sync skips its comparison and rebuilds the shape whatever the cached values below
  // hold. Add clears it, so a collider that was disabled and enabled again is read afresh.
  bool synced = false;
  glm::mat4 pose{0.0f};        // the object's local-to-world matrix at the last sync
  glm::vec3 center{0.0f};
  glm::vec3 extents{0.0f};
  int axis = -1;               // capsule axis; -1 for other shapes
  int layer = 0;
  WorldShape shape;
};

// `pairs` is declared before `broadphase` because the broadphase keeps a pointer to it; members
// are destroyed in reverse order, so the cache outlives the tree.
struct PhysicsWorld::Impl {
  // No pairs are ever wanted: the tree serves queries only.
  btNullPairCache pairs;
  btDbvtBroadphase broadphase{&pairs};
  std::vector<Collider*> pending;  // added since the last sync; re-read before the next query
};

// ---- Collider ----

Collider::Collider() : body_(std::make_unique<ColliderBody>()) {
  body_->serial = nextColliderSerial++;
}

// OnDisable may already have removed the collider, in which case world_ is null and nothing
// happens here. Otherwise the tree would keep a proxy whose client pointer refers to a destroyed
// object.
Collider::~Collider() {
  if (world_ != nullptr) world_->Remove(*this);
}

// Without an engine or a world the collider only logs and keeps a null world_, so the later
// OnDisable and destructor do nothing.
void Collider::OnEnable() {
  Engine* engine = Engine::Current();
  PhysicsWorld* world = engine ? engine->System<PhysicsWorld>() : nullptr;
  if (world == nullptr) {
    Log::Error("physics: a collider on '{}' has no collision world (InstallPhysics was not called)",
               Object().Name());
    return;
  }
  world->Add(*this);
}

void Collider::OnDisable() {
  if (world_ != nullptr) world_->Remove(*this);
}

glm::vec3 Collider::WorldCenter() const { return GetTransform().TransformPoint(center); }

// Works from the live transform and does not touch the synced shape. A sphere stays a sphere under
// uneven scale, so its largest scale axis sizes the whole box: radius 0.5 at scale (1, 3, 2) gives
// extents of 1.5 on each axis. Other shapes transform their local box.
Bounds Collider::WorldBounds() const {
  const Transform& transform = GetTransform();
  if (ShapeKind() == Shape::Sphere) {
    const glm::vec3 scale = glm::abs(transform.LossyScale());
    const float largest = std::max({scale.x, scale.y, scale.z});
    return {WorldCenter(), LocalExtents() * largest};
  }
  return Bounds{center, LocalExtents()}.Transformed(transform.LocalToWorld());
}

glm::vec3 CapsuleCollider::LocalExtents() const {
  glm::vec3 extents(radius);
  // A height shorter than the diameter is raised to it, leaving a plain sphere: radius 0.5 and
  // height 0.6 give 0.5 along the axis, not 0.3.
  extents[static_cast<int>(direction)] = std::max(height * 0.5f, radius);
  return extents;
}

void BoxCollider::Describe(TypeBuilder<BoxCollider>& type) {
  type.Field("center", &BoxCollider::center).Field("size", &BoxCollider::size);
}

void SphereCollider::Describe(TypeBuilder<SphereCollider>& type) {
  type.Field("center", &SphereCollider::center).Field("radius", &SphereCollider::radius);
}

// The numbers in the table equal the CapsuleDirection values, which LocalExtents and
// MakeWorldShape use directly as vector indices, so they must stay within 0 to 2.
void CapsuleCollider::Describe(TypeBuilder<CapsuleCollider>& type) {
  type.Field("center", &CapsuleCollider::center)
      .Field("radius", &CapsuleCollider::radius)
      .Field("height", &CapsuleCollider::height)
      .EnumField("direction", &CapsuleCollider::direction, {{"X", 0}, {"Y", 1}, {"Z", 2}});
}

// ---- exact shape tests ----

namespace {

// `distance` is measured along a unit direction, so it is in world units; `normal` is a
// world-space unit vector.
struct ShapeHit {
  float distance;
  glm::vec3 normal;
};

glm::vec3 ClosestOnSegment(glm::vec3 point, glm::vec3 a, glm::vec3 b) {
  const glm::vec3 ab = b - a;
  const float length2 = glm::dot(ab, ab);
  // A capsule no longer than its diameter has both segment ends at one point; returning here
  // avoids dividing zero by zero.
  if (length2 <= 0.0f) return a;
  // The projection is a fraction of the segment, clamped so that points beyond an end map to that
  // end.
  return a + ab * std::clamp(glm::dot(point - a, ab) / length2, 0.0f, 1.0f);
}

// The first entry of a ray (unit direction) into a sphere; none when it starts inside.
std::optional<float> RaySphere(glm::vec3 origin, glm::vec3 direction, glm::vec3 center, float radius) {
  const glm::vec3 offset = origin - center;
  const float c = glm::dot(offset, offset) - radius * radius;
  // With a unit direction the quadratic is t² + 2bt + c = 0, and c is the squared distance to the
  // centre minus r². Zero or less means the origin is on or inside the sphere.
  if (c <= 0.0f) return std::nullopt;
  const float b = glm::dot(offset, direction);
  const float discriminant = b * b - c;
  if (discriminant < 0.0f) return std::nullopt;
  // The smaller root is the entry point. From 5 units away, aimed at the centre of a sphere of
  // radius 1: c = 24, b = -5, the discriminant is 1 and t = 5 - 1 = 4. Aimed the other way b is 5
  // and t is -6, which the next line rejects.
  const float t = -b - std::sqrt(discriminant);
  if (t < 0.0f) return std::nullopt;
  return t;
}

// Moves the ray into the box's own axes and intersects the three slabs there. Only rotation and
// translation are undone, since the scale is already in halfExtents, so distances along the ray
// stay in world units.
std::optional<ShapeHit> RayBox(glm::vec3 origin, glm::vec3 direction, const WorldShape& box) {
  const glm::quat toLocal = glm::inverse(box.rotation);
  const glm::vec3 o = toLocal * (origin - box.center);
  const glm::vec3 d = toLocal * direction;
  const glm::vec3 h = box.halfExtents;
  if (std::abs(o.x) <= h.x && std::abs(o.y) <= h.y && std::abs(o.z) <= h.z) return std::nullopt;
  // The ray is inside the box between the latest slab entry, `near`, and the earliest slab exit,
  // `far`. For half extents of 0.5, a ray from (-2, 0, 0) along +X enters the X slab at 1.5 and
  // leaves at 2.5; Y and Z do not narrow that, so the hit is at 1.5 with normal -X.
  float near = -std::numeric_limits<float>::infinity();
  float far = std::numeric_limits<float>::infinity();
  glm::vec3 normal(0.0f);
  for (int i = 0; i < 3; ++i) {
    // A ray parallel to this pair of faces either misses outright or is not limited by them;
    // skipping it also avoids division by nearly zero.
    if (std::abs(d[i]) < 1e-12f) {
      if (std::abs(o[i]) > h[i]) return std::nullopt;
      continue;
    }
    float t1 = (-h[i] - o[i]) / d[i];
    float t2 = (h[i] - o[i]) / d[i];
    // A negative direction component meets the +h face first, so the two distances are put in
    // order.
    if (t1 > t2) std::swap(t1, t2);
    if (t1 > near) {
      near = t1;
      normal = glm::vec3(0.0f);
      // The entry face is on the side the ray comes from, so the normal opposes the direction's
      // sign on this axis.
      normal[i] = d[i] > 0.0f ? -1.0f : 1.0f;
    }
    far = std::min(far, t2);
    if (near > far) return std::nullopt;
  }
  if (near < 0.0f) return std::nullopt;
  return ShapeHit{near, box.rotation * normal};
}

// A capsule is the union of its two end spheres and the side of the cylinder between them;
// a ray from outside enters the union where it first enters one of those.
std::optional<ShapeHit> RayCapsule(glm::vec3 origin, glm::vec3 direction, const WorldShape& capsule) {
  const glm::vec3 a = capsule.segmentA;
  const glm::vec3 b = capsule.segmentB;
  const float r = capsule.radius;
  // Testing the whole capsule first matters: an origin inside one part may lie outside an end
  // sphere, whose surface would then be reported from within.
  const glm::vec3 closest = ClosestOnSegment(origin, a, b);
  if (glm::dot(origin - closest, origin - closest) <= r * r) return std::nullopt;
  std::optional<float> best;
  auto consider = [&](std::optional<float> t) {
    if (t && (!best || *t < *best)) best = t;
  };
  consider(RaySphere(origin, direction, a, r));
  consider(RaySphere(origin, direction, b, r));
  const glm::vec3 axis = b - a;
  const float axis2 = glm::dot(axis, axis);
  if (axis2 > 0.0f) {
    // The infinite cylinder, with its hit kept only between the end planes.
    const glm::vec3 oa = origin - a;
    const float ad = glm::dot(axis, direction);
    const float aoa = glm::dot(axis, oa);
    // For a unit direction this is the squared axis length times the squared sine of the angle
    // between ray and axis. It reaches zero when they are parallel; the side is then skipped and
    // the end spheres give the hit.
    const float qa = axis2 - ad * ad;
    const float qb = axis2 * glm::dot(direction, oa) - aoa * ad;
    const float qc = axis2 * glm::dot(oa, oa) - aoa * aoa - r * r * axis2;
    const float discriminant = qb * qb - qa * qc;
    if (qa > 1e-12f && discriminant >= 0.0f) {
      // For a = (0, 0, 0), b = (0, 2, 0), r = 0.5 and a ray from (-3, 1, 0) along +X: qa = 4, qb =
      // -12, qc = 35, the discriminant is 4 and t = (12 - 2) / 4 = 2.5, which lands on x = -0.5.
      const float t = (-qb - std::sqrt(discriminant)) / qa;
      // Position along the axis, scaled by its squared length: 0 is segmentA and axis2 is
      // segmentB. In the example above it is 2 out of 4, the middle.
      const float along = aoa + t * ad;
      if (t >= 0.0f && along > 0.0f && along < axis2) consider(t);
    }
  }
  if (!best) return std::nullopt;
  const glm::vec3 point = origin + direction * *best;
  // The normal points from the nearest core point to the hit, which serves the side and both caps
  // with one formula.
  return ShapeHit{*best, glm::normalize(point - ClosestOnSegment(point, a, b))};
}

std::optional<ShapeHit> RayShape(glm::vec3 origin, glm::vec3 direction, const WorldShape& shape) {
  switch (shape.kind) {
    case 0:
      return RayBox(origin, direction, shape);
    case 1: {
      const auto t = RaySphere(origin, direction, shape.center, shape.radius);
      if (!t) return std::nullopt;
      return ShapeHit{*t, glm::normalize(origin + direction * *t - shape.center)};
    }
    default:
      return RayCapsule(origin, direction, shape);
  }
}

// Whether the shape overlaps or touches the sphere.
bool SphereTouches(const WorldShape& shape, glm::vec3 center, float radius) {
  switch (shape.kind) {
    case 0: {
      const glm::vec3 local = glm::inverse(shape.rotation) * (center - shape.center);
      // Clamping gives the box point nearest the sphere's centre, and an inside centre gives a
      // zero offset. With half extents of 1 and local (3, 0, 0) the offset is (2, 0, 0), so a
      // radius of 2 just touches. The clamp needs non-negative half extents, which MakeWorldShape
      // ensures.
      const glm::vec3 offset = local - glm::clamp(local, -shape.halfExtents, shape.halfExtents);
      return glm::dot(offset, offset) <= radius * radius;
    }
    case 1: {
      const glm::vec3 offset = center - shape.center;
      const float reach = radius + shape.radius;
      return glm::dot(offset, offset) <= reach * reach;
    }
    default: {
      const glm::vec3 offset = center - ClosestOnSegment(center, shape.segmentA, shape.segmentB);
      const float reach = radius + shape.radius;
      return glm::dot(offset, offset) <= reach * reach;
    }
  }
}

// Turns local half extents and scale into world sizes, once per change rather than per query.
// `axis` must be 0, 1 or 2 for a capsule, where it indexes vectors; the other kinds ignore it.
WorldShape MakeWorldShape(int kind, glm::vec3 center, glm::quat rotation, glm::vec3 extents, int axis,
                          glm::vec3 scale) {
  // Mirrored objects have negative scale, but sizes need only its magnitude.
  scale = glm::abs(scale);
  WorldShape shape;
  shape.kind = kind;
  shape.center = center;
  shape.rotation = rotation;
  if (kind == 0) {
    shape.halfExtents = glm::max(extents * scale, glm::vec3(0.0f));
  } else if (kind == 1) {
    shape.radius = std::max(extents.x * std::max({scale.x, scale.y, scale.z}), 0.0f);
  } else {
    // The radius spans the two other axes; the length runs along `axis`, caps included.
    const int a = (axis + 1) % 3;
    const int b = (axis + 2) % 3;
    shape.radius = std::max(extents[a] * std::max(scale[a], scale[b]), 0.0f);
    // The caps are taken off the half length to leave the core segment. Radius 0.5 and height 2 at
    // scale 1 give 1 - 0.5 = 0.5 each way; at scale (2, 1, 1) along Y the radius becomes 1 and the
    // segment shrinks to a point.
    const float half = std::max(extents[axis] * scale[axis], shape.radius) - shape.radius;
    glm::vec3 direction(0.0f);
    direction[axis] = 1.0f;
    direction = rotation * direction;
    shape.segmentA = center - direction * half;
    shape.segmentB = center + direction * half;
  }
  return shape;
}

// This box must enclose the exact shape, since a collider whose box is missed never reaches the
// exact test.
Bounds ShapeBounds(const WorldShape& shape) {
  switch (shape.kind) {
    case 0: {
      const glm::mat3 rotation = glm::mat3_cast(shape.rotation);
      glm::vec3 extents(0.0f);
      for (int column = 0; column < 3; ++column) {
        // Each rotated box axis adds its absolute reach to the world axes. A box with half extents
        // of 1 turned 45 degrees about Z reaches 0.707 + 0.707 = 1.414 along X and Y.
        extents += glm::abs(rotation[column]) * shape.halfExtents[column];
      }
      return {shape.center, extents};
    }
    case 1:
      return {shape.center, glm::vec3(shape.radius)};
    default:
      return Bounds::FromMinMax(glm::min(shape.segmentA, shape.segmentB) - shape.radius,
                                glm::max(shape.segmentA, shape.segmentB) + shape.radius);
  }
}

}  // namespace

// ---- PhysicsWorld ----

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}

// Colliders may outlive the world. Clearing their back pointers keeps their own destructors from
// calling Remove on a world that is gone.
PhysicsWorld::~PhysicsWorld() {
  for (Collider* collider : colliders_) {
    impl_->broadphase.destroyProxy(collider->body_->proxy, nullptr);
    collider->body_->proxy = nullptr;
    collider->world_ = nullptr;
  }
}

// Registers a collider without reading its pose; Sync does that later. A repeated call returns
// early, so a collider has one proxy and one entry in colliders_.
void PhysicsWorld::Add(Collider& collider) {
  if (collider.world_ == this) return;
  ColliderBody& body = *collider.body_;
  body.synced = false;
  collider.world_ = this;
  colliders_.push_back(&collider);
  impl_->pending.push_back(&collider);
  // The box is filled in by the sync before the next query.
  const btVector3 origin(0.0f, 0.0f, 0.0f);
  // The collider's address becomes the proxy's client object, which the query callbacks cast back.
  // The proxy type is only a label here, as the shape comes from WorldShape. Masking with 31 keeps
  // the shift within an int.
  body.proxy = impl_->broadphase.createProxy(origin, origin, SPHERE_SHAPE_PROXYTYPE, &collider,
                                             1 << (collider.Object().Layer() & 31), kAllLayers,
                                             nullptr);
}

void PhysicsWorld::Remove(Collider& collider) {
  if (collider.world_ != this) return;
  impl_->broadphase.destroyProxy(collider.body_->proxy, nullptr);
  collider.body_->proxy = nullptr;
  collider.world_ = nullptr;
  std::erase(colliders_, &collider);
  // A collider added and removed between queries would otherwise still be in `pending`, and
  // SyncIfStale would sync it with a null proxy.
  std::erase(impl_->pending, &collider);
}

// Refreshes the filter bit, the world shape and the tree box from the object's current state. The
// collider must be in the world, because its proxy is written to.
void PhysicsWorld::Sync(Collider& collider) {
  ColliderBody& body = *collider.body_;
  const SceneObject& object = collider.Object();
  const int layer = object.Layer() & 31;
  // The layer is handled before the early return below, so moving a still object to another layer
  // takes effect too.
  if (!body.synced || layer != body.layer) {
    body.proxy->m_collisionFilterGroup = 1 << layer;
    body.layer = layer;
  }
  const Transform& transform = object.GetTransform();
  const glm::mat4 pose = transform.LocalToWorld();
  const glm::vec3 extents = collider.LocalExtents();
  const int axis = collider.ShapeAxis();
  // The matrix covers position, rotation and scale, including changes made to a parent; the other
  // terms catch edits to the collider's own fields.
  if (body.synced && pose == body.pose && collider.center == body.center &&
      extents == body.extents && axis == body.axis) {
    return;
  }
  body.shape = MakeWorldShape(static_cast<int>(collider.ShapeKind()),
                              glm::vec3(pose * glm::vec4(collider.center, 1.0f)),
                              transform.Rotation(), extents, axis, transform.LossyScale());
  const Bounds bounds = ShapeBounds(body.shape);
  impl_->broadphase.setAabb(body.proxy, ToBullet(bounds.Min()), ToBullet(bounds.Max()), nullptr);
  body.pose = pose;
  body.center = collider.center;
  body.extents = extents;
  body.axis = axis;
  body.synced = true;
}

void PhysicsWorld::SyncTransforms() {
  for (Collider* collider : colliders_) Sync(*collider);
  // Pending colliders are also in colliders_, so the loop above has already covered them.
  impl_->pending.clear();
  Engine* engine = Engine::Current();
  if (engine != nullptr) syncedFrame_ = engine->FrameCount();
}

// Run by both queries before they touch the tree. The first query in a frame syncs all colliders,
// later ones only those just added; with no current engine there is no frame count to compare, so
// each query syncs fully.
void PhysicsWorld::SyncIfStale() {
  Engine* engine = Engine::Current();
  if (engine == nullptr || engine->FrameCount() != syncedFrame_) {
    SyncTransforms();
    return;
  }
  for (Collider* collider : impl_->pending) Sync(*collider);
  impl_->pending.clear();
}

// ---- queries ----

namespace {

// Tests the exact shape of every collider whose box the ray crosses, keeping the nearest.
struct NearestAlongRay : btBroadphaseRayCallback {
  glm::vec3 origin;
  glm::vec3 direction;
  int layerMask;
  Collider* nearest = nullptr;
  ShapeHit hit{0.0f, glm::vec3(0.0f)};

  NearestAlongRay(glm::vec3 from, glm::vec3 unitDirection, float length, int mask)
      : origin(from), direction(unitDirection), layerMask(mask) {
    for (int i = 0; i < 3; ++i) {
      // Bullet's box test multiplies by the inverse direction; a large finite number stands in for
      // one over zero. The signs tell it which corner of a box the ray meets first on each axis.
      m_rayDirectionInverse[i] = direction[i] == 0.0f ? BT_LARGE_FLOAT : 1.0f / direction[i];
      m_signs[i] = m_rayDirectionInverse[i] < 0.0f;
    }
    m_lambda_max = length;
  }

  bool process(const btBroadphaseProxy* proxy) override {
    // The group holds the single bit of the object's layer. Layer 2 gives 4, which
    // kDefaultRaycastLayers leaves out, so the result is zero and the collider is skipped.
    if ((proxy->m_collisionFilterGroup & layerMask) == 0) return true;
    auto* collider = static_cast<Collider*>(proxy->m_clientObject);
    const auto shapeHit = RayShape(origin, direction, PhysicsWorld::ShapeOf(*collider));
    // A box can be crossed within the ray's length while the shape inside is hit beyond it, hence
    // the length check. On equal distances the collider visited first stays.
    if (shapeHit && shapeHit->distance <= m_lambda_max &&
        (nearest == nullptr || shapeHit->distance < hit.distance)) {
      nearest = collider;
      hit = *shapeHit;
    }
    return true;
  }
};

// Collects what the tree reports for the sphere's bounding box, then drops colliders that only
// come near its corners.
struct TouchingSphere : btBroadphaseAabbCallback {
  glm::vec3 center;
  float radius;
  int layerMask;
  std::vector<Collider*> found;

  TouchingSphere(glm::vec3 c, float r, int mask) : center(c), radius(r), layerMask(mask) {}

  bool process(const btBroadphaseProxy* proxy) override {
    if ((proxy->m_collisionFilterGroup & layerMask) == 0) return true;
    auto* collider = static_cast<Collider*>(proxy->m_clientObject);
    if (SphereTouches(PhysicsWorld::ShapeOf(*collider), center, radius)) found.push_back(collider);
    return true;
  }
};

}  // namespace

// The callbacks are not friends of Collider, so they reach the private body through this. The
// reference is valid as long as the collider lives, and a later sync changes what it shows.
const WorldShape& PhysicsWorld::ShapeOf(const Collider& collider) { return collider.body_->shape; }

bool PhysicsWorld::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask) {
  const float directionLength = glm::length(ray.direction);
  // Written as negated comparisons so that NaN is rejected along with zero and negative values.
  if (!(directionLength > 0.0f) || !(maxDistance > 0.0f)) return false;
  SyncIfStale();
  const glm::vec3 direction = ray.direction / directionLength;
  // The default maxDistance is infinity, and infinity times a zero direction component is NaN, so
  // the end point needs a finite length.
  const float length = std::min(maxDistance, Physics::kMaxRayLength);
  NearestAlongRay query(ray.origin, direction, length, layerMask);
  impl_->broadphase.rayTest(ToBullet(ray.origin), ToBullet(ray.origin + direction * length), query);
  if (query.nearest == nullptr) return false;
  // `hit` is written only from here on, which keeps the caller's value intact on a miss.
  hit.collider = query.nearest;
  hit.object = &query.nearest->Object();
  hit.distance = query.hit.distance;
  hit.point = ray.origin + direction * query.hit.distance;
  hit.normal = query.hit.normal;
  return true;
}

std::vector<Collider*> PhysicsWorld::OverlapSphere(glm::vec3 center, float radius, int layerMask) {
  // A radius of zero is accepted and tests a point; negative and NaN radii give an empty result.
  if (!(radius >= 0.0f)) return {};
  SyncIfStale();
  TouchingSphere query(center, radius, layerMask);
  impl_->broadphase.aabbTest(ToBullet(center - radius), ToBullet(center + radius), query);
  // The tree's visiting order depends on how it is balanced, so creation serials give a repeatable
  // order.
  std::sort(query.found.begin(), query.found.end(), [](const Collider* a, const Collider* b) {
    return a->body_->serial < b->body_->serial;
  });
  // A member of a local object is not moved implicitly on return; without std::move the vector
  // would be copied.
  return std::move(query.found);
}

namespace {

// Null without an engine or before InstallPhysics; the static queries then report no hit or an
// empty list, and SyncTransforms does nothing.
PhysicsWorld* CurrentWorld() {
  Engine* engine = Engine::Current();
  return engine ? engine->System<PhysicsWorld>() : nullptr;
}

}  // namespace

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask) {
  PhysicsWorld* world = CurrentWorld();
  return world != nullptr && world->Raycast(ray, hit, maxDistance, layerMask);
}

std::vector<Collider*> Physics::OverlapSphere(glm::vec3 center, float radius, int layerMask) {
  PhysicsWorld* world = CurrentWorld();
  return world ? world->OverlapSphere(center, radius, layerMask) : std::vector<Collider*>{};
}

void Physics::SyncTransforms() {
  if (PhysicsWorld* world = CurrentWorld()) world->SyncTransforms();
}

// ---- tap points ----

std::optional<glm::vec2> TapPointFor(const SceneObject& object) {
  const Camera* camera = Camera::Main();
  if (camera == nullptr) return std::nullopt;
  const Collider* target = nullptr;
  // The list can hold disabled colliders, so the first enabled one is picked. Its centre is read
  // from the live transform, so no sync is needed.
  for (const Collider* collider : object.GetComponentsInChildren<Collider>()) {
    if (collider->Enabled()) {
      target = collider;
      break;
    }
  }
  if (target == nullptr) return std::nullopt;
  const glm::vec3 screen = camera->WorldToScreenPoint(target->WorldCenter());
  // `z` is the depth in front of the camera. A point behind it could still project to plausible x
  // and y, so depth is checked as well as the screen edges.
  if (screen.z <= camera->nearClipPlane) return std::nullopt;
  if (screen.x < 0.0f || screen.y < 0.0f || screen.x > static_cast<float>(Screen::Width()) ||
      screen.y > static_cast<float>(Screen::Height())) {
    return std::nullopt;
  }
  return glm::vec2(screen.x, screen.y);
}

// ---- installation ----

void InstallPhysics(Engine& engine) {
  Registry::Register<BoxCollider>("BoxCollider");
  Registry::Register<SphereCollider>("SphereCollider");
  Registry::Register<CapsuleCollider>("CapsuleCollider");
  // A second call keeps the existing world, together with the colliders already in it.
  if (engine.System<PhysicsWorld>() == nullptr) engine.AddSystem<PhysicsWorld>();
}

}  // namespace engine
