// Timed routines: C++20 coroutines owned by a component, resumed by the engine each frame.
//
//   Routine Blink() {
//     co_await Seconds{1.5f};                 // game time; stalls while the time scale is 0
//     co_await NextFrame{};                   // the next frame's routine pass
//     co_await EndOfFrame{};                  // after this frame's UI pass
//     co_await While{[this] { return audio->IsPlaying(); }};  // tested from the next frame on
//     co_await Other();                       // runs another routine to its end first
//   }
//   StartRoutine(Blink(), "Blink");           // the first step runs at once
//
// Resume order is the order in which routines were started. A routine that is stopped is
// destroyed at once (or, if it is the one running, as soon as it suspends). Routines never
// outlive their owner's object. Make routines member functions or take parameters by value: a
// capturing lambda that is itself a coroutine loses its captures when the lambda dies.
#pragma once

#include <coroutine>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/core/handle.h"

namespace engine {

using RoutineId = std::uint64_t;
struct RoutineTask;

class [[nodiscard]] Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct FinalAwaiter {
    bool await_ready() const noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle handle) noexcept;
    void await_resume() const noexcept {}
  };

  struct promise_type {
    RoutineTask* task = nullptr;
    std::coroutine_handle<> continuation;  // the routine that awaits this one, if any
    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception();
  };

  Routine() = default;
  explicit Routine(Handle handle) : handle_(handle) {}
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept;
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine();

  bool Done() const { return !handle_ || handle_.done(); }
  Handle GetHandle() const { return handle_; }

  // Awaiting a routine runs it now, inside the awaiting one, and resumes after it ends.
  struct ChildAwaiter {
    Handle child;
    bool await_ready() const noexcept { return !child || child.done(); }
    std::coroutine_handle<> await_suspend(Handle parent) noexcept;
    void await_resume() const noexcept {}
  };
  ChildAwaiter operator co_await() const& noexcept { return {handle_}; }
  ChildAwaiter operator co_await() const&& noexcept { return {handle_}; }

 private:
  Handle handle_;
};

enum class WaitKind { None, Seconds, UnscaledSeconds, NextFrame, EndOfFrame, While };

// Waits this many seconds of game time (scaled; nothing passes while the time scale is 0).
struct Seconds {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle handle) const noexcept;
  void await_resume() const noexcept {}
};

// The waits of one loop on a steady beat of game time. Each wait ends at a mark, the previous
// mark plus the length asked for, not that length after the frame in which the previous wait
// ended: the part of a frame by which one wait overshoots is taken off the next, so a run of
// short waits lasts their sum instead of whole frames each. A wait whose mark has already
// passed ends in the next frame's routine pass. Marks count from the game time at creation.
//   Cadence typing;
//   for (...) co_await typing.Next(step);
// Seconds on its own stays the wait that lasts at least its length every time.
class Cadence {
 public:
  Cadence();
  // The wait to the mark `seconds` after the last one.
  Seconds Next(double seconds);
  // Moves the last mark on by whole periods while the mark after it has already been reached,
  // so that a loop with a fixed period skips the beats a long stall missed instead of
  // catching up on them.
  void SkipReached(double period);
  double Mark() const { return mark_; }

 private:
  double mark_;
};

// Waits this many seconds of real time, whatever the time scale.
struct UnscaledSeconds {
  double seconds;
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle handle) const noexcept;
  void await_resume() const noexcept {}
};

// Waits until the next frame's routine pass.
struct NextFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle handle) const noexcept;
  void await_resume() const noexcept {}
};

// Waits until the end of the current frame (after rendering); from the end-of-frame pass
// itself, until the end of the next frame.
struct EndOfFrame {
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle handle) const noexcept;
  void await_resume() const noexcept {}
};

// Waits while `condition` holds, testing it in every routine pass from the next frame on.
//
// g++ 12 destroys a temporary bound inside a co_await expression twice, so a lambda that
// captures something with a destructor (a shared_ptr, a string) must be named first:
//   auto pending = [request] { return !request->IsDone(); };
//   co_await While{pending};
// Lambdas that capture only `this`, references or plain values may be written in place; the
// constructor refuses the others at compile time. The condition is kept on the heap until the
// wait begins, so the awaiter itself stays trivially destructible too. Await a While at once.
struct While {
  template <class Condition>
    requires std::is_lvalue_reference_v<Condition> ||
             std::is_trivially_destructible_v<std::remove_cvref_t<Condition>>
  While(Condition&& condition)  // NOLINT: implicit, so that While{[this] { ... }} reads naturally
      : condition_(new std::function<bool()>(std::forward<Condition>(condition))) {}
  bool await_ready() const noexcept { return false; }
  void await_suspend(Routine::Handle handle) const noexcept;
  void await_resume() const noexcept {}

 private:
  std::function<bool()>* condition_;
};
static_assert(std::is_trivially_destructible_v<While>);

// What the scheduler keeps for each running routine.
struct RoutineTask {
  RoutineId id = 0;
  HandleId owner;  // the component that started it
  std::string name;
  Routine root;
  std::coroutine_handle<> leaf;  // where to resume: the innermost awaiting routine
  WaitKind wait = WaitKind::None;
  double until = 0.0;
  std::uint64_t frame = 0;   // frame in which the wait began
  bool setInEndOfFramePass = false;
  std::function<bool()> condition;
  bool running = false;
  bool stopped = false;
};

}  // namespace engine
