// The app shell played through its real scenes: the splash into the menu, and a menu choice
// through the story intro and the loading scene into the chosen scene.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "apps/redhood/script_expectations.h"
#include "engine/harness/harness.h"
#include "engine/harness/script.h"
#include "engine/graphics/graphics.h"
#include "engine/platform/fake_platform.h"
#include "engine/storage/storage.h"
#include "engine/ui/ui.h"
#include "game/register.h"
#include "game/shell/level_progress_manager.h"
#include "game/shell/scene_fade_and_load.h"

namespace {

using game::LevelProgressManager;

// One frame at the 30 frames a second the splash asks for. It is the slack on the menu's load
// time: 14.25 s passes from about 14.217 to 14.283 s.
constexpr double kFrame = 1.0 / 30.0;

std::filesystem::path StoryStandIns() {
  return std::filesystem::path(REDHOOD_SOURCE_DIR) / "tests" / "content" / "shell" / "flow";
}

std::unique_ptr<engine::Harness> StartHarness(bool developmentBuild = false,
                                              std::optional<std::filesystem::path> dataDir = std::nullopt) {
  game::RegisterGameComponents();
  // NextLevel is static and outlives a harness, so a choice left by an earlier case would
  // otherwise still be set here.
  LevelProgressManager::NextLevel.reset();
  engine::HarnessOptions options;
  options.developmentBuild = developmentBuild;
  options.dataDir = std::move(dataDir);
  options.extraContentRoots = {StoryStandIns()};
  return std::make_unique<engine::Harness>(options);
}

// Gives the time of the scene's first load, as the search stops at the first match. A scene that
// was not loaded gives -1, which fails the comparison with 14.25 s.
double LoadedAt(const engine::Harness& harness, std::string_view scene) {
  for (const auto& [name, time] : harness.SceneLoads()) {
    if (name == scene) return time;
  }
  return -1.0;
}

TEST(ShellPlaythrough, SplashReachesTheMenuAtFourteenAndAQuarterSeconds) {
  auto harness = StartHarness();
  ASSERT_TRUE(harness->LoadScene("SplashScreen"));
  harness->Step();
  const engine::DisplaySettings& display = harness->GetEngine().Display();
  EXPECT_EQ(display.vSyncCount, 0);
  EXPECT_EQ(display.targetFrameRate, 30);
  EXPECT_EQ(display.sleepTimeout, -1);

  auto* fader = harness->FindComponent<game::SceneFadeAndLoad>("Fader");
  ASSERT_NE(fader, nullptr);
  // The overlay along the fade table: covering, uncovering from 2 s, clear, covering from
  // 4.75 s, the warning swapped in at 6.25 s, uncovering from 8.25 s, clear, covering from 12.75 s.
  struct Sample {
    double at;
    float low;
    float high;
    bool logoShown;
  };
  // The fades are sampled halfway with a wide band for frame timing: 5.5 s is midway between 4.75
  // and 6.25, so the opacity should be near 0.5. The last sample comes 0.05 s before the final
  // fade ends, where an even fade is 1.45 / 1.5, about 0.967, hence the lower floor of 0.95.
  const Sample samples[] = {
      {1.9, 0.97f, 1.0f, true},   {2.75, 0.3f, 0.7f, true},   {3.6, 0.0f, 0.03f, true},
      {4.7, 0.0f, 0.03f, true},   {5.5, 0.3f, 0.7f, true},    {6.2, 0.97f, 1.0f, true},
      {6.3, 0.97f, 1.0f, false},  {8.2, 0.97f, 1.0f, false},  {9.0, 0.3f, 0.7f, false},
      {9.8, 0.0f, 0.03f, false},  {12.7, 0.0f, 0.03f, false}, {13.5, 0.3f, 0.7f, false},
      {14.2, 0.95f, 1.0f, false},
  };
  for (const Sample& sample : samples) {
    // The samples must stay in rising order, since one harness plays through them all and its time
    // only moves on. The run stops at the first frame at or past the sample's time.
    harness->RunUntil([&] { return harness->GetEngine().Time() >= sample.at; }, 15.0);
    EXPECT_GE(fader->Overlay()->Opacity(), sample.low) << sample.at;
    EXPECT_LE(fader->Overlay()->Opacity(), sample.high) << sample.at;
    EXPECT_EQ(harness->Find("CompanyLogo")->ActiveSelf(), sample.logoShown) << sample.at;
    // Together with the line above this wants exactly one of the two pictures active, so a swap
    // that left both or neither on would fail.
    EXPECT_EQ(harness->Find("ARSafetyWarning")->ActiveSelf(), !sample.logoShown) << sample.at;
    EXPECT_EQ(harness->ActiveSceneName(), "SplashScreen") << sample.at;
  }

  ASSERT_TRUE(harness->RunUntilScene("MainMenu", 10.0));
  // The last covering starts at 12.75 s and takes 1.5 s like the one before it, which gives 14.25.
  EXPECT_NEAR(LoadedAt(*harness, "MainMenu"), 14.25, kFrame);
}

TEST(ShellPlaythrough, TheSplashAndTheGateAreTheSameOnEveryRunWithTheSameSeed) {
  // Two untouched zeros cannot pass as equal hashes: a failed ASSERT in the loop leaves the test
  // before the comparison.
  std::uint64_t hashes[2] = {};
  for (std::uint64_t& hash : hashes) {
    auto harness = StartHarness();
    ASSERT_TRUE(harness->LoadScene("SplashScreen"));
    ASSERT_TRUE(harness->RunUntilScene("MainMenu", 15.0));
    harness->RunFor(1.5);
    ASSERT_TRUE(harness->PressButton("PrintPuzzleFooterButton"));
    harness->Step();
    hash = harness->StateHash();
  }
  EXPECT_EQ(hashes[0], hashes[1]);
}

// Release build from a fresh install: the big start control, the intro of SceneOne, the skip,
// the loading scene and SceneOne itself; then the menu again, with the first scene unlocked,
// and a choice of SceneTwo through the scene buttons.
TEST(ShellPlaythrough, MenuChoicesReachTheirScenesThroughTheIntroAndTheLoadingScene) {
  auto harness = StartHarness();
  ASSERT_TRUE(harness->LoadScene("MainMenu"));
  ASSERT_TRUE(harness->RunUntil([&] { return harness->GetEngine().Time() > 1.5; }, 3.0));
  EXPECT_FALSE(harness->PressButton("SceneOneButton"));  // panel closed; and it is locked
  ASSERT_TRUE(harness->PressButton("StartStoryButton"));
  ASSERT_TRUE(harness->RunUntilScene("LevelTransitionScene", 1.0));
  harness->Step();
  EXPECT_EQ(LevelProgressManager::NextLevel, "SceneOne");
  EXPECT_NE(engine::ui::TextOf(*harness->Find("IntroText")).find("red hood"), std::string::npos);

  // The press is itself the condition: it is tried until the button takes it, and that success
  // ends the wait, so the skip is pressed once. The button is not there to press while the intro
  // begins.
  ASSERT_TRUE(harness->RunUntil([&] { return harness->PressButton("SkipButton"); }, 7.0));
  ASSERT_TRUE(harness->RunUntilScene("Loading", 6.0));
  ASSERT_TRUE(harness->RunUntilScene("SceneOne", 1.0));
  // Reaching the scene is what records it as unlocked, under the scene's own name.
  EXPECT_EQ(engine::Settings::GetInt("SceneOne"), 1);

  // The same harness goes on, so the setting written by the first visit still counts in this menu.
  ASSERT_TRUE(harness->LoadScene("MainMenu"));
  harness->Step(2);
  ASSERT_TRUE(harness->PressButton("ChooseSceneButton"));
  // The panel is open this time, so it is the lock that refuses SceneTwo; SceneOne passes because
  // it has been reached.
  EXPECT_FALSE(harness->PressButton("SceneTwoButton"));
  ASSERT_TRUE(harness->PressButton("SceneOneButton"));
  ASSERT_TRUE(harness->RunUntilScene("LevelTransitionScene", 1.0));
  EXPECT_EQ(LevelProgressManager::NextLevel, "SceneOne");
}

TEST(ShellPlaythrough, DevelopmentBuildsMayEnterAnySceneAndOnlyThatSceneIsUnlocked) {
  auto harness = StartHarness(true);
  ASSERT_TRUE(harness->LoadScene("MainMenu"));
  harness->Step(2);
  ASSERT_TRUE(harness->PressButton("ChooseSceneButton"));
  ASSERT_TRUE(harness->PressButton("SceneThreeButton"));
  ASSERT_TRUE(harness->RunUntilScene("LevelTransitionScene", 1.0));
  harness->Step();
  // The phrase's key is compared, not its words, so the check holds whatever the text says.
  EXPECT_EQ(harness->Find("IntroText")->GetComponent<engine::LocalizedComponent>()->Term(), "INTRO_SCENETHREE");
  ASSERT_TRUE(harness->RunUntil([&] { return harness->PressButton("SkipButton"); }, 7.0));
  ASSERT_TRUE(harness->RunUntilScene("SceneThree", 8.0));
  EXPECT_EQ(engine::Settings::GetInt("SceneThree"), 1);
  // Entering a later scene must not unlock the ones before it.
  EXPECT_EQ(engine::Settings::GetInt("SceneOne"), 0);
  EXPECT_EQ(engine::Settings::GetInt("SceneTwo"), 0);
}

TEST(ShellPlaythrough, AnUndecodableMenuPictureIsDrawnAsAStandInAndTheSplashStillReachesTheMenu) {
  // An empty file where the menu's background picture should be.
  engine::TemporaryFolder broken;
  // The folders repeat the picture's resource path, so the empty file is found under the name the
  // menu asks for.
  std::filesystem::create_directories(broken / "resources" / "Textures" / "Shell");
  engine::WriteTextFile(broken / "resources" / "Textures" / "Shell" / "MenuBackground.png", "");
  engine::Resources::Clear();  // earlier cases may have the real picture cached
  game::RegisterGameComponents();
  LevelProgressManager::NextLevel.reset();
  engine::HarnessOptions options;
  options.extraContentRoots = {broken.Path(), StoryStandIns()};
  // Created before the harness and kept past its end, so that messages from loading and from
  // shutting down are caught too.
  engine::LogCapture capture;
  {
    // The inner block ends the harness before the cache is cleared below, while the temporary
    // folder still exists.
    engine::Harness harness(options);
    ASSERT_TRUE(harness.LoadScene("SplashScreen"));
    EXPECT_TRUE(harness.RunUntilScene("MainMenu", 20.0)) << capture.Joined();
    auto* background = harness.FindComponent<engine::Image>("Background");
    ASSERT_NE(background, nullptr);
    ASSERT_NE(background->sprite, nullptr) << "drawn as a stand-in, not left out";
    EXPECT_EQ(background->sprite->path, "Textures/Shell/MenuBackground");
    EXPECT_EQ(background->sprite->Pixel(0, 0), glm::u8vec4(255, 0, 255, 255)) << "the magenta checkerboard";
  }
  EXPECT_TRUE(capture.Contains("cannot read texture 'Textures/Shell/MenuBackground'", engine::LogLevel::Error))
      << capture.Joined();
  EXPECT_TRUE(capture.Contains("drawing a stand-in for the texture 'Textures/Shell/MenuBackground'",
                               engine::LogLevel::Warning));
  engine::Resources::Clear();
}

TEST(ShellPlaythrough, TheMenuScriptPlays) {
  const auto file = std::filesystem::path(REDHOOD_SOURCE_DIR) / "tests" / "scripts" / "shell_menu.txt";
  std::ifstream in(file);
  ASSERT_TRUE(in) << file;
  std::stringstream text;
  text << in.rdbuf();
  auto harness = StartHarness();
  ASSERT_TRUE(harness->LoadScene("SplashScreen"));
  // The game's own expectations are registered before the script is parsed and run, so that its
  // lines can use them.
  redhood::RegisterScriptExpectations();
  std::vector<std::string> errors;
  auto script = engine::Script::Parse(text.str(), file.string(), errors);
  ASSERT_TRUE(script.has_value()) << (errors.empty() ? "" : errors.front());
  std::ostringstream out;
  // Zero means the script passed; what it printed is shown only on failure.
  EXPECT_EQ(script->Run(*harness, out), 0) << out.str();
}

}  // namespace
