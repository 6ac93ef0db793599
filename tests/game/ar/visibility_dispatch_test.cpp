// The visibility dispatcher's listener list: order, repeats, removal by an equal handler.
#include <gtest/gtest.h>

#include "game/ar/i_ar_custom_event_dispatcher.h"

namespace {

using game::VisibilityEvent;
using game::VisibilityHandler;
using game::VisibilityState;

struct Listener {
  std::vector<std::string>* log = nullptr;
  std::string name;
  void Heard(VisibilityState state) { log->push_back(name + ":" + std::to_string(static_cast<int>(state))); }
  void Other(VisibilityState) { log->push_back(name + ":other"); }
};

TEST(VisibilityEvent, ListenersHearInOrderAndRemovalTakesTheLatestEqualOne) {
  std::vector<std::string> log;
  Listener a{&log, "a"}, b{&log, "b"};
  VisibilityEvent event;
  event.Invoke(VisibilityState::Visible);  // nobody listening: nothing happens
  EXPECT_TRUE(log.empty());

  event.Add(VisibilityHandler::Bind(&a, &Listener::Heard));
  event.Add(VisibilityHandler::Bind(&b, &Listener::Heard));
  event.Add(VisibilityHandler::Bind(&a, &Listener::Heard));  // the same handler twice is called twice
  event.Invoke(VisibilityState::Visible);
  EXPECT_EQ(log, (std::vector<std::string>{"a:2", "b:2", "a:2"}));

  // A fresh handler equal to one added removes the most recent registration only.
  log.clear();
  event.Remove(VisibilityHandler::Bind(&a, &Listener::Heard));
  event.Invoke(VisibilityState::None);
  EXPECT_EQ(log, (std::vector<std::string>{"a:0", "b:0"}));

  // Another method of the same object, or the same method of another object, is not equal.
  log.clear();
  event.Remove(VisibilityHandler::Bind(&a, &Listener::Other));
  Listener c{&log, "c"};
  event.Remove(VisibilityHandler::Bind(&c, &Listener::Heard));
  event.Invoke(VisibilityState::Visible);
  EXPECT_EQ(log, (std::vector<std::string>{"a:2", "b:2"}));
  EXPECT_EQ(event.Count(), 2u);
}

}  // namespace
