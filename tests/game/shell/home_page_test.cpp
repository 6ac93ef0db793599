/*
 * Drives the main menu through the harness as a player would, by pressing buttons and stepping
 * frames, and checks which scenes are open, which notices appear and where each button leads. The
 * menu settles its buttons only once the AR back-end is decided, so most tests first run a small
 * device scene that fixes the back-end and load the menu after it. Progress flags, the chosen next
 * level and the language are reached through static calls, not through the menu object, so tests
 * set or read them directly.
 */
#include "game/shell/home_page.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/log.h"
#include "engine/l10n/l10n.h"
#include "engine/storage/storage.h"
#include "engine/ui/ui.h"
#include "game/ar/ar_capabilities.h"
#include "game/shell/locked_badge.h"
#include "tests/game/shell/shell_test_support.h"

namespace {

using game::HomePage;
using game::LevelProgressManager;

// In scene order; Interactive() returns its flags in this same order, so the expected vectors read
// from scene one to scene six.
const char* const kSceneButtons[] = {"SceneOneButton",  "SceneTwoButton",  "SceneThreeButton",
                                     "SceneFourButton", "SceneFiveButton", "SceneSixButton"};

class MainMenu : public ::testing::Test {
 protected:
  // Opens the menu on a device whose AR back-end is already decided as `platform`.
  void Open(const char* platform = "AR_FOUNDATION", bool developmentBuild = false) {
    // Frees the old harness first. The assignment below builds the new one before it drops the
    // old, so without this line two would be alive at once when a test opens the menu again.
    harness.reset();
    harness = shell_test::MakeHarness(developmentBuild, {shell_test::TestContent("flow")});
    // The raw string stops right after the key, so the platform name completes the YAML line and
    // must be a plain word.
    ASSERT_TRUE(harness->LoadSceneText(std::string(R"(
scene: Device
objects:
  - name: DeviceBackEnd
    components:
      - type: ARCapabilities
        OverwriteARPlatform: )") + platform + "\n"));
    // Lets the device scene run a frame before the menu replaces it. The menu itself has not been
    // stepped when Open returns, so tests can look at its state before its first frame.
    harness->Step();
    ASSERT_TRUE(harness->LoadScene("MainMenu"));
    menu = harness->FindComponent<HomePage>("HomePage");
    ASSERT_NE(menu, nullptr);
  }
  std::vector<bool> Interactive() {
    std::vector<bool> result;
    for (const char* name : kSceneButtons) {
      result.push_back(harness->FindComponent<engine::Button>(name)->IsInteractable());
    }
    return result;
  }
  // Reads the object's own active flag, whatever its parents' state. The name may be a path, which
  // picks out one card's "Lock" among several, and it must exist in the scene.
  bool Shown(const char* name) { return harness->Find(name)->ActiveSelf(); }

  std::unique_ptr<engine::Harness> harness;
  HomePage* menu = nullptr;
};

TEST_F(MainMenu, FreshInstallLocksEverySceneButtonAndTheStartControlStillStartsSceneOne) {
  Open();
  harness->Step(2);
  EXPECT_TRUE(menu->ArDecided());
  EXPECT_EQ(Interactive(), std::vector<bool>(6, false));
  ASSERT_TRUE(harness->PressButton("ChooseSceneButton"));
  for (const char* name : kSceneButtons) {
    EXPECT_TRUE(Shown((std::string("Canvas/ChooseScenePanel/") + name + "/Lock").c_str())) << name;
  }
  ASSERT_TRUE(harness->PressButton("BackButton"));
  ASSERT_TRUE(harness->PressButton("StartStoryButton"));
  // The press only records the next level and asks for the scene; the change shows after a frame.
  harness->Step();
  EXPECT_EQ(harness->ActiveSceneName(), "LevelTransitionScene");
  EXPECT_EQ(LevelProgressManager::NextLevel, "SceneOne");
}

// A tap on a locked card keeps it locked and the menu where it is, but its padlock wiggles
// (side to side, back to rest within half a second) and the soft "locked" sound plays.
TEST_F(MainMenu, ATapOnALockedSceneCardWigglesItsPadlockWithASoftSound) {
  Open();
  // Open has already loaded the menu, so the menu is loaded anew to start with this flag set.
  // Scene one is then open and scene two still locked, which gives one card of each kind.
  engine::Settings::SetInt("SceneOne", 1);
  ASSERT_TRUE(harness->LoadScene("MainMenu"));
  harness->Step(2);
  ASSERT_TRUE(harness->PressButton("ChooseSceneButton"));
  harness->Step();
  const auto* lock = harness->FindComponent<engine::UiRect>("Canvas/ChooseScenePanel/SceneTwoButton/Lock");
  const auto* badge = harness->FindComponent<game::LockedBadge>("SceneTwoButton");
  const auto* source = harness->FindComponent<engine::AudioSource>("LockedSound");
  ASSERT_TRUE(lock && badge && source);
  const glm::vec2 rest = lock->anchoredPosition;

  // The unlocked card starts its scene as before; here the locked one is tapped.
  engine::LogCapture log;
  // PressButton returns false on a locked card, so the tap is sent to the card's place on the
  // screen instead.
  harness->PressAt(engine::ElementScreenRect(*harness->Find("SceneTwoButton"))->Center());
  EXPECT_TRUE(badge->Wiggling());
  // The sound, made at build time, found and playing.
  ASSERT_NE(source->Clip(), nullptr) << log.Joined();
  EXPECT_EQ(source->Clip()->path, "Audio/Effects/Locked");
  EXPECT_TRUE(source->IsPlaying());
  std::vector<float> offsets;
  while (badge->Wiggling()) {
    harness->Step();
    offsets.push_back(lock->anchoredPosition.x - rest.x);
    // Also keeps the loop from running forever: 30 frames are one second.
    ASSERT_LT(offsets.size(), 30u) << "the wiggle is short";
  }
  // The end is only seen at a frame boundary, so 0.05 s, one and a half frames, is allowed on top.
  EXPECT_LE(offsets.size() / 30.0, game::LockedBadge::kWiggleSeconds + 0.05);
  EXPECT_GT(*std::max_element(offsets.begin(), offsets.end()), 3.0f);
  EXPECT_LT(*std::min_element(offsets.begin(), offsets.end()), -3.0f);
  // Compared exactly: a padlock that came back only roughly would drift a little with each tap.
  EXPECT_EQ(lock->anchoredPosition, rest);

  EXPECT_EQ(harness->ActiveSceneName(), "MainMenu");
  EXPECT_FALSE(harness->FindComponent<engine::Button>("SceneTwoButton")->IsInteractable());
  EXPECT_TRUE(harness->Find("Canvas/ChooseScenePanel/SceneTwoButton/Lock")->ActiveSelf());
  EXPECT_FALSE(LevelProgressManager::NextLevel.has_value());
  // An unlocked card has no padlock to wiggle: it starts its scene.
  harness->PressAt(engine::ElementScreenRect(*harness->Find("SceneOneButton"))->Center());
  harness->Step();
  EXPECT_EQ(harness->ActiveSceneName(), "LevelTransitionScene");
}

TEST_F(MainMenu, ScenesEnteredBeforeAreUnlockedOnTheNextVisit) {
  Open();
  engine::Settings::SetInt("SceneOne", 1);
  engine::Settings::SetInt("SceneTwo", 1);
  ASSERT_TRUE(harness->LoadScene("MainMenu"));
  harness->Step(2);
  EXPECT_EQ(Interactive(), (std::vector<bool>{true, true, false, false, false, false}));
  ASSERT_TRUE(harness->PressButton("ChooseSceneButton"));
  harness->Step();
  EXPECT_FALSE(Shown("Canvas/ChooseScenePanel/SceneTwoButton/Lock"));
  EXPECT_TRUE(Shown("Canvas/ChooseScenePanel/SceneThreeButton/Lock"));
  EXPECT_FALSE(harness->PressButton("SceneThreeButton"));
  EXPECT_TRUE(harness->PressButton("SceneTwoButton"));
}

TEST_F(MainMenu, DevelopmentBuildUnlocksEveryButtonAndAShortListUsesOnlyItsFlags) {
  Open("AR_FOUNDATION", true);
  // The last button leaves the menu's list and is switched off by hand. If the menu still reached
  // it, the development build would switch it on and the sixth flag would be true.
  menu->sceneSelectButtons.pop_back();
  harness->FindComponent<engine::Button>("SceneSixButton")->SetInteractable(false);
  harness->Step(2);
  EXPECT_EQ(Interactive(), (std::vector<bool>{true, true, true, true, true, false}));
}

TEST_F(MainMenu, TheSceneButtonsKeepTheirSceneStateUntilTheBackEndIsDecided) {
  Open("NONE");  // detection takes a while on the simulated session
  const auto before = Interactive();
  harness->Step();
  // The decision may already fall in this first frame, and then the buttons may have changed; the
  // comparison holds only while it is open.
  if (!menu->ArDecided()) {
    EXPECT_EQ(Interactive(), before);
  }
  ASSERT_TRUE(harness->RunUntil([&] { return menu->ArDecided(); }, 10.0));
  EXPECT_EQ(Interactive(), std::vector<bool>(6, false));
}

TEST_F(MainMenu, DevicesWithoutGroundPlaneGetTheMarkerLinkAndTheFooterEverySecond) {
  Open("VUFORIA_NO_GROUND_PLANE");
  EXPECT_FALSE(Shown("LinkToPrintableMarkerButton"));
  harness->Step();
  EXPECT_TRUE(Shown("LinkToPrintableMarkerButton"));
  EXPECT_TRUE(Shown("UnsupportedGroundPlaneWarning"));
  // Hidden by hand, so it can only be showing again if the menu's repeating check turned it back
  // on.
  harness->Find("PrintPuzzleFooterButton")->SetActive(false);
  // One frame more than a second, so the beat falls inside the run despite rounding.
  harness->RunFor(1.0 + 1.0 / 30.0);
  EXPECT_TRUE(Shown("PrintPuzzleFooterButton"));
  EXPECT_FALSE(Shown("GameState"));
}

TEST_F(MainMenu, OtherDevicesShowTheGameStateNoticeEverySecond) {
  Open("VUFORIA");
  harness->Step();
  // Unlike the marker link, the notice does not come with the first frame but with the first full
  // second.
  EXPECT_FALSE(Shown("GameState"));
  harness->RunFor(1.0 + 1.0 / 30.0);
  EXPECT_TRUE(Shown("GameState"));
  harness->Find("GameState")->SetActive(false);
  harness->RunFor(1.0);
  EXPECT_TRUE(Shown("GameState"));
  EXPECT_FALSE(Shown("LinkToPrintableMarkerButton"));
  EXPECT_FALSE(Shown("UnsupportedGroundPlaneWarning"));
}

// The notice keeps a one-second beat of game time: frames that do not divide the second evenly
// must not stretch the period, or a hidden notice would stay away for longer than a second.
TEST(MainMenuNotice, RepeatsOnAOneSecondBeatWhateverTheFrameLength) {
  game::RegisterGameComponents();
  // The next level is static and outlives a harness, so a value left by an earlier test is cleared
  // here.
  LevelProgressManager::NextLevel.reset();
  engine::HarnessOptions options;
  options.frameSeconds = 0.3;
  options.extraContentRoots = {shell_test::TestContent("flow"), shell_test::TestContent()};
  engine::Harness harness(options);
  ASSERT_TRUE(harness.LoadSceneText(R"(
scene: Device
objects:
  - name: DeviceBackEnd
    components:
      - type: ARCapabilities
        OverwriteARPlatform: VUFORIA
)"));
  harness.Step();
  ASSERT_TRUE(harness.LoadScene("MainMenu"));
  harness.Step();
  ASSERT_TRUE(harness.FindComponent<HomePage>("HomePage")->ArDecided());
  engine::SceneObject* notice = harness.Find("GameState");
  ASSERT_NE(notice, nullptr);
  int shown = 0;
  for (int frame = 0; frame < 30; ++frame) {  // 9 s
    // Hidden before each frame, so a notice that is active afterwards was shown in that very frame
    // and each beat counts once.
    notice->SetActive(false);
    harness.Step();
    if (notice->ActiveSelf()) ++shown;
  }
  // Nine seconds hold nine beats. A timer that started afresh whenever it fired would need four
  // frames, 1.2 s, for each and reach only seven.
  EXPECT_EQ(shown, 9);
}

TEST_F(MainMenu, LanguageToggleShowsTheOtherLanguageAndSwitchesBack) {
  Open();
  struct Case {
    const char* current;
    const char* next;
  };
  // The second case ends on English, so the language is back there when the test is over.
  for (const Case& c : {Case{"English", "Bulgarian"}, Case{"Bulgarian", "English"}}) {
    ASSERT_TRUE(engine::Localization::SetLanguage(c.current));
    const std::string label = engine::ui::TextOf(*harness->Find("LanguageButton"));
    // The button names the language it switches to, written in that language. No frame is stepped
    // before the texts are read, so they must follow the language at once.
    EXPECT_EQ(label, std::string(c.current) == "English" ? "Български" : "English");
    ASSERT_TRUE(harness->PressButton("LanguageButton"));
    EXPECT_EQ(engine::Localization::CurrentLanguage(), c.next);
    EXPECT_EQ(engine::ui::TextOf(*harness->Find("StartStoryButton")),
              std::string(c.next) == "English" ? "Start the story" : "Започни приказката");
  }
}

TEST_F(MainMenu, PuzzleEntryGoesStraightToLoadingAndBothStartsRunAtNormalSpeed) {
  Open();
  // Time stands still, as a pause would leave it; the press itself must set the speed back, before
  // any frame runs.
  harness->GetEngine().SetTimeScale(0.0f);
  ASSERT_TRUE(harness->PressButton("PuzzleButton"));
  EXPECT_EQ(harness->GetEngine().TimeScale(), 1.0f);
  EXPECT_EQ(LevelProgressManager::NextLevel, "PuzzleBox");
  harness->Step();
  // The story start passes through LevelTransitionScene; the puzzle skips it.
  EXPECT_EQ(harness->ActiveSceneName(), "Loading");
}

TEST_F(MainMenu, PanelsOpenAndClose) {
  Open();
  ASSERT_TRUE(harness->PressButton("ChooseSceneButton"));
  EXPECT_TRUE(Shown("ChooseScenePanel"));
  ASSERT_TRUE(harness->PressButton("BackButton"));
  EXPECT_FALSE(Shown("ChooseScenePanel"));
  EXPECT_TRUE(Shown("MainPanel"));
  // The footer button leads to the parental gate first, not straight to the puzzle.
  ASSERT_TRUE(harness->PressButton("PrintPuzzleFooterButton"));
  EXPECT_TRUE(Shown("ParentalGatePanel"));
  ASSERT_TRUE(harness->PressButton("CloseButton"));
  EXPECT_FALSE(Shown("ParentalGatePanel"));
}

TEST(MainMenuContent, WithoutARCapabilitiesTheMenuWaitsAndSaysWhy) {
  // No device scene is loaded here, so nothing can decide the back-end and the menu has to keep
  // waiting.
  auto harness = shell_test::MakeHarness();
  engine::LogCapture log;
  ASSERT_TRUE(harness->LoadSceneText(R"(
scene: BareMenu
objects:
  - name: HomePage
    components:
      - type: HomePage
)"));
  harness->Step(5);
  EXPECT_FALSE(harness->FindComponent<HomePage>("HomePage")->ArDecided());
  EXPECT_TRUE(log.Contains("waits for ARCapabilities", engine::LogLevel::Error));
}

}  // namespace
