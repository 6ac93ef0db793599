// The autoplay on the levels' small fixture scenes (tests/content/levels/): it plays level
// one's kitchen garden from the dialogue through the food game and the win screen into the next
// scene's intro, in both languages, the same way for the same seed, and says where it is stuck
// when it cannot go on; and level three's house from the knock through the key game and the
// outro. The real scenes are played through the game binary (tests/CMakeLists.txt).
#include "apps/redhood/autoplay.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/harness/harness.h"
#include "engine/l10n/l10n.h"
#include "engine/scene/scene.h"
#include "game/register.h"
#include "game/shell/level_progress_manager.h"
#include "tests/game/dialogue/dialogue_fixture.h"
#include "tests/game/levels/levels_fixture.h"

namespace {

const std::filesystem::path kFixtureRoot = std::filesystem::path(REDHOOD_SOURCE_DIR) / "tests/content/levels";

struct Outcome {
  int code = -1;
  std::string out;
  std::string err;
};

class AutoplayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    game::RegisterGameComponents();
    clipRoot_ = std::filesystem::temp_directory_path() / ("redhood_autoplay_clips-" + std::to_string(::getpid()));
    const auto folder = clipRoot_ / "resources" / "Audio" / "LevelOneTest";
    std::filesystem::create_directories(folder);
    const std::map<std::string, double> clips = {
        {"Line1", 1.0}, {"Line2", 1.2}, {"Task", 2.5}, {"Food", 0.6}, {"Yes", 0.4},
        {"No", 0.3},    {"Win", 1.5},   {"Music", 2.0}, {"Ambient", 0.5},
    };
    for (const auto& [name, seconds] : clips) game::testing::WriteWav(folder / (name + ".wav"), seconds);
    const auto shared = clipRoot_ / "resources" / "Audio" / "LevelsTest";
    std::filesystem::create_directories(shared);
    for (const auto& [name, seconds] : game::testing::LevelClipLengths()) {
      game::testing::WriteWav(shared / (name + ".wav"), seconds);
    }
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(clipRoot_); }

  void TearDown() override {
    harness_.reset();
    engine::Resources::Clear();
    game::LevelProgressManager::NextLevel.reset();
  }

  // Loads a fixture (the kitchen garden unless said) as the story scene it stands for, with each
  // `from` of `edits` replaced by its `to`, and plays it by autoplay.
  Outcome Play(const std::string& language, std::uint64_t seed,
               const std::vector<std::pair<std::string, std::string>>& edits = {},
               const std::string& fixture = "LevelOneTest", const std::string& scene = "SceneOne") {
    engine::HarnessOptions options;
    options.seed = seed;
    options.extraContentRoots = {kFixtureRoot, clipRoot_};
    harness_.reset();
    harness_ = std::make_unique<engine::Harness>(options);
    engine::Localization::SetLanguageForRun(language);
    std::ifstream in(kFixtureRoot / "scenes" / (fixture + ".yaml"));
    std::stringstream text;
    text << in.rdbuf();
    std::string yaml = text.str();
    Replace(yaml, "scene: " + fixture, "scene: " + scene);
    for (const auto& [from, to] : edits) Replace(yaml, from, to);
    EXPECT_TRUE(harness_->LoadSceneText(yaml, fixture + ".yaml"));
    redhood::AutoplaySettings settings;
    settings.seed = seed;
    std::ostringstream out;
    std::ostringstream err;
    Outcome run;
    run.code = redhood::RunAutoplay(*harness_, settings, out, err);
    run.out = out.str();
    run.err = err.str();
    return run;
  }

  static void Replace(std::string& text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    ASSERT_NE(at, std::string::npos) << "the fixture has no '" << from << "'";
    text.replace(at, from.size(), to);
  }

  static inline std::filesystem::path clipRoot_;
  engine::LogCapture quiet_;
  std::unique_ptr<engine::Harness> harness_;
};

TEST_F(AutoplayTest, PlaysTheKitchenGardenToTheNextScenesIntroInBothLanguages) {
  for (const char* language : {"English", "Bulgarian"}) {
    SCOPED_TRACE(language);
    const Outcome run = Play(language, 7);
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("scene reached: SceneOne at 0.0 s"), std::string::npos) << run.out;
    // Ten foods, found after a wrong tap or more (three at most).
    EXPECT_TRUE(std::regex_search(run.out, std::regex("level played: SceneOne: 10 foods found, [123] wrong taps")))
        << run.out;
    EXPECT_TRUE(std::regex_search(run.out, std::regex("scene complete: SceneOne in [0-9]+\\.[0-9] s of game time")))
        << run.out;
    // The win screen's next control led on: the dialogue was not skipped, the level was won.
    EXPECT_EQ(harness_->ActiveSceneName(), "LevelTransitionScene");
    EXPECT_EQ(game::LevelProgressManager::NextLevel, "SceneTwo");
    EXPECT_TRUE(run.err.empty()) << run.err;
  }
}

TEST_F(AutoplayTest, PlaysTheHouseFromTheKnockThroughTheKeyGameAndTheOutro) {
  for (const char* language : {"English", "Bulgarian"}) {
    SCOPED_TRACE(language);
    const Outcome run = Play(language, 5, {}, "LevelThreeTest", "SceneThree");
    EXPECT_EQ(run.code, 0) << run.out << run.err;
    // A rock before the wolf, then each rock once until the key shows.
    EXPECT_TRUE(std::regex_search(run.out, std::regex("level played: SceneThree: [2-5] rocks turned over, the key found")))
        << run.out;
    EXPECT_NE(run.out.find("scene complete: SceneThree in"), std::string::npos) << run.out;
    EXPECT_EQ(harness_->ActiveSceneName(), "LevelTransitionScene");
    EXPECT_EQ(game::LevelProgressManager::NextLevel, "SceneFour");
  }
}

TEST_F(AutoplayTest, PlaysTheSameWayForTheSameSeed) {
  const Outcome first = Play("English", 3);
  const Outcome again = Play("English", 3);
  EXPECT_EQ(first.code, 0);
  EXPECT_EQ(first.out, again.out);
  const Outcome other = Play("English", 4);
  EXPECT_EQ(other.code, 0) << other.out << other.err;
}

TEST_F(AutoplayTest, SaysWhatItWaitedForWhenTheSceneCannotGoOn) {
  // The mother has nothing to tap: after the girl's line the dialogue cannot go on.
  const Outcome run = Play("English", 1, {{"      - name: Mother\n        tag: Mother\n        position: [0.5, 0.3, 1.4]\n"
                                       "        scale: 0.3\n        components:\n          - type: CapsuleCollider\n",
                                       "      - name: Mother\n        tag: Mother\n        position: [0.5, 0.3, 1.4]\n"
                                       "        scale: 0.3\n        components:\n"}});
  EXPECT_EQ(run.code, 1) << run.out;
  EXPECT_NE(run.err.find("autoplay: stuck in SceneOne: no progress for 120 s of game time"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("waiting for a clear view of Mother to tap"), std::string::npos) << run.err;
  EXPECT_EQ(run.out.find("scene complete"), std::string::npos) << run.out;
}

}  // namespace
