// Components: the behaviours attached to scene objects, and the order of their hooks.
//
// The lifecycle, written once here and enforced by the Engine:
//   OnCreate     once, when the object is first active (also for a component that starts
//                disabled); at once for a component added to an active object.
//   OnEnable     each time the component becomes enabled on an active object (after OnCreate).
//   OnStart      once, in the first frame the component is enabled and active, before its
//                first OnUpdate.
//   OnUpdate     every frame, while enabled and active, in creation order.
//   OnLateUpdate every frame, after every OnUpdate and the frame's routine pass.
//   OnGui        every frame, in the UI pass (immediate-mode overlays).
//   OnDisable    when disabled or its object hidden, and before destruction.
//   OnDestroy    at the end of the frame in which its object was destroyed.
// Disabling a component stops its hooks, not its timed routines; hiding or destroying its
// object stops them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "engine/core/handle.h"
#include "engine/core/routine.h"

namespace engine {

class SceneObject;
class Transform;

// The optional argument of a by-name method call: a UI event's string, number or object.
using MethodArgument = std::variant<std::monostate, std::string, double, Ref<SceneObject>>;

class Component {
 public:
  Component();
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  SceneObject& Object() const;
  Transform& GetTransform() const;
  bool Enabled() const { return enabled_; }
  // Enabling on an active object runs OnEnable at once; disabling runs OnDisable.
  void SetEnabled(bool enabled);
  bool IsActiveAndEnabled() const;
  // The name this type was registered under ("DialogueSystem"), or "" for unregistered types.
  std::string_view TypeName() const;
  HandleId Handle() const { return handle_; }

  template <class T>
  T* GetComponent() const;

  // Starts a routine owned by this component; its first step runs before this returns.
  // `name` lets StopRoutine find it. A routine cannot start on a hidden object (logged).
  RoutineId StartRoutine(Routine routine, std::string name = {});
  // Stops every running routine of this component started under `name`.
  void StopRoutine(std::string_view name);
  void StopRoutine(RoutineId id);
  void StopAllRoutines();
  bool IsRoutineRunning(std::string_view name) const;

 protected:
  virtual void OnCreate() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void OnStart() {}
  virtual void OnUpdate() {}
  virtual void OnLateUpdate() {}
  virtual void OnGui() {}
  virtual void OnDestroy() {}

 private:
  friend class SceneObject;
  friend class Engine;
  friend class SceneBuilder;
  void Attach(SceneObject& object);
  void RunCreate();
  void RunEnable();
  void RunDisable();

  SceneObject* object_ = nullptr;
  HandleId handle_;
  bool enabled_ = true;
  bool created_ = false;
  bool live_ = false;  // OnEnable ran and OnDisable has not since
  bool started_ = false;
  bool destroyed_ = false;
};

}  // namespace engine
