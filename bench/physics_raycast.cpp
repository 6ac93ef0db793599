// A tap's ray cast against a diorama of 500 colliders (boxes, spheres and capsules in a
// 20 x 25 grid on a table, some turned), once the world is in sync. Goal: at most 5 µs.
#include <benchmark/benchmark.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/harness/harness.h"
#include "engine/physics/physics.h"

namespace {

void BuildDiorama(engine::Engine& engine) {
  for (int row = 0; row < 25; ++row) {
    for (int column = 0; column < 20; ++column) {
      engine::SceneObject* prop = engine.CreateObject("Prop");
      auto& transform = prop->GetTransform();
      transform.SetPosition({(column - 10) * 0.1f, 0.02f * (column % 3), (row - 12) * 0.1f});
      transform.SetRotation(glm::angleAxis(glm::radians(15.0f * (row % 4)), glm::vec3(0, 1, 0)));
      switch ((row + column) % 3) {
        case 0:
          prop->AddComponent<engine::BoxCollider>()->size = glm::vec3(0.06f);
          break;
        case 1:
          prop->AddComponent<engine::SphereCollider>()->radius = 0.03f;
          break;
        default: {
          auto* capsule = prop->AddComponent<engine::CapsuleCollider>();
          capsule->radius = 0.02f;
          capsule->height = 0.08f;
          break;
        }
      }
    }
  }
}

void BM_RaycastAgainst500Colliders(benchmark::State& state) {
  engine::Harness harness;
  BuildDiorama(harness.GetEngine());
  harness.Step();
  engine::Physics::SyncTransforms();
  // Rays from a phone held above the table edge, fanned across the diorama.
  const glm::vec3 eye(0.0f, 0.6f, -1.6f);
  int hits = 0;
  int i = 0;
  for (auto _ : state) {
    const glm::vec3 target((i % 21 - 10) * 0.1f, 0.0f, (i % 17 - 8) * 0.15f);
    engine::RaycastHit hit;
    hits += engine::Physics::Raycast({eye, glm::normalize(target - eye)}, hit, 9999.0f) ? 1 : 0;
    benchmark::DoNotOptimize(hit);
    ++i;
  }
  state.counters["hit_ratio"] = static_cast<double>(hits) / static_cast<double>(i);
}
BENCHMARK(BM_RaycastAgainst500Colliders);

// The once-per-frame pose check over the same 500 colliders when nothing moved.
void BM_SyncUnmoved500Colliders(benchmark::State& state) {
  engine::Harness harness;
  BuildDiorama(harness.GetEngine());
  harness.Step();
  for (auto _ : state) engine::Physics::SyncTransforms();
}
BENCHMARK(BM_SyncUnmoved500Colliders)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
