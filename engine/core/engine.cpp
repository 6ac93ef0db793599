/*
 * Runs the frame: Step advances the clocks, calls component hooks and systems in a fixed order,
 * resumes waiting routines twice, then removes what was destroyed. Objects live in objects_, while
 * components_ holds plain pointers to their components for the hook loops. Destruction and
 * stopping are both two-stage: a flag is set at once, and the object or task entry is erased in
 * RemoveDestroyedObjects, so hooks and routines can destroy, stop or start things while the lists
 * are being walked.
 */
#include "engine/core/engine.h"

#include <algorithm>
#include <cassert>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/scene/scene.h"

namespace engine {
namespace {
Engine* current = nullptr;
// Waits compare clocks with a small tolerance so that sums of 1/30 s frames meet round figures.
constexpr double kTimeEpsilon = 1e-6;
}  // namespace

Engine::Engine(EngineConfig config) : config_(config) {
  assert(current == nullptr && "Engine: only one engine may exist at a time");
  current = this;
  scenes_ = std::make_unique<SceneManager>(*this);
  Input::Reset();
}

Engine::~Engine() {
  // Routines first (their frames may hold Refs), then objects in reverse creation order with
  // their destroy hooks, then the systems.
  tasks_.clear();
  // With these objects marked first, a Destroy call on one of them from the hooks below returns at
  // once.
  for (auto& object : objects_) MarkDestroyed(*object);
  for (auto it = objects_.rbegin(); it != objects_.rend(); ++it) {
    for (auto& component : (*it)->components_) {
      if (component->live_) component->RunDisable();
    }
  }
  for (auto it = objects_.rbegin(); it != objects_.rend(); ++it) {
    for (auto& component : (*it)->components_) {
      if (component->created_) component->OnDestroy();
    }
  }
  // The hooks above can start routines, so the list is emptied again before the objects they may
  // refer to are freed.
  tasks_.clear();
  for (auto& object : objects_) {
    for (auto& system : systems_) system->OnObjectRemoved(*object);
  }
  // Component destructors run here, while the scene manager and the systems still exist.
  objects_.clear();
  components_.clear();
  scenes_.reset();
  systems_.clear();
  Resources::Clear();
  // Cleared last, so that Engine::Current still answers in the hooks and destructors run above.
  current = nullptr;
}

Engine& Engine::Get() {
  assert(current != nullptr && "Engine::Get: no engine exists");
  return *current;
}

Engine* Engine::Current() { return current; }

void Engine::Step(double dt) {
  // 1. Input and clocks.
  Input::BeginFrame();
  // The first frame leaves both clocks at 0. With dt 0.5 and timeScale_ 0.5, the third frame sees
  // time_ at 0.5 and unscaledTime_ at 1.0.
  if (frameCount_ > 0) {
    time_ += dt * timeScale_;
    unscaledTime_ += dt;
  }
  deltaTime_ = static_cast<float>(dt * timeScale_);
  unscaledDeltaTime_ = static_cast<float>(dt);
  ++frameCount_;

  // 3. First-frame hooks of components enabled since the last frame.
  const std::size_t count = components_.size();
  // The count is taken once for the hook loops of this frame, so a component added by a hook or
  // routine waits until the next frame for its OnStart. Indexing also survives growth of the
  // vector, which would invalidate iterators.
  for (std::size_t i = 0; i < count && i < components_.size(); ++i) {
    Component* component = components_[i];
    if (component != nullptr && !component->started_ && component->live_ &&
        component->IsActiveAndEnabled()) {
      // Also admits the component to this frame's OnUpdate loop, provided OnStart leaves it
      // enabled and active.
      component->started_ = true;
      component->OnStart();
    }
  }
  // 4. Every-frame hooks, in creation order.
  for (std::size_t i = 0; i < count && i < components_.size(); ++i) {
    Component* component = components_[i];
    if (component != nullptr && component->started_ && component->live_ &&
        component->IsActiveAndEnabled()) {
      component->OnUpdate();
    }
  }
  // 5. Routines.
  ResumeRoutines(false);
  // 6. After-update hooks, then the systems (tweens, animators, audio).
  for (std::size_t i = 0; i < count && i < components_.size(); ++i) {
    Component* component = components_[i];
    if (component != nullptr && component->started_ && component->live_ &&
        component->IsActiveAndEnabled()) {
      component->OnLateUpdate();
    }
  }
  for (auto& system : systems_) system->AfterUpdate();
  // 7. UI pass and rendering.
  for (std::size_t i = 0; i < count && i < components_.size(); ++i) {
    Component* component = components_[i];
    if (component != nullptr && component->live_ && component->IsActiveAndEnabled()) {
      component->OnGui();
    }
  }
  for (auto& system : systems_) system->UiPass();
  for (auto& system : systems_) system->Render();
  // 8. End-of-frame waits.
  ResumeRoutines(true);
  // 9. Destruction and the scene switch.
  RemoveDestroyedObjects();
  // Comes after the removal, so objects destroyed during the frame are gone before the scene
  // manager acts.
  scenes_->EndOfFrame();
}

SceneObject* Engine::CreateObject(std::string name, SceneObject* parent) {
  const SceneId scene = parent != nullptr ? parent->Scene() : activeScene_;
  return CreateObjectInScene(std::move(name), scene, parent);
}

SceneObject* Engine::CreateObjectInScene(std::string name, SceneId scene, SceneObject* parent) {
  auto object = std::unique_ptr<SceneObject>(new SceneObject(std::move(name), scene, nextSequence_++));
  SceneObject* raw = object.get();
  objects_.push_back(std::move(object));
  if (parent != nullptr) {
    // The link is kept on both sides; when a child is removed and its parent survives,
    // RemoveDestroyedObjects must take it out of children_.
    raw->transform_.parent_ = parent;
    parent->transform_.children_.push_back(raw);
  }
  return raw;
}

void Engine::RegisterComponent(Component& component) { components_.push_back(&component); }

void Engine::MarkDestroyed(SceneObject& object) {
  object.destroyRequested_ = true;
  for (SceneObject* child : object.transform_.children_) MarkDestroyed(*child);
}

// Only marks the subtree and requests the end-of-frame removal, so pointers to it stay valid for
// the rest of the frame. Null and repeated calls do nothing.
void Engine::Destroy(SceneObject* object) {
  if (object == nullptr || object->destroyRequested_) return;
  MarkDestroyed(*object);
  anyDestroyed_ = true;
}

void Engine::DontDestroyOnLoad(SceneObject* object) {
  if (object == nullptr) return;
  SceneObject* root = object;
  while (root->Parent() != nullptr) root = root->Parent();
  // Starts from the root, so a call on a child also keeps its ancestors and siblings.
  root->VisitDepthFirst(true, [](const SceneObject& each) {
    const_cast<SceneObject&>(each).scene_ = kPersistentScene;
    return true;
  });
}

SceneObject* Engine::FindWithTag(std::string_view tag) const {
  // Objects are appended on creation and erased without reordering, so the earliest created match
  // wins.
  for (const auto& object : objects_) {
    // Objects destroyed this frame are still found until the frame ends.
    if (object->CompareTag(tag) && object->ActiveInHierarchy()) {
      return object.get();
    }
  }
  return nullptr;
}

std::vector<SceneObject*> Engine::FindAllWithTag(std::string_view tag) const {
  std::vector<SceneObject*> found;
  for (const auto& object : objects_) {
    if (object->CompareTag(tag) && object->ActiveInHierarchy()) {
      found.push_back(object.get());
    }
  }
  return found;
}

void Engine::RemoveObjectNow(SceneObject& object) {
  // Every live component of the object is disabled before the first OnDestroy, so no OnDestroy
  // runs beside a sibling that is still live.
  for (auto& component : object.components_) {
    if (component->live_) component->RunDisable();
  }
  for (auto& component : object.components_) {
    StopAllRoutines(component->Handle());
    if (component->created_) component->OnDestroy();
    // From here on IsActiveAndEnabled is false, and SetEnabled only stores its flag.
    component->destroyed_ = true;
  }
  for (auto& system : systems_) system->OnObjectRemoved(object);
}

void Engine::RemoveDestroyedObjects() {
  if (anyDestroyed_) {
    anyDestroyed_ = false;
    // Disable and destroy hooks first, while every object of the frame still exists.
    for (std::size_t i = 0; i < objects_.size(); ++i) {
      // A hook may create objects and make objects_ reallocate. The index stays valid, and this
      // reference is to the object itself, not to its slot in the vector.
      SceneObject& object = *objects_[i];
      if (object.destroyRequested_) RemoveObjectNow(object);
    }
    // Detach from surviving parents, drop components from the frame lists, then free.
    for (auto& object : objects_) {
      if (!object->destroyRequested_) continue;
      SceneObject* parent = object->transform_.parent_;
      // A parent that is going too needs no edit, as it is freed in the same erase.
      if (parent != nullptr && !parent->destroyRequested_) {
        std::erase(parent->transform_.children_, object.get());
      }
      for (auto& component : object->components_) {
        auto it = std::find(components_.begin(), components_.end(), component.get());
        if (it != components_.end()) {
          *it = nullptr;
          componentsHaveGaps_ = true;
        }
      }
    }
    std::erase_if(objects_, [](const auto& object) { return object->destroyRequested_; });
  }
  if (componentsHaveGaps_) {
    std::erase(components_, nullptr);
    componentsHaveGaps_ = false;
  }
  // Apart from the destructor, entries are erased only here, after both routine passes, so
  // ResumeRoutines can walk tasks_ by index while routines stop each other.
  std::erase_if(tasks_, [](const auto& task) { return task->stopped && !task->running; });
}

// ---- routines ----

RoutineId Engine::StartRoutine(Component& owner, Routine routine, std::string name) {
  if (routine.Done()) return 0;
  auto task = std::make_unique<RoutineTask>();
  task->id = nextRoutineId_++;
  task->owner = owner.Handle();
  task->name = std::move(name);
  task->root = std::move(routine);
  task->root.GetHandle().promise().task = task.get();
  task->leaf = task->root.GetHandle();
  RoutineTask* raw = task.get();
  // Moving the unique_ptr leaves the task at its address, so raw and the pointer in the promise
  // stay good when the vector grows.
  tasks_.push_back(std::move(task));
  const RoutineId id = raw->id;
  ResumeTask(*raw);  // the first step runs at once
  return id;
}

void Engine::ResumeTask(RoutineTask& task) {
  // A routine can start another, whose first step then runs nested inside this call; the outer
  // task is put back afterwards.
  RoutineTask* previous = runningTask_;
  runningTask_ = &task;
  task.running = true;
  // The old wait is cleared before resuming, so that a wait set during this step is the one left
  // for ResumeRoutines to read.
  task.wait = WaitKind::None;
  task.condition = nullptr;
  task.leaf.resume();
  task.running = false;
  runningTask_ = previous;
  // Also reached when the routine stopped itself during the step: the stop functions only flag a
  // running task, and its frames are freed here once resume has returned.
  if (task.root.Done()) task.stopped = true;
  if (task.stopped) {
    // Free the frames now; the entry itself goes at the end of the frame.
    task.root = Routine();
  }
}

void Engine::ResumeRoutines(bool endOfFramePass) {
  inEndOfFramePass_ = endOfFramePass;
  // Routines started during this pass wait for the next one.
  const std::size_t count = tasks_.size();
  for (std::size_t i = 0; i < count; ++i) {
    // Refers to the task, not the vector slot, so it survives a reallocation when the resumed
    // routine starts another.
    RoutineTask& task = *tasks_[i];
    if (task.stopped || task.running) continue;
    bool ready = false;
    switch (task.wait) {
      case WaitKind::None: break;
      // The tolerance lets a clock at 0.9999995 satisfy a wait until 1.0. At time scale 0 this
      // clock stands still, while UnscaledSeconds waits go on.
      case WaitKind::Seconds: ready = !endOfFramePass && time_ + kTimeEpsilon >= task.until; break;
      case WaitKind::UnscaledSeconds:
        ready = !endOfFramePass && unscaledTime_ + kTimeEpsilon >= task.until;
        break;
      // With task.frame at 5, the pass of frame 5 skips the task and that of frame 6 resumes it.
      case WaitKind::NextFrame: ready = !endOfFramePass && frameCount_ > task.frame; break;
      case WaitKind::EndOfFrame:
        // With task.frame at 5, the task resumes at the end of frame 5, unless the wait was set in
        // that very pass; then it resumes at the end of frame 6.
        ready = endOfFramePass && (frameCount_ > task.frame || !task.setInEndOfFramePass);
        break;
      case WaitKind::While:
        // The condition is not called before a later frame than task.frame, and an empty one
        // counts as false, which ends the wait.
        ready = !endOfFramePass && frameCount_ > task.frame && !(task.condition && task.condition());
        break;
    }
    if (ready) ResumeTask(task);
  }
  inEndOfFramePass_ = false;
}

void Engine::StopRoutines(HandleId owner, std::string_view name) {
  for (auto& task : tasks_) {
    if (task->owner == owner && task->name == name && !task->stopped) {
      task->stopped = true;
      // The routine may be stopping itself, and a coroutine frame must not be destroyed while it
      // executes, so a running task is left for ResumeTask to free.
      if (!task->running) task->root = Routine();
    }
  }
}

void Engine::StopRoutine(HandleId owner, RoutineId id) {
  for (auto& task : tasks_) {
    // The owner must match as well as the id, so a component cannot stop another's routine.
    if (task->owner == owner && task->id == id && !task->stopped) {
      task->stopped = true;
      if (!task->running) task->root = Routine();
    }
  }
}

void Engine::StopAllRoutines(HandleId owner) {
  for (auto& task : tasks_) {
    if (task->owner == owner && !task->stopped) {
      task->stopped = true;
      if (!task->running) task->root = Routine();
    }
  }
}

// A routine suspended in a wait counts as running; only a finished or stopped one does not.
bool Engine::IsRoutineRunning(HandleId owner, std::string_view name) const {
  return std::any_of(tasks_.begin(), tasks_.end(), [&](const auto& task) {
    return task->owner == owner && task->name == name && !task->stopped;
  });
}

std::size_t Engine::RoutineCount() const {
  // Stopped entries stay in tasks_ until the end of the frame, so its size would count too many.
  return static_cast<std::size_t>(std::count_if(
      tasks_.begin(), tasks_.end(), [](const auto& task) { return !task->stopped; }));
}

}  // namespace engine
