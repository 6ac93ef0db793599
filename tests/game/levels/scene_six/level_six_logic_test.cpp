#include "game/levels/scene_six/level_six_logic.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/anim/anim.h"
#include "game/dialogue/dialogue_system.h"
#include "game/dialogue/in_game_ui_controller.h"
#include "game/scene_helpers/smooth_look_at.h"
#include "tests/game/levels/levels_fixture.h"

namespace game::testing {
namespace {

constexpr const char* kHunter = "GameObjects/Hunter";
constexpr const char* kGrandmother = "GameObjects/Grandmother";
constexpr const char* kGirl = "GameObjects/LittleRedRidingHood";

class LevelSixTest : public LevelSceneTest {
 protected:
  void LoadClosing(LevelLoad load = {}) {
    load.fixture = "LevelSixTest";
    load.sceneName = "SceneSix";
    Load(load);
    logic_ = H().FindComponent<LevelSixLogic>("LevelSixLogic");
    dialogue_ = H().FindComponent<DialogueSystem>("LevelSixLogic");
    ASSERT_NE(logic_, nullptr);
    ASSERT_NE(dialogue_, nullptr);
  }

  // No voice and no line: the moment a tap of the closing exchange counts.
  bool Ready() { return !CameraAudio().IsPlayingOrPaused() && dialogue_->IsBetweenLines(); }
  void WaitUntilReady() { ASSERT_TRUE(H().RunUntil([&] { return Ready(); }, 5.0)); }
  void TapWhenReady(const std::string& path) {
    WaitUntilReady();
    ASSERT_TRUE(H().TapObject(path));
  }
  // The two lines of the dialogue phase: the hunter's, then the girl's; the turn is the
  // hunter's again at the hand-over.
  void FinishDialogue() {
    TapWhenReady(kHunter);
    TapWhenReady(kGirl);
    ASSERT_TRUE(H().RunUntil([&] { return logic_->Enabled(); }, 5.0));
    H().Step();  // the level's first frame
  }
  bool MarkerShown(const std::string& character) { return Shown(character + "/DialogueMarker"); }
  bool Dancing(const std::string& character) { return AnimatorOf(character).GetBool("Dance"); }

  LevelSixLogic* logic_ = nullptr;
  DialogueSystem* dialogue_ = nullptr;
};

// The whole scene as a child plays it: the dialogue, the girl tapped out of turn, the hunter's
// gesture line, taps during a voice and while paused, the girl's lines with her marker kept
// over the hunter's turns, the turning to the targets, the last line and the closing, the skip
// and repeat doing nothing, and the dance.
TEST_F(LevelSixTest, PlaythroughFromTheHandOverToTheDance) {
  LoadClosing();
  FinishDialogue();
  EXPECT_FALSE(dialogue_->Enabled());
  EXPECT_EQ(dialogue_->lineNumber, 2);
  EXPECT_EQ(logic_->currentGameObject.Get(), H().Find(kHunter));
  EXPECT_TRUE(MarkerShown(kHunter)) << "the hand-over hid the markers; the hunter's shows the child whom to tap";
  EXPECT_TRUE(Shown(std::string(kHunter) + "/DialogueMarker/SpriteInteraction"));
  EXPECT_FALSE(MarkerShown(kGirl));

  // The girl before the hunter: nothing.
  ASSERT_TRUE(H().TapObject(kGirl));
  H().RunFor(0.2);
  EXPECT_EQ(logic_->lineNumber, 0);
  EXPECT_FALSE(CameraAudio().IsPlaying());

  // The hunter: the first line of the closing, with his gesture.
  ASSERT_TRUE(H().TapObject(kHunter));
  EXPECT_EQ(logic_->lineNumber, 1);
  EXPECT_TRUE(CameraPlays("Line1"));
  EXPECT_TRUE(AnimatorOf(kHunter).GetBool("Gesture"));
  EXPECT_FALSE(AnimatorOf(kHunter).GetBool("Talk"));
  EXPECT_EQ(logic_->currentGameObject.Get(), H().Find(kGirl));
  // The girl while his voice plays: nothing.
  H().RunFor(0.2);
  ASSERT_TRUE(H().TapObject(kGirl));
  EXPECT_EQ(logic_->lineNumber, 1);
  WaitUntilReady();
  EXPECT_EQ(DialogueText(), "He is gone for good.");
  EXPECT_FALSE(AnimatorOf(kHunter).GetBool("Gesture"));
  EXPECT_EQ(dialogue_->lineNumber, 3);
  EXPECT_TRUE(MarkerShown(kGirl));

  // Paused, the girl does nothing though no voice plays.
  Pause();
  ASSERT_TRUE(H().TapObject(kGirl));
  H().Step();
  EXPECT_EQ(logic_->lineNumber, 1);
  Resume();

  // Tap 2: the girl's line; when the turn passes to the hunter her marker stays.
  ASSERT_TRUE(H().TapObject(kGirl));
  EXPECT_EQ(logic_->lineNumber, 2);
  EXPECT_TRUE(AnimatorOf(kGirl).GetBool("Talk"));
  EXPECT_TRUE(logic_->IsRoutineRunning("ResetDialogueSpeaker"));
  WaitUntilReady();
  H().Step();
  EXPECT_EQ(DialogueText(), "Thank you, hunter!");
  EXPECT_EQ(dialogue_->currentSpeaker.Get(), H().Find(kHunter));
  EXPECT_FALSE(MarkerShown(kHunter));
  EXPECT_TRUE(MarkerShown(kGirl));
  EXPECT_FALSE(logic_->IsRoutineRunning("ResetDialogueSpeaker"));
  EXPECT_FALSE(H().FindComponent<SmoothLookAt>(kGrandmother)->Enabled());

  // Tap 3, on the girl: the hunter speaks the next line, the girl's marker switches back at once,
  // and the grandmother and the girl turn to their targets.
  const glm::vec3 grandmotherFacing = H().Find(kGrandmother)->GetTransform().Forward();
  ASSERT_TRUE(H().TapObject(kGirl));
  EXPECT_EQ(logic_->lineNumber, 3);
  EXPECT_TRUE(AnimatorOf(kHunter).GetBool("Talk"));
  EXPECT_FALSE(MarkerShown(kHunter));
  EXPECT_TRUE(MarkerShown(kGirl));
  EXPECT_TRUE(H().FindComponent<SmoothLookAt>(kGrandmother)->Enabled());
  EXPECT_TRUE(H().FindComponent<SmoothLookAt>(kGirl)->Enabled());
  WaitUntilReady();
  EXPECT_EQ(DialogueText(), "Stay on the path.");
  EXPECT_GT(glm::distance(H().Find(kGrandmother)->GetTransform().Forward(), grandmotherFacing), 0.1f);
  EXPECT_TRUE(MarkerShown(kGirl));

  // Tap 4: the girl's last line completes the level; nothing more is tapped.
  ASSERT_TRUE(H().TapObject(kGirl));
  EXPECT_EQ(logic_->lineNumber, 4);
  EXPECT_FALSE(logic_->Enabled());
  EXPECT_TRUE(InGameUIController::Instance()->IsRoutineRunning("OutroCoroutine"));
  H().Step();
  EXPECT_FALSE(H().Find("RepeatButton")->GetComponent<engine::Button>()->interactable);
  WaitUntilReady();
  EXPECT_EQ(DialogueText(), "I will. Let us dance!");
  H().Step();
  EXPECT_FALSE(MarkerShown(kHunter)) << "nothing is left to tap";
  EXPECT_FALSE(MarkerShown(kGirl));
  ASSERT_TRUE(H().TapObject(kGirl));
  ASSERT_TRUE(H().TapObject(kHunter));
  EXPECT_EQ(logic_->lineNumber, 4);
  EXPECT_EQ(dialogue_->lineNumber, 6);
  ASSERT_TRUE(H().PressButton("SkipButton"));
  EXPECT_FALSE(LevelProgressManager::NextLevel.has_value()) << "no scene after the last";

  // The outro and the closing sequence leave the dance button; it sets all three dancing, and
  // pressing it again changes nothing.
  ASSERT_TRUE(H().RunUntil([&] { return Shown("DanceButton"); }, 30.0));
  EXPECT_FALSE(Shown("DialogueText"));
  EXPECT_FALSE(MarkerShown(kHunter));
  EXPECT_FALSE(Dancing(kHunter));
  ASSERT_TRUE(H().PressButton("DanceButton"));
  for (const char* character : {kHunter, kGrandmother, kGirl}) EXPECT_TRUE(Dancing(character)) << character;
  ASSERT_TRUE(H().PressButton("DanceButton"));
  for (const char* character : {kHunter, kGrandmother, kGirl}) EXPECT_TRUE(Dancing(character)) << character;
  H().RunFor(1.0);
  EXPECT_EQ(H().ActiveSceneName(), "SceneSix");
  EXPECT_FALSE(log_.Contains("levels:", engine::LogLevel::Error)) << log_.Joined();
  EXPECT_FALSE(log_.Contains("ui:", engine::LogLevel::Error)) << log_.Joined();
}

// In the frame between the end of a voice and the end of its line the turn has not yet passed:
// a tap then is ignored, not kept for later, and the next tap after the line's end counts.
TEST_F(LevelSixTest, TapInTheFrameBetweenAVoiceAndItsLinesEndIsIgnored) {
  LoadClosing();
  FinishDialogue();
  ASSERT_TRUE(H().TapObject(kHunter));
  ASSERT_TRUE(H().RunUntil([&] { return !CameraAudio().IsPlaying(); }, 5.0));
  ASSERT_FALSE(dialogue_->IsBetweenLines()) << "the window under test";
  ASSERT_TRUE(H().TapObject(kGirl));
  EXPECT_EQ(logic_->lineNumber, 1);
  H().RunFor(0.5);
  EXPECT_EQ(logic_->lineNumber, 1) << "not queued";
  EXPECT_FALSE(CameraAudio().IsPlaying());
  EXPECT_EQ(dialogue_->lineNumber, 3);
  EXPECT_EQ(dialogue_->currentSpeaker.Get(), H().Find(kGirl));
  ASSERT_TRUE(H().TapObject(kGirl));
  EXPECT_EQ(logic_->lineNumber, 2);
  EXPECT_TRUE(CameraPlays("Line2"));
}

// A skip in the middle of the dialogue's first line: the voice plays on and holds the taps, the
// dialogue's count stays where the skip left it, and the closing plays the lines from there.
TEST_F(LevelSixTest, SkipMidLineHandsOverAndTheClosingPlaysOnFromThere) {
  LoadClosing();
  ASSERT_TRUE(H().TapObject(kHunter));
  H().RunFor(0.3);
  ASSERT_TRUE(H().PressButton("SkipButton"));
  H().Step();
  EXPECT_FALSE(dialogue_->Enabled());
  EXPECT_TRUE(logic_->Enabled());
  EXPECT_TRUE(dialogue_->IsBetweenLines()) << "the stopped line counts off";
  EXPECT_EQ(dialogue_->lineNumber, 0);
  ASSERT_TRUE(H().TapObject(kHunter));
  EXPECT_EQ(logic_->lineNumber, 0) << "the voice still plays";
  for (const char* tap : {kHunter, kGirl, kGirl, kGirl}) TapWhenReady(tap);
  EXPECT_EQ(logic_->lineNumber, 4);
  WaitUntilReady();
  EXPECT_EQ(dialogue_->lineNumber, 4);
  EXPECT_EQ(DialogueText(), "Thank you, hunter!");
  ASSERT_TRUE(H().RunUntil([&] { return Shown("DanceButton"); }, 30.0));
}

// A skip once the hunter's line has ended leaves the turn with the girl: the hunter's tap plays
// her line, and she talks with her own "Talk" (she has no gesture).
TEST_F(LevelSixTest, SkipAtTheGirlsTurnLetsHerTalkOnTheHuntersTap) {
  LoadClosing();
  TapWhenReady(kHunter);
  WaitUntilReady();
  ASSERT_TRUE(H().PressButton("SkipButton"));
  H().Step();
  ASSERT_TRUE(logic_->Enabled());
  ASSERT_TRUE(H().TapObject(kHunter));
  EXPECT_EQ(logic_->lineNumber, 1);
  EXPECT_TRUE(AnimatorOf(kGirl).GetBool("Talk"));
  WaitUntilReady();
  EXPECT_EQ(DialogueText(), "The wolf was here!");
  EXPECT_FALSE(log_.Contains("Gesture", engine::LogLevel::Warning)) << log_.Joined();
}

// Broken content is named in the log with its scene, and the closing still plays to the dance.
TEST_F(LevelSixTest, BrokenContentIsLoggedAndTheClosingStillEnds) {
  struct Case {
    std::string what;
    std::string from;
    std::string to;
    std::string logged;
    const char* firstTap;
  };
  const Case cases[] = {
      {"no hunter", "        Hunter: GameObjects/Hunter\n", "", "LevelSixLogic on 'LevelSixLogic' has no Hunter", kGirl},
      {"a grandmother without animator and look-at",
       "          - type: Animator\n            parameters: [Idle, Dance]\n          - type: SmoothLookAt\n"
       "            enabled: false\n            targetObject: GameObjects/LittleRedRidingHood\n",
       "", "the Grandmother 'Grandmother' has no animator", kHunter},
      {"a girl without her speech marker", "          - name: DialogueMarker\n            active: false\n",
       "          - name: Marker\n            active: false\n",
       "the LittleRedRidingHood 'LittleRedRidingHood' has no child \"DialogueMarker\"", kHunter},
  };
  for (const Case& broken : cases) {
    SCOPED_TRACE(broken.what);
    LoadClosing({.edits = {{broken.from, broken.to}}});
    FinishDialogue();
    EXPECT_TRUE(log_.Contains("levels: SceneSix: " + broken.logged, engine::LogLevel::Error)) << log_.Joined();
    for (const char* tap : {broken.firstTap, kGirl, kGirl, kGirl}) TapWhenReady(tap);
    EXPECT_EQ(logic_->lineNumber, 4);
    ASSERT_TRUE(H().RunUntil([&] { return Shown("DanceButton"); }, 30.0));
    ASSERT_TRUE(H().PressButton("DanceButton"));
    EXPECT_TRUE(Dancing(kGirl));
    TearDown();
  }
}

}  // namespace
}  // namespace game::testing
