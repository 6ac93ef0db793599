// Timed routines: first step at once, waits, stopping, ownership and the time scale.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/harness/harness.h"

namespace {

using engine::Component;
using engine::EndOfFrame;
using engine::Harness;
using engine::NextFrame;
using engine::Routine;
using engine::Seconds;
using engine::UnscaledSeconds;
using engine::While;

// Its routines log every point they reach, so a test can tell from the steps how far each one got.
class Counter : public Component {
 public:
  std::vector<std::string> steps;
  bool gate = true;

  Routine Waits(double seconds) {
    steps.push_back("begin");
    co_await Seconds{seconds};
    steps.push_back("after");
  }
  Routine Unscaled(double seconds) {
    co_await UnscaledSeconds{seconds};
    steps.push_back("unscaled");
  }
  Routine Frames() {
    steps.push_back("f0");
    co_await NextFrame{};
    steps.push_back("f1");
    co_await EndOfFrame{};
    steps.push_back("end");
    // The closure holds only a pointer, so it can be written in place, and it reads the current
    // gate at every check. A test releases the routine by clearing that field.
    co_await While{[this] { return gate; }};
    steps.push_back("released");
  }
  Routine Child() {
    steps.push_back("child");
    co_await Seconds{0.5};
    steps.push_back("child done");
  }
  Routine Parent() {
    co_await Child();
    steps.push_back("parent done");
  }
  // Stopping from inside does not cut the body short at the call. The code runs on to the next
  // co_await and ends there, so "never" is not logged.
  Routine StopsItself() {
    steps.push_back("stopping");
    StopAllRoutines();
    co_await NextFrame{};
    steps.push_back("never");
  }
};

struct Fixture {
  // Must stay above counter, whose initializer already uses the harness; members are initialized
  // in the order they are declared.
  Harness harness;
  Counter* counter = harness.GetEngine().CreateObject("C")->AddComponent<Counter>();
};

TEST(Routine, FirstStepRunsAtOnceAndSecondsWaitInGameTime) {
  Fixture f;
  f.counter->StartRoutine(f.counter->Waits(1.0), "Waits");
  EXPECT_EQ(f.counter->steps, std::vector<std::string>{"begin"});
  f.harness.Step(30);  // frames at 0 .. 29/30 s
  EXPECT_EQ(f.counter->steps.size(), 1u);
  f.harness.Step();  // 1.0 s
  EXPECT_EQ(f.counter->steps.back(), "after");
}

TEST(Routine, FramesEndOfFrameAndWhileWaits) {
  Fixture f;
  f.counter->StartRoutine(f.counter->Frames());
  EXPECT_EQ(f.counter->steps, std::vector<std::string>{"f0"});
  f.harness.Step();
  // One step covers both waits: the routine resumes in the next frame and then again at the end of
  // that same frame.
  EXPECT_EQ(f.counter->steps, (std::vector<std::string>{"f0", "f1", "end"}));
  f.harness.Step(3);
  // The gate is still open, so three more frames add nothing.
  EXPECT_EQ(f.counter->steps.size(), 3u);
  f.counter->gate = false;
  f.harness.Step();
  EXPECT_EQ(f.counter->steps.back(), "released");
}

TEST(Routine, TimeScaleZeroStallsGameTimeButNotUnscaledTime) {
  Fixture f;
  f.harness.GetEngine().SetTimeScale(0.0f);
  f.counter->StartRoutine(f.counter->Waits(0.5));
  f.counter->StartRoutine(f.counter->Unscaled(0.5));
  f.harness.RunFor(2.0);
  // Both waits are half a second and two seconds have run, but the scaled one has not advanced at
  // all.
  EXPECT_EQ(f.counter->steps, (std::vector<std::string>{"begin", "unscaled"}));
  f.harness.GetEngine().SetTimeScale(1.0f);
  // The stalled wait still needs its full 0.5 s of game time, since the two seconds at scale zero
  // counted for nothing; 0.6 s covers it.
  f.harness.RunFor(0.6);
  EXPECT_EQ(f.counter->steps.back(), "after");
}

TEST(Routine, StopByNameStopsOnlyThatNameOfThatOwner) {
  Fixture f;
  Counter* other = f.harness.GetEngine().CreateObject("D")->AddComponent<Counter>();
  f.counter->StartRoutine(f.counter->Waits(0.2), "A");
  f.counter->StartRoutine(f.counter->Unscaled(0.2), "B");
  other->StartRoutine(other->Waits(0.2), "A");
  // Two near misses must survive this: "B" on the same component and "A" on another one.
  f.counter->StopRoutine("A");
  f.harness.RunFor(0.5);
  EXPECT_EQ(f.counter->steps, (std::vector<std::string>{"begin", "unscaled"}));
  EXPECT_EQ(other->steps.back(), "after");
}

TEST(Routine, SurvivesDisablingItsComponentButDiesWithItsObject) {
  Fixture f;
  f.counter->StartRoutine(f.counter->Waits(0.2));
  f.counter->SetEnabled(false);
  f.harness.RunFor(0.5);
  EXPECT_EQ(f.counter->steps.back(), "after");

  f.counter->StartRoutine(f.counter->Waits(0.2));
  f.harness.GetEngine().Destroy(&f.counter->Object());
  f.harness.Step();
  // The count covers the whole engine, so zero shows that the waiting routine was dropped together
  // with its object and not merely left unresumed.
  EXPECT_EQ(f.harness.GetEngine().RoutineCount(), 0u);
}

TEST(Routine, AwaitedChildRunsToItsEndFirstAndAStoppedRoutineEndsAtItsNextWait) {
  Fixture f;
  f.counter->StartRoutine(f.counter->Parent());
  // The parent's first step runs straight into the child, which logs before StartRoutine returns.
  EXPECT_EQ(f.counter->steps, std::vector<std::string>{"child"});
  f.harness.RunFor(0.6);
  EXPECT_EQ(f.counter->steps, (std::vector<std::string>{"child", "child done", "parent done"}));

  f.counter->steps.clear();
  f.counter->StartRoutine(f.counter->StopsItself());
  f.harness.Step(3);
  EXPECT_EQ(f.counter->steps, std::vector<std::string>{"stopping"});
  EXPECT_EQ(f.harness.GetEngine().RoutineCount(), 0u);
}

// A lambda that owns something must be named before it is awaited (see While).
static_assert(!std::is_constructible_v<While, decltype([p = std::make_shared<int>()] { return *p > 0; })>);
// A lambda without captures owns nothing, so it may be passed as a temporary.
static_assert(std::is_constructible_v<While, decltype([] { return true; })>);

class Poller : public Component {
 public:
  int done = 0;
  Routine NamedCondition() {
    auto request = std::make_shared<int>(3);
    // Counts down from 3 with each check: 2 and 1 keep waiting, 0 releases on the third. Both the
    // closure and the shared count are locals of the routine, so they live in its frame for as
    // long as it waits.
    auto pending = [request] { return --*request > 0; };
    co_await While{pending};
    ++done;
  }
  // Taken by value, so the string is kept in this routine's own frame and is still valid after the
  // wait, whatever happens to the caller's temporary.
  Routine Say(std::string text) {
    co_await NextFrame{};
    done += static_cast<int>(text.size());
  }
  Routine SaysALongLine() { co_await Say(std::string(40, 'x')); }

};

TEST(Routine, ANamedCapturingConditionAndTemporaryArgumentsOfAwaitedRoutinesLiveRight) {
  Harness harness;
  auto* poller = harness.GetEngine().CreateObject("P")->AddComponent<Poller>();
  poller->StartRoutine(poller->NamedCondition());
  harness.Step(6);
  EXPECT_EQ(poller->done, 1);
  poller->StartRoutine(poller->SaysALongLine());
  harness.Step(2);
  // 1 from the condition test above plus the 40 characters of the line.
  EXPECT_EQ(poller->done, 41);
}

TEST(Routine, CannotStartOnAHiddenObject) {
  Fixture f;
  f.counter->Object().SetActive(false);
  engine::LogCapture capture;
  // A refused start returns 0 and reports itself as a warning, which the capture has to be in
  // place to see.
  EXPECT_EQ(f.counter->StartRoutine(f.counter->Waits(0.1), "Waits"), 0u);
  EXPECT_TRUE(capture.Contains("not started", engine::LogLevel::Warning));
}

}  // namespace
