// Shared helpers of the AR layer's tests: a run's AR settings, the boot scene that decides the
// back-end, aiming the phone, and a listener that records visibility events as level logic
// would hear them.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

#include "engine/ar/ar.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/camera/camera.h"
#include "engine/harness/harness.h"
#include "game/ar/ar_capabilities.h"
#include "game/ar/ar_manager.h"
#include "game/register.h"

namespace artest {

// Records the events of the scene's dispatcher, following the listener protocol: wait while
// the manager has no ready loader, then add a handler; remove an equal one when disabled.
class VisibilityRecorder : public engine::Component {
 public:
  engine::Ref<game::ARManager> arManager;
  std::vector<std::pair<std::uint64_t, game::VisibilityState>> events;  // frame, state

  static void Describe(engine::TypeBuilder<VisibilityRecorder>& type) {
    type.Field("arManager", &VisibilityRecorder::arManager);
  }
  void OnVisibility(game::VisibilityState state) { events.emplace_back(engine::Engine::Get().FrameCount(), state); }
  bool Listening() const { return dispatcher_ != nullptr; }
  std::vector<game::VisibilityState> States() const {
    std::vector<game::VisibilityState> states;
    for (const auto& event : events) states.push_back(event.second);
    return states;
  }

 protected:
  void OnEnable() override { StartRoutine(Listen(), "Listen"); }
  void OnDisable() override {
    if (dispatcher_ != nullptr) dispatcher_->RemoveEventListener(game::VisibilityHandler::Bind(this, &VisibilityRecorder::OnVisibility));
    dispatcher_ = nullptr;
  }

 private:
  engine::Routine Listen() {
    co_await engine::While{[this] {
      game::ARManager* manager = arManager.Get();
      return manager == nullptr || manager->ActiveManagerLoader() == nullptr || !manager->ActiveManagerLoader()->Ready();
    }};
    dispatcher_ = arManager->ActiveManagerLoader()->ActiveAREventDispatcher();
    if (dispatcher_ != nullptr) dispatcher_->AddEventListener(game::VisibilityHandler::Bind(this, &VisibilityRecorder::OnVisibility));
  }
  game::IARCustomEventDispatcher* dispatcher_ = nullptr;
};

inline const std::filesystem::path kTestContent = std::filesystem::path(REDHOOD_SOURCE_DIR) / "tests/content/ar";

// Every test starts from the standard room and the default AR settings.
class ArTest : public ::testing::Test {
 protected:
  void SetUp() override {
    game::RegisterGameComponents();
    engine::Registry::Register<VisibilityRecorder>("VisibilityRecorder");
    engine::SetArConfig({});
    engine::ResetVirtualRoom();
  }
  void TearDown() override {
    engine::SetArConfig({});
    engine::ResetVirtualRoom();
  }
  static engine::HarnessOptions Options(bool editor = false) {
    engine::HarnessOptions options;
    options.editor = editor;
    options.extraContentRoots = {kTestContent};
    return options;
  }
};

// A scene holding only ARCapabilities with the given override (a name of ARPlatforms).
inline std::string BootScene(const std::string& overwrite, const std::string& scene = "Boot") {
  return "scene: " + scene + "\nobjects:\n  - name: ARBackEnd\n    components:\n      - type: ARCapabilities\n"
         "        OverwriteARPlatform: " + overwrite + "\n";
}

// Decides the back-end as the real start does: the boot scene runs until ARCapabilities is ready.
inline void Boot(engine::Harness& harness, const std::string& overwrite = "NONE") {
  ASSERT_TRUE(harness.LoadSceneText(BootScene(overwrite)));
  ASSERT_TRUE(harness.RunUntil([] { return game::ARCapabilities::Instance() && game::ARCapabilities::Instance()->Ready(); }, 5.0));
}

// Turns the main camera: pitch degrees down, yaw degrees to the right, from where it stands.
inline void Aim(float pitchDown, float yawRight, glm::vec3 position = glm::vec3{0.0f}) {
  engine::Camera* camera = engine::Camera::Main();
  ASSERT_NE(camera, nullptr);
  camera->GetTransform().SetPosition(position);
  camera->GetTransform().SetLocalEulerAngles({pitchDown, yawRight, 0.0f});
}

inline glm::vec2 ScreenCenter() {
  return {engine::Screen::Width() * 0.5f, engine::Screen::Height() * 0.5f};
}

}  // namespace artest
