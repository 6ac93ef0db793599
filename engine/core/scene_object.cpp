/*
 * Derives world poses from local ones on demand and runs component hooks when an object becomes
 * active or inactive. No world value is cached: getters walk the parent links up to the root, and
 * setters convert the world value back through the parent. SetActive and SetParent compare the
 * activity in the hierarchy before and after their change, then start a walk that handles an
 * object's components before its children. Hooks may change the hierarchy during such a walk, so
 * activation tests the state again after each step.
 */
#include "engine/core/scene_object.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"

namespace engine {

// ---- Transform ----

glm::vec3 Transform::LocalEulerAngles() const { return glm::degrees(glm::eulerAngles(localRotation_)); }

namespace {
// Z, then X, then Y: yaw applied last, so a scene's "rotation: [0, 90, 0]" turns about up.
glm::quat FromEulerDegrees(glm::vec3 degrees) {
  const glm::vec3 r = glm::radians(degrees);
  // A quaternion product applies its rightmost factor first, hence the reversed order of Y, X, Z.
  return glm::angleAxis(r.y, glm::vec3(0, 1, 0)) * glm::angleAxis(r.x, glm::vec3(1, 0, 0)) *
         glm::angleAxis(r.z, glm::vec3(0, 0, 1));
}
}  // namespace

void Transform::SetLocalEulerAngles(glm::vec3 degrees) { localRotation_ = FromEulerDegrees(degrees); }

// Scale acts first, then rotation, then translation. With scale 2, a yaw of 90 and position (5, 0,
// 0), the point (0, 0, 1) becomes (0, 0, 2), then (2, 0, 0), then (7, 0, 0).
glm::mat4 Transform::LocalMatrix() const {
  glm::mat4 matrix = glm::translate(glm::mat4(1.0f), localPosition_);
  matrix *= glm::mat4_cast(localRotation_);
  return glm::scale(matrix, localScale_);
}

glm::mat4 Transform::LocalToWorld() const {
  glm::mat4 matrix = LocalMatrix();
  for (const SceneObject* p = parent_; p != nullptr; p = p->Parent()) {
    // Each ancestor multiplies from the left, so the point passes through the nearest parent first
    // and the root last. The cost grows with depth on every call.
    matrix = p->GetTransform().LocalMatrix() * matrix;
  }
  return matrix;
}

glm::mat4 Transform::WorldToLocal() const { return glm::inverse(LocalToWorld()); }

glm::vec3 Transform::Position() const {
  if (parent_ == nullptr) return localPosition_;
  // The object's own rotation and scale don't move its origin, so only the parent's matrix is
  // applied.
  return glm::vec3(parent_->GetTransform().LocalToWorld() * glm::vec4(localPosition_, 1.0f));
}

void Transform::SetPosition(glm::vec3 position) {
  localPosition_ = parent_ == nullptr
                       ? position
                       : glm::vec3(parent_->GetTransform().WorldToLocal() * glm::vec4(position, 1.0f));
}

glm::quat Transform::Rotation() const {
  glm::quat rotation = localRotation_;
  for (const SceneObject* p = parent_; p != nullptr; p = p->Parent()) {
    // Only rotations are combined, which keeps scale and skew out of the result, as they would be
    // if it were extracted from the matrix.
    rotation = p->GetTransform().localRotation_ * rotation;
  }
  return glm::normalize(rotation);
}

// World rotation is parent times local, so the parent's inverse goes on the left: under a parent
// yawed by 90, a world yaw of 120 is stored as a local yaw of 30.
void Transform::SetRotation(glm::quat rotation) {
  localRotation_ = parent_ == nullptr
                       ? glm::normalize(rotation)
                       : glm::normalize(glm::inverse(parent_->GetTransform().Rotation()) * rotation);
}

glm::vec3 Transform::EulerAngles() const { return glm::degrees(glm::eulerAngles(Rotation())); }

glm::vec3 Transform::LossyScale() const {
  glm::vec3 scale = localScale_;
  for (const SceneObject* p = parent_; p != nullptr; p = p->Parent()) {
    scale *= p->GetTransform().localScale_;
  }
  return scale;
}

glm::vec3 Transform::TransformPoint(glm::vec3 local) const {
  return glm::vec3(LocalToWorld() * glm::vec4(local, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(glm::vec3 world) const {
  return glm::vec3(WorldToLocal() * glm::vec4(world, 1.0f));
}

// Uses the rotation alone, so position and scale have no effect and the vector keeps its length.
glm::vec3 Transform::TransformDirection(glm::vec3 local) const { return Rotation() * local; }
glm::vec3 Transform::Forward() const { return Rotation() * glm::vec3(0, 0, 1); }
glm::vec3 Transform::Up() const { return Rotation() * glm::vec3(0, 1, 0); }
glm::vec3 Transform::Right() const { return Rotation() * glm::vec3(1, 0, 0); }

void Transform::LookAt(glm::vec3 target, glm::vec3 worldUp) {
  const glm::vec3 direction = target - Position();
  // This is a squared length, so targets closer than 1e-6 units are ignored; normalizing a zero
  // vector would give NaN.
  if (glm::dot(direction, direction) < 1e-12f) return;
  glm::vec3 forward = glm::normalize(direction);
  glm::vec3 up = worldUp;
  // A cross product near zero means the two are parallel, and normalizing it for the right axis
  // below would fail.
  if (glm::length(glm::cross(up, forward)) < 1e-6f) {
    // Looking straight along the up axis: any perpendicular up will do.
    up = std::abs(forward.z) < 0.9f ? glm::vec3(0, 0, 1) : glm::vec3(1, 0, 0);
  }
  const glm::vec3 right = glm::normalize(glm::cross(up, forward));
  // Recomputed because worldUp need not be perpendicular to the look direction; the three columns
  // must be orthonormal to convert to a quaternion.
  const glm::vec3 trueUp = glm::cross(forward, right);
  SetRotation(glm::quat_cast(glm::mat3(right, trueUp, forward)));
}

void Transform::Rotate(glm::vec3 degrees) {
  // Multiplying on the right makes the turn act in the object's own axes; normalizing stops
  // rounding errors from building up over many calls.
  localRotation_ = glm::normalize(localRotation_ * FromEulerDegrees(degrees));
}

void Transform::Translate(glm::vec3 offset) { SetPosition(Position() + offset); }

SceneObject* Transform::Child(int index) const {
  if (index < 0 || index >= ChildCount()) return nullptr;
  return children_[static_cast<std::size_t>(index)];
}

// Follows one name per level: "Panel/Button" picks the first child called "Panel", then looks for
// "Button" among its children. With siblings of the same name only the first is searched, even if
// the rest of the path exists under another. Inactive objects match too. An empty path or a
// trailing slash gives nullptr.
SceneObject* Transform::Find(std::string_view path) const {
  const Transform* current = this;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    SceneObject* next = nullptr;
    for (SceneObject* child : current->children_) {
      if (child->Name() == part) {
        next = child;
        break;
      }
    }
    if (next == nullptr) return nullptr;
    if (slash == std::string_view::npos) return next;
    current = &next->GetTransform();
    path.remove_prefix(slash + 1);
  }
  return nullptr;
}

void Transform::SetParent(SceneObject* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  // Starts at the new parent itself, so parenting an object to itself is refused as well. A cycle
  // would make every walk up the parent links endless.
  for (SceneObject* p = parent; p != nullptr; p = p->Parent()) {
    if (p == &owner_) {
      Log::Error("transform: cannot parent '{}' under its own descendant '{}'", owner_.Name(),
                 parent->Name());
      return;
    }
  }
  const bool wasActive = owner_.ActiveInHierarchy();
  // The world pose has to be read before the links change, as the getters go through parent_.
  const glm::vec3 worldPosition = Position();
  const glm::quat worldRotation = Rotation();
  const glm::vec3 worldScale = LossyScale();
  // The old parent's list is updated while parent_ still points to it.
  if (parent_ != nullptr) std::erase(parent_->GetTransform().children_, &owner_);
  parent_ = parent;
  if (parent_ != nullptr) parent_->GetTransform().children_.push_back(&owner_);
  if (worldPositionStays) {
    SetPosition(worldPosition);
    SetRotation(worldRotation);
    const glm::vec3 parentScale = parent_ ? parent_->GetTransform().LossyScale() : glm::vec3(1.0f);
    // World scale 3 under a parent of scale 2 becomes local scale 1.5; the floor avoids a division
    // by zero under a parent scaled to 0.
    localScale_ = worldScale / glm::max(parentScale, glm::vec3(1e-6f));
  }
  const bool isActive = owner_.ActiveInHierarchy();
  // Hooks run last, so they see the new parent and the final pose.
  if (wasActive && !isActive) owner_.RunDeactivation();
  if (!wasActive && isActive) owner_.RunActivation();
}

// ---- SceneObject ----

SceneObject::SceneObject(std::string name, SceneId scene, std::uint64_t sequence)
    : name_(std::move(name)), scene_(scene), sequence_(sequence), handle_(HandleTable::Allocate(this)) {}

SceneObject::~SceneObject() { HandleTable::Release(handle_); }

bool SceneObject::ActiveInHierarchy() const {
  if (scene_ == kAssetScene) return false;
  for (const SceneObject* object = this; object != nullptr; object = object->Parent()) {
    if (!object->activeSelf_) return false;
  }
  return true;
}

void SceneObject::SetActive(bool active) {
  if (active == activeSelf_) return;
  // Compared in the hierarchy, not by the object's own flag: under a hidden parent the flag
  // changes but no hook runs until the parent is shown.
  const bool wasActive = ActiveInHierarchy();
  activeSelf_ = active;
  const bool isActive = ActiveInHierarchy();
  if (!wasActive && isActive) RunActivation();
  if (wasActive && !isActive) RunDeactivation();
}

void SceneObject::RunActivation() {
  // An object already marked for destruction is never activated, and neither are its children
  // through it.
  if (!ActiveInHierarchy() || destroyRequested_) return;
  // Index loops: a hook may add components or children while we walk.
  for (std::size_t i = 0; i < components_.size(); ++i) {
    Component* component = components_[i].get();
    if (!component->created_) component->RunCreate();
    if (!ActiveInHierarchy()) return;  // a hook hid the object again
    // Tested after creation, because the creation hook may have changed either flag.
    if (component->enabled_ && !component->live_) component->RunEnable();
    if (!ActiveInHierarchy()) return;
  }
  for (std::size_t i = 0; i < transform_.children_.size(); ++i) {
    SceneObject* child = transform_.children_[i];
    // A child switched off by its own flag stays hidden, so its whole subtree is left out.
    if (child->activeSelf_) child->RunActivation();
    if (!ActiveInHierarchy()) return;
  }
}

void SceneObject::RunDeactivation() {
  for (std::size_t i = 0; i < components_.size(); ++i) {
    Component* component = components_[i].get();
    if (component->live_) component->RunDisable();
    // A hidden object's routines end, as its components can no longer run them.
    if (Engine* engine = Engine::Current()) engine->StopAllRoutines(component->Handle());
  }
  for (std::size_t i = 0; i < transform_.children_.size(); ++i) {
    // Children with their own flag off were not active before, so there is nothing to end below
    // them.
    SceneObject* child = transform_.children_[i];
    if (child->activeSelf_) child->RunDeactivation();
  }
}

Component* SceneObject::AddComponent(std::unique_ptr<Component> component) {
  Component* raw = component.get();
  components_.push_back(std::move(component));
  // Attached and registered before any hook runs, so a hook can already reach its object. On an
  // inactive object the hooks wait for RunActivation.
  raw->Attach(*this);
  if (Engine* engine = Engine::Current(); engine != nullptr && !IsAsset()) {
    engine->RegisterComponent(*raw);
  }
  if (ActiveInHierarchy()) {
    raw->RunCreate();
    // The creation hook may have hidden the object or disabled or enabled the component, so all
    // three are tested again.
    if (raw->enabled_ && ActiveInHierarchy() && !raw->live_) raw->RunEnable();
  }
  return raw;
}

Component* SceneObject::GetComponentByTypeName(std::string_view typeName) const {
  if (typeName.empty()) return nullptr;  // unregistered types have no name to match
  for (const auto& component : components_) {
    if (component->TypeName() == typeName) return component.get();
  }
  return nullptr;
}

bool SceneObject::SendMessage(std::string_view method, const MethodArgument& argument) {
  bool called = false;
  // The size is read on each pass, so a component added by a called method also receives the
  // message.
  for (std::size_t i = 0; i < components_.size(); ++i) {
    Component* component = components_[i].get();
    const TypeInfo* info = Registry::Of(*component);
    if (info == nullptr) continue;
    if (const MethodInfo* found = info->FindMethod(method)) {
      found->call(*component, argument);
      called = true;
    }
  }
  return called;
}

}  // namespace engine
