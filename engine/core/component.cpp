/*
 * Turns changes of a component's enabled flag into hook calls and passes its routine calls on to
 * the current Engine. SetEnabled goes through RunCreate, RunEnable and RunDisable, whose created_
 * and live_ flags keep hooks from running twice. Attach must come before Object or GetTransform is
 * used, and routines are tied to the component by its handle, not its pointer.
 */
#include "engine/core/component.h"

#include <cassert>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/core/scene_object.h"

namespace engine {

Component::Component() : handle_(HandleTable::Allocate(this)) {}

Component::~Component() { HandleTable::Release(handle_); }

void Component::Attach(SceneObject& object) { object_ = &object; }

SceneObject& Component::Object() const {
  assert(object_ != nullptr && "Component::Object: the component was never added to an object");
  return *object_;
}

Transform& Component::GetTransform() const { return Object().GetTransform(); }

bool Component::IsActiveAndEnabled() const {
  return enabled_ && object_ != nullptr && !destroyed_ && object_->ActiveInHierarchy();
}

void Component::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  // With no active object only the flag is stored, and no hook runs from here.
  if (object_ == nullptr || destroyed_ || !object_->ActiveInHierarchy()) return;
  if (enabled && !live_) {
    if (!created_) RunCreate();
    // OnCreate may call SetEnabled itself, so both flags are read again: if it disabled the
    // component, OnEnable is skipped; if it switched it off and on, OnEnable has already run.
    if (enabled_ && !live_) RunEnable();
  } else if (!enabled && live_) {
    RunDisable();
  }
}

void Component::RunCreate() {
  created_ = true;
  OnCreate();
}

void Component::RunEnable() {
  live_ = true;
  OnEnable();
}

void Component::RunDisable() {
  live_ = false;
  OnDisable();
}

std::string_view Component::TypeName() const {
  const TypeInfo* info = Registry::Of(*this);
  return info ? std::string_view(info->name) : std::string_view();
}

RoutineId Component::StartRoutine(Routine routine, std::string name) {
  Engine* engine = Engine::Current();
  assert(engine != nullptr && "StartRoutine: no engine is running");
  // Covers builds in which assert is compiled out; 0 means no routine, since the engine's ids
  // start at 1.
  if (engine == nullptr) return 0;
  if (object_ == nullptr || !object_->ActiveInHierarchy() || destroyed_) {
    Log::Warning("routine '{}' not started: its object '{}' is hidden", name,
                 object_ ? object_->Name() : std::string("?"));
    return 0;
  }
  return engine->StartRoutine(*this, std::move(routine), std::move(name));
}

void Component::StopRoutine(std::string_view name) {
  if (Engine* engine = Engine::Current()) engine->StopRoutines(handle_, name);
}

void Component::StopRoutine(RoutineId id) {
  if (Engine* engine = Engine::Current()) engine->StopRoutine(handle_, id);
}

void Component::StopAllRoutines() {
  if (Engine* engine = Engine::Current()) engine->StopAllRoutines(handle_);
}

bool Component::IsRoutineRunning(std::string_view name) const {
  Engine* engine = Engine::Current();
  return engine != nullptr && engine->IsRoutineRunning(handle_, name);
}

}  // namespace engine
