#include "game/levels/scene_three/level_three_logic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "engine/anim/anim.h"
#include "engine/tween/tween.h"
#include "game/dialogue/dialogue_system.h"
#include "game/dialogue/in_game_ui_controller.h"
#include "game/scene_helpers/smooth_look_at.h"
#include "tests/game/levels/levels_fixture.h"

namespace game::testing {
namespace {

class LevelThreeTest : public LevelSceneTest {
 protected:
  void LoadHouse(LevelLoad load = {}) {
    load.fixture = "LevelThreeTest";
    load.sceneName = "SceneThree";
    Load(load);
    logic_ = H().FindComponent<LevelThreeLogic>("DialogueSystem");
    dialogue_ = H().FindComponent<DialogueSystem>("DialogueSystem");
    ASSERT_NE(logic_, nullptr);
  }

  // The two dialogue lines: the wolf's starts by itself after the knock; the grandmother's is
  // tapped. The last one hands back to the level.
  void FinishDialogue() {
    ASSERT_TRUE(H().RunUntil([&] { return dialogue_->waitingForNextInteraction; }, 5.0));
    ASSERT_TRUE(H().TapObject("GameObjects/Grandmother"));
    ASSERT_TRUE(H().RunUntil([&] { return dialogue_->waitingForNextInteraction; }, 5.0));
    ASSERT_TRUE(logic_->Enabled());
  }
  void WaitForPlayControl() { ASSERT_TRUE(H().RunUntil([&] { return Shown("PlayCanvas/PlayGame"); }, 3.0)); }
  // Skips as the skip control does: the level's own handler first, then the bar's.
  void Skip() { ASSERT_TRUE(H().PressButton("SkipButton")); }
  std::string KeyRock() { return logic_->currentKeyPlace ? logic_->currentKeyPlace->Name() : std::string(); }
  std::string WrongRock() { return KeyRock() == "Rock1" ? "Rock2" : "Rock1"; }

  LevelThreeLogic* logic_ = nullptr;
  DialogueSystem* dialogue_ = nullptr;
};

// The whole scene as a child plays it: a rock before the wolf, the wolf's walk and knock, the
// dialogue, the narration, wrong rocks with repeat and play in between, a pause, the key rock,
// the key, and the outro leading on to the next scene.
TEST_F(LevelThreeTest, PlaythroughFromTheKnockToTheOutro) {
  LoadHouse();
  EXPECT_TRUE(logic_->Enabled());
  EXPECT_FALSE(dialogue_->Enabled());
  EXPECT_TRUE(Shown("GameObjects/WolfPointer"));

  // A rock before the wolf: the try-elsewhere message for half a second, and the refusal.
  ASSERT_TRUE(H().TapObject("GameObjects/Rock1"));
  EXPECT_TRUE(CameraPlays("No"));
  EXPECT_EQ(DialogueText(), "Try another rock!");
  EXPECT_TRUE(Shown("DialogueText"));
  ASSERT_TRUE(H().TapObject("GameObjects/Wolf"));
  EXPECT_FALSE(logic_->dialogueHasFinished) << "taps wait while the message shows";
  H().RunFor(LevelThreeLogic::TRY_AGAIN_SECONDS);
  EXPECT_FALSE(Shown("DialogueText"));

  // The wolf: his pointer goes, he walks to the door step turning about, and knocks.
  const engine::SceneObject* wolf = H().Find("GameObjects/Wolf");
  const glm::vec3 facing = wolf->GetTransform().Forward();
  ASSERT_TRUE(H().TapObject("GameObjects/Wolf"));
  const double tapped = Now();
  EXPECT_FALSE(Shown("GameObjects/WolfPointer"));
  EXPECT_TRUE(AnimatorOf("GameObjects/Wolf").GetBool("Walk"));
  EXPECT_FALSE(logic_->Enabled());
  ASSERT_TRUE(H().TapObject("GameObjects/Rock2"));
  EXPECT_FALSE(CameraPlays("No")) << "no taps during the walk";
  ASSERT_TRUE(H().RunUntil([&] { return CameraPlays("Knock"); }, 3.0));
  EXPECT_NEAR(Now() - tapped, LevelThreeLogic::WALK_SECONDS, 1.0 / 30.0 + 1e-6);
  EXPECT_TRUE(AnimatorOf("GameObjects/Wolf").GetBool("Knock"));
  EXPECT_FALSE(AnimatorOf("GameObjects/Wolf").GetBool("Walk"));
  const glm::vec3 step = wolf->GetTransform().LocalPosition();
  EXPECT_NEAR(glm::distance(step, LevelThreeLogic::KNOCK_SPOT), 0.0f, 1e-4f);
  EXPECT_NEAR(glm::dot(wolf->GetTransform().Forward(), facing), -1.0f, 1e-4f) << "turned about";

  // The first line 3.5 s after the tap, with "Talk" on the wolf.
  ASSERT_TRUE(H().RunUntil([&] { return dialogue_->Enabled(); }, 3.0));
  EXPECT_NEAR(Now() - tapped, 3.5, 1.0 / 30.0 + 1e-6);
  EXPECT_FALSE(AnimatorOf("GameObjects/Wolf").GetBool("Knock"));
  EXPECT_FALSE(dialogue_->waitingForNextInteraction);
  EXPECT_TRUE(CameraPlays("Line1"));
  EXPECT_TRUE(AnimatorOf("GameObjects/Wolf").GetBool("Talk"));
  EXPECT_TRUE(Shown("DialogueText")) << "the message hid the box; the dialogue needs it";
  const glm::vec3 pointer = H().Find("GameObjects/WolfPointer")->GetTransform().LocalPosition();
  EXPECT_NEAR(glm::distance(pointer, glm::vec3(-2.2f, 1.1f, 0.5f)), 0.0f, 1e-4f);
  // Repeat during the dialogue is the dialogue's: the task is not yet given.
  FinishDialogue();

  // The key game: the key hides under any rock but the last, and the task is narrated.
  EXPECT_NE(KeyRock(), "");
  EXPECT_NE(KeyRock(), "Rock4");
  EXPECT_TRUE(CameraPlays("Task"));
  EXPECT_FALSE(logic_->canPlay);
  ASSERT_TRUE(H().TapObject("GameObjects/" + KeyRock()));
  EXPECT_TRUE(Shown("GameObjects/" + KeyRock())) << "no taps during the narration";
  WaitForPlayControl();
  EXPECT_EQ(DialogueText(), "Find the key!");
  EXPECT_TRUE(logic_->heardIntro);

  // A wrong rock, then repeat: the task's narration again, not the refusal.
  ASSERT_TRUE(H().TapObject("GameObjects/" + WrongRock()));
  EXPECT_TRUE(CameraPlays("No"));
  EXPECT_EQ(DialogueText(), "Try another rock!");
  ASSERT_TRUE(H().RunUntil([&] { return !CameraAudio().IsPlaying(); }, 1.0));
  H().Step();  // the bar makes repeat pressable again
  ASSERT_TRUE(H().PressButton("RepeatButton"));
  EXPECT_TRUE(CameraPlays("Task"));
  EXPECT_TRUE(Shown("DialogueText"));
  H().RunFor(LevelThreeLogic::TRY_AGAIN_SECONDS + 0.1);
  EXPECT_TRUE(Shown("DialogueText")) << "the narration keeps its text box";
  WaitForPlayControl();

  // Play clears the box and gives the repeat control's place to skip; a wrong rock again
  // shows its message again.
  ASSERT_TRUE(H().PressButton("PlayCanvas/PlayGame"));
  EXPECT_EQ(DialogueText(), "");
  EXPECT_FALSE(Shown("PlayCanvas/PlayGame"));
  EXPECT_FALSE(Shown("RepeatButton"));
  EXPECT_EQ(H().Find("SkipButton")->GetTransform().Position(), H().Find("RepeatButton")->GetTransform().Position());
  ASSERT_TRUE(H().TapObject("GameObjects/" + WrongRock()));
  EXPECT_EQ(DialogueText(), "Try another rock!");
  EXPECT_TRUE(Shown("DialogueText"));
  H().RunFor(LevelThreeLogic::TRY_AGAIN_SECONDS + 0.1);

  // Paused, the key rock does nothing; resumed, it gives up the key.
  Pause();
  ASSERT_TRUE(H().TapObject("GameObjects/" + KeyRock()));
  H().Step();
  Resume();
  const std::string keyRock = KeyRock();
  ASSERT_NE(keyRock, "") << "the paused tap found the key";
  const glm::vec3 rockAt = H().Find("GameObjects/" + keyRock)->GetTransform().Position();
  ASSERT_TRUE(H().TapObject("GameObjects/" + keyRock));
  EXPECT_TRUE(CameraPlays("Yes"));
  EXPECT_EQ(DialogueText(), "Take the key!");
  EXPECT_TRUE(Shown("DialogueText"));
  ASSERT_TRUE(Shown("GameObjects/DoorKey"));
  const engine::SceneObject* key = H().Find("GameObjects/DoorKey");
  EXPECT_NEAR(glm::distance(key->GetTransform().Position(), rockAt + glm::vec3(0, LevelThreeLogic::KEY_RISE, 0)), 0.0f, 1e-5f);
  EXPECT_EQ(H().FindComponent<SmoothLookAt>("GameObjects/DoorKey")->targetObject.Get(), H().Find("CameraTracker"));
  H().Step();
  EXPECT_EQ(H().Find("GameObjects/" + keyRock), nullptr) << "the key rock is removed";
  H().RunFor(1.0);
  EXPECT_EQ(DialogueText(), "Take the key!") << "the message stays";

  // The key wins: the outro, then the next scene's story intro.
  ASSERT_TRUE(H().TapObject("GameObjects/DoorKey"));
  EXPECT_TRUE(CameraPlays("Yes"));
  EXPECT_FALSE(logic_->Enabled());
  EXPECT_TRUE(InGameUIController::Instance()->IsRoutineRunning("OutroCoroutine"));
  ASSERT_TRUE(H().RunUntil([&] { return LevelProgressManager::NextLevel.has_value(); }, 15.0));
  EXPECT_EQ(*LevelProgressManager::NextLevel, "SceneFour");
  EXPECT_FALSE(log_.Contains("levels:", engine::LogLevel::Error)) << log_.Joined();
}

// A skip while the wolf still waits leads to the key game's narration, not out of the scene;
// a skip during the walk, or in the key game, moves on to the next scene.
TEST_F(LevelThreeTest, SkipWhileTheWolfWaitsStartsTheKeyGame) {
  LoadHouse();
  Skip();
  EXPECT_EQ(H().ActiveSceneName(), "SceneThree");
  EXPECT_FALSE(LevelProgressManager::NextLevel.has_value());
  EXPECT_TRUE(logic_->Enabled());
  EXPECT_FALSE(dialogue_->Enabled());
  EXPECT_EQ(dialogue_->lineNumber, 0) << "the dialogue never played";
  EXPECT_NE(KeyRock(), "");
  EXPECT_TRUE(CameraPlays("Task"));
  EXPECT_FALSE(Shown("GameObjects/WolfPointer"));
  WaitForPlayControl();
  // The wolf's walk is passed by for good.
  ASSERT_TRUE(H().TapObject("GameObjects/Wolf"));
  EXPECT_FALSE(AnimatorOf("GameObjects/Wolf").GetBool("Walk"));
  Skip();
  EXPECT_EQ(LevelProgressManager::NextLevel.value_or(""), "SceneFour");
}

TEST_F(LevelThreeTest, SkipDuringTheWalkMovesOnToTheNextScene) {
  LoadHouse();
  ASSERT_TRUE(H().TapObject("GameObjects/Wolf"));
  H().RunFor(0.5);
  Skip();
  EXPECT_EQ(LevelProgressManager::NextLevel.value_or(""), "SceneFour");
}

// Before the dialogue has handed back there is no task to repeat: repeat never narrates it.
TEST_F(LevelThreeTest, RepeatBeforeTheKeyGameNarratesNothing) {
  LoadHouse();
  ASSERT_TRUE(H().PressButton("RepeatButton"));
  EXPECT_FALSE(CameraAudio().IsPlaying());
  EXPECT_FALSE(logic_->IsRoutineRunning("FirstAudio"));
  EXPECT_TRUE(logic_->canPlay);
}

// The key's rock over several seeds: never the last of rocksList when there are two or more,
// always the only one when there is one.
TEST_F(LevelThreeTest, TheLastRockNeverHidesTheKeyWhenThereAreTwoOrMore) {
  struct Case {
    std::string rocks;
    std::set<std::string> allowed;
    std::size_t distinctAtLeast;
  };
  const std::vector<Case> cases = {
      {"[GameObjects/Rock1, GameObjects/Rock2, GameObjects/Rock3, GameObjects/Rock4]", {"Rock1", "Rock2", "Rock3"}, 3},
      {"[GameObjects/Rock3, GameObjects/Rock1]", {"Rock3"}, 1},
      {"[GameObjects/Rock2]", {"Rock2"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rocks);
    std::set<std::string> chosen;
    for (std::uint64_t seed = 1; seed <= 12; ++seed) {
      LoadHouse({.edits = {{"[GameObjects/Rock1, GameObjects/Rock2, GameObjects/Rock3, GameObjects/Rock4]", c.rocks}},
                 .seed = seed});
      Skip();
      chosen.insert(KeyRock());
      TearDown();
    }
    for (const std::string& rock : chosen) EXPECT_TRUE(c.allowed.contains(rock)) << rock;
    EXPECT_GE(chosen.size(), c.distinctAtLeast);
  }
}

// Broken houses: each logs an error naming the object and the scene, and the key can still be
// found and taken.
TEST_F(LevelThreeTest, BrokenHousesAreLoggedAndStillPlayable) {
  {
    SCOPED_TRACE("an empty rocksList");
    LoadHouse({.edits = {{"[GameObjects/Rock1, GameObjects/Rock2, GameObjects/Rock3, GameObjects/Rock4]", "[]"}}});
    EXPECT_TRUE(log_.Contains("SceneThree: LevelThreeLogic on 'DialogueSystem' has an empty rocksList",
                              engine::LogLevel::Error))
        << log_.Joined();
    Skip();
    WaitForPlayControl();
    ASSERT_TRUE(Shown("GameObjects/DoorKey")) << "the key waits in the open";
    ASSERT_TRUE(H().TapObject("GameObjects/DoorKey"));
    EXPECT_TRUE(InGameUIController::Instance()->IsRoutineRunning("OutroCoroutine"));
    TearDown();
  }
  {
    SCOPED_TRACE("a rock whose collider sits on a child");
    LoadHouse({.edits = {{R"(      - name: Rock2
        tag: Rocks
        position: [-0.7, 0, 3.2]
        components:
          - type: MeshRenderer
            mesh: sphere
          - type: SphereCollider
            radius: 0.3)",
                          R"(      - name: Rock2
        tag: Rocks
        position: [-0.7, 0, 3.2]
        components:
          - type: MeshRenderer
            mesh: sphere
        children:
          - name: Pebble
            components:
              - type: SphereCollider
                radius: 0.3)"},
                         {"[GameObjects/Rock1, GameObjects/Rock2, GameObjects/Rock3, GameObjects/Rock4]",
                          "[GameObjects/Rock2, GameObjects/Rock4]"}}});
    EXPECT_TRUE(log_.Contains("SceneThree: the rock 'Rock2' has its collider on its child 'Pebble'", engine::LogLevel::Error))
        << log_.Joined();
    Skip();
    WaitForPlayControl();
    ASSERT_EQ(KeyRock(), "Rock2");
    ASSERT_TRUE(H().TapObject("GameObjects/Rock2/Pebble"));
    EXPECT_TRUE(Shown("GameObjects/DoorKey"));
    H().Step();
    ASSERT_TRUE(H().TapObject("GameObjects/DoorKey"));
    EXPECT_TRUE(InGameUIController::Instance()->IsRoutineRunning("OutroCoroutine"));
  }
}

}  // namespace
}  // namespace game::testing
