// Autoplay of each story scene this build has, headless, as `redhood --headless --autoplay
// --scene NAME` plays it (plane back-end, English, seed 1): from the scene's load to its end
// (the step to the next scene's intro). The counter `x_real_time` is game time over real time.
// Goal: at least 400.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "apps/redhood/autoplay.h"
#include "engine/harness/harness.h"
#include "engine/scene/scene.h"
#include "game/register.h"
#include "game/shell/level_progress_manager.h"
#include "game/story/story_table.h"

namespace {

void AutoplayScene(benchmark::State& state, const std::string& scene) {
  game::RegisterGameComponents();
  double gameSeconds = 0.0;
  for (auto _ : state) {
    game::LevelProgressManager::NextLevel.reset();
    engine::HarnessOptions options;
    options.seed = 1;
    engine::Harness harness(options);
    game::ApplyOptions(std::string("English"), std::nullopt, std::string("plane"), std::nullopt);
    if (!harness.LoadScene(scene)) {
      state.SkipWithError("this build does not have the scene");
      break;
    }
    std::ostringstream out;
    std::ostringstream err;
    if (redhood::RunAutoplay(harness, {}, out, err) != 0) {
      state.SkipWithError(err.str().c_str());
      break;
    }
    gameSeconds += harness.GetEngine().Time();
  }
  state.counters["x_real_time"] = benchmark::Counter(gameSeconds, benchmark::Counter::kIsRate);
  state.counters["game_seconds"] = benchmark::Counter(gameSeconds, benchmark::Counter::kAvgIterations);
}

// One benchmark per story scene in the content; a scene added to the story is measured too.
const bool kRegistered = [] {
  for (std::string_view name : game::StoryOrder()) {
    const std::string scene(name);
    benchmark::RegisterBenchmark(("AutoplayScene/" + scene).c_str(),
                                 [scene](benchmark::State& state) { AutoplayScene(state, scene); })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
