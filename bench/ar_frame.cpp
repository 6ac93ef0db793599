// The AR layer's share of a frame on the platform session while the child aims: the simulated
// session's step (plane detection, feature points, six tracked pictures), the placement's centre
// raycast and the drawings' upkeep, within a whole engine frame of that scene. Goal: at most
// 0.1 ms per frame in an optimised build (a Debug build measures about 0.13 ms), a small slice
// of the 33 ms frame.
#include <benchmark/benchmark.h>

#include "engine/ar/ar.h"
#include "engine/camera/camera.h"
#include "engine/harness/harness.h"
#include "game/register.h"

namespace {

constexpr const char* kScene = R"(scene: Bench
objects:
  - name: ARBackEnd
    components:
      - type: ARCapabilities
        OverwriteARPlatform: AR_FOUNDATION
  - name: GameObjects
  - name: ARManager
    components:
      - type: ARManager
        ARFoundationSetup: ARFoundationSetup
        VuforiaSetup: VuforiaSetup
  - name: ARFoundationSetup
    template: ar/ARFoundationSetup
  - name: VuforiaSetup
    template: ar/VuforiaSetup
  - name: Box
    components:
      - type: ImageTracker
        referenceLibrary: [PuzzleBoxEN, PuzzleBoxBG]
)";

void BM_AimingFrame(benchmark::State& state) {
  game::RegisterGameComponents();
  engine::Harness harness;
  if (!harness.LoadSceneText(kScene)) {
    state.SkipWithError("scene did not load");
    return;
  }
  harness.Step();
  // Looking down at the table: both planes, the feature points and the pictures in view.
  engine::Camera::Main()->GetTransform().SetLocalEulerAngles({40.0f, 0.0f, 0.0f});
  harness.RunFor(2.0);
  for (auto _ : state) harness.Step();
}
BENCHMARK(BM_AimingFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
