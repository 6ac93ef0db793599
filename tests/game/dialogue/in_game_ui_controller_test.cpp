/*
 * Drives the in-game UI through whole scenes: a test loads a scene, presses buttons, taps objects
 * or reports the level as complete, then advances frames and looks at what is shown, heard and
 * loaded next. Scene changes are checked in two parts, the active scene after a step and the
 * static LevelProgressManager::NextLevel, which names the level to follow. Since that value and
 * the controller instance are reached statically, tests that load several scenes call TearDown
 * between loads. Timing checks add up waits, fades and voice lengths, with tolerances counted in
 * frames of a thirtieth of a second.
 */
#include "game/dialogue/in_game_ui_controller.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/l10n/l10n.h"
#include "tests/game/dialogue/dialogue_fixture.h"

namespace game::testing {
namespace {

using InGameUIControllerTest = DialogueSceneTest;

// The image is looked up on each call, so this can serve inside RunUntil conditions, but only
// while the active scene holds LevelFadeAndLoad.
float FadeOpacity(engine::Harness& harness) {
  return harness.FindComponent<engine::Image>("LevelFadeAndLoad")->Opacity();
}

// Tells which narration key is set on the camera, not whether its clip is being heard.
std::string CameraTerm(engine::Harness& harness) {
  return harness.FindComponent<engine::LocalizedAudio>("CameraTracker")->Term();
}

TEST_F(InGameUIControllerTest, PauseTwiceStopsAndResumesTimeVoiceAndSwapsTheBar) {
  Load("SceneFour");
  ASSERT_TRUE(H().TapObject("GameObjects/Wolf"));
  H().RunFor(1.0);
  // The line must be only partly typed at this point, because the last check expects more letters
  // to appear after the resume.
  const std::string typed = DialogueText();
  ASSERT_TRUE(H().PressButton("PauseButton"));
  EXPECT_EQ(H().GetEngine().TimeScale(), 0.0f);
  EXPECT_FALSE(Shown("UIBarOutline"));
  EXPECT_TRUE(Shown("GamePausedBackground"));
  EXPECT_TRUE(CameraAudio().IsPaused());
  const double voiceAt = CameraAudio().Time();
  // Frames go on being stepped while the time scale is 0, so anything that ignored the pause would
  // have three seconds to show it.
  H().RunFor(3.0);
  EXPECT_EQ(DialogueText(), typed);  // typing stalls with game time
  EXPECT_DOUBLE_EQ(CameraAudio().Time(), voiceAt);
  EXPECT_FALSE(H().PressButton("PauseButton"));  // hidden with the bar
  ASSERT_TRUE(H().PressButton("ResumeButton"));
  EXPECT_EQ(H().GetEngine().TimeScale(), 1.0f);
  EXPECT_TRUE(Shown("UIBarOutline"));
  EXPECT_FALSE(Shown("GamePausedBackground"));
  EXPECT_TRUE(CameraAudio().IsPlaying());
  // Resuming continues from the held position instead of starting the voice again.
  EXPECT_DOUBLE_EQ(CameraAudio().Time(), voiceAt);
  H().RunFor(0.5);
  EXPECT_GT(DialogueText().size(), typed.size());
}

TEST_F(InGameUIControllerTest, SoundToggleMutesAndUnmutesTheAmbientSourcesOnly) {
  Load("SceneFour");
  auto* controller = InGameUIController::Instance();
  ASSERT_NE(controller, nullptr);
  auto sources = H().Find("SceneAudio")->GetComponentsInChildren<engine::AudioSource>();
  // Guards the loops below, which would pass without checking anything on an empty list.
  ASSERT_EQ(sources.size(), 2u);
  auto* image = H().FindComponent<engine::Image>("SoundButton");
  // The bar placed from its template is the one the lookup finds, not a template asset.
  ASSERT_FALSE(image->Object().IsAsset());
  ASSERT_EQ(controller->soundButtonImage.Get(), image);
  // Both sprites must be set, or the comparisons below could succeed by matching null with null.
  ASSERT_NE(controller->soundOnSprite, nullptr);
  ASSERT_NE(controller->soundOffSprite, nullptr);
  EXPECT_EQ(image->sprite, controller->soundOnSprite);
  ASSERT_TRUE(H().PressButton("SoundButton"));
  for (auto* source : sources) EXPECT_TRUE(source->Mute());
  EXPECT_EQ(image->sprite, controller->soundOffSprite);
  // The voice comes from the camera, outside SceneAudio, and has to stay audible.
  EXPECT_FALSE(CameraAudio().Mute());
  ASSERT_TRUE(H().PressButton("SoundButton"));
  for (auto* source : sources) EXPECT_FALSE(source->Mute());
  EXPECT_EQ(image->sprite, controller->soundOnSprite);
}

TEST_F(InGameUIControllerTest, ScaleSliderIsRelativeToTheFirstFrameAndRestoresExactly) {
  Load("SceneFour");
  engine::Transform& root = H().Find("GameObjects")->GetTransform();
  // The object starts at scale 2, so a slider value of 0.5 gives 2 * 0.5 = 1.
  ASSERT_TRUE(H().SetSlider("ScaleSlider", 0.5f));
  EXPECT_EQ(root.LocalScale(), glm::vec3(1.0f));
  // Uneven values come first on purpose: if each change multiplied the current scale, rounding
  // errors could build up, and the exact comparison with 2 would catch them.
  ASSERT_TRUE(H().SetSlider("ScaleSlider", 0.73f));
  ASSERT_TRUE(H().SetSlider("ScaleSlider", 1.37f));
  ASSERT_TRUE(H().SetSlider("ScaleSlider", 1.0f));
  EXPECT_EQ(root.LocalScale(), glm::vec3(2.0f));
}

TEST_F(InGameUIControllerTest, ReloadFromPauseRunsTimeAndLoadsTheSceneAgainThroughLoading) {
  Load("SceneFour");
  ASSERT_TRUE(H().PressButton("PauseButton"));
  ASSERT_TRUE(H().PressButton("PausedReloadButton"));
  // Time runs again as soon as the button is pressed, before the step that changes the scene.
  EXPECT_EQ(H().GetEngine().TimeScale(), 1.0f);
  EXPECT_EQ(LevelProgressManager::NextLevel, "SceneFour");
  H().Step();
  EXPECT_EQ(H().ActiveSceneName(), "Loading");
}

TEST_F(InGameUIControllerTest, BackGoesToTheMenuThroughLoading) {
  Load("SceneFour");
  ASSERT_TRUE(H().PressButton("BackButton"));
  H().Step();
  // Loading is only the stop on the way; the real destination is held in NextLevel.
  EXPECT_EQ(LevelProgressManager::NextLevel, "MainMenu");
  EXPECT_EQ(H().ActiveSceneName(), "Loading");
}

TEST_F(InGameUIControllerTest, SkipEndsTheDialogueThenSkipsTheLevel) {
  Load("SceneOne");
  ASSERT_TRUE(H().PressButton("SkipButton"));
  EXPECT_FALSE(dialogue_->Enabled());
  EXPECT_TRUE(Logic().Enabled());
  // A step is needed to show that the first press queued no scene change, since loads take effect
  // on a later frame.
  H().Step();
  EXPECT_EQ(H().ActiveSceneName(), "SceneOne");
  ASSERT_TRUE(H().PressButton("SkipButton"));
  H().Step();
  EXPECT_EQ(LevelProgressManager::NextLevel, "SceneTwo");
  EXPECT_EQ(H().ActiveSceneName(), "LevelTransitionScene");
}

TEST_F(InGameUIControllerTest, RepeatIsAvailableOnlyWhileNoVoicePlaysAndNeverInSceneSixOrPuzzleBox) {
  Load("SceneFour");
  auto* repeat = H().FindComponent<engine::Button>("RepeatButton");
  EXPECT_TRUE(repeat->IsInteractable());
  EXPECT_TRUE(Shown("ScaleSlider"));
  ASSERT_TRUE(H().TapObject("GameObjects/Wolf"));
  // The button's state is read a frame after the tap, once the controller has had a chance to see
  // the voice playing.
  H().Step();
  EXPECT_FALSE(repeat->IsInteractable());
  ASSERT_TRUE(H().RunUntil([&] { return dialogue_->waitingForNextInteraction; }, 10.0));
  EXPECT_TRUE(repeat->IsInteractable());

  // The loop variable is a std::string, so the comparison with PuzzleBox below goes by content and
  // not by pointer.
  for (const std::string scene : {"SceneSix", "PuzzleBox"}) {
    SCOPED_TRACE(scene);
    // The previous scene is taken down by hand before the next load; the framework's own TearDown
    // call then covers the last one.
    TearDown();
    Load(scene);
    H().Step();
    EXPECT_FALSE(H().FindComponent<engine::Button>("RepeatButton")->IsInteractable());
    EXPECT_EQ(Shown("ScaleSlider"), scene != "PuzzleBox");
  }
}

// Each scene's level end (the win screen or the outro) and where a skip after its dialogue leads.
TEST_F(InGameUIControllerTest, EachSceneEndsAndSkipsOnAsItsPlaceInTheStoryGives) {
  struct Case {
    std::string scene;
    std::optional<bool> winScreen;  // none: the scene has no level end
    // None: a skip leaves the scene active and NextLevel empty.
    std::optional<std::string> next;
  };
  const std::vector<Case> cases = {
      {"SceneOne", true, "SceneTwo"},     {"SceneTwo", true, "SceneThree"},
      {"SceneThree", false, "SceneFour"}, {"SceneFour", false, "SceneFive"},
      {"SceneFive", true, "SceneSix"},    {"SceneSix", false, std::nullopt},
      {"PuzzleBox", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scene);
    if (c.winScreen) {
      // The level end gets a load of its own, because it changes the UI and may start the outro,
      // which would disturb the skip check below.
      Load(c.scene);
      InGameUIController::OnLevelComplete();
      // The two endings exclude each other: with true the win screen replaces the bar and no outro
      // runs, with false the bar is still up and the outro coroutine is running.
      EXPECT_EQ(Shown("GameWin"), *c.winScreen);
      EXPECT_EQ(Shown("UIBarOutline"), !*c.winScreen);
      EXPECT_EQ(InGameUIController::Instance()->IsRoutineRunning("OutroCoroutine"), !*c.winScreen);
      TearDown();
    }
    Load(c.scene);
    // With the dialogue already over, a single press skips the level instead of the dialogue.
    dialogue_->EndDialogue();
    ASSERT_TRUE(H().PressButton("SkipButton"));
    H().Step();
    // No value may survive from the case before: SceneFive leaves SceneSix here, and the SceneSix
    // case then expects none.
    EXPECT_EQ(LevelProgressManager::NextLevel, c.next);
    EXPECT_EQ(H().ActiveSceneName(), c.next ? "LevelTransitionScene" : c.scene);
    // After the last case the framework calls TearDown once more, so the fixture's version has to
    // bear two calls in a row.
    TearDown();
  }
}

TEST_F(InGameUIControllerTest, SceneSixSkipAfterTheDialogueDoesNothing) {
  Load("SceneSix");
  // The first press ends the dialogue; the second is the one that must lead nowhere.
  ASSERT_TRUE(H().PressButton("SkipButton"));
  ASSERT_TRUE(H().PressButton("SkipButton"));
  H().Step();
  EXPECT_EQ(H().ActiveSceneName(), "SceneSix");
  EXPECT_FALSE(LevelProgressManager::NextLevel.has_value());
}

TEST_F(InGameUIControllerTest, SceneTwoWinShowsTheWinScreenAndItsControlsLeadOn) {
  Load("SceneTwo");
  dialogue_->EndDialogue();
  InGameUIController::OnLevelComplete();
  EXPECT_TRUE(Shown("GameWin"));
  EXPECT_FALSE(Shown("UIBarOutline"));
  EXPECT_FALSE(Shown("SceneAudio"));
  EXPECT_EQ(CameraTerm(H()), "LocalizedWinAudio");
  EXPECT_TRUE(CameraAudio().IsPlaying());
  EXPECT_FALSE(CameraAudio().Loop());
  EXPECT_FALSE(H().FindComponent<engine::Image>("LevelFadeAndLoad")->IsFading());
  // Longer than the win clip. The win screen has no timed exit in this span, so the scene stays
  // until a button is pressed.
  H().RunFor(2.5);
  EXPECT_FALSE(CameraAudio().IsPlaying());  // once
  EXPECT_EQ(H().ActiveSceneName(), "SceneTwo");

  ASSERT_TRUE(H().PressButton("WinNextButton"));
  H().Step();
  EXPECT_EQ(LevelProgressManager::NextLevel, "SceneThree");
  EXPECT_EQ(H().ActiveSceneName(), "LevelTransitionScene");

  // The Next button has already left the scene, so the other control needs a fresh load.
  TearDown();
  Load("SceneTwo");
  dialogue_->EndDialogue();
  InGameUIController::OnLevelComplete();
  ASSERT_TRUE(H().PressButton("WinPlayAgainButton"));
  H().Step();
  EXPECT_EQ(LevelProgressManager::NextLevel, "SceneTwo");
  EXPECT_EQ(H().ActiveSceneName(), "Loading");
}

// The win and outro narrations replace a clip set directly on the camera audio, even when the
// key they set is the one already held.
TEST_F(InGameUIControllerTest, TheWinAndOutroNarrationsPlayTheirOwnClipsWhenTheirKeysAreHeldAlready) {
  // Gives the last part of the clip's path, or an empty string when no clip is set, so a missing
  // clip fails the comparison instead of crashing.
  auto clipName = [&] {
    const auto& clip = CameraAudio().Clip();
    return clip ? std::filesystem::path(clip->path).filename().string() : std::string();
  };
  Load("SceneTwo");
  dialogue_->EndDialogue();
  auto* cameraKey = H().FindComponent<engine::LocalizedAudio>("CameraTracker");
  cameraKey->SetTerm("LocalizedWinAudio");
  // The key stays at the win narration while the clip is gone. If setting an equal key were
  // treated as no change, the clip would remain empty.
  CameraAudio().SetClip(nullptr);  // a level's own sound in its place
  InGameUIController::OnLevelComplete();
  EXPECT_EQ(clipName(), "Win");
  EXPECT_TRUE(CameraAudio().IsPlaying());

  TearDown();
  Load("SceneFour");
  dialogue_->EndDialogue();
  // The earlier pointer belonged to the scene that was torn down, so the component is looked up
  // again.
  cameraKey = H().FindComponent<engine::LocalizedAudio>("CameraTracker");
  cameraKey->SetTerm("LocalizedLevelOutroAudio");
  CameraAudio().SetClip(nullptr);
  InGameUIController::OnLevelComplete();
  // The outro sets its narration only after the first fade, so the clip is checked once the outro
  // image is up.
  ASSERT_TRUE(H().RunUntil([&] { return Shown("OutroImage"); }, 5.0));
  EXPECT_EQ(clipName(), "Outro");
}

TEST_F(InGameUIControllerTest, SceneFourOutroFadesOverTheLastLineAndMovesOnToSceneFive) {
  Load("SceneFour");
  ASSERT_TRUE(H().TapObject("GameObjects/Wolf"));  // a 6-second line is playing
  const double start = H().GetEngine().Time();
  InGameUIController::OnLevelComplete();
  // The color is opaque black from the start while the opacity is still 0: the fade moves the
  // opacity, not the alpha of the color.
  EXPECT_EQ(FadeOpacity(H()), 0.0f);
  EXPECT_EQ(H().FindComponent<engine::Image>("LevelFadeAndLoad")->color, glm::vec4(0, 0, 0, 1));
  auto elapsed = [&] { return H().GetEngine().Time() - start; };

  ASSERT_TRUE(H().RunUntil([&] { return FadeOpacity(H()) > 0.0f; }, 5.0));
  // Waits end on frame boundaries, hence a margin of one and a half frames, 0.05 seconds.
  EXPECT_NEAR(elapsed(), 1.0, 1.5 / 30.0);
  // Only about one of the line's six seconds has passed, so in this scene the fade does not wait
  // for the voice.
  EXPECT_TRUE(CameraAudio().IsPlaying());
  EXPECT_EQ(CameraTerm(H()), "DialogueLine1");

  ASSERT_TRUE(H().RunUntil([&] { return CameraTerm(H()) == "LocalizedLevelOutroAudio"; }, 5.0));
  // One second of waiting plus a fade of 2.85 seconds.
  EXPECT_NEAR(elapsed(), 3.85, 1.5 / 30.0);
  // The fade back starts in the frame the wait ends, before the fade's last step.
  EXPECT_NEAR(FadeOpacity(H()), 1.0f, 1.0 / 30.0 / 2.85 + 1e-4);
  EXPECT_TRUE(Shown("OutroImage"));
  EXPECT_EQ(H().FindComponent<engine::LocalizedText>("OutroText")->Term(), "SCENEFOUR_OUTRO");
  EXPECT_EQ(engine::ui::TextOf(*H().Find("OutroText")), "The wolf ran off to the grandmother's house.");
  EXPECT_TRUE(CameraAudio().IsPlaying());

  // The narration starts together with the fade back, so the longer of the two decides: 3.85 + 3.0
  // = 6.85 seconds, not 3.85 + 2.85 + 3.0.
  ASSERT_TRUE(H().RunUntilScene("LevelTransitionScene", 10.0));
  // Fade back (2.85 s), then the 3-second narration to its end.
  EXPECT_NEAR(elapsed(), 3.85 + 3.0, 2.5 / 30.0);
  EXPECT_EQ(LevelProgressManager::NextLevel, "SceneFive");
}

// Pausing in the last moments of the outro narration, after the fade back: the outro waits for
// the narration to be heard to its end rather than taking the paused voice for an ended one, and
// the next scene's intro starts with time running.
TEST_F(InGameUIControllerTest, PausingDuringTheOutroNarrationHoldsTheOutroUntilItIsHeardOut) {
  Load("SceneFour");
  dialogue_->EndDialogue();
  InGameUIController::OnLevelComplete();
  ASSERT_TRUE(H().RunUntil([&] { return CameraTerm(H()) == "LocalizedLevelOutroAudio"; }, 5.0));
  // Past the 2.85-second fade back: the outro now waits for the 3-second narration alone.
  ASSERT_TRUE(H().RunUntil([&] { return CameraAudio().Time() > InGameUIController::FADE_DURATION + 0.02; }, 5.0));
  ASSERT_TRUE(CameraAudio().IsPlaying());
  ASSERT_TRUE(H().PressButton("PauseButton"));
  // At most 3.0 - 2.87 = 0.13 seconds of narration are left, so five seconds would be ample for an
  // outro that mistook the pause for the end.
  H().RunFor(5.0);
  ASSERT_EQ(H().ActiveSceneName(), "SceneFour");
  EXPECT_TRUE(InGameUIController::Instance()->IsRoutineRunning("OutroCoroutine"));
  EXPECT_TRUE(CameraAudio().IsPaused());
  EXPECT_FALSE(LevelProgressManager::NextLevel.has_value());

  ASSERT_TRUE(H().PressButton("ResumeButton"));
  // The short limit shows that the narration goes on from where it was held; a restart would need
  // about three seconds.
  ASSERT_TRUE(H().RunUntilScene("LevelTransitionScene", 1.0));
  EXPECT_EQ(LevelProgressManager::NextLevel, "SceneFive");
  EXPECT_EQ(H().GetEngine().TimeScale(), 1.0f);
}

// In SceneSix the outro first waits for the last line; pausing that line holds the wait too, so
// the fade begins one second after the line has been heard to its end.
TEST_F(InGameUIControllerTest, PausingTheLastLineOfSceneSixHoldsTheOutroUntilTheLineHasEnded) {
  // Each pair replaces scene text, the first string by the second. The object and the reference to
  // it are changed together so that otherSpeaker still names an existing object.
  Load("SceneSix", {{"- name: Girl\n        tag: RRH", "- name: Hunter\n        tag: Hunter"},
                    {"otherSpeaker: GameObjects/Girl", "otherSpeaker: GameObjects/Hunter"}});
  // With a single entry the first tap already plays the last line, which gives the outro a voice
  // to wait for.
  dialogue_->textList = {"The last line."};
  ASSERT_TRUE(H().TapObject("GameObjects/Wolf"));  // a 6-second line
  InGameUIController::OnLevelComplete();
  H().RunFor(2.0);
  ASSERT_TRUE(H().PressButton("PauseButton"));
  H().RunFor(2.0);
  ASSERT_TRUE(H().PressButton("ResumeButton"));
  // Counting from the resume leaves out the two paused seconds: two of the six seconds were heard,
  // so four remain.
  const double resumed = H().GetEngine().UnscaledTime();
  ASSERT_TRUE(H().RunUntil([&] { return FadeOpacity(H()) > 0.0f; }, 10.0));
  // About four seconds of the line were left, then one second passes.
  EXPECT_NEAR(H().GetEngine().UnscaledTime() - resumed, 4.0 + 1.0, 2.5 / 30.0);
}

// However a paused scene is left, the scene it leads to starts with time running.
TEST_F(InGameUIControllerTest, EveryWayOutOfAPausedSceneArrivesWithTimeRunning) {
  struct Route {
    std::string name;
    // The handler is called directly because a press on a hidden button fails, as PauseButton does
    // while paused.
    void (InGameUIController::*press)();
    std::string arrives;
  };
  const std::vector<Route> routes = {
      {"next level", &InGameUIController::SkipDialogueOrLevel, "LevelTransitionScene"},
      {"home", &InGameUIController::BackToMainMenu, "Loading"},
      {"reload", &InGameUIController::ReloadLevel, "Loading"},
  };
  for (const Route& route : routes) {
    SCOPED_TRACE(route.name);
    Load("SceneOne");
    // Without this, SkipDialogueOrLevel would end the dialogue and stay in the scene.
    dialogue_->EndDialogue();
    ASSERT_TRUE(H().PressButton("PauseButton"));
    ASSERT_EQ(H().GetEngine().TimeScale(), 0.0f);
    (InGameUIController::Instance()->*route.press)();
    H().Step();
    EXPECT_EQ(H().ActiveSceneName(), route.arrives);
    EXPECT_EQ(H().GetEngine().TimeScale(), 1.0f);
    // The scale alone is not enough: one more step has to move the game clock forward.
    const double time = H().GetEngine().Time();
    H().Step();
    EXPECT_GT(H().GetEngine().Time(), time);
    TearDown();
  }
}

TEST_F(InGameUIControllerTest, SceneSixOutroWaitsForTheLastLineAndEndsOnTheDanceButton) {
  Load("SceneSix", {{"- name: Girl\n        tag: RRH", "- name: Hunter\n        tag: Hunter"},
                    {"otherSpeaker: GameObjects/Girl", "otherSpeaker: GameObjects/Hunter"}});
  dialogue_->textList = {"The last line."};  // the test table's lines are SceneFour's
  ASSERT_TRUE(H().TapObject("GameObjects/Wolf"));
  const double start = H().GetEngine().Time();
  InGameUIController::OnLevelComplete();
  auto elapsed = [&] { return H().GetEngine().Time() - start; };
  ASSERT_TRUE(CameraAudio().IsPlaying());
  ASSERT_TRUE(H().RunUntil([&] { return FadeOpacity(H()) > 0.0f; }, 10.0));
  // The 6-second line ends, then one second passes.
  EXPECT_NEAR(elapsed(), 7.0, 2.5 / 30.0);
  ASSERT_TRUE(H().RunUntil([&] { return Shown("OutroImage"); }, 5.0));
  EXPECT_EQ(H().FindComponent<engine::LocalizedText>("OutroText")->Term(), "SCENESIX_OUTRO");
  // The narration starts at 7 + 2.85 = 9.85 seconds, and the button is due at 17.2.
  ASSERT_TRUE(H().RunUntil([&] { return Shown("DanceButton"); }, 15.0));
  // Outro narration from 9.85 s for 3 s, then 1.5 s, then a fade of 2.85 s.
  EXPECT_NEAR(elapsed(), 9.85 + 3.0 + 1.5 + 2.85, 3.5 / 30.0);
  EXPECT_FALSE(Shown("DialogueText"));
  EXPECT_FALSE(Shown("OutroImage"));
  EXPECT_FALSE(Shown("GameObjects/Hunter/DialogueMarker"));
  // The screen is fully covered while the button appears and the outro and marker are hidden.
  EXPECT_NEAR(FadeOpacity(H()), 1.0f, 1e-4);
  // One second of holding, the fade back, and a few frames to spare.
  H().RunFor(1.0 + 2.85 + 0.1);
  EXPECT_NEAR(FadeOpacity(H()), 0.0f, 1e-4);
  // Nothing follows the dance button by itself, so the scene stays and no next level is set.
  H().RunFor(2.0);
  EXPECT_EQ(H().ActiveSceneName(), "SceneSix");
  EXPECT_FALSE(LevelProgressManager::NextLevel.has_value());
}

}  // namespace
}  // namespace game::testing
