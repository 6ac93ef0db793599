#include "game/ar/i_ar_custom_event_dispatcher.h"

#include <algorithm>

namespace game {

void VisibilityEvent::Remove(const VisibilityHandler& handler) {
  auto last = std::find(handlers_.rbegin(), handlers_.rend(), handler);
  if (last != handlers_.rend()) handlers_.erase(std::next(last).base());
}

void VisibilityEvent::Invoke(VisibilityState state) const {
  // A copy: a listener may add or remove handlers while it is called.
  const std::vector<VisibilityHandler> handlers = handlers_;
  for (const VisibilityHandler& handler : handlers) handler(state);
}

}  // namespace game
