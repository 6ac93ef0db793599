/*
 * Implements the suspend and resume steps of coroutine routines around one shared RoutineTask.
 * Each wait records its kind and starting frame there, plus an end time or condition where it has
 * one, and points leaf at the coroutine to resume. Awaiting a child moves leaf down to it, and the
 * child's end moves leaf back up.
 */
#include "engine/core/routine.h"

#include <cassert>
#include <exception>
#include <memory>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace engine {

Routine& Routine::operator=(Routine&& other) noexcept {
  if (this != &other) {
    // The old frame goes first, or overwriting the handle would leak it; the exchange below
    // empties the source so that only one Routine destroys each frame.
    if (handle_) handle_.destroy();
    handle_ = std::exchange(other.handle_, {});
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

// The exception stops here: the failed routine goes on to its final suspend, so a parent awaiting
// it resumes as if the child had ended normally.
void Routine::promise_type::unhandled_exception() {
  try {
    throw;
  } catch (const std::exception& error) {
    Log::Error("routine '{}' failed: {}", task ? task->name : std::string("?"), error.what());
  } catch (...) {
    Log::Error("routine '{}' failed", task ? task->name : std::string("?"));
  }
}

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle handle) noexcept {
  promise_type& promise = handle.promise();
  if (promise.continuation) {
    if (promise.task != nullptr) promise.task->leaf = promise.continuation;
    return promise.continuation;
  }
  return std::noop_coroutine();
}

std::coroutine_handle<> Routine::ChildAwaiter::await_suspend(Handle parent) noexcept {
  promise_type& promise = child.promise();
  // Set before the child runs, because its own waits reach the scheduler's record through this
  // pointer.
  promise.task = parent.promise().task;
  promise.continuation = parent;
  if (promise.task != nullptr) promise.task->leaf = child;
  return child;
}

namespace {
RoutineTask& TaskOf(Routine::Handle handle) {
  RoutineTask* task = handle.promise().task;
  assert(task != nullptr && "a routine awaited a wait without being started by StartRoutine");
  task->leaf = handle;
  return *task;
}
}  // namespace

void Seconds::await_suspend(Routine::Handle handle) const noexcept {
  RoutineTask& task = TaskOf(handle);
  task.wait = WaitKind::Seconds;
  task.until = Engine::Get().Time() + seconds;
  task.frame = Engine::Get().FrameCount();
}

Cadence::Cadence() : mark_(Engine::Get().Time()) {}

// With the mark at 10.0 and steps of 0.03, a first wait that ends at 10.04 makes the second last
// 0.02, up to 10.06.
Seconds Cadence::Next(double seconds) {
  mark_ += seconds;
  return Seconds{mark_ - Engine::Get().Time()};
}

void Cadence::SkipReached(double period) {
  if (period <= 0.0) return;
  // The same tolerance as the scheduler's: a mark reached to within it counts as reached.
  const double now = Engine::Get().Time() + 1e-6;
  while (mark_ + period <= now) mark_ += period;
}

void UnscaledSeconds::await_suspend(Routine::Handle handle) const noexcept {
  RoutineTask& task = TaskOf(handle);
  task.wait = WaitKind::UnscaledSeconds;
  task.until = Engine::Get().UnscaledTime() + seconds;
  task.frame = Engine::Get().FrameCount();
}

void NextFrame::await_suspend(Routine::Handle handle) const noexcept {
  RoutineTask& task = TaskOf(handle);
  task.wait = WaitKind::NextFrame;
  task.frame = Engine::Get().FrameCount();
}

void EndOfFrame::await_suspend(Routine::Handle handle) const noexcept {
  RoutineTask& task = TaskOf(handle);
  task.wait = WaitKind::EndOfFrame;
  task.frame = Engine::Get().FrameCount();
  task.setInEndOfFramePass = Engine::Get().InEndOfFramePass();
}

void While::await_suspend(Routine::Handle handle) const noexcept {
  // Takes over the heap function made by the constructor and frees it on return, so one While can
  // be awaited only once.
  std::unique_ptr<std::function<bool()>> owned(condition_);
  RoutineTask& task = TaskOf(handle);
  task.wait = WaitKind::While;
  task.frame = Engine::Get().FrameCount();
  task.condition = std::move(*owned);
}

}  // namespace engine
