// Engine: owns every scene object, runs the frame, keeps time and the running routines.
//
// One Engine exists at a time (Engine::Get()). One Step(dt) is one frame, always in this order:
//   1. input of this frame latched; clocks advanced
//   2. (objects and components that became active ran their creation/enable hooks at once)
//   3. OnStart of every enabled component that has not had it
//   4. OnUpdate of enabled components on active objects, in creation order
//   5. routines resumed: Seconds, UnscaledSeconds, NextFrame and While waits
//   6. OnLateUpdate; systems' AfterUpdate (tweens, animators, audio)
//   7. OnGui; systems' UiPass, then Render
//   8. EndOfFrame waits resumed
//   9. destroyed objects removed; a requested scene switch happens
// Game time advances by dt * timeScale, unscaled time by dt; the first frame is at time 0.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/routine.h"
#include "engine/core/scene_object.h"

namespace engine {

class SceneManager;

// An engine service that takes part in the frame (physics, audio, tweens, UI, rendering).
class EngineSystem {
 public:
  virtual ~EngineSystem() = default;
  virtual void AfterUpdate() {}      // step 6, after OnLateUpdate
  virtual void UiPass() {}           // step 7, after OnGui
  virtual void Render() {}           // step 7, after the UI pass
  virtual void BeforeSceneUnload() {}
  virtual void AfterSceneLoad() {}
  // Called when an object is removed for good (at the end of its frame).
  virtual void OnObjectRemoved(SceneObject&) {}
};

// Engine-wide display settings; the desktop front end applies them.
struct DisplaySettings {
  int targetFrameRate = -1;   // frames per second; -1: the platform's default
  int vSyncCount = 1;         // 0: off
  int sleepTimeout = -2;      // -1: never sleep; -2: the system's setting
};

struct EngineConfig {
  bool developmentBuild = false;
  bool editor = false;
};

class Engine {
 public:
  explicit Engine(EngineConfig config = {});
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  static Engine& Get();         // asserts that an engine exists
  static Engine* Current();     // nullptr when none

  // One frame of `dt` seconds (unscaled).
  void Step(double dt);

  // Clocks, sampled once per frame.
  double Time() const { return time_; }                   // game time, seconds
  double UnscaledTime() const { return unscaledTime_; }   // real time since start, seconds
  float DeltaTime() const { return deltaTime_; }          // game seconds this frame
  float UnscaledDeltaTime() const { return unscaledDeltaTime_; }
  float TimeScale() const { return timeScale_; }
  void SetTimeScale(float scale) { timeScale_ = scale < 0.0f ? 0.0f : scale; }
  std::uint64_t FrameCount() const { return frameCount_; }

  bool IsDevelopmentBuild() const { return config_.developmentBuild; }
  bool IsEditor() const { return config_.editor; }
  DisplaySettings& Display() { return display_; }

  // Creates an object in the active scene (or under `parent`, in the parent's scene). It is
  // active, so components added to it run their hooks at once.
  SceneObject* CreateObject(std::string name, SceneObject* parent = nullptr);
  // Creates an object of the given scene without running any hook; the scene loader builds
  // whole trees like this and then activates them.
  SceneObject* CreateObjectInScene(std::string name, SceneId scene, SceneObject* parent);
  // Destroys the object and its subtree at the end of the frame.
  void Destroy(SceneObject* object);
  // Keeps the root of `object` alive across scene loads.
  void DontDestroyOnLoad(SceneObject* object);

  // Every object in memory in creation order: loaded scenes, kept-alive objects and template
  // assets, active or not. Objects destroyed this frame are still listed until its end.
  const std::vector<std::unique_ptr<SceneObject>>& AllObjects() const { return objects_; }
  // The first active object with this tag, or nullptr.
  SceneObject* FindWithTag(std::string_view tag) const;
  std::vector<SceneObject*> FindAllWithTag(std::string_view tag) const;
  // The first component of type T on an active object (or any object when asked).
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const {
    for (const auto& object : objects_) {
      if (object->IsAsset()) continue;
      if (!includeInactive && !object->ActiveInHierarchy()) continue;
      if (T* found = object->GetComponent<T>()) return found;
    }
    return nullptr;
  }

  // Systems: engine services that take part in the frame, one per type.
  template <class S>
  S* System() const {
    auto it = systemsByType_.find(std::type_index(typeid(S)));
    return it == systemsByType_.end() ? nullptr : static_cast<S*>(it->second);
  }
  template <class S, class... Args>
  S* AddSystem(Args&&... args) {
    auto system = std::make_unique<S>(std::forward<Args>(args)...);
    S* raw = system.get();
    systemsByType_[std::type_index(typeid(S))] = raw;
    systems_.push_back(std::move(system));
    return raw;
  }
  const std::vector<std::unique_ptr<EngineSystem>>& Systems() const { return systems_; }

  SceneManager& Scenes() { return *scenes_; }
  SceneId ActiveScene() const { return activeScene_; }

  // Routines (used by Component).
  RoutineId StartRoutine(Component& owner, Routine routine, std::string name);
  void StopRoutines(HandleId owner, std::string_view name);
  void StopRoutine(HandleId owner, RoutineId id);
  void StopAllRoutines(HandleId owner);
  bool IsRoutineRunning(HandleId owner, std::string_view name) const;
  std::size_t RoutineCount() const;
  // Used by the waits in routine.h.
  RoutineTask* CurrentlyRunningTask() const { return runningTask_; }
  bool InEndOfFramePass() const { return inEndOfFramePass_; }

 private:
  friend class SceneManager;
  friend class SceneBuilder;
  friend class SceneObject;
  friend class Component;
  void RegisterComponent(Component& component);
  void ResumeTask(RoutineTask& task);
  void ResumeRoutines(bool endOfFramePass);
  void RemoveDestroyedObjects();
  void RemoveObjectNow(SceneObject& object);
  void MarkDestroyed(SceneObject& object);
  SceneId NewSceneId() { return nextSceneId_++; }
  void SetActiveScene(SceneId scene) { activeScene_ = scene; }

  EngineConfig config_;
  DisplaySettings display_;
  double time_ = 0.0;
  double unscaledTime_ = 0.0;
  float deltaTime_ = 0.0f;
  float unscaledDeltaTime_ = 0.0f;
  float timeScale_ = 1.0f;
  std::uint64_t frameCount_ = 0;

  std::vector<std::unique_ptr<SceneObject>> objects_;
  std::uint64_t nextSequence_ = 1;
  bool anyDestroyed_ = false;
  // Components in creation order for the per-frame hooks; a removed one leaves a gap that is
  // closed at the end of the frame.
  std::vector<Component*> components_;
  bool componentsHaveGaps_ = false;

  std::vector<std::unique_ptr<RoutineTask>> tasks_;
  RoutineId nextRoutineId_ = 1;
  RoutineTask* runningTask_ = nullptr;
  bool inEndOfFramePass_ = false;

  std::vector<std::unique_ptr<EngineSystem>> systems_;
  std::unordered_map<std::type_index, EngineSystem*> systemsByType_;
  std::unique_ptr<SceneManager> scenes_;
  SceneId activeScene_ = 2;
  SceneId nextSceneId_ = 2;
};

}  // namespace engine
