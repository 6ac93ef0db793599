// IARCustomEventDispatcher: where level logic hears whether the diorama is in view.
//
// A handler is a member function of a listener object taking a VisibilityState. Handlers
// compare by value (the same object and the same method), so a listener may build a fresh
// handler to remove the one it added.
#pragma once

#include <array>
#include <cstring>
#include <functional>
#include <typeinfo>
#include <vector>

#include "game/ar/visibility_state.h"

namespace game {

class VisibilityHandler {
 public:
  VisibilityHandler() = default;

  // A handler calling `(target->*method)(state)`. `target` must outlive its registration:
  // listeners remove their handler when they are disabled.
  template <class T>
  static VisibilityHandler Bind(T* target, void (T::*method)(VisibilityState)) {
    VisibilityHandler handler;
    handler.target_ = target;
    handler.type_ = &typeid(T);
    static_assert(sizeof(method) <= sizeof(handler.method_), "member pointer larger than expected");
    std::memcpy(handler.method_.data(), &method, sizeof(method));
    handler.call_ = [target, method](VisibilityState state) { (target->*method)(state); };
    return handler;
  }

  void operator()(VisibilityState state) const {
    if (call_) call_(state);
  }
  explicit operator bool() const { return static_cast<bool>(call_); }

  friend bool operator==(const VisibilityHandler& a, const VisibilityHandler& b) {
    const bool sameType = a.type_ == b.type_ || (a.type_ != nullptr && b.type_ != nullptr && *a.type_ == *b.type_);
    return a.target_ == b.target_ && sameType && a.method_ == b.method_;
  }

 private:
  const void* target_ = nullptr;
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
// effect from the next dispatch.
class VisibilityEvent {
 public:
  void Add(const VisibilityHandler& handler) { handlers_.push_back(handler); }
  void Remove(const VisibilityHandler& handler);
  void Invoke(VisibilityState state) const;
  std::size_t Count() const { return handlers_.size(); }

 private:
  std::vector<VisibilityHandler> handlers_;
};

}  // namespace game
