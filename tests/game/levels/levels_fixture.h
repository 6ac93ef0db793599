// The small fixture scenes of the story levels (tests/content/levels/), loaded under the story
// scene name whose rules they check, with clips of exact lengths written into a content root of
// the test's own, and the helpers a playthrough needs.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/harness/harness.h"
#include "engine/l10n/l10n.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"
#include "game/register.h"
#include "game/shell/level_progress_manager.h"
#include "tests/game/dialogue/dialogue_fixture.h"

namespace game::testing {

// Seconds of each clip of the level fixtures.
inline const std::map<std::string, double>& LevelClipLengths() {
  static const std::map<std::string, double> lengths = {
      {"Line1", 1.0}, {"Line2", 1.0}, {"Task", 2.0}, {"Yes", 0.3},   {"No", 0.4},
      {"Win", 1.0},   {"Knock", 0.6}, {"Outro", 1.0}, {"Ambient", 0.5},
  };
  return lengths;
}

struct LevelLoad {
  std::string fixture = {};  // "LevelTwoTest"
  std::string sceneName = {};  // the story scene it stands for: "SceneTwo"
  std::vector<std::pair<std::string, std::string>> edits = {};  // each `from` replaced by its `to`
  std::string language = "English";
  std::uint64_t seed = 1;
  std::vector<std::filesystem::path> rootsInFront = {};  // content searched before the fixtures'
};

class LevelSceneTest : public ::testing::Test {
 protected:
  static void TearDownTestSuite() { std::filesystem::remove_all(clipRoot_); }

  static void SetUpTestSuite() {
    game::RegisterGameComponents();
    clipRoot_ = std::filesystem::temp_directory_path() / ("redhood_level_clips-" + std::to_string(::getpid()));
    const auto folder = clipRoot_ / "resources" / "Audio" / "LevelsTest";
    std::filesystem::create_directories(folder);
    for (const auto& [name, seconds] : LevelClipLengths()) WriteWav(folder / (name + ".wav"), seconds);
  }

  void TearDown() override {
    harness_.reset();
    engine::Resources::Clear();
    LevelProgressManager::NextLevel.reset();
  }

  void Load(const LevelLoad& load) {
    engine::HarnessOptions options;
    options.seed = load.seed;
    options.extraContentRoots = load.rootsInFront;
    options.extraContentRoots.push_back(std::filesystem::path(REDHOOD_SOURCE_DIR) / "tests/content/levels");
    options.extraContentRoots.push_back(clipRoot_);
    harness_ = std::make_unique<engine::Harness>(options);
    engine::Localization::SetLanguageForRun(load.language);
    std::ifstream in(std::filesystem::path(REDHOOD_SOURCE_DIR) / "tests/content/levels/scenes" /
                     (load.fixture + ".yaml"));
    std::stringstream text;
    text << in.rdbuf();
    std::string yaml = text.str();
    Replace(yaml, "scene: " + load.fixture, "scene: " + load.sceneName);
    for (const auto& [from, to] : load.edits) Replace(yaml, from, to);
    ASSERT_TRUE(harness_->LoadSceneText(yaml, load.fixture + ".yaml")) << log_.Joined();
    harness_->Step();  // the first frame: the bar's look-ups
  }

  static void Replace(std::string& text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << "the fixture has no '" << from << "'";
    text.replace(at, from.size(), to);
  }

  engine::Harness& H() { return *harness_; }
  double Now() { return H().GetEngine().Time(); }
  engine::AudioSource& CameraAudio() { return *H().FindComponent<engine::AudioSource>("CameraTracker"); }
  // The name of the clip the camera audio holds ("Yes"), or "" for none.
  std::string CameraClip() {
    const auto& clip = CameraAudio().Clip();
    return clip ? std::filesystem::path(clip->path).filename().string() : std::string();
  }
  bool CameraPlays(const std::string& clip) { return CameraAudio().IsPlaying() && CameraClip() == clip; }
  std::string DialogueText() { return engine::ui::TextOf(*H().Find("DialogueText")); }
  bool Shown(const std::string& path) {
    const engine::SceneObject* object = H().Find(path);
    return object != nullptr && object->ActiveInHierarchy();
  }
  engine::Animator& AnimatorOf(const std::string& path) { return *H().FindComponent<engine::Animator>(path); }
  void Pause() { ASSERT_TRUE(H().PressButton("PauseButton")); }
  void Resume() { ASSERT_TRUE(H().PressButton("ResumeButton")); }

  static inline std::filesystem::path clipRoot_;
  engine::LogCapture log_;
  std::unique_ptr<engine::Harness> harness_;
};

}  // namespace game::testing
