#include "game/levels/scene_five/level_five_logic.h"

#include <gtest/gtest.h>

#include <set>

#include "engine/anim/anim.h"
#include "engine/ar/ar.h"
#include "engine/camera/camera.h"
#include "engine/core/input.h"
#include "game/ar/ar_capabilities.h"
#include "game/dialogue/dialogue_system.h"
#include "game/scene_helpers/smooth_look_at.h"
#include "tests/game/levels/levels_fixture.h"

namespace game::testing {
namespace {

constexpr double kFrame = 1.0 / 30.0;
const std::string kIcons[] = {"SceneFiveUI/Icon1", "SceneFiveUI/Icon2", "SceneFiveUI/Icon3", "SceneFiveUI/Icon4"};
const std::string kAllButtons = "[SceneFiveUI/Icon1, SceneFiveUI/Icon2, SceneFiveUI/Icon3, SceneFiveUI/Icon4]";
const std::string kAllSprites =
    "[Textures/UI/Levels/Basket, Textures/UI/Levels/FlowerMiddle, Textures/UI/Levels/FlowerPetals, "
    "Textures/UI/Buttons/HomeButton]";

void LookFrom(glm::vec3 eye, glm::vec3 target) {
  engine::Camera* camera = engine::Camera::Main();
  ASSERT_NE(camera, nullptr);
  camera->GetTransform().SetPosition(eye);
  camera->GetTransform().SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  camera->GetTransform().LookAt(target);
}

struct DenLoad {
  std::string platform = "AR_FOUNDATION";  // the back-end the boot scene decides
  bool editor = false;
  std::uint64_t seed = 1;
  std::vector<std::pair<std::string, std::string>> edits = {};
};

class LevelFiveTest : public LevelSceneTest {
 protected:
  void SetUp() override {
    engine::SetArConfig({});
    engine::ResetVirtualRoom();
  }
  void TearDown() override {
    LevelSceneTest::TearDown();
    engine::SetArConfig({});
    engine::ResetVirtualRoom();
  }

  // Decides the back-end as the real start does, then loads the fixture as SceneFive.
  void LoadDen(const DenLoad& load = {}) {
    engine::HarnessOptions options;
    options.seed = load.seed;
    options.editor = load.editor;
    options.extraContentRoots = {std::filesystem::path(REDHOOD_SOURCE_DIR) / "tests/content/levels", clipRoot_};
    harness_ = std::make_unique<engine::Harness>(options);
    engine::Localization::SetLanguageForRun("English");
    const std::string boot = "scene: Boot\nobjects:\n  - name: ARBackEnd\n    components:\n      - type: ARCapabilities\n"
                             "        OverwriteARPlatform: " + load.platform + "\n";
    ASSERT_TRUE(H().LoadSceneText(boot, "Boot.yaml"));
    ASSERT_TRUE(H().RunUntil([] { return ARCapabilities::Instance() && ARCapabilities::Instance()->Ready(); }, 5.0));
    std::ifstream in(std::filesystem::path(REDHOOD_SOURCE_DIR) / "tests/content/levels/scenes/LevelFiveTest.yaml");
    std::stringstream text;
    text << in.rdbuf();
    std::string yaml = text.str();
    Replace(yaml, "scene: LevelFiveTest", "scene: SceneFive");
    for (const auto& [from, to] : load.edits) Replace(yaml, from, to);
    ASSERT_TRUE(H().LoadSceneText(yaml, "LevelFiveTest.yaml")) << log_.Joined();
    H().Step();
    logic_ = H().FindComponent<LevelFiveLogic>("DialogueSystem");
    dialogue_ = H().FindComponent<DialogueSystem>("DialogueSystem");
    ASSERT_NE(logic_, nullptr);
  }

  glm::vec3 Diorama() { return H().Find("GameObjects")->GetTransform().Position(); }
  // From above, so that neither speaker hides the other however the placement turned the diorama.
  void LookAtDiorama() { LookFrom(Diorama() + glm::vec3(0.0f, 1.6f, -0.4f), Diorama()); }
  void LookAway() { LookFrom(Diorama() + glm::vec3(0.0f, 1.6f, -0.4f), Diorama() + glm::vec3(0.0f, 3.0f, -3.0f)); }

  // The two lines (the girl's, then the wolf's), which hand over to the level. By name: placed
  // on the plane, the diorama hangs under the placement indicator.
  void PlayDialogue() {
    for (const char* speaker : {"Girl", "Wolf"}) {
      ASSERT_TRUE(H().TapObject(speaker)) << speaker;
      ASSERT_TRUE(H().RunUntil([&] { return dialogue_->waitingForNextInteraction; }, 5.0));
    }
    ASSERT_TRUE(logic_->Enabled());
    H().Step();  // the level's first frame
  }
  // The dialogue's hand-over, without its lines.
  void HandOver() {
    dialogue_->SetEnabled(false);
    logic_->SetEnabled(true);
    H().Step();
  }

  std::shared_ptr<engine::Sprite> SpriteOf(const std::string& path) {
    return H().FindComponent<engine::Image>(path)->sprite;
  }
  std::shared_ptr<engine::Sprite> Target() { return SpriteOf("SceneFiveUI/IconToChoose"); }
  // A button showing the icon to find, or one that does not ("" when there is none).
  std::string Button(bool right) {
    for (const std::string& icon : kIcons) {
      if (H().Find(icon) == nullptr || !logicHasButton(icon)) continue;
      if ((SpriteOf(icon) == Target()) == right) return icon;
    }
    return {};
  }
  bool logicHasButton(const std::string& icon) {
    for (const auto& button : logic_->ButtonsArray) {
      if (button.Get() == H().Find(icon)) return true;
    }
    return false;
  }
  std::string Timer() { return engine::ui::TextOf(*H().Find("SceneFiveUI/Timer")); }
  std::string Counter() { return engine::ui::TextOf(*H().Find("SceneFiveUI/Counter")); }
  engine::AudioSource& WolfAudio() { return *H().FindComponent<engine::AudioSource>("GameObjects/Wolf"); }
  std::string WolfClip() {
    const auto& clip = WolfAudio().Clip();
    return clip ? std::filesystem::path(clip->path).filename().string() : std::string();
  }
  void PickRight() { ASSERT_TRUE(H().PressButton(Button(true))); }

  // The seconds of game time the countdown shows `number`, from now on.
  double SecondsShown(const std::string& number, double limit = 12.0) {
    EXPECT_TRUE(H().RunUntil([&] { return logic_->Lost() || Timer() == number; }, limit));
    const double from = Now();
    H().RunUntil([&] { return logic_->Lost() || Timer() != number; }, limit);
    return Now() - from;
  }

  LevelFiveLogic* logic_ = nullptr;
  DialogueSystem* dialogue_ = nullptr;
};

// The whole game as a child plays it, in view throughout: the icons wait hidden through the
// dialogue, then ten right picks in time win, with the snoring and the sleep sprite going on.
TEST_F(LevelFiveTest, TenRightPicksInTimeWinTheLevel) {
  LoadDen({.editor = true});
  LookAtDiorama();
  EXPECT_FALSE(Shown("SceneFiveUI"));
  EXPECT_FALSE(H().PressButton("SceneFiveUI/Icon1")) << "no icon can be tapped during the dialogue";
  logic_->OnClicked(H().Find("SceneFiveUI/Icon1"));  // a click that still reaches the level
  EXPECT_FALSE(logic_->Lost());
  PlayDialogue();

  EXPECT_TRUE(Shown("SceneFiveUI"));
  EXPECT_EQ(Timer(), "4");
  EXPECT_EQ(Counter(), "0");
  EXPECT_TRUE(WolfAudio().IsPlaying());
  EXPECT_EQ(WolfClip(), "Ambient");
  EXPECT_FALSE(Shown("RepeatButton"));
  EXPECT_EQ(H().Find("SkipButton")->GetTransform().Position(), H().Find("RepeatButton")->GetTransform().Position());

  const glm::vec3 sleepStart = H().Find("GameObjects/Sleep/SleepSprite")->GetTransform().LocalPosition();
  const auto homeButton = logic_->IconSprites.back();
  std::set<engine::Sprite*> drawn;
  float furthest = 0.0f;
  for (int pick = 1; pick <= LevelFiveLogic::WIN_SCORE; ++pick) {
    SCOPED_TRACE(pick);
    // Each pick comes 2.5 s into its round, while 2 is shown.
    for (int frame = 0; frame < 75; ++frame) {
      H().Step();
      furthest = std::max(furthest, glm::distance(H().Find("GameObjects/Sleep/SleepSprite")->GetTransform().LocalPosition(), sleepStart));
    }
    EXPECT_EQ(Timer(), "2");
    for (const std::string& icon : kIcons) {
      drawn.insert(SpriteOf(icon).get());
      EXPECT_NE(SpriteOf(icon), homeButton) << "the last icon is never drawn";
    }
    EXPECT_NE(Target(), nullptr);
    PickRight();
    EXPECT_EQ(Counter(), std::to_string(pick));
    // The tenth pick's "yes" gives way to the win narration.
    if (pick < LevelFiveLogic::WIN_SCORE) {
      EXPECT_TRUE(CameraPlays("Yes"));
      EXPECT_EQ(Timer(), "4") << "a new countdown";
    }
  }
  EXPECT_EQ(drawn.size(), 3u);
  EXPECT_GT(furthest, 0.1f) << "the sleep sprite drifts";
  EXPECT_LT(furthest, 0.55f) << "no further than its points";

  // Won: the win screen, the game's UI hidden, the level done, the wolf sleeping on.
  EXPECT_EQ(logic_->PlayerScore, LevelFiveLogic::WIN_SCORE);
  EXPECT_FALSE(Shown("SceneFiveUI"));
  EXPECT_FALSE(logic_->Enabled());
  EXPECT_FALSE(logic_->Lost());
  H().RunFor(6.0);
  EXPECT_TRUE(Shown("GameWin"));
  EXPECT_FALSE(Shown("GameLostBtn"));
  EXPECT_TRUE(WolfAudio().IsPlaying());
  EXPECT_EQ(WolfClip(), "Ambient");
  EXPECT_TRUE(Shown("GameObjects/Sleep/SleepSprite"));
  EXPECT_FALSE(AnimatorOf("GameObjects/Wolf").GetBool("Attack"));
  EXPECT_FALSE(log_.Contains("levels:", engine::LogLevel::Error)) << log_.Joined();
}

// A wrong pick wakes the wolf at once: the refusal, then the roar; the game's UI, the bar's
// outline and the sleep sprite go; the wolf attacks and turns; try again reloads the scene.
TEST_F(LevelFiveTest, AWrongPickLosesAndTryAgainReloadsTheScene) {
  LoadDen({.editor = true});
  LookAtDiorama();
  PlayDialogue();
  // Rounds where every button shows the target have no wrong pick; those are won.
  while (Button(false).empty()) PickRight();
  const int score = logic_->PlayerScore;
  ASSERT_TRUE(H().PressButton(Button(false)));
  EXPECT_TRUE(CameraPlays("No"));
  EXPECT_TRUE(logic_->Lost());
  EXPECT_EQ(logic_->PlayerScore, score);
  EXPECT_TRUE(WolfAudio().IsPlaying());
  EXPECT_EQ(WolfClip(), "Knock") << "the roar takes over from the snoring";
  EXPECT_FALSE(WolfAudio().Loop());
  EXPECT_TRUE(AnimatorOf("GameObjects/Wolf").GetBool("Attack"));
  EXPECT_TRUE(H().FindComponent<SmoothLookAt>("GameObjects/Wolf")->Enabled());
  EXPECT_FALSE(Shown("SceneFiveUI"));
  EXPECT_FALSE(Shown("UIBarOutline"));
  EXPECT_FALSE(Shown("GameObjects/Sleep/SleepSprite"));
  EXPECT_TRUE(Shown("GameLostBtn"));
  EXPECT_FALSE(logic_->IsRoutineRunning("Timer"));
  EXPECT_FALSE(logic_->IsRoutineRunning("Sleep"));
  EXPECT_TRUE(logic_->Enabled()) << "the level stays on, with nothing left to do";
  H().RunFor(6.0);
  EXPECT_FALSE(Shown("GameWin"));

  ASSERT_TRUE(H().PressButton("GameLostBtn"));
  EXPECT_EQ(LevelProgressManager::NextLevel.value_or(""), "SceneFive");
  H().Step();
  EXPECT_EQ(H().ActiveSceneName(), "Loading");
}

// In view throughout, each number shows for a second and the round is lost a second after 0:
// about five seconds after it began.
TEST_F(LevelFiveTest, ATimeoutLosesAFifthSecondAfterTheRoundBegan) {
  LoadDen({.editor = true});
  LookAtDiorama();
  PlayDialogue();
  PickRight();
  const double began = Now();
  for (const char* number : {"4", "3", "2", "1"}) {
    SCOPED_TRACE(number);
    EXPECT_NEAR(SecondsShown(number), 1.0, kFrame + 1e-6);
  }
  ASSERT_TRUE(H().RunUntil([&] { return logic_->Lost(); }, 3.0));
  EXPECT_EQ(Timer(), "0");
  EXPECT_GE(Now() - began, 5.0 - 1e-9);
  EXPECT_LT(Now() - began, 5.0 + 2 * kFrame);
  EXPECT_FALSE(CameraPlays("No")) << "a timeout has no refusal, only the roar";
  EXPECT_EQ(WolfClip(), "Knock");
  EXPECT_TRUE(Shown("GameLostBtn"));
  EXPECT_EQ(logic_->PlayerScore, 1);
}

// On the plane back-end the countdown follows the camera at once: looking away while 2 shows
// lets that second run out, then 1 holds until the diorama is back in view; a pick while held
// counts.
TEST_F(LevelFiveTest, OnThePlaneBackEndLookingAwayHoldsTheCountdown) {
  LoadDen({.platform = "AR_FOUNDATION"});
  EXPECT_EQ(Diorama(), glm::vec3(9999.0f)) << "the diorama plays on far away until placed";
  // Placed on the floor to the left of the phone.
  LookFrom(glm::vec3(0.0f), glm::vec3(-1.0f, -1.2f, 0.0f));
  ASSERT_TRUE(H().RunUntil([&] { return H().Find("PlacementIndicator")->ActiveSelf(); }, 3.0));
  H().PressAt({engine::Screen::Width() * 0.5f, engine::Screen::Height() * 0.5f});
  ASSERT_LT(Diorama().y, 0.0f) << "placed";
  LookAtDiorama();
  H().Step();
  PlayDialogue();

  EXPECT_NEAR(SecondsShown("4"), 1.0, kFrame + 1e-6);
  EXPECT_NEAR(SecondsShown("3"), 1.0, kFrame + 1e-6);
  ASSERT_EQ(Timer(), "2");
  H().RunFor(0.5);
  LookAway();
  H().Step();
  EXPECT_FALSE(logic_->imageTargetFound) << "the flag follows the camera at once";
  ASSERT_TRUE(H().RunUntil([&] { return Timer() == "1"; }, 1.0));
  H().RunFor(4.0);
  EXPECT_EQ(Timer(), "1") << "held while out of view";
  EXPECT_FALSE(logic_->Lost());
  LookAtDiorama();
  EXPECT_NEAR(SecondsShown("1"), 1.0, 2 * kFrame + 1e-6);
  EXPECT_EQ(Timer(), "0");

  // A pick while held still counts.
  PickRight();
  LookAway();
  H().RunFor(1.5);
  EXPECT_EQ(Timer(), "3");
  PickRight();
  EXPECT_EQ(logic_->PlayerScore, 2);
  EXPECT_FALSE(logic_->Lost());
}

// On the printed marker the countdown waits at 4 for the marker engine's next report, runs on
// through extended tracking, and holds once the marker is lost for good.
TEST_F(LevelFiveTest, OnThePrintedMarkerTheCountdownHoldsOnceExtendedTrackingEnds) {
  LoadDen({.platform = "VUFORIA_NO_GROUND_PLANE"});
  HandOver();
  EXPECT_EQ(Timer(), "4");
  H().RunFor(3.0);
  EXPECT_EQ(Timer(), "4") << "no report yet since the level listened";

  const glm::vec3 marker = engine::CurrentVirtualRoom().FindCard("PuzzleMarker")->center;
  LookFrom(marker + glm::vec3(0, 0.45f, -0.4f), marker);
  ASSERT_TRUE(H().RunUntil([&] { return Timer() == "3"; }, 1.5));
  // Looking up off the card: extended tracking still counts as in view for a while.
  LookFrom(marker + glm::vec3(0, 0.45f, -0.4f), marker + glm::vec3(0, 2.0f, 0));
  H().Step();
  EXPECT_EQ(H().FindComponent<engine::ImageTarget>("VuforiaImageTarget")->Status(), engine::TrackableStatus::ExtendedTracked);
  EXPECT_TRUE(logic_->imageTargetFound);
  ASSERT_TRUE(H().RunUntil([&] {
    return H().FindComponent<engine::ImageTarget>("VuforiaImageTarget")->Status() == engine::TrackableStatus::NoPose;
  }, 3.0));
  EXPECT_FALSE(logic_->imageTargetFound);
  H().RunFor(1.0);
  const std::string held = Timer();
  H().RunFor(5.0);
  EXPECT_EQ(Timer(), held) << "held once extended tracking ended";
  EXPECT_FALSE(logic_->Lost());
  LookFrom(marker + glm::vec3(0, 0.45f, -0.4f), marker);
  ASSERT_TRUE(H().RunUntil([&] { return Timer() != held || logic_->Lost(); }, 1.5));
}

// On the marker engine's ground plane the placed stage reports extended tracking when out of
// view, which counts as in view: the countdown runs on and the round is lost.
TEST_F(LevelFiveTest, OnTheMarkerGroundPlaneTheCountdownRunsOnOutOfView) {
  LoadDen({.platform = "VUFORIA"});
  LookFrom(glm::vec3(0.0f), glm::vec3(-1.0f, -1.2f, 0.0f));
  H().Step();
  H().PressAt({engine::Screen::Width() * 0.5f, engine::Screen::Height() * 0.5f});
  ASSERT_TRUE(H().FindComponent<engine::GroundPlaneStage>("VuforiaGroundPlaneStage")->Anchored());
  HandOver();
  LookFrom(glm::vec3(0.0f), glm::vec3(1.0f, -1.2f, 0.0f));
  H().Step();
  const double began = Now();
  ASSERT_TRUE(H().RunUntil([&] { return logic_->Lost(); }, 8.0));
  EXPECT_LT(Now() - began, 5.0 + 2 * kFrame);
}

// With one icon every button shows it and every pick is right, the last button's too; with two
// buttons the first is always the target.
TEST_F(LevelFiveTest, IconCountCornerCases) {
  {
    SCOPED_TRACE("one icon");
    LoadDen({.editor = true, .edits = {{kAllSprites, "[Textures/UI/Levels/Basket]"}}});
    HandOver();
    for (int pick = 0; pick < LevelFiveLogic::WIN_SCORE; ++pick) {
      for (const std::string& icon : kIcons) EXPECT_EQ(SpriteOf(icon), logic_->IconSprites[0]);
      ASSERT_TRUE(H().PressButton(kIcons[pick % 4]));
      EXPECT_FALSE(logic_->Lost());
      H().Step();
    }
    EXPECT_EQ(logic_->PlayerScore, LevelFiveLogic::WIN_SCORE);
    TearDown();
  }
  {
    SCOPED_TRACE("two buttons");
    for (std::uint64_t seed = 1; seed <= 3; ++seed) {
      LoadDen({.editor = true, .seed = seed, .edits = {{kAllButtons, "[SceneFiveUI/Icon1, SceneFiveUI/Icon2]"}}});
      HandOver();
      for (int pick = 0; pick < LevelFiveLogic::WIN_SCORE; ++pick) {
        ASSERT_EQ(Target(), SpriteOf("SceneFiveUI/Icon1"));
        ASSERT_TRUE(H().PressButton("SceneFiveUI/Icon1"));
        H().Step();
      }
      EXPECT_EQ(logic_->PlayerScore, LevelFiveLogic::WIN_SCORE);
      TearDown();
    }
  }
}

// Broken dens: each logs an error naming the object and the scene, and nothing crashes.
TEST_F(LevelFiveTest, BrokenDensAreLoggedAndDoNotCrash) {
  struct Case {
    std::string from, to, logged;
  };
  const std::vector<Case> cases = {
      {kAllButtons, "[]", "SceneFive: LevelFiveLogic on 'DialogueSystem' has no ButtonsArray"},
      {kAllSprites, "[]", "SceneFive: LevelFiveLogic on 'DialogueSystem' has no IconSprites"},
      {"WolfSleepSpritePositions: [GameObjects/Sleep/SleepPoint1, GameObjects/Sleep/SleepPoint2, GameObjects/Sleep/SleepPoint3]",
       "WolfSleepSpritePositions: [GameObjects/Sleep/SleepPoint1]",
       "SceneFive: LevelFiveLogic on 'DialogueSystem' has 1 of the 3 WolfSleepSpritePositions"},
      {"        GameLostBtn: LostCanvas/GameLostBtn\n", "", "SceneFive: LevelFiveLogic on 'DialogueSystem' has no GameLostBtn"},
      {"          - type: Image\n            preserveAspect: true\n          - type: Button\n",
       "          - type: Button\n", "SceneFive: the icon button 'Icon1' has no Image"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.logged);
    LoadDen({.editor = true, .edits = {{c.from, c.to}}});
    HandOver();
    EXPECT_TRUE(log_.Contains(c.logged, engine::LogLevel::Error)) << log_.Joined();
    for (const std::string& icon : kIcons) logic_->OnClicked(H().Find(icon));
    H().RunFor(6.0);
    TearDown();
  }
}

}  // namespace
}  // namespace game::testing
