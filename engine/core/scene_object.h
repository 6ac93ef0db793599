// Scene objects and their transforms.
//
// A SceneObject has a name, a tag, a layer, an active flag, hide flags, a transform in a
// parent/child hierarchy and a list of components. Objects are owned by the Engine; everything
// else holds a Ref<SceneObject>. Destruction is deferred to the end of the frame.
#pragma once

#include <glm/gtc/quaternion.hpp>
#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace engine {

class Engine;
class SceneObject;

// The engine's scene identifiers: 0 holds template assets (never active), 1 the objects kept
// alive across scene loads; loaded scenes count up from 2.
using SceneId = int;
inline constexpr SceneId kAssetScene = 0;
inline constexpr SceneId kPersistentScene = 1;

// Position, rotation and scale relative to the parent (or the world, for a root).
class Transform {
 public:
  explicit Transform(SceneObject& owner) : owner_(owner) {}

  glm::vec3 LocalPosition() const { return localPosition_; }
  void SetLocalPosition(glm::vec3 position) { localPosition_ = position; }
  glm::quat LocalRotation() const { return localRotation_; }
  void SetLocalRotation(glm::quat rotation) { localRotation_ = glm::normalize(rotation); }
  // Euler angles in degrees, applied Z then X then Y (roll, pitch, yaw), as scene files give them.
  glm::vec3 LocalEulerAngles() const;
  void SetLocalEulerAngles(glm::vec3 degrees);
  glm::vec3 LocalScale() const { return localScale_; }
  void SetLocalScale(glm::vec3 scale) { localScale_ = scale; }

  glm::vec3 Position() const;
  void SetPosition(glm::vec3 position);
  glm::quat Rotation() const;
  void SetRotation(glm::quat rotation);
  glm::vec3 EulerAngles() const;
  // Scale in the world, ignoring any skew from rotated parents.
  glm::vec3 LossyScale() const;

  glm::mat4 LocalMatrix() const;
  glm::mat4 LocalToWorld() const;
  glm::mat4 WorldToLocal() const;
  glm::vec3 TransformPoint(glm::vec3 local) const;
  glm::vec3 InverseTransformPoint(glm::vec3 world) const;
  glm::vec3 TransformDirection(glm::vec3 local) const;
  // Unit axes in the world: forward is +Z, up is +Y, right is +X.
  glm::vec3 Forward() const;
  glm::vec3 Up() const;
  glm::vec3 Right() const;
  // Turns the object so that its forward axis points at `target` with its up towards `worldUp`.
  // A zero look direction leaves the rotation as it is.
  void LookAt(glm::vec3 target, glm::vec3 worldUp = {0.0f, 1.0f, 0.0f});
  // Rotates by Euler angles in degrees about the object's own axes.
  void Rotate(glm::vec3 degrees);
  void Translate(glm::vec3 offset);  // in world space

  SceneObject* Parent() const { return parent_; }
  // Reparents; with worldPositionStays the world pose is kept, otherwise the local pose.
  // Re-parenting into one's own subtree is refused.
  void SetParent(SceneObject* parent, bool worldPositionStays = true);
  int ChildCount() const { return static_cast<int>(children_.size()); }
  SceneObject* Child(int index) const;
  const std::vector<SceneObject*>& Children() const { return children_; }
  // A descendant by path of child names ("Panel/Button"), or nullptr.
  SceneObject* Find(std::string_view path) const;
  SceneObject& Owner() const { return owner_; }

 private:
  friend class SceneObject;
  friend class Engine;
  friend class SceneBuilder;
  SceneObject& owner_;
  SceneObject* parent_ = nullptr;
  std::vector<SceneObject*> children_;
  glm::vec3 localPosition_{0.0f};
  glm::quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 localScale_{1.0f};
};

class SceneObject {
 public:
  ~SceneObject();
  SceneObject(const SceneObject&) = delete;
  SceneObject& operator=(const SceneObject&) = delete;

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& Tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  int Layer() const { return layer_; }
  void SetLayer(int layer) { layer_ = layer; }
  // The engine's hide flags as a whole number (8: not editable; 61: hide and don't save).
  int HideFlags() const { return hideFlags_; }
  void SetHideFlags(int flags) { hideFlags_ = flags; }

  bool ActiveSelf() const { return activeSelf_; }
  // Active itself and every ancestor active, and a live scene object (not a template asset).
  bool ActiveInHierarchy() const;
  // Showing runs the creation hooks of components not yet created and the enable hooks of
  // enabled ones, at once; hiding runs their disable hooks and stops their routines.
  void SetActive(bool active);

  Transform& GetTransform() { return transform_; }
  const Transform& GetTransform() const { return transform_; }
  SceneObject* Parent() const { return transform_.Parent(); }

  SceneId Scene() const { return scene_; }
  bool IsAsset() const { return scene_ == kAssetScene; }
  bool IsDestroyed() const { return destroyRequested_; }
  Ref<SceneObject> Self() { return Ref<SceneObject>(this); }
  HandleId Handle() const { return handle_; }
  // Creation order among all objects; the lookup enumerates objects in this order.
  std::uint64_t Sequence() const { return sequence_; }

  // Adds a component; on an active object its creation and enable hooks run at once.
  Component* AddComponent(std::unique_ptr<Component> component);
  template <class T, class... Args>
  T* AddComponent(Args&&... args) {
    return static_cast<T*>(AddComponent(std::make_unique<T>(std::forward<Args>(args)...)));
  }

  const std::vector<std::unique_ptr<Component>>& Components() const { return components_; }

  template <class T>
  T* GetComponent() const {
    for (const auto& component : components_) {
      if (auto* match = dynamic_cast<T*>(component.get())) return match;
    }
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> found;
    for (const auto& component : components_) {
      if (auto* match = dynamic_cast<T*>(component.get())) found.push_back(match);
    }
    return found;
  }
  // This object first, then its descendants depth first; inactive objects only when asked.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    T* found = nullptr;
    VisitDepthFirst(includeInactive, [&](const SceneObject& object) {
      found = object.GetComponent<T>();
      return found == nullptr;
    });
    return found;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> found;
    VisitDepthFirst(includeInactive, [&](const SceneObject& object) {
      for (T* match : object.GetComponents<T>()) found.push_back(match);
      return true;
    });
    return found;
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const SceneObject* object = this; object != nullptr; object = object->Parent()) {
      if (T* match = object->GetComponent<T>()) return match;
    }
    return nullptr;
  }
  // The first component whose registered type name is `typeName`, or nullptr.
  Component* GetComponentByTypeName(std::string_view typeName) const;
  // Calls the registered method `method` on every component of this object that has one.
  // Returns whether any did.
  bool SendMessage(std::string_view method, const MethodArgument& argument = {});

  // Visits this object and its descendants depth first while `visit` returns true.
  // With includeInactive false, an inactive object and its subtree are skipped.
  template <class Visit>
  bool VisitDepthFirst(bool includeInactive, Visit&& visit) const {
    if (!includeInactive && !ActiveInHierarchy()) return true;
    if (!visit(*this)) return false;
    for (const SceneObject* child : transform_.Children()) {
      if (!child->VisitDepthFirst(includeInactive, visit)) return false;
    }
    return true;
  }

 private:
  friend class Engine;
  friend class Component;
  friend class SceneBuilder;
  friend class SceneManager;
  friend class Template;
  friend class Transform;
  SceneObject(std::string name, SceneId scene, std::uint64_t sequence);
  void RunActivation();    // creation and enable hooks for a subtree that became active
  void RunDeactivation();  // disable hooks for a subtree that became inactive

  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  int hideFlags_ = 0;
  bool activeSelf_ = true;
  bool destroyRequested_ = false;
  SceneId scene_;
  std::uint64_t sequence_;
  HandleId handle_;
  Transform transform_{*this};
  std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
Ref<T>::Ref(T* target) {
  if (target == nullptr) return;
  if constexpr (std::is_same_v<T, SceneObject>) {
    id_ = target->Handle();
  } else {
    id_ = static_cast<const Component*>(target)->Handle();
  }
}

}  // namespace engine

namespace engine {
template <class T>
T* Component::GetComponent() const {
  return Object().GetComponent<T>();
}
}  // namespace engine
