#include "game/ar/i_ar_custom_event_dispatcher.h"

#include <algorithm>

namespace game {

void VisibilityEvent::Add(const VisibilityHandler& handler) {
  DropDestroyed();
  handlers_.push_back(handler);
}

void VisibilityEvent::Remove(const VisibilityHandler& handler) {
  DropDestroyed();
  auto last = std::find(handlers_.rbegin(), handlers_.rend(), handler);
  if (last != handlers_.rend()) handlers_.erase(std::next(last).base());
}

void VisibilityEvent::Invoke(VisibilityState state) {
  DropDestroyed();
  // A copy: a listener may add or remove handlers while it is called. A listener destroyed by
  // an earlier one during this dispatch is skipped by its handler.
  const std::vector<VisibilityHandler> handlers = handlers_;
  for (const VisibilityHandler& handler : handlers) handler(state);
}

std::size_t VisibilityEvent::Count() const {
  return static_cast<std::size_t>(std::count_if(handlers_.begin(), handlers_.end(),
                                                [](const VisibilityHandler& handler) { return handler.Alive(); }));
}

void VisibilityEvent::DropDestroyed() {
  std::erase_if(handlers_, [](const VisibilityHandler& handler) { return !handler.Alive(); });
}

}  // namespace game
