// Physics: colliders on scene objects and the queries the game asks of them (ray casts from the
// camera, sphere overlaps). There is no dynamics: nothing falls, nothing is pushed.
//
// A collider is in the collision world while it is enabled on an active object, on its object's
// layer, and follows its object's world pose and scale. Poses are read lazily: the first query of
// each frame brings every moved collider up to date (an unmoved one costs one comparison), and a
// collider added or enabled since is brought in before the next query. Code that moves a
// collider and queries again within the same frame calls Physics::SyncTransforms() in between.
//
// Depends on engine/core, engine/camera (rays, bounds, the main camera) and Bullet's broadphase
// (its dynamic box tree), which stays inside physics.cpp. Never moves objects, never calls game code.
//
// Scene-file forms (sizes in the object's local units; `center` is local too):
//   - type: BoxCollider
//     center: [0, 0.5, 0]
//     size: [1, 1, 1]
//   - type: SphereCollider
//     center: [0, 0, 0]
//     radius: 0.5
//   - type: CapsuleCollider
//     center: [0, 1, 0]
//     radius: 0.3
//     height: 2          # end to end, caps included
//     direction: Y       # X, Y or Z (or 0, 1, 2): the capsule's long axis
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/camera/geometry.h"
#include "engine/core/engine.h"
#include "engine/core/registry.h"

namespace engine {

class PhysicsWorld;
struct ColliderBody;  // the collider's place in the world (physics.cpp)
struct WorldShape;

// Layer masks: bit n stands for layer n (0..31).
inline constexpr int kIgnoreRaycastLayer = 2;
inline constexpr int kAllLayers = ~0;
inline constexpr int kDefaultRaycastLayers = ~(1 << kIgnoreRaycastLayer);

// The base of every collider. Not registered itself: scenes name a concrete shape.
class Collider : public Component {
 public:
  Collider();
  ~Collider() override;

  glm::vec3 center{0.0f};  // local offset of the shape's centre from the object's origin

  // The shape's centre in the world.
  glm::vec3 WorldCenter() const;
  // The world box around the shape, from its current pose (not the last synchronised one).
  Bounds WorldBounds() const;
  // Whether the collider is in the collision world (enabled on an active object).
  bool InWorld() const { return world_ != nullptr; }

 protected:
  enum class Shape { Box, Sphere, Capsule };
  virtual Shape ShapeKind() const = 0;
  // Half the size of the shape's local box, before the object's scale.
  virtual glm::vec3 LocalExtents() const = 0;
  // The long axis of a capsule (0, 1, 2); -1 for other shapes.
  virtual int ShapeAxis() const { return -1; }

  void OnEnable() override;
  void OnDisable() override;

 private:
  friend class PhysicsWorld;
  PhysicsWorld* world_ = nullptr;
  std::unique_ptr<ColliderBody> body_;
};

class BoxCollider : public Collider {
 public:
  glm::vec3 size{1.0f};  // local, full size

  static void Describe(TypeBuilder<BoxCollider>& type);

 protected:
  Shape ShapeKind() const override { return Shape::Box; }
  glm::vec3 LocalExtents() const override { return size * 0.5f; }
};

class SphereCollider : public Collider {
 public:
  float radius = 0.5f;  // local; the object's largest scale axis scales it

  static void Describe(TypeBuilder<SphereCollider>& type);

 protected:
  Shape ShapeKind() const override { return Shape::Sphere; }
  glm::vec3 LocalExtents() const override { return glm::vec3(radius); }
};

enum class CapsuleDirection { X = 0, Y = 1, Z = 2 };

class CapsuleCollider : public Collider {
 public:
  float radius = 0.5f;
  float height = 2.0f;  // end to end along `direction`, caps included (at least 2 * radius)
  CapsuleDirection direction = CapsuleDirection::Y;

  static void Describe(TypeBuilder<CapsuleCollider>& type);

 protected:
  Shape ShapeKind() const override { return Shape::Capsule; }
  glm::vec3 LocalExtents() const override;
  int ShapeAxis() const override { return static_cast<int>(direction); }
};

struct RaycastHit {
  Collider* collider = nullptr;  // valid until the end of the frame
  SceneObject* object = nullptr;  // the collider's object
  glm::vec3 point{0.0f};          // world
  glm::vec3 normal{0.0f};         // world, unit, facing the ray
  float distance = 0.0f;          // from the ray's origin, world units
};

// The queries, on the current Engine's collision world.
class Physics {
 public:
  // Rays longer than this are cut to it (Bullet casts segments).
  static constexpr float kMaxRayLength = 1.0e5f;

  // The nearest collider the ray hits within `maxDistance` on the layers of `layerMask`.
  // Disabled colliders and colliders on inactive objects are never hit; neither is a collider
  // the ray starts inside. Returns false (and leaves `hit` alone) when nothing is hit.
  static bool Raycast(const Ray& ray, RaycastHit& hit,
                      float maxDistance = std::numeric_limits<float>::infinity(),
                      int layerMask = kDefaultRaycastLayers);
  // Every collider on the layers of `layerMask` that overlaps or touches the sphere, in the
  // order the colliders were created.
  static std::vector<Collider*> OverlapSphere(glm::vec3 center, float radius,
                                              int layerMask = kAllLayers);
  // Brings every collider's pose up to date now.
  static void SyncTransforms();
};

// The frame system that owns the collision world. One per Engine, added by InstallPhysics.
class PhysicsWorld : public EngineSystem {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;

  bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask);
  std::vector<Collider*> OverlapSphere(glm::vec3 center, float radius, int layerMask);
  void SyncTransforms();
  std::size_t ColliderCount() const { return colliders_.size(); }
  // The collider's shape as of the last sync (for the query code).
  static const WorldShape& ShapeOf(const Collider& collider);

 private:
  friend class Collider;
  struct Impl;
  void Add(Collider& collider);
  void Remove(Collider& collider);
  void Sync(Collider& collider);
  void SyncIfStale();

  std::unique_ptr<Impl> impl_;
  std::vector<Collider*> colliders_;  // in the world, in no particular order
  std::uint64_t syncedFrame_ = ~std::uint64_t{0};
  bool membershipChanged_ = true;
};

// The screen point at which a tap on `object` lands: its first enabled collider (on the object,
// else in its active descendants, depth first) has its world centre projected through
// Camera::Main(). None when there is no main camera, no such collider, or the centre is behind
// the camera or off the screen.
std::optional<glm::vec2> TapPointFor(const SceneObject& object);

// Registers the collider types and adds the PhysicsWorld system (once per engine).
void InstallPhysics(Engine& engine);

}  // namespace engine
