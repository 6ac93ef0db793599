// The cost of one frame: N objects, each with an every-frame component that counts and one
// routine that waits 0.5 s of game time in a loop. Goal: at most 50 µs per frame at 1,000.
#include <benchmark/benchmark.h>

#include "engine/core/engine.h"
#include "engine/harness/harness.h"

namespace {

class Ticker : public engine::Component {
 public:
  long long ticks = 0;
  long long pulses = 0;
  void OnUpdate() override { ++ticks; }
  void OnStart() override { StartRoutine(Pulse()); }
  engine::Routine Pulse() {
    for (;;) {
      co_await engine::Seconds{0.5};
      ++pulses;
    }
  }
};

void FrameOfTickingObjects(benchmark::State& state) {
  engine::Harness harness;
  engine::Engine& engine = harness.GetEngine();
  for (int i = 0; i < state.range(0); ++i) engine.CreateObject("Ticker")->AddComponent<Ticker>();
  harness.Step();  // first frames: start hooks
  for (auto _ : state) engine.Step(1.0 / 30.0);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(FrameOfTickingObjects)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
