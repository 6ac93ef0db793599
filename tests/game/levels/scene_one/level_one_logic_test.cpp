/*
 * Plays the SceneOne level through the engine harness with taps, button presses and stepped game
 * time, then checks what is shown, heard, counted and logged. The fixture writes its clips once
 * for the suite; Load then builds a fresh harness, edits the scene text in memory and keeps a
 * pointer to the level's component. A test goes from the dialogue, played or skipped, through the
 * told task and the play button to the asked foods and the win screen. The level picks the next
 * food at the right tap but shows and speaks it later, so the helpers wait for the pointer or the
 * voice. Tests that load several times call TearDown between plays, because resources and the next
 * level are held outside the harness.
 */
#include "game/levels/scene_one/level_one_logic.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <glm/geometric.hpp>

#include "engine/anim/anim.h"
#include "engine/audio/audio.h"
#include "engine/camera/camera.h"
#include "engine/core/log.h"
#include "engine/harness/harness.h"
#include "engine/l10n/l10n.h"
#include "engine/physics/physics.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"
#include "game/register.h"
#include "game/scene_helpers/smooth_look_at.h"
#include "game/shell/level_progress_manager.h"
#include "game/story/phrase_keys.h"
#include "tests/game/dialogue/dialogue_fixture.h"

namespace game::testing {
namespace {

// Must stay above kBrokenRoot: objects at namespace scope in one file are initialised from top to
// bottom, and the next path is built from this one.
const std::filesystem::path kFixtureRoot = std::filesystem::path(REDHOOD_SOURCE_DIR) / "tests/content/levels";
const std::filesystem::path kBrokenRoot = kFixtureRoot / "broken";

// Seconds of each clip of the test scene.
const std::map<std::string, double>& LevelOneClips() {
  // The waits in the tests are sized to these lengths. "Yes" at 0.4 s, for example, is over before
  // the next food is asked a second after a right tap, and "Task" at 2.5 s leaves room to pause in
  // the middle of it.
  static const std::map<std::string, double> lengths = {
      {"Line1", 1.0}, {"Line2", 1.0}, {"Task", 2.5}, {"Food", 0.6}, {"Yes", 0.4},
      {"No", 0.3},    {"Win", 1.5},   {"Music", 2.0}, {"Ambient", 0.5},
  };
  return lengths;
}

std::string Lower(std::string text) {
  // The character is taken as unsigned because std::tolower is undefined for negative values other
  // than EOF, which a plain char may hold.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Changes the first match only. A missing `from` fails the test, so an edit that no longer fits
// the scene file can't pass unnoticed; the ASSERT leaves this function, not its caller.
void Replace(std::string& text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  ASSERT_NE(at, std::string::npos) << "the test scene has no '" << from << "'";
  text.replace(at, from.size(), to);
}

struct LoadOptions {
  // Applied in list order after the scene has been renamed, so a later edit sees the text an
  // earlier one left.
  std::vector<std::pair<std::string, std::string>> edits = {};  // each `from` replaced by its `to`
  bool brokenRoot = false;  // the broken spawn-point template and phrase table in front
  // Drives the random draws of foods and container places. Tests that need several different plays
  // count this up from 1.
  std::uint64_t seed = 1;
  std::string language = "English";
};

// Shared set-up for the level's tests. Each test calls Load itself, since the options differ, and
// the helpers below dereference the harness, so they may be used only between Load and TearDown.
class LevelOneTest : public ::testing::Test {
 protected:
  static void TearDownTestSuite() { std::filesystem::remove_all(clipRoot_); }

  static void SetUpTestSuite() {
    RegisterGameComponents();
    // The process id keeps test processes that run at the same time from writing into, or
    // removing, each other's clips.
    clipRoot_ = std::filesystem::temp_directory_path() / ("redhood_level_one_clips-" + std::to_string(::getpid()));
    const auto folder = clipRoot_ / "resources" / "Audio" / "LevelOneTest";
    std::filesystem::create_directories(folder);
    for (const auto& [name, seconds] : LevelOneClips()) WriteWav(folder / (name + ".wav"), seconds);
  }

  void TearDown() override {
    // The harness goes first, so the scene is gone before the resources it used are cleared. From
    // here until the next Load, level_ must not be used.
    harness_.reset();
    engine::Resources::Clear();
    // NextLevel is static and outlives the harness. A value left by one test would break another
    // that expects no level change.
    LevelProgressManager::NextLevel.reset();
  }

  // Loads the kitchen garden as SceneOne and runs its first frame.
  void Load(const LoadOptions& options = {}) {
    engine::HarnessOptions harnessOptions;
    harnessOptions.seed = options.seed;
    // Roots are searched in the order they are pushed, so the broken files win over fixture files
    // of the same name only when their root comes first.
    if (options.brokenRoot) harnessOptions.extraContentRoots.push_back(kBrokenRoot);
    harnessOptions.extraContentRoots.push_back(kFixtureRoot);
    harnessOptions.extraContentRoots.push_back(clipRoot_);
    harness_ = std::make_unique<engine::Harness>(harnessOptions);
    // Set before the scene is loaded, so that its texts and voices are looked up in the wanted
    // language from the start.
    engine::Localization::SetLanguageForRun(options.language);
    std::ifstream in(kFixtureRoot / "scenes/LevelOneTest.yaml");
    std::stringstream text;
    text << in.rdbuf();
    std::string yaml = text.str();
    // The level runs under the story scene's name, which the logged errors and "play again" both
    // use. Only the text in memory changes, not the file on disk.
    Replace(yaml, "scene: LevelOneTest", "scene: SceneOne");
    for (const auto& [from, to] : options.edits) Replace(yaml, from, to);
    ASSERT_TRUE(harness_->LoadSceneText(yaml, "LevelOneTest.yaml"));
    // The component is found although it is still disabled: it stays so until the dialogue ends or
    // is skipped.
    level_ = harness_->FindComponent<LevelOneLogic>("DialogueSystem");
    ASSERT_NE(level_, nullptr);
    harness_->Step();
  }

  engine::Harness& H() { return *harness_; }
  LevelOneLogic& Level() { return *level_; }
  engine::AudioSource& CameraAudio() { return *H().FindComponent<engine::AudioSource>("CameraTracker"); }
  std::string CameraTerm() { return H().FindComponent<engine::LocalizedAudio>("CameraTracker")->Term(); }
  std::string ClipName() {
    const auto& clip = CameraAudio().Clip();
    // filename() strips the folders but no extension. The result is "No" rather than "No.wav"
    // because the clip's path carries no ending.
    return clip ? std::filesystem::path(clip->path).filename().string() : std::string();  // "No"
  }
  // Dereferences the result of Find, so the path must name an object that exists, hidden or not.
  // For an object that may have been destroyed, compare Find with nullptr instead.
  bool Shown(const std::string& path) { return H().Find(path)->ActiveInHierarchy(); }
  std::string Typed() { return engine::ui::TextOf(*H().Find("DialogueText")); }
  // Gives "" while no food is current. After a right tap this already names the next food, about a
  // second before its pointer and voice appear.
  std::string Asked() { return Level().CurrentFood() ? Level().CurrentFood()->Tag : std::string(); }
  bool GirlTalks() { return H().FindComponent<engine::Animator>("GameObjects/Girl")->GetBool("Talk"); }
  // A pointer bears the tag of its food, so the result can be compared with Asked(). It is "" both
  // when there is no pointer and when the current one is hidden.
  std::string ShownPointer() {
    engine::SceneObject* pointer = Level().currentPointer.Get();
    return pointer && pointer->ActiveInHierarchy() ? pointer->Name() : std::string();
  }

  // The path of a tappable piece of the food `tag` still in the garden ("GameObjects/BoxA/Corn").
  std::string FoodPath(const std::string& tag) {
    for (const auto& object : H().GetEngine().AllObjects()) {
      if (object->IsAsset() || object->IsDestroyed() || !object->ActiveInHierarchy()) continue;
      // The name alone doesn't single out a piece: the food's pointer, and the group object around
      // several pieces, carry it too. Requiring a collider leaves what a tap can hit.
      if (object->Name() != tag || object->GetComponent<engine::Collider>() == nullptr) continue;
      std::string path = object->Name();
      // Builds the path from the piece up to the root: "Corn", then "BoxA/Corn", then
      // "GameObjects/BoxA/Corn". For a grouped food the name comes twice, as in
      // "GameObjects/BoxA/Apples/Apples".
      for (engine::SceneObject* up = object->Parent(); up != nullptr; up = up->Parent()) {
        path = up->Name() + "/" + path;
      }
      return path;
    }
    return {};
  }
  std::string SomeFoodOtherThan(const std::string& tag) {
    // Takes the first food in tag order that is still in the garden. A wrong tap removes nothing,
    // so two calls in a row give the same food. The result is "" when no other food is left.
    for (std::string_view other : LevelOneLogic::FoodTags()) {
      if (other != tag && !FoodPath(std::string(other)).empty()) return FoodPath(std::string(other));
    }
    return {};
  }

  // The girl and her mother speak their two lines, as the child taps them in turn.
  void PlayTheDialogue() {
    for (const char* speaker : {"GameObjects/Girl", "GameObjects/Mother"}) {
      auto* dialogue = H().FindComponent<DialogueSystem>("DialogueSystem");
      // Each tap needs a dialogue that is waiting for it, so the flag is checked before the tap
      // and awaited after it, before the next speaker's turn.
      ASSERT_TRUE(dialogue->waitingForNextInteraction);
      ASSERT_TRUE(H().TapObject(speaker)) << speaker;
      ASSERT_TRUE(H().RunUntil([&] { return dialogue->waitingForNextInteraction; }, 5.0));
    }
  }
  // From the dialogue's end: waits for the task, presses play, and finds every asked food.
  // Returns the foods in the order asked.
  std::vector<std::string> PlayToTheWin() {
    std::vector<std::string> asked;
    // EXPECT is used throughout because a function that returns a value can't hold gtest's ASSERT
    // macros, which return nothing.
    EXPECT_TRUE(H().RunUntil([&] { return Level().canPlay; }, 15.0));
    EXPECT_TRUE(H().PressButton("PlayButton"));
    // The second condition bounds the loop: if taps stop counting, it ends after 20 rounds instead
    // of hanging, and the callers' check for ten foods fails.
    while (Level().loop < LevelOneLogic::FOODS_TO_FIND && asked.size() < 20) {
      const std::string tag = Asked();
      asked.push_back(tag);
      const std::string path = FoodPath(tag);
      EXPECT_FALSE(path.empty()) << "nothing to tap for " << tag;
      if (path.empty()) break;
      EXPECT_TRUE(H().TapObject(path));
      // After the last food no further prompt comes, so waiting for one would run into the time
      // limit.
      if (Level().loop < LevelOneLogic::FOODS_TO_FIND) {
        // Asked() has already moved on to the next food here. Waiting for its voice keeps the next
        // tap from coming before the level has asked for it.
        EXPECT_TRUE(H().RunUntil([&] { return Level().gameStarted && CameraTerm() == "FoodAudio" + Asked(); }, 3.0));
      }
    }
    // The win is handled in the frame after the last right tap, so this step brings up the win
    // screen that callers check at once.
    H().Step();
    return asked;
  }

  static inline std::filesystem::path clipRoot_;
  // Made with the fixture, before Load, so it also holds messages logged while the scene is
  // loading.
  engine::LogCapture quiet_;
  std::unique_ptr<engine::Harness> harness_;
  // Points into the scene owned by harness_; set anew by each Load.
  LevelOneLogic* level_ = nullptr;
};

TEST_F(LevelOneTest, PlaysFromTheDialogueToTheWinAsAChildWould) {
  Load();
  EXPECT_FALSE(Level().Enabled());
  // In this test loop goes from -1 before the start to 0 once the level runs, reaches
  // FOODS_TO_FIND with the last right tap, and ends one higher when the win has been handled.
  EXPECT_EQ(Level().loop, -1);
  PlayTheDialogue();

  // The dialogue has handed over: the mother leaves and the girl turns to tell the task.
  ASSERT_TRUE(Level().Enabled());
  EXPECT_FALSE(Shown("GameObjects/Mother"));
  // Enabling the component isn't enough: its start-up shows only after a further frame.
  H().Step();
  EXPECT_EQ(Level().loop, 0);
  EXPECT_EQ(Level().theStrings.size(), 20u);
  EXPECT_EQ(engine::ui::TextOf(*H().Find("CountDownText")), "0");
  EXPECT_FALSE(Shown("CounterPanel"));
  EXPECT_EQ(CameraTerm(), "LocalizedLevelTaskAudio");
  EXPECT_TRUE(CameraAudio().IsPlaying());
  EXPECT_TRUE(GirlTalks());
  EXPECT_EQ(H().FindComponent<SmoothLookAt>("GameObjects/Girl")->targetObject.Get(),
            &engine::Camera::Main()->Object());

  // Play and repeat do nothing while she tells it, and the pause holds her.
  Level().PlayGame();
  Level().RepeatV();
  EXPECT_FALSE(Shown("PlayButton"));
  EXPECT_FALSE(Shown("CounterPanel"));
  H().RunFor(0.5);
  ASSERT_TRUE(H().PressButton("PauseButton"));
  // Longer than all that is left of the task: 2.0 s of voice and 1.0 s of breath after the 0.5 s
  // already heard. If the pause didn't hold the level, canPlay would be true by now.
  H().RunFor(5.0);
  EXPECT_FALSE(Level().canPlay);
  EXPECT_TRUE(CameraAudio().IsPaused());
  ASSERT_TRUE(H().PressButton("ResumeButton"));
  // A paused source isn't playing either, so testing IsPlaying alone could take a held voice for a
  // finished one.
  EXPECT_TRUE(H().RunUntil([&] { return !CameraAudio().IsPlayingOrPaused(); }, 5.0));
  EXPECT_EQ(Typed(), "Please find what I ask for!");
  EXPECT_FALSE(Shown("PlayButton"));  // heard to its end, then a breath before play
  const double voiceEnded = H().GetEngine().Time();
  ASSERT_TRUE(H().RunUntil([&] { return Level().canPlay; }, 3.0));
  EXPECT_NEAR(H().GetEngine().Time() - voiceEnded, 1.0, 0.05);
  EXPECT_TRUE(Shown("PlayButton"));
  EXPECT_FALSE(GirlTalks());

  // Repeat before play tells the task again.
  ASSERT_TRUE(H().PressButton("RepeatButton"));
  EXPECT_FALSE(Level().canPlay);
  EXPECT_FALSE(Shown("PlayButton"));
  EXPECT_EQ(CameraTerm(), "LocalizedLevelTaskAudio");
  EXPECT_TRUE(CameraAudio().IsPlaying());
  ASSERT_TRUE(H().RunUntil([&] { return Level().canPlay; }, 6.0));

  // Play: the counter, the music, and at once the first food's pointer, voice and prompt.
  ASSERT_TRUE(H().PressButton("PlayButton"));
  EXPECT_FALSE(Shown("PlayButton"));
  EXPECT_TRUE(Shown("CounterPanel"));
  EXPECT_TRUE(H().FindComponent<engine::AudioSource>("SceneSpecificTrack")->IsPlaying());
  const std::string first = Asked();
  EXPECT_EQ(ShownPointer(), first);
  EXPECT_EQ(CameraTerm(), "FoodAudio" + first);
  EXPECT_TRUE(CameraAudio().IsPlaying());
  EXPECT_TRUE(GirlTalks());
  // Time enough for the 0.6 s voice to end and the prompt to be typed out.
  H().RunFor(2.0);
  EXPECT_EQ(Typed(), "Find the " + Lower(first) + "!");
  EXPECT_FALSE(GirlTalks());

  // A wrong tap: "no", and the same food stays asked. Repeat then asks for it again at once.
  ASSERT_TRUE(H().TapObject(SomeFoodOtherThan(first)));
  EXPECT_EQ(ClipName(), "No");
  EXPECT_TRUE(CameraAudio().IsPlaying());
  EXPECT_EQ(Level().countDown, 0);
  EXPECT_EQ(Asked(), first);
  ASSERT_TRUE(H().RunUntil([&] { return !CameraAudio().IsPlaying(); }, 2.0));
  H().Step();  // the bar's repeat is pressable again once the camera audio is silent
  ASSERT_TRUE(H().PressButton("RepeatButton"));
  EXPECT_EQ(ClipName(), "Food");
  EXPECT_EQ(CameraTerm(), "FoodAudio" + first);
  EXPECT_TRUE(CameraAudio().IsPlaying());

  // Taps while paused are ignored (this one lands on the pause overlay, which resumes).
  ASSERT_TRUE(H().PressButton("PauseButton"));
  ASSERT_TRUE(H().TapObject(FoodPath(first)));
  EXPECT_EQ(Level().countDown, 0);
  EXPECT_FALSE(FoodPath(first).empty());
  // The tap may have closed the pause overlay already. Resume is pressed only if time still stands
  // still, as the button would otherwise be hidden and the press would fail.
  if (H().GetEngine().TimeScale() == 0.0f) {
    ASSERT_TRUE(H().PressButton("ResumeButton"));
  }

  // A right tap: praise at once, the food leaves the garden, the next one a second later.
  ASSERT_TRUE(H().TapObject(FoodPath(first)));
  EXPECT_EQ(ClipName(), "Yes");
  EXPECT_TRUE(CameraAudio().IsPlaying());
  EXPECT_EQ(Level().countDown, 1);
  EXPECT_EQ(engine::ui::TextOf(*H().Find("CountDownText")), "1");
  // Read right after the tap, since the next food is drawn at once while its prompt is still to
  // come.
  const std::string second = Asked();
  EXPECT_NE(second, first);
  // The tapped food leaves the garden with the next frame, so its absence can't be checked before
  // this step.
  H().Step();
  EXPECT_TRUE(FoodPath(first).empty());
  // Stops just short of the one-second gap, where the old pointer and voice must still stand. The
  // wait below then allows 0.5 s more, so the change has to fall between about 0.8 and 1.3 s after
  // the tap.
  H().RunFor(0.8);
  EXPECT_EQ(ShownPointer(), first);
  EXPECT_EQ(CameraTerm(), "FoodAudio" + first);
  ASSERT_TRUE(H().RunUntil([&] { return CameraTerm() == "FoodAudio" + second; }, 0.5));
  EXPECT_EQ(ShownPointer(), second);
  EXPECT_FALSE(H().Find("GameObjects/Pointers/" + first)->ActiveSelf());

  // The other eight; the game is paused in the frame the tenth is found, and still ends once.
  std::vector<std::string> asked = {first};
  while (Level().loop < LevelOneLogic::FOODS_TO_FIND) {
    const std::string tag = Asked();
    asked.push_back(tag);
    // The pointer is the sign that the level has asked for this food; Asked() alone runs ahead of
    // it.
    ASSERT_TRUE(H().RunUntil([&] { return ShownPointer() == tag; }, 3.0));
    ASSERT_TRUE(H().TapObject(FoodPath(tag)));
  }
  const std::string last = asked.back();
  ASSERT_TRUE(H().PressButton("PauseButton"));
  EXPECT_TRUE(Shown("CounterPanel"));
  // The win has to come in this frame although the game is paused; the counter was still shown
  // just before it.
  H().Step();
  EXPECT_EQ(Level().loop, LevelOneLogic::FOODS_TO_FIND + 1);
  EXPECT_FALSE(Shown("CounterPanel"));
  EXPECT_TRUE(Shown("GameWin"));
  EXPECT_EQ(CameraTerm(), "LocalizedWinAudio");
  ASSERT_TRUE(H().PressButton("ResumeButton"));
  // Gives a second ending, or a late prompt for an eleventh food, time to show itself: either
  // would change loop, the pointer or the voice checked below.
  H().RunFor(2.0);
  EXPECT_EQ(Level().loop, LevelOneLogic::FOODS_TO_FIND + 1);
  EXPECT_EQ(ShownPointer(), last);  // no new prompt; the last pointer stays
  EXPECT_EQ(CameraTerm(), "LocalizedWinAudio");
  EXPECT_EQ(engine::ui::TextOf(*H().Find("CountDownText")), "10");
  EXPECT_EQ(std::set<std::string>(asked.begin(), asked.end()).size(), 10u);
  // Found foods are taken out of the list: 20 at the start less 10 found leaves 10.
  EXPECT_EQ(Level().theStrings.size(), 10u);

  // Nothing more counts, and repeat asks for nothing; the win screen leads on to SceneTwo.
  ASSERT_TRUE(H().TapObject(FoodPath(Asked())));
  EXPECT_EQ(Level().countDown, 10);
  Level().RepeatV();
  EXPECT_EQ(CameraTerm(), "LocalizedWinAudio");
  ASSERT_TRUE(H().PressButton("SkipButton"));
  EXPECT_EQ(LevelProgressManager::NextLevel, "SceneTwo");
  // Covers the whole play, loading included: a warning anywhere in it fails the test.
  for (const auto& message : quiet_.Messages()) {
    EXPECT_LT(message.level, engine::LogLevel::Warning) << message.text;
  }
}

// The same press must not both find the last food and hit the button that the win then puts in its
// place.
TEST_F(LevelOneTest, TheWinningTapOnAFoodUnderTheWinScreensPlayAgainDoesNotPlayAgain) {
  Load();
  ASSERT_TRUE(H().PressButton("SkipButton"));
  ASSERT_TRUE(H().RunUntil([&] { return Level().canPlay; }, 15.0));
  ASSERT_TRUE(H().PressButton("PlayButton"));
  // Where "play again" will stand once the win screen is up (it is hidden until then).
  H().Find("GameWin")->SetActive(true);
  const engine::ScreenRect playAgain = *engine::ElementScreenRect(*H().Find("WinPlayAgainButton"));
  // Hidden again with no frame run in between, so the level never gets to run with the win screen
  // up; only the button's rectangle is kept.
  H().Find("GameWin")->SetActive(false);
  while (Level().loop < LevelOneLogic::FOODS_TO_FIND) {
    const std::string tag = Asked();
    ASSERT_TRUE(H().RunUntil([&] { return ShownPointer() == tag; }, 3.0));
    engine::SceneObject* food = H().Find(FoodPath(tag));
    ASSERT_NE(food, nullptr) << tag;
    if (Level().loop == LevelOneLogic::FOODS_TO_FIND - 1) {
      // The last food stands right under the button, where the winning tap lands.
      engine::Camera& camera = *engine::Camera::Main();
      // Keeps the food's distance from the camera: its position is projected for the depth alone,
      // and the button's centre is then turned back into a world point at that depth. The food
      // moves across the view, not nearer or farther.
      const float depth = camera.WorldToScreenPoint(food->GetTransform().Position()).z;
      food->GetTransform().SetPosition(camera.ScreenToWorldPoint(glm::vec3(playAgain.Center(), depth)));
    }
    ASSERT_TRUE(H().TapObject(FoodPath(tag)));
  }
  // Several frames, so that a press acting a frame or two late would be seen as well.
  H().Step(3);
  EXPECT_TRUE(Shown("GameWin"));
  EXPECT_EQ(Level().loop, LevelOneLogic::FOODS_TO_FIND + 1);
  EXPECT_FALSE(H().GetEngine().Scenes().SwitchPending()) << "the winning tap pressed play again";
  EXPECT_FALSE(LevelProgressManager::NextLevel.has_value());
  // A tap on the shown button does play again.
  H().PressAt(playAgain.Center());
  EXPECT_EQ(LevelProgressManager::NextLevel, "SceneOne");
}

TEST_F(LevelOneTest, RepeatAfterAWrongTapAsksForTheSameFoodInItsOwnVoiceAndWords) {
  for (const char* language : {"English", "Bulgarian"}) {
    SCOPED_TRACE(language);
    Load({.language = language});
    ASSERT_TRUE(H().PressButton("SkipButton"));
    ASSERT_TRUE(H().RunUntil([&] { return Level().canPlay; }, 15.0));
    ASSERT_TRUE(H().PressButton("PlayButton"));
    const std::string food = Asked();
    // With a prompt missing from the table this becomes "?", and the wait for the typed text below
    // runs out and fails.
    const std::string prompt = engine::Localization::GetText(keys::FoodItemText(food)).value_or("?");
    // Voice and typing end at different times, so both are awaited before the wrong taps begin.
    ASSERT_TRUE(H().RunUntil([&] { return !CameraAudio().IsPlaying() && Typed() == prompt; }, 5.0));
    // Two wrong taps, one while the refusal still sounds, then repeat, twice over.
    for (int round = 0; round < 2; ++round) {
      ASSERT_TRUE(H().TapObject(SomeFoodOtherThan(food)));
      ASSERT_TRUE(H().TapObject(SomeFoodOtherThan(food)));
      EXPECT_EQ(ClipName(), "No");
      ASSERT_TRUE(H().RunUntil([&] { return !CameraAudio().IsPlaying(); }, 2.0));
      // As in the full playthrough, the repeat button needs one frame after the voice has ended
      // before it can be pressed.
      H().Step();
      ASSERT_TRUE(H().PressButton("RepeatButton"));
      EXPECT_EQ(ClipName(), "Food");
      EXPECT_EQ(CameraTerm(), "FoodAudio" + food);
      EXPECT_TRUE(CameraAudio().IsPlaying());
      EXPECT_EQ(Asked(), food);
      ASSERT_TRUE(H().RunUntil([&] { return !CameraAudio().IsPlaying() && Typed() == prompt; }, 5.0))
          << "typed: " << Typed();
    }
    // Lets the next language start from a fresh harness. gtest calls TearDown once more after the
    // test, which then finds nothing left to destroy.
    TearDown();
  }
}

TEST_F(LevelOneTest, SkippingTheDialogueStartsTheLevelAndAGroupLeavesWhole) {
  Load();
  ASSERT_TRUE(H().TapObject("GameObjects/Girl"));
  ASSERT_TRUE(H().PressButton("SkipButton"));
  ASSERT_TRUE(Level().Enabled());
  EXPECT_FALSE(Shown("GameObjects/Mother"));
  ASSERT_TRUE(H().RunUntil([&] { return Level().canPlay; }, 6.0));
  ASSERT_TRUE(H().PressButton("PlayButton"));
  // Ask for the apples, a group of two pieces in a group object of that name, and then the
  // banana, which sits alone in its box.
  auto ask = [&](const std::string& tag) {
    // The index is looked up anew for each call, because finding a food shortens the list and
    // shifts those behind it. Setting chosenTagInt replaces the random draw, so the test can
    // choose its food.
    const auto& foods = Level().theStrings;
    const auto at = std::find_if(foods.begin(), foods.end(), [&](const FoodInfo& food) { return food.Tag == tag; });
    ASSERT_NE(at, foods.end());
    Level().chosenTagInt = static_cast<std::int32_t>(at - foods.begin());
  };
  ask("Apples");
  ASSERT_TRUE(H().TapObject("GameObjects/BoxA/Apples/Apples"));
  EXPECT_EQ(Level().countDown, 1);
  H().Step();
  // One of the two pieces was tapped, yet the group object is gone and the other piece with it.
  EXPECT_EQ(H().Find("GameObjects/BoxA/Apples"), nullptr);
  ask("Banana");
  ASSERT_TRUE(H().TapObject("GameObjects/BoxA/Banana"));
  EXPECT_EQ(Level().countDown, 2);
  H().Step();
  EXPECT_EQ(H().Find("GameObjects/BoxA/Banana"), nullptr);
  // The banana's parent is a box shared with other foods, so only the banana may go: the box and
  // the broccoli stay.
  EXPECT_NE(H().Find("GameObjects/BoxA"), nullptr);
  EXPECT_NE(H().Find("GameObjects/BoxA/Broccoli"), nullptr);
}

TEST_F(LevelOneTest, EachPlayAsksTenDifferentFoodsDrawnAtRandomInBothLanguages) {
  // Holds the whole order of each play, so two plays that ask alike fall together and the size
  // check at the end fails.
  std::set<std::vector<std::string>> plays;
  for (std::uint64_t seed = 1; seed <= 4; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // Seeds 1 and 3 play in English, 2 and 4 in Bulgarian.
    const bool bulgarian = seed % 2 == 0;
    Load({.seed = seed, .language = bulgarian ? "Bulgarian" : "English"});
    ASSERT_TRUE(H().PressButton("SkipButton"));
    const std::vector<std::string> asked = PlayToTheWin();
    EXPECT_TRUE(Shown("GameWin"));
    ASSERT_EQ(asked.size(), 10u);
    EXPECT_EQ(std::set<std::string>(asked.begin(), asked.end()).size(), 10u);
    plays.insert(asked);
    if (bulgarian) {
      H().RunFor(2.0);  // the last prompt types on to its end
      EXPECT_EQ(Typed(), engine::Localization::GetText(keys::FoodItemText(asked.back())).value_or("?"));
    }
    TearDown();
  }
  EXPECT_EQ(plays.size(), 4u);
  // The order that would come out if foods were taken from the front of the list instead of drawn.
  const std::vector<std::string> inListOrder(LevelOneLogic::FoodTags().begin(), LevelOneLogic::FoodTags().begin() + 10);
  EXPECT_FALSE(plays.contains(inListOrder));
}

TEST_F(LevelOneTest, ContainersSwapAmongTheirOwnKindsSpawnPointsAndStayUpright) {
  // Where each container stands in the scene file: the spawn points of its kind.
  const std::map<std::string, std::pair<std::string, float>> start = {
      {"BoxA", {"Box", -2.0f}}, {"BowlA", {"Bowl", -1.0f}}, {"Bucket", {"Bucket", 0.0f}},
      {"BowlB", {"Bowl", 1.0f}}, {"BoxB", {"Box", 2.0f}},
  };
  // Collects where BoxA stands over all seeds. Its kind has two places, -2 and 2, and both must
  // turn up.
  std::set<float> boxAPlaces;
  for (std::uint64_t seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Load({.seed = seed});
    std::map<std::string, std::set<float>> taken;
    for (const auto& [name, kindAndX] : start) {
      const engine::Transform& container = H().Find("GameObjects/" + name)->GetTransform();
      const float x = container.Position().x;
      std::set<float> kindPlaces;
      for (const auto& [other, otherKind] : start) {
        // Gathers the places allowed for this kind: -2 and 2 for a box, -1 and 1 for a bowl, and 0
        // alone for the bucket, which therefore can't move.
        if (otherKind.first == kindAndX.first) kindPlaces.insert(otherKind.second);
      }
      EXPECT_TRUE(kindPlaces.contains(x)) << name << " at " << x;
      // insert reports false when the place is already in the set, which means another container
      // of the same kind stands there.
      EXPECT_TRUE(taken[kindAndX.first].insert(x).second) << name << " shares its place";
      // The dot product of two unit vectors is 1 only when they point the same way, so a tilted
      // container fails while a turn about the vertical axis passes.
      EXPECT_NEAR(glm::dot(container.Up(), glm::vec3(0, 1, 0)), 1.0f, 1e-5f);
      if (name == "BoxA") boxAPlaces.insert(x);
    }
    // Each container claims one spawn point, which then carries the "used" tag: 2 boxes, 2 bowls
    // and 1 bucket make 5, and no box point keeps its old tag.
    EXPECT_EQ(H().GetEngine().FindAllWithTag("UsedSpawnPoint").size(), 5u);
    EXPECT_TRUE(H().GetEngine().FindAllWithTag("SpawnPointsBoxes").empty());
    TearDown();
  }
  EXPECT_EQ(boxAPlaces.size(), 2u);  // the boxes swapped in some plays and not in others
}

// Broken scene content: each case is logged as an error naming the object and the scene, and
// the level still plays to its win.
TEST_F(LevelOneTest, BrokenContentIsLoggedWithTheObjectAndTheSceneAndTheLevelStillEnds) {
  struct Case {
    const char* name;
    LoadOptions options;
    std::string error;
  };
  const std::string rootCorn =
      "  - name: Corn\n    position: [0, 0.6, -1]\n    scale: 0.12\n    components:\n      - type: SphereCollider\n"
      "  - name: DialogueSystem\n";
  // The edits match text in the scene file exactly, indentation and line end included. rootCorn
  // ends with the very line it replaces, so that edit inserts a corn at the root, with no parent,
  // ahead of DialogueSystem.
  const Case cases[] = {
      {"too few spawn points", {.brokenRoot = true},
       "SceneOne: too few spawn points tagged 'SpawnPointsBuckets' for the 'Bucket' containers; 'Bucket' stays"},
      {"a food without a pointer", {.edits = {{"          - GameObjects/Pointers/Corn\n", ""}}},
       "SceneOne: no pointer named 'Corn' in the gamePointers of 'DialogueSystem'"},
      {"a food without a parent", {.edits = {{"  - name: DialogueSystem\n", rootCorn}}},
       "SceneOne: the food 'Corn' has no parent object"},
      {"a missing prompt",
       {.edits = {{"phrases/InLevelBar.csv]", "phrases/InLevelBar.csv, phrases/LevelOneBroken.csv]"}},
        .brokenRoot = true},
       "SceneOne: no prompt 'SCENEONE_GAME_CORN' in English for the food 'Corn'"},
      {"a food with nothing to tap", {.edits = {{"          - name: Corn\n", "          - name: Cornflakes\n"}}},
       "SceneOne: no food 'Corn' to tap"},
      {"a missing scene reference", {.edits = {{"        mother: GameObjects/Mother\n", ""}}},
       "SceneOne: LevelOneLogic on 'DialogueSystem' has no mother"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Foods are drawn at random, so corn may or may not be asked for in a given play. The error is
    // expected with each seed, so it must not depend on the draw.
    for (std::uint64_t seed = 1; seed <= 3; ++seed) {
      // A new capture for each play, so that an error logged by an earlier seed or case can't
      // satisfy this one.
      engine::LogCapture capture;
      LoadOptions options = c.options;
      options.seed = seed;
      Load(options);
      ASSERT_TRUE(H().PressButton("SkipButton"));
      const std::vector<std::string> asked = PlayToTheWin();
      EXPECT_TRUE(capture.Contains(c.error, engine::LogLevel::Error)) << capture.Joined();
      EXPECT_TRUE(Shown("GameWin"));
      EXPECT_EQ(asked.size(), 10u);
      if (std::string(c.name) == "a food with nothing to tap") {
        // A food that can't be tapped would block the level, so it must not be asked for at all;
        // ten others still are.
        EXPECT_EQ(std::count(asked.begin(), asked.end(), "Corn"), 0);
      }
      if (std::string(c.name) == "too few spawn points") {
        // With no spawn point to go to, the bucket keeps the place the scene file gave it.
        EXPECT_EQ(H().Find("GameObjects/Bucket")->GetTransform().Position(), glm::vec3(0.0f));
      }
      TearDown();
    }
  }
}

}  // namespace
}  // namespace game::testing
