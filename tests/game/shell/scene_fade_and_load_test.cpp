/*
 * Covers the story transition between levels. NextLevel selects the intro's text, narration and
 * picture; a timed sequence then starts the narration, uncovers the overlay and shows the buttons,
 * and Skip runs a second sequence that ends in the Loading scene. The timing tests look a frame or
 * two either side of each moment, since changes can only happen on a frame. The static object
 * lookup has a test of its own with a scene built for it.
 */
#include "game/shell/scene_fade_and_load.h"

#include <gtest/gtest.h>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/l10n/l10n.h"
#include "engine/ui/ui.h"
#include "tests/game/shell/shell_test_support.h"

namespace {

using game::LevelProgressManager;
using game::SceneFadeAndLoad;

// The timings below count in frames of this length, thirty to the second.
constexpr double kFrame = 1.0 / 30.0;

TEST(SceneFadeAndLoad, LookupMatchesWholeNamesExactlyAndSkipsOnlyTheTwoHideFlagValues) {
  auto harness = shell_test::MakeHarness();
  ASSERT_TRUE(harness->LoadSceneText(R"(
scene: Lookup
objects:
  - name: GameState
  - name: Sleeping
    active: false
  - name: Parent
    active: false
    children:
      - name: Child
  - name: NotEditable
    hideFlags: 8
  - name: NotEditableAndMore
    hideFlags: 9
  - name: HideAndDontSave
    hideFlags: 61
  - name: HideAndDontSaveAndMore
    hideFlags: 63
  - name: Twin
    tag: First
  - name: Twin
    tag: Second
  - name: Shadowed
    hideFlags: 8
  - name: Shadowed
    tag: Visible
)"));
  struct Case {
    const char* name;
    bool found;
    const char* tag;
  };
  // The flags are compared as whole values, not as bits: 8 and 61 are skipped, while 9 and 63,
  // which contain those bits, are found. Inactive and nested objects count. Of two twins the first
  // wins, but a skipped one does not end the search, so Shadowed gives the second. A null tag
  // means it is not checked.
  const Case cases[] = {
      {"GameState", true, nullptr},
      {"gamestate", false, nullptr},
      {"Game", false, nullptr},
      {"GameState ", false, nullptr},
      {"Sleeping", true, nullptr},
      {"Child", true, nullptr},
      {"NotEditable", false, nullptr},
      {"NotEditableAndMore", true, nullptr},
      {"HideAndDontSave", false, nullptr},
      {"HideAndDontSaveAndMore", true, nullptr},
      {"Twin", true, "First"},
      {"Shadowed", true, "Visible"},
      {"Nobody", false, nullptr},
  };
  for (const Case& c : cases) {
    engine::SceneObject* object = SceneFadeAndLoad::FindObjectInScene(c.name);
    EXPECT_EQ(object != nullptr, c.found) << c.name;
    if (object != nullptr) {
      EXPECT_EQ(object->Name(), c.name);
      if (c.tag != nullptr) {
        EXPECT_EQ(object->Tag(), c.tag) << c.name;
      }
    }
  }
}

class TransitionScene : public ::testing::Test {
 protected:
  // NextLevel is set after the harness is made, because a new harness starts with it empty, and
  // before the scene that reads it is loaded. The one step puts the scene's clock a frame ahead,
  // which the timings below rely on.
  void Start(std::optional<std::string> next) {
    harness = shell_test::MakeHarness();
    LevelProgressManager::NextLevel = std::move(next);
    ASSERT_TRUE(harness->LoadScene("LevelTransitionScene"));
    harness->Step();
    fader = harness->FindComponent<SceneFadeAndLoad>("Fader");
    ASSERT_NE(fader, nullptr);
  }
  // The object must exist; one without a localised component gives "none".
  std::string Term(const char* object) {
    auto* localized = harness->Find(object)->GetComponent<engine::LocalizedComponent>();
    return localized ? localized->Term() : "none";
  }

  std::unique_ptr<engine::Harness> harness;
  SceneFadeAndLoad* fader = nullptr;
};

TEST_F(TransitionScene, SetsTheIntroKeysOfNextLevel) {
  Start("SceneFour");
  EXPECT_EQ(Term("IntroText"), "INTRO_SCENEFOUR");
  EXPECT_EQ(Term("MainCamera"), "SPEAKER_SCENEFOUR");
  EXPECT_EQ(Term("NextSceneImage"), "IMAGE_SCENEFOUR");
  // Finding words of the phrase shows that the key also reached the text, not just the component.
  EXPECT_NE(engine::ui::TextOf(*harness->Find("IntroText")).find("Grandmother's bed"), std::string::npos);
}

TEST_F(TransitionScene, UnsetNextLevelBecomesSceneOne) {
  Start(std::nullopt);
  // The default is written back, so the Loading scene that follows finds a level name too.
  EXPECT_EQ(LevelProgressManager::NextLevel, "SceneOne");
  EXPECT_EQ(Term("IntroText"), "INTRO_SCENEONE");
  EXPECT_EQ(Term("MainCamera"), "SPEAKER_SCENEONE");
  EXPECT_EQ(Term("NextSceneImage"), "IMAGE_SCENEONE");
}

TEST_F(TransitionScene, NarrationAtOneSecondOverlayUncoveredAtThreeButtonsAtSix) {
  Start("SceneTwo");
  auto* audio = harness->FindComponent<engine::AudioSource>("MainCamera");
  ASSERT_NE(audio, nullptr);
  EXPECT_FALSE(audio->Enabled());
  // With the frame from Start this is frame 29, just before one second; two more frames make 31,
  // just after it.
  harness->RunFor(1.0 - 2 * kFrame);
  EXPECT_FALSE(audio->Enabled());
  harness->RunFor(2 * kFrame);
  EXPECT_TRUE(audio->Enabled());
  EXPECT_TRUE(audio->IsPlaying());
  // Half-way through the three-second fade-in the picture is half uncovered.
  harness->RunFor(0.5);
  EXPECT_NEAR(fader->Overlay()->Opacity(), 0.5f, 0.05f);
  // Frame 92 is just past three seconds, where the overlay must be fully clear.
  harness->RunFor(1.5 + kFrame);
  EXPECT_FLOAT_EQ(fader->Overlay()->Opacity(), 0.0f);
  EXPECT_FALSE(harness->PressButton("SkipButton"));
  // These 87 frames lead to frame 179, just before six seconds, and the two below to 181, just
  // after.
  harness->RunFor(3.0 - 3 * kFrame);
  EXPECT_FALSE(harness->Find("SkipAndRepeatButtons")->ActiveSelf());
  harness->RunFor(2 * kFrame);
  EXPECT_TRUE(harness->Find("SkipAndRepeatButtons")->ActiveSelf());
  EXPECT_TRUE(harness->PressButton("RepeatButton"));
}

TEST_F(TransitionScene, SkipShowsThePictureAndLoadsLoadingFiveAndAHalfSecondsLater) {
  Start("SceneThree");
  harness->RunFor(6.0 + kFrame);
  const double pressedAt = harness->GetEngine().Time();
  auto* audio = harness->FindComponent<engine::AudioSource>("MainCamera");
  ASSERT_TRUE(audio->IsPlaying());
  ASSERT_TRUE(harness->PressButton("SkipButton"));
  EXPECT_FALSE(audio->IsPlaying());
  // Covered by 1.5 s with the picture still hidden, then the picture is uncovered.
  harness->RunFor(1.5 - 2 * kFrame);
  // Two frames before the picture's moment the overlay must be almost opaque, so the switch behind
  // it is not seen.
  EXPECT_GT(fader->Overlay()->Opacity(), 0.9f);
  EXPECT_FALSE(harness->Find("NextSceneImage")->ActiveSelf());
  harness->RunFor(2 * kFrame);
  EXPECT_TRUE(harness->Find("NextSceneImage")->ActiveSelf());
  EXPECT_TRUE(harness->Find("BackgroundImage")->ActiveSelf());
  harness->RunFor(1.5);
  EXPECT_LT(fader->Overlay()->Opacity(), 0.05f);
  // A second press runs a second sequence on the same overlay; the first to finish wins.
  EXPECT_TRUE(harness->PressButton("SkipButton"));
  ASSERT_TRUE(harness->RunUntilScene("Loading", 6.0));
  // Measured from the first press. The second came about three seconds later, so its own sequence
  // would end near 8.5 seconds. One frame of tolerance allows for the load falling on a frame.
  EXPECT_NEAR(harness->SceneLoads().back().second - pressedAt, 5.5, kFrame + 1e-6);
}

}  // namespace
