// The visibility dispatcher's listener list: order, repeats, removal by an equal handler, and
// listeners destroyed while still registered.
#include <gtest/gtest.h>

#include <memory>

#include "game/ar/i_ar_custom_event_dispatcher.h"

namespace {

using game::VisibilityEvent;
using game::VisibilityHandler;
using game::VisibilityState;

struct Listener : engine::Component {
  Listener(std::vector<std::string>* log, std::string name) : log(log), name(std::move(name)) {}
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

// A listener destroyed without removing its handler is never called again, and its
// registration is dropped; a new listener that takes over its handle slot is not mistaken for it.
TEST(VisibilityEvent, AListenerDestroyedBeforeRemovingItsHandlerIsNeverCalled) {
  std::vector<std::string> log;
  auto gone = std::make_unique<Listener>(&log, "gone");
  Listener kept(&log, "kept");
  VisibilityEvent event;
  const VisibilityHandler stale = VisibilityHandler::Bind(gone.get(), &Listener::Heard);
  event.Add(stale);
  event.Add(VisibilityHandler::Bind(&kept, &Listener::Heard));
  gone.reset();
  EXPECT_FALSE(stale.Alive());
  EXPECT_EQ(event.Count(), 1u);

  auto successor = std::make_unique<Listener>(&log, "successor");
  event.Invoke(VisibilityState::Visible);
  EXPECT_EQ(log, (std::vector<std::string>{"kept:2"}));
  EXPECT_FALSE(VisibilityHandler::Bind(successor.get(), &Listener::Heard) == stale);
  stale(VisibilityState::None);  // a stray copy called directly does nothing
  EXPECT_EQ(log.size(), 1u);

  // Removing the stale handler afterwards (a listener's late clean-up) is harmless.
  event.Remove(stale);
  event.Invoke(VisibilityState::None);
  EXPECT_EQ(log, (std::vector<std::string>{"kept:2", "kept:0"}));
}

}  // namespace
