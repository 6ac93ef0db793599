// IARCustomEventDispatcher: where level logic hears whether the diorama is in view.
//
// A handler is a member function of a listening component taking a VisibilityState. Handlers
// compare by value (the same component and the same method), so a listener may build a fresh
// handler to remove the one it added. A handler holds its component by handle, never by
// pointer: once the component is destroyed the handler is never called again, whether or not
// the listener removed it, and the event drops it.
#pragma once

#include <array>
#include <concepts>
#include <cstring>
#include <functional>
#include <typeinfo>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/scene_object.h"
#include "game/ar/visibility_state.h"

namespace game {

class VisibilityHandler {
 public:
  VisibilityHandler() = default;

  // A handler calling `(target->*method)(state)` for as long as `target` exists.
  template <class T>
    requires std::derived_from<T, engine::Component>
  static VisibilityHandler Bind(T* target, void (T::*method)(VisibilityState)) {
    VisibilityHandler handler;
    const engine::Ref<T> listener(target);
    handler.target_ = listener.Id();
    handler.type_ = &typeid(T);
    static_assert(sizeof(method) <= sizeof(handler.method_), "member pointer larger than expected");
    std::memcpy(handler.method_.data(), &method, sizeof(method));
    handler.call_ = [listener, method](VisibilityState state) {
      if (T* live = listener.Get()) (live->*method)(state);
    };
    return handler;
  }

  void operator()(VisibilityState state) const {
    if (call_) call_(state);
  }
  explicit operator bool() const { return static_cast<bool>(call_); }
  // Whether the listening component still exists.
  bool Alive() const { return engine::HandleTable::Resolve(target_) != nullptr; }

  friend bool operator==(const VisibilityHandler& a, const VisibilityHandler& b) {
    const bool sameType = a.type_ == b.type_ || (a.type_ != nullptr && b.type_ != nullptr && *a.type_ == *b.type_);
    return a.target_ == b.target_ && sameType && a.method_ == b.method_;
  }

 private:
  engine::HandleId target_;
  const std::type_info* type_ = nullptr;
  std::array<unsigned char, 2 * sizeof(void*)> method_{};
  std::function<void(VisibilityState)> call_;
};

class IARCustomEventDispatcher {
 public:
  virtual ~IARCustomEventDispatcher() = default;
  // Appends `handler` to the listeners; the same handler added twice is called twice.
  virtual void AddEventListener(const VisibilityHandler& handler) = 0;
  // Removes the most recently added registration equal to `handler`; nothing if none.
  virtual void RemoveEventListener(const VisibilityHandler& handler) = 0;
  // Calls every listener, in the order they were added, with `eventArgs`.
  virtual void Dispatch(VisibilityState eventArgs) = 0;
};

// The listener list behind a dispatcher (the event `trackedImagesChanged`). Dispatching
// calls the listeners registered when it began; one added or removed during a call takes
// effect from the next dispatch. Registrations of destroyed listeners are dropped.
class VisibilityEvent {
 public:
  void Add(const VisibilityHandler& handler);
  void Remove(const VisibilityHandler& handler);
  void Invoke(VisibilityState state);
  // Registrations whose listener still exists.
  std::size_t Count() const;

 private:
  void DropDestroyed();
  std::vector<VisibilityHandler> handlers_;
};

}  // namespace game
