// The small two-speaker scene of the dialogue tests, loaded under the scene name a test needs,
// with voice clips of exact lengths written into a content root of the test's own.
#pragma once

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/anim.h"
#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/harness/harness.h"
#include "engine/l10n/l10n.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"
#include "game/dialogue/dialogue_system.h"
#include "game/dialogue/in_game_ui_controller.h"
#include "game/register.h"
#include "game/shell/level_progress_manager.h"

namespace game::testing {

// Stands in for a level logic component: counts its first frames and updates once enabled.
class LevelTestLogic : public engine::Component {
 public:
  int starts = 0;
  int updates = 0;

 protected:
  void OnStart() override { ++starts; }
  void OnUpdate() override { ++updates; }
};

// Seconds of each clip of the test scene.
inline const std::map<std::string, double>& ClipLengths() {
  static const std::map<std::string, double> lengths = {
      {"Line1", 6.0}, {"Line2", 1.5}, {"Line3", 1.2}, {"Line4", 0.9}, {"Line5", 1.0},
      {"Win", 2.0},   {"Outro", 3.0}, {"Ambient", 0.5},
  };
  return lengths;
}

// A mono 16-bit WAV of `seconds` of a quiet tone at 8 kHz.
inline void WriteWav(const std::filesystem::path& file, double seconds) {
  constexpr std::uint32_t kRate = 8000;
  const auto frames = static_cast<std::uint32_t>(seconds * kRate + 0.5);
  std::ofstream out(file, std::ios::binary);
  auto put32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto put16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out.write("RIFF", 4);
  put32(36 + frames * 2);
  out.write("WAVEfmt ", 8);
  put32(16);
  put16(1);  // PCM
  put16(1);  // mono
  put32(kRate);
  put32(kRate * 2);
  put16(2);
  put16(16);
  out.write("data", 4);
  put32(frames * 2);
  for (std::uint32_t i = 0; i < frames; ++i) put16(static_cast<std::uint16_t>((i % 40 < 20) ? 600 : -600));
}

class DialogueSceneTest : public ::testing::Test {
 protected:
  static void TearDownTestSuite() { std::filesystem::remove_all(clipRoot_); }

  static void SetUpTestSuite() {
    game::RegisterGameComponents();
    engine::Registry::Register<LevelTestLogic>("LevelTestLogic");
    clipRoot_ = std::filesystem::temp_directory_path() / ("redhood_dialogue_clips-" + std::to_string(::getpid()));
    const auto folder = clipRoot_ / "resources" / "Audio" / "DialogueTest";
    std::filesystem::create_directories(folder);
    for (const auto& [name, seconds] : ClipLengths()) WriteWav(folder / (name + ".wav"), seconds);
  }

  void TearDown() override {
    harness_.reset();
    engine::Resources::Clear();
    LevelProgressManager::NextLevel.reset();
  }

  // Loads the test scene as `sceneName`, with each `from` of `edits` replaced by its `to`.
  // The lines are read in `language`.
  void Load(const std::string& sceneName,
            const std::vector<std::pair<std::string, std::string>>& edits = {},
            const std::string& language = "English") {
    engine::HarnessOptions options;
    options.extraContentRoots = {std::filesystem::path(REDHOOD_SOURCE_DIR) / "tests/content/dialogue",
                                 clipRoot_};
    harness_ = std::make_unique<engine::Harness>(options);
    engine::Localization::SetLanguageForRun(language);
    std::ifstream in(std::filesystem::path(REDHOOD_SOURCE_DIR) /
                     "tests/content/dialogue/scenes/DialogueTest.yaml");
    std::stringstream text;
    text << in.rdbuf();
    std::string yaml = text.str();
    Replace(yaml, "scene: DialogueTest", "scene: " + sceneName);
    for (const auto& [from, to] : edits) Replace(yaml, from, to);
    ASSERT_TRUE(harness_->LoadSceneText(yaml, "DialogueTest.yaml"));
    dialogue_ = harness_->FindComponent<DialogueSystem>("DialogueSystem");
    ASSERT_NE(dialogue_, nullptr);
    harness_->Step();  // the first frame: the controller's look-ups
  }

  static void Replace(std::string& text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << "the test scene has no '" << from << "'";
    text.replace(at, from.size(), to);
  }

  engine::Harness& H() { return *harness_; }
  engine::AudioSource& CameraAudio() { return *H().FindComponent<engine::AudioSource>("CameraTracker"); }
  engine::Animator& AnimatorOf(const std::string& name) { return *H().FindComponent<engine::Animator>(name); }
  LevelTestLogic& Logic() { return *H().FindComponent<LevelTestLogic>("DialogueSystem"); }
  std::string DialogueText() { return engine::ui::TextOf(*H().Find("DialogueText")); }
  bool Shown(const std::string& path) { return H().Find(path)->ActiveInHierarchy(); }
  std::string CurrentSpeaker() { return dialogue_->currentSpeaker.Get()->Name(); }

  // Taps the speaker whose turn it is and runs until the line is over.
  void PlayLine() {
    const std::string speaker = "GameObjects/" + CurrentSpeaker();
    const int before = dialogue_->lineNumber;
    ASSERT_TRUE(H().TapObject(speaker));
    ASSERT_FALSE(dialogue_->waitingForNextInteraction);
    ASSERT_TRUE(H().RunUntil([&] { return dialogue_->waitingForNextInteraction; }, 10.0));
    ASSERT_EQ(dialogue_->lineNumber, before + 1);
  }

  static inline std::filesystem::path clipRoot_;
  // Keeps the scene-loaded lines out of the test output; tests that expect lines hold a capture
  // of their own.
  engine::LogCapture quiet_;
  std::unique_ptr<engine::Harness> harness_;
  DialogueSystem* dialogue_ = nullptr;
};

}  // namespace game::testing
