/*
 * Sets up the process-wide state an Engine works with (random seed, screen size, content roots,
 * settings), then creates the engine and drives it frame by frame. The timed calls and PressAt all
 * go through Step, which passes the same options_.frameSeconds for each frame, so a run's length
 * is counted in frames and not by the wall clock. Pointer input is queued first and needs a
 * stepped frame to be seen. StateHash folds the world into one number, so two runs can be compared
 * at the same frame.
 */
#include "engine/harness/harness.h"

#include <cassert>
#include <cmath>
#include <cstdlib>
#include <random>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/number.h"
#include "engine/core/random.h"
#include "engine/core/registry.h"

#include "engine/physics/physics.h"
#include "engine/startup/startup.h"
#include "engine/storage/storage.h"
#include "engine/ui/ui.h"

namespace engine {

namespace {

std::filesystem::path MakeTemporaryDataDir() {
  std::random_device device;
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / ("redhood-test-" + std::to_string(device()));
    std::error_code error;
    // True only when the call made the folder itself, so a name that is already taken is passed
    // over and another number is drawn.
    if (std::filesystem::create_directory(candidate, error)) return candidate;
  }
  return base / "redhood-test";
}

std::uint64_t Mix(std::uint64_t hash, std::string_view text) {
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  // Ends each text with a byte that UTF-8 never uses, so boundaries count: "ab" then "c" feeds in
  // different bytes from "a" then "bc".
  hash ^= 0xff;
  hash *= 1099511628211ull;
  return hash;
}

}  // namespace

Harness::Harness(HarnessOptions options) : options_(std::move(options)) {
  if (options_.dataDir) {
    dataDir_ = *options_.dataDir;
  } else {
    dataDir_ = MakeTemporaryDataDir();
    ownsDataDir_ = true;
  }
  if (options_.seed) Random::Seed(*options_.seed);
  else Random::SeedFromEntropy();
  Screen::SetSize(options_.screenWidth, options_.screenHeight);
  std::vector<std::filesystem::path> roots = options_.extraContentRoots;
  roots.push_back(ContentPaths::DefaultRoot());
  ContentPaths::SetRoots(std::move(roots));
  Settings::Open(dataDir_);
  engine_ = std::make_unique<Engine>(EngineConfig{options_.developmentBuild, options_.editor});
  InstallEngineServices(*engine_);
  // The callback captures this and writes to sceneLoads_, so the engine must be gone before that
  // vector is.
  sceneToken_ = engine_->Scenes().SubscribeSceneLoaded([this](const SceneInfo& scene, LoadSceneMode) {
    sceneLoads_.emplace_back(scene.name, engine_->Time());
  });
}

Harness::~Harness() {
  // Reset by hand because engine_ is declared before sceneLoads_: left to member order, the vector
  // would be destroyed while the engine still held the callback.
  engine_.reset();
  Settings::Close();
  Input::Reset();
  // A folder given in the options stays for its owner. The error_code overload keeps a failed
  // delete from throwing out of the destructor.
  if (ownsDataDir_) {
    std::error_code error;
    std::filesystem::remove_all(dataDir_, error);
  }
}

bool Harness::LoadScene(std::string_view name) { return engine_->Scenes().LoadSceneNow(std::string(name)); }

bool Harness::LoadSceneText(std::string_view yaml, std::string file) {
  auto definition = ParseSceneText(yaml, std::move(file));
  if (!definition) return false;
  if (definition->name.empty()) definition->name = "Test";
  return engine_->Scenes().LoadDefinitionNow(*definition);
}

std::string Harness::ActiveSceneName() const { return engine_->Scenes().ActiveSceneName(); }

void Harness::Step(int frames) {
  for (int i = 0; i < frames; ++i) engine_->Step(options_.frameSeconds);
}

void Harness::RunFor(double seconds) {
  const auto frames = ToRounded<int>(seconds / options_.frameSeconds);
  // With NDEBUG the assert is gone, and a count that does not fit steps no frames at all.
  assert(frames && "Harness::RunFor: more seconds than an int counts in frames");
  Step(frames.value_or(0));
}

bool Harness::RunUntil(const std::function<bool()>& condition, double limitSeconds) {
  // Rounds up, so a limit is never cut short: 0.05 s at 1/30 s a frame is 1.5 and allows 2 frames.
  const auto frames = ToWhole<long long>(std::ceil(limitSeconds / options_.frameSeconds));
  assert(frames && "Harness::RunUntil: a limit beyond what a frame count holds");
  for (long long i = 0; i < frames.value_or(0); ++i) {
    // Tested before the step, so a condition that already holds costs no frame. The test after the
    // loop covers the last frame.
    if (condition()) return true;
    Step();
  }
  return condition();
}

bool Harness::RunUntilScene(std::string_view name, double limitSeconds) {
  return RunUntil([&] { return ActiveSceneName() == name; }, limitSeconds);
}

void Harness::PressAt(glm::vec2 screenPoint) {
  Input::QueuePointerDown(screenPoint);
  Step();
  // The release stays queued until the caller steps again; whatever reacts to the pointer going up
  // has not happened yet on return.
  Input::QueuePointerUp(screenPoint);
}

bool Harness::TapObject(std::string_view nameOrPath) {
  SceneObject* object = Find(nameOrPath);
  if (object == nullptr) return false;
  const auto point = TapPointFor(*object);
  if (!point) return false;
  PressAt(*point);
  return true;
}

bool Harness::PressButton(std::string_view nameOrPath) {
  SceneObject* object = Find(nameOrPath);
  return object != nullptr && ui::PressButton(*object);
}

bool Harness::SetSlider(std::string_view nameOrPath, float value) {
  SceneObject* object = Find(nameOrPath);
  return object != nullptr && ui::SetSliderValue(*object, value);
}

SceneObject* Harness::Find(std::string_view nameOrPath) const {
  if (nameOrPath.find('/') != std::string_view::npos) return FindObjectByPath(nameOrPath);
  return FindObjectInScene(nameOrPath);
}

std::uint64_t Harness::StateHash() const {
  std::uint64_t hash = 1469598103934665603ull;
  hash = Mix(hash, std::to_string(engine_->FrameCount()));
  hash = Mix(hash, FormatNumber(engine_->Time()));
  hash = Mix(hash, engine_->Scenes().ActiveSceneName());
  for (const auto& object : engine_->AllObjects()) {
    hash = Mix(hash, object->Name());
    hash = Mix(hash, object->Tag());
    hash = Mix(hash, object->ActiveSelf() ? "1" : "0");
    const glm::vec3 p = object->GetTransform().LocalPosition();
    const glm::quat r = object->GetTransform().LocalRotation();
    for (float f : {p.x, p.y, p.z, r.w, r.x, r.y, r.z}) {
      // Rounded to 1/10000, so smaller differences mostly vanish: 1.23456 goes in as 12346.
      hash = Mix(hash, std::to_string(std::lround(f * 10000.0f)));
    }
    for (const auto& component : object->Components()) {
      hash = Mix(hash, component->Enabled() ? "e" : "d");
      // A component without type information adds only its enabled flag to the hash.
      if (const TypeInfo* info = Registry::Of(*component)) {
        hash = Mix(hash, info->name);
        for (const FieldInfo& field : info->fields) hash = Mix(hash, field.format(*component));
      }
    }
  }
  return hash;
}

}  // namespace engine
