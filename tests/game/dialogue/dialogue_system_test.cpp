#include "game/dialogue/dialogue_system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "engine/core/random.h"
#include "tests/game/dialogue/dialogue_fixture.h"

namespace game::testing {
namespace {

using DialogueSystemTest = DialogueSceneTest;

TEST_F(DialogueSystemTest, LoadsTheScenesLinesInNumericOrder) {
  Load("SceneFour");
  ASSERT_EQ(dialogue_->textList.size(), 5u);
  EXPECT_EQ(dialogue_->textList[0].value_or(""), "Where are you going?");
  EXPECT_EQ(dialogue_->textList[4].value_or(""), "Have a nice walk!");
}

TEST_F(DialogueSystemTest, TypesALineInCPlusOneStepsAndPassesTheTurnAFrameAfterTheVoice) {
  Load("SceneFour");
  ASSERT_EQ(DialogueText(), "");
  ASSERT_TRUE(H().TapObject("GameObjects/Wolf"));
  const double start = H().GetEngine().Time();
  // Line 1: 20 characters and a 6-second voice, so 21 steps of 6 / 20 / 1.5 = 0.2 s.
  std::vector<std::pair<double, std::string>> shown = {{start, DialogueText()}};
  std::uint64_t voiceEndedFrame = 0;
  while (!dialogue_->waitingForNextInteraction && H().GetEngine().Time() < start + 10.0) {
    H().Step();
    if (DialogueText() != shown.back().second) shown.emplace_back(H().GetEngine().Time(), DialogueText());
    if (voiceEndedFrame == 0 && !CameraAudio().IsPlaying()) voiceEndedFrame = H().GetEngine().FrameCount();
  }
  ASSERT_EQ(shown.size(), 21u);
  EXPECT_EQ(shown.front().second, "");
  EXPECT_EQ(shown.back().second, "Where are you going?");
  for (std::size_t i = 0; i < shown.size(); ++i) {
    EXPECT_NEAR(shown[i].first - start, 0.2 * static_cast<double>(i), 1e-6) << "step " << i;
    EXPECT_EQ(engine::Utf8Length(shown[i].second), i);
  }
  EXPECT_TRUE(dialogue_->waitingForNextInteraction);
  EXPECT_GE(H().GetEngine().Time() - start, 6.0 - 1e-6);
  EXPECT_EQ(H().GetEngine().FrameCount(), voiceEndedFrame + 1);
  EXPECT_EQ(dialogue_->lineNumber, 1);
  EXPECT_EQ(CurrentSpeaker(), "Girl");
}

// A character's wait that is not a whole number of frames: line 3 has 23 characters and a
// 1.2-second voice, so each wait is 1.2 / 23 / 1.5 s (about 1.04 frames at 30 fps) and the whole
// text shows after 23 of them, at 0.80 s, not after 23 waits of two whole frames (1.53 s).
TEST_F(DialogueSystemTest, TypingKeepsTheLinesPaceWhenAWaitIsNotAWholeNumberOfFrames) {
  Load("SceneFour");
  PlayLine();
  PlayLine();
  ASSERT_EQ(dialogue_->textList[2].value_or(""), "What is in your basket?");
  ASSERT_TRUE(H().TapObject("GameObjects/Wolf"));
  const double start = H().GetEngine().Time();
  const double step = 1.2 / 23.0 / 1.5;
  std::vector<double> shownAt;  // when each character appeared
  while (shownAt.size() < 23 && H().GetEngine().Time() < start + 3.0) {
    H().Step();
    const std::size_t shown = engine::Utf8Length(DialogueText());
    ASSERT_LE(shown, shownAt.size() + 1) << "one character a frame at most";
    if (shown > shownAt.size()) shownAt.push_back(H().GetEngine().Time() - start);
  }
  ASSERT_EQ(DialogueText(), "What is in your basket?");
  EXPECT_NEAR(shownAt.back(), 0.80, 1.0 / 30.0);
  // Each character shows in the first frame at or after its own moment on the line's beat.
  for (std::size_t k = 1; k <= shownAt.size(); ++k) {
    const double due = step * static_cast<double>(k);
    ASSERT_TRUE(shownAt[k - 1] >= due - 1e-6 && shownAt[k - 1] < due + 1.0 / 30.0)
        << "character " << k << " at " << shownAt[k - 1] << " s, due at " << due << " s";
  }
}

// Pausing once the text is typed, while the voice still plays: the paused voice has not ended,
// so the turn stays with the speaker until the voice has been heard to its end after resuming.
TEST_F(DialogueSystemTest, PausingDuringTheVoiceHoldsTheTurnUntilTheVoiceHasEnded) {
  Load("SceneFour");
  ASSERT_TRUE(H().TapObject("GameObjects/Wolf"));  // 6 seconds of voice, typed by 4.2 s
  H().RunFor(5.0);
  ASSERT_EQ(DialogueText(), "Where are you going?");
  ASSERT_TRUE(H().PressButton("PauseButton"));
  H().RunFor(3.0);
  EXPECT_FALSE(dialogue_->waitingForNextInteraction);
  EXPECT_EQ(dialogue_->lineNumber, 0);
  EXPECT_EQ(CurrentSpeaker(), "Wolf");
  EXPECT_TRUE(Shown("GameObjects/Wolf/DialogueMarker/SpriteSpeaking"));

  ASSERT_TRUE(H().PressButton("ResumeButton"));
  const std::uint64_t resumed = H().GetEngine().FrameCount();
  ASSERT_TRUE(H().RunUntil([&] { return dialogue_->waitingForNextInteraction; }, 3.0));
  // The second of voice that was left, then one more frame.
  EXPECT_NEAR(static_cast<double>(H().GetEngine().FrameCount() - resumed), 31.0, 1.0);
  EXPECT_EQ(dialogue_->lineNumber, 1);
  EXPECT_EQ(CurrentSpeaker(), "Girl");
}

TEST_F(DialogueSystemTest, TypesCyrillicByCharacters) {
  Load("SceneFour", {}, "Bulgarian");
  ASSERT_TRUE(H().TapObject("GameObjects/Wolf"));
  H().RunFor(0.2 * 5 + 0.01);
  EXPECT_EQ(DialogueText(), "Къде ");
  H().RunFor(3.2);
  EXPECT_EQ(DialogueText(), "Къде отиваш, момиче?");
}

TEST_F(DialogueSystemTest, MarkersShowOnlyTheSpeakerWhilePlayingAndTheNextOneAfter) {
  Load("SceneFour");
  ASSERT_TRUE(H().TapObject("GameObjects/Wolf"));
  EXPECT_TRUE(Shown("GameObjects/Wolf/DialogueMarker"));
  EXPECT_TRUE(Shown("GameObjects/Wolf/DialogueMarker/SpriteSpeaking"));
  EXPECT_FALSE(H().Find("GameObjects/Wolf/DialogueMarker/SpriteInteraction")->ActiveSelf());
  EXPECT_FALSE(Shown("GameObjects/Girl/DialogueMarker"));
  EXPECT_TRUE(AnimatorOf("GameObjects/Girl").GetBool("Idle"));
  EXPECT_FALSE(AnimatorOf("GameObjects/Wolf").GetBool("Idle"));

  ASSERT_TRUE(H().RunUntil([&] { return dialogue_->waitingForNextInteraction; }, 10.0));
  EXPECT_FALSE(Shown("GameObjects/Wolf/DialogueMarker"));
  EXPECT_TRUE(H().Find("GameObjects/Wolf/DialogueMarker/SpriteInteraction")->ActiveSelf());
  EXPECT_FALSE(H().Find("GameObjects/Wolf/DialogueMarker/SpriteSpeaking")->ActiveSelf());
  EXPECT_TRUE(Shown("GameObjects/Girl/DialogueMarker"));
  EXPECT_TRUE(AnimatorOf("GameObjects/Wolf").GetBool("Idle"));
}

TEST_F(DialogueSystemTest, TapsOnTheWrongCharacterOrDuringALineAreIgnored) {
  Load("SceneFour");
  ASSERT_TRUE(H().TapObject("GameObjects/Girl"));
  EXPECT_TRUE(dialogue_->waitingForNextInteraction);
  ASSERT_TRUE(H().TapObject("GameObjects/Wolf"));
  ASSERT_FALSE(dialogue_->waitingForNextInteraction);
  const std::size_t routines = H().GetEngine().RoutineCount();
  ASSERT_TRUE(H().TapObject("GameObjects/Wolf"));
  EXPECT_EQ(H().GetEngine().RoutineCount(), routines);
  EXPECT_EQ(dialogue_->lineNumber, 0);
}

TEST_F(DialogueSystemTest, HandsOverAfterTheLastDialoguePhaseLine) {
  Load("SceneFour");
  for (int line = 0; line < 3; ++line) PlayLine();
  EXPECT_TRUE(dialogue_->Enabled());
  EXPECT_FALSE(Logic().Enabled());
  PlayLine();
  EXPECT_FALSE(dialogue_->Enabled());
  EXPECT_TRUE(Logic().Enabled());
  EXPECT_EQ(dialogue_->lineNumber, 4);
  // Four exchanges: the wolf, who spoke first, has the turn again.
  EXPECT_EQ(CurrentSpeaker(), "Wolf");
  EXPECT_FALSE(Shown("GameObjects/Wolf/DialogueMarker"));
  EXPECT_FALSE(Shown("GameObjects/Girl/DialogueMarker"));
  H().Step();
  EXPECT_EQ(Logic().starts, 1);
  // The fifth line is not played by taps.
  ASSERT_TRUE(H().TapObject("GameObjects/Wolf"));
  EXPECT_TRUE(dialogue_->waitingForNextInteraction);
  EXPECT_EQ(dialogue_->lineNumber, 4);
}

TEST_F(DialogueSystemTest, PicksTalkParametersAtRandomAndSwitchesThemAllOff) {
  Load("SceneFour");
  engine::Animator& wolf = AnimatorOf("GameObjects/Wolf");
  PlayLine();
  PlayLine();
  ASSERT_TRUE(H().TapObject("GameObjects/Wolf"));  // line 3, the wolf's
  std::set<std::string> picked;
  for (int round = 0; round < 12; ++round) {
    const bool talk = wolf.GetBool("Talk");
    const bool growl = wolf.GetBool("TalkGrowl");
    ASSERT_NE(talk, growl);
    picked.insert(talk ? "Talk" : "TalkGrowl");
    wolf.SetBool("Talk", false);
    wolf.SetBool("TalkGrowl", false);
    dialogue_->RepeatText();  // restarts the line with a new pick
  }
  EXPECT_EQ(picked.size(), 2u);
  wolf.SetBool("Talk", true);
  wolf.SetBool("TalkGrowl", true);
  wolf.SetBool("Walk", true);
  ASSERT_TRUE(H().RunUntil([&] { return dialogue_->waitingForNextInteraction; }, 10.0));
  EXPECT_FALSE(wolf.GetBool("Talk"));
  EXPECT_FALSE(wolf.GetBool("TalkGrowl"));
  EXPECT_TRUE(wolf.GetBool("Walk"));
}

TEST_F(DialogueSystemTest, ANamedAnimationIsTheOnlyOneSwitchedOnAndOff) {
  Load("SceneFour", {{"Idle, Talk, TalkGrowl, Walk", "Idle, Talk, TalkGrowl, Walk, Eyes"}});
  engine::Animator& wolf = AnimatorOf("GameObjects/Wolf");
  engine::Animator& girl = AnimatorOf("GameObjects/Girl");
  girl.SetBool("Talk", true);
  Logic().SetEnabled(true);
  Logic().StartRoutine(dialogue_->ExecuteDialogueLine("Eyes"));
  EXPECT_TRUE(wolf.GetBool("Eyes"));
  EXPECT_FALSE(wolf.GetBool("Talk"));
  EXPECT_FALSE(wolf.GetBool("TalkGrowl"));
  wolf.SetBool("Talk", true);
  ASSERT_TRUE(H().RunUntil([&] { return dialogue_->waitingForNextInteraction; }, 10.0));
  EXPECT_FALSE(wolf.GetBool("Eyes"));
  EXPECT_TRUE(wolf.GetBool("Talk"));   // not one of the names this line switched on
  EXPECT_FALSE(girl.GetBool("Talk"));  // every "Talk…" of the other character goes off
}

// How level three hands over: it enables the dialogue and sends it the by-name message.
TEST_F(DialogueSystemTest, TheByNameMessageStartsANamedLineOwnedByTheDialogueSystem) {
  Load("SceneThree", {{"levelLogicScriptName: LevelTestLogic\n",
                       "levelLogicScriptName: LevelTestLogic\n        enabled: false\n"}});
  engine::Animator& wolf = AnimatorOf("GameObjects/Wolf");
  dialogue_->SetEnabled(true);
  ASSERT_TRUE(H().Find("DialogueSystem")->SendMessage("ExecuteDialogueLine", std::string("Talk")));
  EXPECT_FALSE(dialogue_->waitingForNextInteraction);
  EXPECT_TRUE(wolf.GetBool("Talk"));
  EXPECT_FALSE(wolf.GetBool("TalkGrowl"));
  EXPECT_EQ(H().FindComponent<engine::LocalizedAudio>("CameraTracker")->Term(), "DialogueLine1");
  EXPECT_TRUE(dialogue_->IsRoutineRunning(DialogueSystem::kLineRoutineName));
  dialogue_->EndDialogue();  // stops the dialogue system's own routines, this line among them
  EXPECT_FALSE(dialogue_->IsRoutineRunning(DialogueSystem::kLineRoutineName));
  EXPECT_TRUE(Logic().Enabled());
}

TEST_F(DialogueSystemTest, RepeatBeforeTheFirstLineEndsDoesNothing) {
  Load("SceneFour");
  dialogue_->RepeatText();
  EXPECT_TRUE(dialogue_->waitingForNextInteraction);
  ASSERT_TRUE(H().TapObject("GameObjects/Wolf"));
  H().RunFor(1.0);
  const std::string partial = DialogueText();
  ASSERT_FALSE(partial.empty());
  dialogue_->RepeatText();
  H().Step();
  // Neither the typing nor the voice started again.
  EXPECT_TRUE(DialogueText().starts_with(partial));
  EXPECT_GT(CameraAudio().Time(), 0.9);
  EXPECT_EQ(dialogue_->lineNumber, 0);
}

TEST_F(DialogueSystemTest, RepeatAfterLineThreeReplaysItByItsSpeaker) {
  Load("SceneFour");
  for (int line = 0; line < 3; ++line) PlayLine();
  ASSERT_EQ(CurrentSpeaker(), "Girl");
  dialogue_->RepeatText();
  EXPECT_EQ(dialogue_->lineNumber, 2);
  EXPECT_EQ(CurrentSpeaker(), "Wolf");
  EXPECT_EQ(H().FindComponent<engine::LocalizedAudio>("CameraTracker")->Term(), "DialogueLine3");
  ASSERT_TRUE(H().RunUntil([&] { return dialogue_->waitingForNextInteraction; }, 10.0));
  EXPECT_EQ(DialogueText(), "What is in your basket?");
  EXPECT_EQ(dialogue_->lineNumber, 3);
  EXPECT_EQ(CurrentSpeaker(), "Girl");
  EXPECT_TRUE(dialogue_->Enabled());
}

TEST_F(DialogueSystemTest, RepeatWhileALineIsPlayingRestartsIt) {
  Load("SceneFour");
  PlayLine();
  ASSERT_TRUE(H().TapObject("GameObjects/Girl"));
  H().RunFor(0.5);
  ASSERT_FALSE(DialogueText().empty());
  dialogue_->RepeatText();
  EXPECT_EQ(DialogueText(), "");
  EXPECT_EQ(dialogue_->lineNumber, 1);
  EXPECT_EQ(CurrentSpeaker(), "Girl");
  ASSERT_TRUE(H().RunUntil([&] { return dialogue_->waitingForNextInteraction; }, 10.0));
  EXPECT_EQ(dialogue_->lineNumber, 2);
  EXPECT_EQ(CurrentSpeaker(), "Wolf");
}

TEST_F(DialogueSystemTest, RepeatAfterTheHandOverWorksOnlyInSceneFour) {
  for (const std::string scene : {"SceneFour", "SceneTwo"}) {
    SCOPED_TRACE(scene);
    Load(scene);
    if (scene != "SceneFour") {
      // The test table's lines are SceneFour's; give this scene four of its own.
      dialogue_->textList = {"One.", "Two.", "Three.", "Four."};
    }
    for (int line = 0; line < 4; ++line) PlayLine();
    ASSERT_FALSE(dialogue_->Enabled());
    dialogue_->RepeatText();
    if (scene == "SceneFour") {
      EXPECT_FALSE(dialogue_->waitingForNextInteraction);
      EXPECT_EQ(dialogue_->lineNumber, 3);
      ASSERT_TRUE(H().RunUntil([&] { return dialogue_->waitingForNextInteraction; }, 10.0));
      EXPECT_EQ(dialogue_->lineNumber, 4);
      EXPECT_FALSE(dialogue_->Enabled());  // a repeat never restarts the tap test
    } else {
      EXPECT_TRUE(dialogue_->waitingForNextInteraction);
      EXPECT_EQ(dialogue_->lineNumber, 4);
    }
    TearDown();
  }
}

TEST_F(DialogueSystemTest, ARepeatedLinePlaysItsOwnVoiceOverALevelsSoundSetSince) {
  Load("SceneFour");
  for (int line = 0; line < 4; ++line) PlayLine();
  ASSERT_FALSE(dialogue_->Enabled());
  CameraAudio().SetClip(nullptr);  // the level's own sound in its place
  dialogue_->RepeatText();
  const auto& clip = CameraAudio().Clip();
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(std::filesystem::path(clip->path).filename().string(), "Line4");
  EXPECT_TRUE(CameraAudio().IsPlaying());
}

// Repeat and skip stop only the dialogue system's own routines, never a line that a level logic
// component started on itself.
TEST_F(DialogueSystemTest, RepeatAndSkipLeaveALineALevelStartedOnItselfRunning) {
  Load("SceneFour");
  Logic().StartRoutine(dialogue_->ExecuteDialogueLine("Talk"), "LevelLine");
  H().RunFor(0.5);
  dialogue_->EndDialogue();
  EXPECT_TRUE(Logic().IsRoutineRunning("LevelLine"));
  ASSERT_TRUE(H().RunUntil([&] { return dialogue_->waitingForNextInteraction; }, 10.0));
  EXPECT_EQ(dialogue_->lineNumber, 1);

  // After the hand-over (repeat still works in SceneFour), while the level's next line plays.
  Logic().StartRoutine(dialogue_->ExecuteDialogueLine("Talk"), "LevelLine");
  H().RunFor(0.5);
  dialogue_->RepeatText();
  EXPECT_TRUE(Logic().IsRoutineRunning("LevelLine"));
  EXPECT_TRUE(dialogue_->IsRoutineRunning(DialogueSystem::kLineRoutineName));
}

// Between lines means no line plays, whoever started it: a level's own line counts until its end
// step (also in the frame after its voice), and a line stopped by the skip counts off at once.
TEST_F(DialogueSystemTest, BetweenLinesOnlyOnceEveryLineHasEndedOrStopped) {
  Load("SceneFour");
  EXPECT_TRUE(dialogue_->IsBetweenLines());
  Logic().StartRoutine(dialogue_->ExecuteDialogueLine("Talk"), "LevelLine");
  EXPECT_FALSE(dialogue_->IsBetweenLines());
  ASSERT_TRUE(H().RunUntil([&] { return !CameraAudio().IsPlaying(); }, 10.0));
  EXPECT_FALSE(dialogue_->IsBetweenLines()) << "the voice has ended, its line not yet";
  H().Step();
  EXPECT_TRUE(dialogue_->IsBetweenLines());
  EXPECT_EQ(dialogue_->lineNumber, 1);

  ASSERT_TRUE(H().TapObject("GameObjects/" + CurrentSpeaker()));
  EXPECT_FALSE(dialogue_->IsBetweenLines());
  ASSERT_TRUE(H().PressButton("SkipButton"));
  EXPECT_FALSE(dialogue_->waitingForNextInteraction);
  EXPECT_TRUE(dialogue_->IsBetweenLines()) << "the stopped line plays no more";
}

TEST_F(DialogueSystemTest, SkipInTheMiddleOfALineLeavesTheVoicePlaying) {
  Load("SceneFour");
  ASSERT_TRUE(H().TapObject("GameObjects/Wolf"));
  H().RunFor(1.0);
  const std::string partial = DialogueText();
  ASSERT_TRUE(H().PressButton("SkipButton"));
  EXPECT_FALSE(dialogue_->Enabled());
  EXPECT_TRUE(Logic().Enabled());
  EXPECT_FALSE(Shown("GameObjects/Wolf/DialogueMarker"));
  EXPECT_FALSE(Shown("GameObjects/Girl/DialogueMarker"));
  EXPECT_FALSE(AnimatorOf("GameObjects/Wolf").GetBool("Talk"));
  EXPECT_FALSE(dialogue_->waitingForNextInteraction);
  H().RunFor(4.0);
  EXPECT_TRUE(CameraAudio().IsPlaying());
  EXPECT_EQ(DialogueText(), partial);
  ASSERT_TRUE(H().RunUntil([&] { return !CameraAudio().IsPlaying(); }, 2.0));
  dialogue_->EndDialogue();  // a second call does nothing
  EXPECT_EQ(Logic().starts, 1);
}

// Open cases of the content, decided: none of them may crash a line.
TEST_F(DialogueSystemTest, EmptyAndAbsentLinesShowNothingAndWaitForTheVoice) {
  // SceneOne's table: line 2 has an empty text, line 3 has no key (the table skips to 4).
  Load("SceneOne", {{"dialogueAudioListBG: [", "dialogueAudioListBG: [Audio/DialogueTest/Line5, "}});
  ASSERT_EQ(dialogue_->textList.size(), 3u);
  EXPECT_FALSE(dialogue_->textList[1].has_value());
  EXPECT_FALSE(dialogue_->textList[2].has_value());
  PlayLine();
  EXPECT_EQ(DialogueText(), "Good morning!");
  for (int line = 1; line < 3; ++line) {
    ASSERT_TRUE(H().TapObject("GameObjects/" + CurrentSpeaker()));
    EXPECT_EQ(DialogueText(), "");
    const double start = H().GetEngine().Time();
    ASSERT_TRUE(H().RunUntil([&] { return dialogue_->waitingForNextInteraction; }, 10.0));
    // The voice of that line plays out in full before the turn passes.
    const double voice = line == 1 ? 1.5 : 1.2;
    EXPECT_GE(H().GetEngine().Time() - start, voice - 1e-6);
    EXPECT_LT(H().GetEngine().Time() - start, voice + 0.1);
    EXPECT_EQ(DialogueText(), "");
  }
}

TEST_F(DialogueSystemTest, SpeakersWithoutTalkParametersMarkerOrAnimatorStillSpeak) {
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::string>> edits;
  };
  const std::vector<Case> cases = {
      {"no talk parameter", {{"Idle, Talk, TalkGrowl, Walk", "Idle, Walk"}}},
      {"no marker", {{"          - name: DialogueMarker\n            active: true",
                      "          - name: SomethingElse\n            active: true"}}},
      {"no animator", {{"          - type: Animator\n            parameters: [Idle, Talk, TalkGrowl, Walk]\n",
                        ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::LogCapture log;
    Load("SceneFour", c.edits);
    PlayLine();
    PlayLine();
    EXPECT_EQ(dialogue_->lineNumber, 2);
    EXPECT_FALSE(log.Contains("", engine::LogLevel::Error)) << log.Joined();
    TearDown();
  }
}

TEST_F(DialogueSystemTest, ALevelLogicNameThatNamesNothingIsLogged) {
  engine::LogCapture log;
  Load("SceneFour", {{"levelLogicScriptName: LevelTestLogic", "levelLogicScriptName: LevelFourLogc"}});
  dialogue_->EndDialogue();
  EXPECT_FALSE(dialogue_->Enabled());
  EXPECT_TRUE(log.Contains("SceneFour", engine::LogLevel::Error));
  EXPECT_TRUE(log.Contains("LevelFourLogc", engine::LogLevel::Error));
}

}  // namespace
}  // namespace game::testing

namespace game::testing {
namespace {

TEST_F(DialogueSystemTest, ThePlayedDialogueIsTheSameOnEveryRunWithTheSameSeed) {
  std::vector<std::uint64_t> hashes;
  for (int run = 0; run < 2; ++run) {
    Load("SceneFour");
    for (int line = 0; line < 2; ++line) PlayLine();
    ASSERT_TRUE(H().TapObject("GameObjects/Wolf"));
    H().RunFor(0.3);  // mid-line: a talk parameter drawn at random is on, the text half typed
    hashes.push_back(H().StateHash());
    TearDown();
  }
  EXPECT_EQ(hashes[0], hashes[1]);
}

}  // namespace
}  // namespace game::testing
