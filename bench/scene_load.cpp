// Scene loading, headless:
//   * LoadFiveHundredObjectScene: reading a 500-object scene file and instancing it. Goal: at
//     most 15 ms.
//   * LoadPuzzleBox: the real PuzzleBox scene with every figure's templates and mesh resources
//     read afresh each time (the resource cache is emptied between loads; the files are in the
//     system's file cache, as on any start but the first after boot). Goal: at most 50 ms.
//   * LoadSceneOne: the same for the real SceneOne, its kitchen garden, characters, spawn points,
//     phrases and voices (the level's container shuffle runs in the load). Goal: at most 50 ms.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/registry.h"
#include "engine/harness/harness.h"
#include "engine/scene/scene.h"
#include "game/register.h"

namespace {

class Spinner : public engine::Component {
 public:
  float speed = 0.0f;
  std::string label;
  glm::vec3 axis{0.0f, 1.0f, 0.0f};
  static void Describe(engine::TypeBuilder<Spinner>& type) {
    type.Field("speed", &Spinner::speed).Field("label", &Spinner::label).Field("axis", &Spinner::axis);
  }
};

std::filesystem::path WriteScene(const std::filesystem::path& root) {
  std::filesystem::create_directories(root / "scenes");
  std::ofstream out(root / "scenes" / "Big.yaml");
  out << "scene: Big\nobjects:\n";
  for (int group = 0; group < 50; ++group) {
    out << "  - name: Group" << group << "\n    position: [" << group << ", 0, 0]\n    children:\n";
    for (int i = 0; i < 9; ++i) {
      out << "      - name: Item" << group << "_" << i << "\n        tag: Flowers\n"
          << "        position: [0, " << i * 0.1 << ", 0]\n        rotation: [0, " << i * 10 << ", 0]\n"
          << "        components:\n          - type: Spinner\n            speed: " << i
          << "\n            label: item\n            axis: [0, 1, 0]\n";
    }
  }
  return root;
}

void LoadFiveHundredObjectScene(benchmark::State& state) {
  engine::Registry::Register<Spinner>("Spinner");
  const auto root = std::filesystem::temp_directory_path() / "redhood-bench-scene";
  WriteScene(root);
  engine::HarnessOptions options;
  options.extraContentRoots = {root};
  engine::Harness harness(options);
  for (auto _ : state) {
    if (!harness.LoadScene("Big")) state.SkipWithError("the scene did not load");
  }
  std::filesystem::remove_all(root);
}
BENCHMARK(LoadFiveHundredObjectScene)->Unit(benchmark::kMillisecond);

void LoadRealScene(benchmark::State& state, const char* scene) {
  game::RegisterGameComponents();
  engine::Harness harness;
  for (auto _ : state) {
    state.PauseTiming();
    harness.LoadSceneText("scene: Empty\nobjects: []\n");
    engine::Resources::Clear();
    state.ResumeTiming();
    if (!harness.LoadScene(scene)) state.SkipWithError((std::string(scene) + " did not load").c_str());
  }
}

void LoadPuzzleBox(benchmark::State& state) { LoadRealScene(state, "PuzzleBox"); }
BENCHMARK(LoadPuzzleBox)->Unit(benchmark::kMillisecond);

void LoadSceneOne(benchmark::State& state) { LoadRealScene(state, "SceneOne"); }
BENCHMARK(LoadSceneOne)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
