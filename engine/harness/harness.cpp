#include "engine/harness/harness.h"

#include <cmath>
#include <cstdlib>
#include <random>

#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/registry.h"

#ifdef REDHOOD_HAS_STORAGE
#include "engine/storage/storage.h"
#endif
#ifdef REDHOOD_HAS_PLATFORM
#include "engine/platform/platform.h"
#endif
#ifdef REDHOOD_HAS_PHYSICS
#include "engine/physics/physics.h"
#endif
#ifdef REDHOOD_HAS_CAMERA
#include "engine/camera/camera.h"
#endif
#ifdef REDHOOD_HAS_GRAPHICS
#include "engine/graphics/graphics.h"
#endif
#ifdef REDHOOD_HAS_ANIM
#include "engine/anim/anim.h"
#endif
#ifdef REDHOOD_HAS_AUDIO
#include "engine/audio/audio.h"
#endif
#ifdef REDHOOD_HAS_UI
#include "engine/ui/ui.h"
#endif
#ifdef REDHOOD_HAS_L10N
#include "engine/l10n/l10n.h"
#endif
#ifdef REDHOOD_HAS_TWEEN
#include "engine/tween/tween.h"
#endif
#ifdef REDHOOD_HAS_AR
#include "engine/ar/ar.h"
#endif

namespace engine {

void InstallEngineServices([[maybe_unused]] Engine& engine) {
#ifdef REDHOOD_HAS_STORAGE
  InstallStorage(engine);
#endif
#ifdef REDHOOD_HAS_PLATFORM
  InstallPlatform(engine);
#endif
#ifdef REDHOOD_HAS_CAMERA
  InstallCamera(engine);
#endif
#ifdef REDHOOD_HAS_PHYSICS
  InstallPhysics(engine);
#endif
#ifdef REDHOOD_HAS_GRAPHICS
  InstallGraphics(engine);
#endif
#ifdef REDHOOD_HAS_ANIM
  InstallAnim(engine);
#endif
#ifdef REDHOOD_HAS_TWEEN
  InstallTween(engine);
#endif
#ifdef REDHOOD_HAS_AUDIO
  InstallAudio(engine);
#endif
#ifdef REDHOOD_HAS_UI
  InstallUi(engine);
#endif
#ifdef REDHOOD_HAS_L10N
  InstallL10n(engine);
#endif
#ifdef REDHOOD_HAS_AR
  InstallAr(engine);
#endif
}

std::filesystem::path DefaultDataDirectory() {
#ifdef REDHOOD_HAS_PLATFORM
  return DefaultUserDataDirectory();
#else
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') {
    return std::filesystem::path(xdg) / "redhood";
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return std::filesystem::path(home) / ".local" / "share" / "redhood";
  }
  return std::filesystem::temp_directory_path() / "redhood";
#endif
}

namespace {

std::filesystem::path MakeTemporaryDataDir() {
  std::random_device device;
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / ("redhood-test-" + std::to_string(device()));
    std::error_code error;
    if (std::filesystem::create_directory(candidate, error)) return candidate;
  }
  return base / "redhood-test";
}

std::uint64_t Mix(std::uint64_t hash, std::string_view text) {
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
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
#ifdef REDHOOD_HAS_STORAGE
  Settings::Open(dataDir_);
#endif
  engine_ = std::make_unique<Engine>(EngineConfig{options_.developmentBuild, options_.editor});
  InstallEngineServices(*engine_);
  sceneToken_ = engine_->Scenes().SubscribeSceneLoaded([this](const SceneInfo& scene, LoadSceneMode) {
    sceneLoads_.emplace_back(scene.name, engine_->Time());
  });
}

Harness::~Harness() {
  engine_.reset();
#ifdef REDHOOD_HAS_STORAGE
  Settings::Close();
#endif
  Input::Reset();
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
  Step(static_cast<int>(std::llround(seconds / options_.frameSeconds)));
}

bool Harness::RunUntil(const std::function<bool()>& condition, double limitSeconds) {
  const auto frames = static_cast<long long>(std::ceil(limitSeconds / options_.frameSeconds));
  for (long long i = 0; i < frames; ++i) {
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
  Input::QueuePointerUp(screenPoint);
}

bool Harness::TapObject([[maybe_unused]] std::string_view nameOrPath) {
#ifdef REDHOOD_HAS_PHYSICS
  SceneObject* object = Find(nameOrPath);
  if (object == nullptr) return false;
  const auto point = TapPointFor(*object);
  if (!point) return false;
  PressAt(*point);
  return true;
#else
  Log::Error("harness: tapping objects needs the physics service");
  return false;
#endif
}

bool Harness::PressButton([[maybe_unused]] std::string_view nameOrPath) {
#ifdef REDHOOD_HAS_UI
  SceneObject* object = Find(nameOrPath);
  return object != nullptr && ui::PressButton(*object);
#else
  return false;
#endif
}

bool Harness::SetSlider([[maybe_unused]] std::string_view nameOrPath, [[maybe_unused]] float value) {
#ifdef REDHOOD_HAS_UI
  SceneObject* object = Find(nameOrPath);
  return object != nullptr && ui::SetSliderValue(*object, value);
#else
  return false;
#endif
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
      hash = Mix(hash, std::to_string(std::lround(f * 10000.0f)));
    }
    for (const auto& component : object->Components()) {
      hash = Mix(hash, component->Enabled() ? "e" : "d");
      if (const TypeInfo* info = Registry::Of(*component)) {
        hash = Mix(hash, info->name);
        for (const FieldInfo& field : info->fields) hash = Mix(hash, field.format(*component));
      }
    }
  }
  return hash;
}

}  // namespace engine
