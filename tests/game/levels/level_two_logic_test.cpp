#include "game/levels/scene_two/level_two_logic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "engine/anim/anim.h"
#include "engine/camera/camera.h"
#include "game/dialogue/dialogue_system.h"
#include "game/scene_helpers/smooth_look_at.h"
#include "tests/game/levels/levels_fixture.h"

namespace game::testing {
namespace {

class LevelTwoTest : public LevelSceneTest {
 protected:
  void LoadMeadow(LevelLoad load = {}) {
    load.fixture = "LevelTwoTest";
    load.sceneName = "SceneTwo";
    Load(load);
    logic_ = H().FindComponent<LevelTwoLogic>("DialogueSystem");
    dialogue_ = H().FindComponent<DialogueSystem>("DialogueSystem");
    ASSERT_NE(logic_, nullptr);
  }

  // Plays the two dialogue lines (the girl's, then the wolf's), which hands over to the level.
  void PlayDialogue() {
    for (const char* speaker : {"GameObjects/Girl", "GameObjects/Wolf"}) {
      ASSERT_TRUE(H().TapObject(speaker));
      ASSERT_TRUE(H().RunUntil([&] { return dialogue_->waitingForNextInteraction; }, 5.0));
    }
    ASSERT_TRUE(logic_->Enabled());
  }

  std::vector<engine::SceneObject*> Flowers(const std::string& colour = {}) {
    std::vector<engine::SceneObject*> found;
    for (engine::SceneObject* flower : H().Find("GameObjects/Flowers")->GetTransform().Children()) {
      if (!flower->IsDestroyed() && (colour.empty() || flower->Name() == colour)) found.push_back(flower);
    }
    return found;
  }
  // A flower of another colour than `colour`.
  std::string OtherColour(const std::string& colour) {
    for (engine::SceneObject* flower : Flowers()) {
      if (flower->Name() != colour) return flower->Name();
    }
    return {};
  }
  // Taps `flower` through the main camera, at the centre of its collider.
  void Tap(const engine::SceneObject* flower) {
    const glm::vec3 at = engine::Camera::Main()->WorldToScreenPoint(flower->GetTransform().Position());
    H().PressAt(glm::vec2(at.x, at.y));

  }
  // The flower of `colour` (any colour for "") furthest up the screen, above the pause overlay's
  // and the win screen's controls.
  engine::SceneObject* TopFlower(const std::string& colour) {
    const auto flowers = Flowers(colour);
    return *std::max_element(flowers.begin(), flowers.end(), [](const auto* a, const auto* b) {
      return a->GetTransform().Position().z < b->GetTransform().Position().z;
    });
  }
  // Puts `flower` right under the centre of the win screen's control `control` (hidden until
  // the win), where the winning tap lands.
  void MoveUnderWinControl(engine::SceneObject* flower, const std::string& control) {
    H().Find("GameWin")->SetActive(true);
    glm::vec2 centre{0.0f};
    engine::VisitUiElements([&](engine::SceneObject& element, const engine::ScreenRect& rect) {
      if (element.Name() == control) centre = rect.Center();
    });
    H().Find("GameWin")->SetActive(false);
    ASSERT_NE(centre, glm::vec2(0.0f)) << "no " << control;
    const float depth = engine::Camera::Main()->WorldToScreenPoint(flower->GetTransform().Position()).z;
    flower->GetTransform().SetPosition(engine::Camera::Main()->ScreenToWorldPoint(glm::vec3(centre, depth)));
  }
  std::string Asked() { return logic_->currentInfo ? logic_->currentInfo->Tag() : std::string(); }
  std::string Counter(const std::string& colour) { return engine::ui::TextOf(*H().Find("ColourCanvas/" + colour + "/Count")); }
  bool ColourShown(const std::string& colour) { return Shown("ColourCanvas/" + colour); }
  std::vector<std::string> ShownColours() {
    std::vector<std::string> shown;
    for (std::string_view colour : LevelTwoLogic::kColours) {
      if (ColourShown(std::string(colour))) shown.emplace_back(colour);
    }
    return shown;
  }

  LevelTwoLogic* logic_ = nullptr;
  DialogueSystem* dialogue_ = nullptr;
};

// Every flower on a spawn point of its own, upright, turned a whole number of degrees.
void ExpectScattered(const std::vector<engine::SceneObject*>& flowers) {
  std::set<std::pair<long, long>> places;
  for (const engine::SceneObject* flower : flowers) {
    const engine::Transform& pose = flower->GetTransform();
    const glm::vec3 at = pose.Position();
    places.insert({std::lround(at.x * 2.0f), std::lround(at.z * 2.0f)});
    EXPECT_NEAR(at.y, 0.0f, 1e-5f);
    // On the grid of spawn points: whole x, z in steps of half a unit.
    EXPECT_NEAR(at.x, std::round(at.x), 1e-4f) << flower->Name();
    EXPECT_NEAR(at.z * 2.0f, std::round(at.z * 2.0f), 1e-4f) << flower->Name();
    EXPECT_NEAR(glm::dot(pose.Up(), glm::vec3(0, 1, 0)), 1.0f, 1e-5f) << flower->Name() << " is tilted";
    const glm::vec3 forward = pose.Forward();
    double heading = glm::degrees(std::atan2(forward.x, forward.z));
    if (heading < -1e-3) heading += 360.0;
    EXPECT_NEAR(heading, std::round(heading), 1e-2) << flower->Name();
    EXPECT_LT(std::round(heading), 360.0);
  }
  EXPECT_EQ(places.size(), flowers.size()) << "two flowers share a spawn point";
}

TEST_F(LevelTwoTest, ScattersEveryFlowerOnADistinctUprightSpawnPointOverSeveralSeeds) {
  std::set<std::string> layouts;
  for (std::uint64_t seed : {1u, 2u, 3u, 7u, 42u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    LoadMeadow({.seed = seed});
    const auto flowers = Flowers();
    ASSERT_EQ(flowers.size(), 28u);
    ExpectScattered(flowers);
    // The spawn points taken are gone; the others stay for nothing else to take.
    H().Step();
    EXPECT_TRUE(H().GetEngine().FindAllWithTag("UsedSpawnPoint").empty());
    EXPECT_EQ(H().GetEngine().FindAllWithTag("SpawnPointsFlowers").size(), 28u);
    std::string layout;
    for (const engine::SceneObject* flower : flowers) {
      const glm::vec3 at = flower->GetTransform().Position();
      layout += fmt::format("{}:{},{};", flower->Name(), at.x, at.z);
    }
    layouts.insert(layout);
    EXPECT_FALSE(log_.Contains("levels:", engine::LogLevel::Error)) << log_.Joined();
    TearDown();
  }
  EXPECT_EQ(layouts.size(), 5u) << "the seeds should scatter the meadow differently";
}

// The bouquets over several seeds: two to four flowers each, every colour once, "Yellow" last.
TEST_F(LevelTwoTest, AsksEachColourOnceWithTwoToFourFlowersAndYellowAlwaysLast) {
  std::set<std::string> firstColours;
  for (std::uint64_t seed = 1; seed <= 12; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    LoadMeadow({.seed = seed});
    logic_->InitBouquet();
    std::vector<std::string> asked;
    while (logic_->currentInfo && asked.size() < 8) {
      asked.push_back(Asked());
      EXPECT_GE(logic_->currentInfo->Count, 2);
      EXPECT_LE(logic_->currentInfo->Count, 4);
      EXPECT_EQ(Counter(Asked()), std::to_string(logic_->currentInfo->Count));
      EXPECT_EQ(ShownColours(), std::vector<std::string>{Asked()});
      if (logic_->bouqeutList.size() == 1) break;
      logic_->getNextBouquetInfo();
    }
    ASSERT_EQ(asked.size(), 7u);
    EXPECT_EQ(asked.back(), "Yellow");
    EXPECT_EQ(std::set<std::string>(asked.begin(), asked.end()).size(), 7u);
    firstColours.insert(asked.front());
    TearDown();
  }
  EXPECT_FALSE(firstColours.contains("Yellow"));
  EXPECT_GE(firstColours.size(), 3u) << "the first colour should vary with the seed";
}

// The whole level as a child plays it: the dialogue, the wolf leaving, the narration (paused
// half way and repeated), then every bouquet with wrong taps, taps on things that are no
// flowers, a pause, and taps after the win.
TEST_F(LevelTwoTest, PlaythroughFromTheDialogueToTheWinScreen) {
  LoadMeadow();
  EXPECT_FALSE(logic_->Enabled());
  EXPECT_TRUE(ShownColours().empty());
  // Before the start, taps on flowers are no part of any game.
  ASSERT_TRUE(H().TapObject("GameObjects/Flowers/Red"));
  EXPECT_EQ(Flowers().size(), 28u);
  EXPECT_FALSE(CameraAudio().IsPlaying());

  PlayDialogue();
  const double handOver = Now();
  // The wolf walks off, the girl turns to the viewer and narrates the task.
  EXPECT_TRUE(AnimatorOf("GameObjects/Wolf").GetBool("Walk"));
  EXPECT_FALSE(AnimatorOf("GameObjects/Wolf").GetBool("Talk"));
  EXPECT_TRUE(AnimatorOf("GameObjects/Girl").GetBool("Talk"));
  EXPECT_TRUE(H().FindComponent<SmoothLookAt>("GameObjects/Girl")->Enabled());
  EXPECT_TRUE(CameraPlays("Task"));
  EXPECT_FALSE(Shown("ColourCanvas/StartGame"));
  const glm::vec3 wolfStart = H().Find("GameObjects/Wolf")->GetTransform().Position();

  // The text (26 characters, one per 0.05 s) is typed by 1.3 s; the voice lasts 2 s.
  H().RunFor(1.4);
  EXPECT_EQ(DialogueText(), "Pick flowers for bouquets!");
  EXPECT_GT(glm::distance(H().Find("GameObjects/Wolf")->GetTransform().Position(), wolfStart), 0.5f);
  // A pause half way through the voice holds the narration: no start control while paused.
  Pause();
  H().RunFor(3.0);
  EXPECT_FALSE(Shown("ColourCanvas/StartGame"));
  EXPECT_TRUE(CameraAudio().IsPaused());
  Resume();
  const double resumed = Now();
  ASSERT_TRUE(H().RunUntil([&] { return !CameraAudio().IsPlayingOrPaused(); }, 2.0));
  const double voiceEnded = Now();
  EXPECT_NEAR(voiceEnded - resumed, 0.6, 0.1);
  ASSERT_TRUE(H().RunUntil([&] { return Shown("ColourCanvas/StartGame"); }, 2.0));
  EXPECT_NEAR(Now() - voiceEnded, LevelTwoLogic::START_CONTROL_DELAY, 0.05);
  EXPECT_FALSE(AnimatorOf("GameObjects/Girl").GetBool("Talk"));
  // The wolf is hidden after his 5 s walk, at the end of his path.
  ASSERT_TRUE(H().RunUntil([&] { return !Shown("GameObjects/Wolf"); }, 5.0));
  EXPECT_NEAR(Now() - handOver, LevelTwoLogic::WALK_AWAY_SECONDS, 0.05);
  EXPECT_NEAR(glm::distance(H().Find("GameObjects/Wolf")->GetTransform().Position(), glm::vec3(-5, 0, -3)), 0.0f, 0.05f);
  EXPECT_FALSE(AnimatorOf("GameObjects/Wolf").GetBool("Walk"));

  // Repeat while silent narrates the task again, and the start control waits for it.
  ASSERT_TRUE(H().PressButton("RepeatButton"));
  EXPECT_TRUE(CameraPlays("Task"));
  EXPECT_FALSE(Shown("ColourCanvas/StartGame"));
  EXPECT_EQ(dialogue_->lineNumber, 2) << "the bar's repeat no longer replays a dialogue line";
  H().RunFor(0.5);
  EXPECT_FALSE(H().PressButton("RepeatButton")) << "not while the narration plays";
  ASSERT_TRUE(H().RunUntil([&] { return Shown("ColourCanvas/StartGame"); }, 4.0));

  ASSERT_TRUE(H().PressButton("ColourCanvas/StartGame"));
  EXPECT_TRUE(logic_->gameStarted);
  EXPECT_FALSE(Shown("ColourCanvas/StartGame"));
  EXPECT_FALSE(Shown("RepeatButton"));
  EXPECT_TRUE(Shown("UIBarOutline"));
  EXPECT_FALSE(H().FindComponent<engine::Image>("UIBarOutline")->Enabled());
  EXPECT_EQ(H().Find("SkipButton")->GetTransform().Position(), H().Find("RepeatButton")->GetTransform().Position());
  EXPECT_FALSE(Shown("DialogueText"));
  logic_->RepeatTask();
  EXPECT_FALSE(CameraPlays("Task")) << "repeat does nothing once the game has started";

  std::vector<std::string> asked;
  bool pausedOnce = false;
  while (logic_->gameStarted) {
    const std::string colour = Asked();
    ASSERT_FALSE(colour.empty());
    if (asked.empty() || asked.back() != colour) asked.push_back(colour);
    ASSERT_LE(asked.size(), 7u);
    EXPECT_EQ(ShownColours(), std::vector<std::string>{colour});
    const int count = logic_->currentInfo->Count;
    ASSERT_EQ(Counter(colour), std::to_string(count));

    // A flower of another colour: the refusal, nothing picked, the count unchanged.
    const std::string other = OtherColour(colour);
    const std::size_t flowersBefore = Flowers().size();
    ASSERT_TRUE(H().TapObject("GameObjects/Flowers/" + other));
    EXPECT_TRUE(CameraPlays("No"));
    EXPECT_EQ(Counter(colour), std::to_string(count));
    H().Step();
    EXPECT_EQ(Flowers().size(), flowersBefore);
    // Something that is no flower (the girl) does nothing.
    CameraAudio().Stop();
    ASSERT_TRUE(H().TapObject("GameObjects/Girl"));
    EXPECT_FALSE(CameraAudio().IsPlaying());

    // A right flower, once while paused: praised, picked, counted down. (The paused tap is
    // made above the pause overlay's buttons, which take presses as well.)
    engine::SceneObject* flower = TopFlower(colour);
    // The winning flower stands under the win screen's "play again": that tap must not press it.
    if (logic_->bouqeutList.size() == 1 && count == 1) MoveUnderWinControl(flower, "WinPlayAgainButton");
    const bool pauseNow = !pausedOnce && flower->GetTransform().Position().z >= 2.5f;
    if (pauseNow) Pause();
    Tap(flower);
    ASSERT_EQ(H().ActiveSceneName(), "SceneTwo") << "the tap on the " << colour << " flower left the scene";
    if (pauseNow) {
      pausedOnce = true;
      EXPECT_TRUE(CameraPlays("Yes")) << "a tap while paused counts";
      Resume();
    }
    EXPECT_TRUE(CameraPlays("Yes"));
    if (count > 1) {
      EXPECT_EQ(Counter(colour), std::to_string(count - 1));
      EXPECT_EQ(Asked(), colour);
    } else if (logic_->gameStarted) {
      // The bouquet is complete: the next colour shows in the same frame, with its full count.
      EXPECT_NE(Asked(), colour);
      EXPECT_FALSE(ColourShown(colour));
      EXPECT_EQ(ShownColours(), std::vector<std::string>{Asked()});
      EXPECT_EQ(Counter(Asked()), std::to_string(logic_->currentInfo->Count));
    }
    H().Step();
  }
  EXPECT_TRUE(pausedOnce);
  EXPECT_EQ(asked.size(), 7u);
  EXPECT_EQ(asked.back(), "Yellow");
  // The win screen and its narration, once; the winning tap pressed none of its controls.
  H().Step(3);
  EXPECT_EQ(H().ActiveSceneName(), "SceneTwo");
  EXPECT_FALSE(H().GetEngine().Scenes().SwitchPending());
  EXPECT_TRUE(Shown("GameWin"));
  EXPECT_TRUE(CameraPlays("Win"));
  EXPECT_TRUE(ShownColours().empty());
  // A flower tapped above the win screen's controls is no longer picked.
  const std::size_t left = Flowers().size();
  Tap(TopFlower(""));
  ASSERT_EQ(H().ActiveSceneName(), "SceneTwo");
  EXPECT_TRUE(CameraPlays("Win"));
  H().Step();
  EXPECT_EQ(Flowers().size(), left);
  EXPECT_FALSE(log_.Contains("levels:", engine::LogLevel::Error)) << log_.Joined();
}

// A skip during the narration leaves the scene for the next one, as the bar always does once
// the dialogue has handed over.
TEST_F(LevelTwoTest, SkipAfterTheDialogueMovesOnToTheNextScene) {
  LoadMeadow();
  PlayDialogue();
  ASSERT_TRUE(H().PressButton("SkipButton"));
  EXPECT_EQ(LevelProgressManager::NextLevel.value_or(""), "SceneThree");
}

// Repeat during the dialogue replays the dialogue's line, never the task the girl has not yet
// been given.
TEST_F(LevelTwoTest, RepeatDuringTheDialogueReplaysTheLineNotTheTask) {
  LoadMeadow();
  ASSERT_TRUE(H().TapObject("GameObjects/Girl"));
  ASSERT_TRUE(H().RunUntil([&] { return dialogue_->waitingForNextInteraction; }, 5.0));
  ASSERT_TRUE(H().PressButton("RepeatButton"));
  EXPECT_TRUE(CameraPlays("Line1"));
  EXPECT_FALSE(AnimatorOf("GameObjects/Girl").GetBool("Walk"));
  EXPECT_FALSE(H().FindComponent<SmoothLookAt>("GameObjects/Girl")->Enabled());
  EXPECT_FALSE(logic_->IsRoutineRunning("FirstText"));
}

// Broken meadows: each logs an error naming the object and the scene, and the level still plays
// to its end with what there is.
TEST_F(LevelTwoTest, BrokenMeadowsAreLoggedAndStillPlayable) {
  const auto brokenRoot = std::filesystem::temp_directory_path() / ("redhood_level_two_broken-" + std::to_string(::getpid()));
  std::filesystem::create_directories(brokenRoot / "templates" / "SpawnPoints");
  std::ofstream(brokenRoot / "templates" / "SpawnPoints" / "SpawnPointsFlowers.yaml")
      << "template: SpawnPoints/SpawnPointsFlowers\nobjects:\n  - name: NoPointHere\n";
  struct Case {
    std::string name;
    LevelLoad load;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"too few spawn points", {.rootsInFront = {brokenRoot}}, "no spawn point 'SpawnPointsFlowers' left for the flower 'White'"},
      {"one red flower",
       {.edits = {{"{name: Red, tag: Flowers, position: [0, 0, 0]", "{name: Stone, position: [0, 0, 0]"},
                  {"{name: Red, tag: Flowers, position: [0, 0, 1]", "{name: Stone, position: [0, 0, 1]"},
                  {"{name: Red, tag: Flowers, position: [0, 0, 2]", "{name: Stone, position: [0, 0, 2]"}}},
       "only 1 flower(s) 'Red'"},
      {"no counter for pink", {.edits = {{"ColourCanvas/Pink/Count, ", ""}}}, "no counter text for the colour 'Pink'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Resources::Clear();
    LoadMeadow(c.load);
    EXPECT_TRUE(log_.Contains(c.error, engine::LogLevel::Error)) << log_.Joined();
    EXPECT_TRUE(log_.Contains("SceneTwo", engine::LogLevel::Error));
    PlayDialogue();
    ASSERT_TRUE(H().RunUntil([&] { return Shown("ColourCanvas/StartGame"); }, 5.0));
    ASSERT_TRUE(H().PressButton("ColourCanvas/StartGame"));
    for (int taps = 0; logic_->gameStarted && taps < 40; ++taps) {
      const std::string colour = Asked();
      ASSERT_LE(logic_->currentInfo->Count, static_cast<int>(Flowers(colour).size()));
      Tap(TopFlower(colour));
      ASSERT_EQ(H().ActiveSceneName(), "SceneTwo");
      H().Step();
    }
    EXPECT_FALSE(logic_->gameStarted) << "the level could not be won";
    EXPECT_TRUE(Shown("GameWin"));
    TearDown();
  }
  std::filesystem::remove_all(brokenRoot);
}

}  // namespace
}  // namespace game::testing
