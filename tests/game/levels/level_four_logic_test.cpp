#include "game/levels/scene_four/level_four_logic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/anim.h"
#include "engine/camera/camera.h"
#include "engine/core/engine.h"
#include "engine/graphics/graphics.h"
#include "engine/physics/physics.h"
#include "game/dialogue/dialogue_system.h"
#include "game/dialogue/in_game_ui_controller.h"
#include "tests/game/levels/levels_fixture.h"

namespace game::testing {
namespace {

// The lines of the fixture's table: two of the dialogue, then one per tap.
const std::vector<std::string> kLines = {
    "Come in, my dear.",           "Good day, Grandmother!",     "Come closer, child.",
    "Grandmother, what a big hat!", "The better to keep me warm.", "What big eyes you have!",
    "The better to see you with.", "What big hands you have!",   "The better to hug you with.",
    "What big teeth you have!",    "The better to eat you with!",
};
constexpr int kDialoguePhase = 2;

class LevelFourTest : public LevelSceneTest {
 protected:
  void LoadRoom(LevelLoad load = {}) {
    load.fixture = "LevelFourTest";
    load.sceneName = "SceneFour";
    Load(load);
    logic_ = H().FindComponent<LevelFourLogic>("DialogueSystem");
    dialogue_ = H().FindComponent<DialogueSystem>("DialogueSystem");
    ASSERT_NE(logic_, nullptr);
    ASSERT_NE(dialogue_, nullptr);
  }

  // Waits until a tap may start the next line: the voice over and the line passed on.
  void WaitForTurn() {
    ASSERT_TRUE(H().RunUntil([&] { return dialogue_->IsBetweenLines() && !CameraAudio().IsPlayingOrPaused(); }, 5.0));
  }
  // The dialogue phase: the wolf's line, then the girl's, then the hand-over.
  void FinishDialogue() {
    ASSERT_TRUE(H().TapObject("GameObjects/Wolf"));
    WaitForTurn();
    ASSERT_TRUE(H().TapObject("GameObjects/Girl"));
    WaitForTurn();
    ASSERT_FALSE(dialogue_->Enabled());
    ASSERT_TRUE(logic_->Enabled());
    H().Step();  // the level's first frame
  }
  // A press where the object stands, whether or not its collider takes taps.
  void TapWhere(const std::string& path) {
    const glm::vec3 screen = engine::Camera::Main()->WorldToScreenPoint(H().Find(path)->GetTransform().Position());
    H().PressAt(glm::vec2(screen.x, screen.y));
  }
  // Taps the object whose turn it is, once the previous line is over.
  void TapCurrent() {
    WaitForTurn();
    ASSERT_NE(logic_->currentGameObject.Get(), nullptr);
    ASSERT_TRUE(H().TapObject(logic_->currentGameObject->Name())) << logic_->currentGameObject->Name();
  }
  // The line typed out in full, once the typing is done.
  std::string TypedLine() {
    H().RunUntil([&] { return !CameraAudio().IsPlayingOrPaused(); }, 5.0);
    return DialogueText();
  }
  const engine::Texture* IconSprite() { return H().FindComponent<engine::Image>("HintCanvas/Icon")->sprite.get(); }
  bool IconShown() { return Shown("HintCanvas/Icon"); }
  bool ColliderOn(const std::string& path) { return H().FindComponent<engine::Collider>(path)->Enabled(); }

  LevelFourLogic* logic_ = nullptr;
  DialogueSystem* dialogue_ = nullptr;
};

// The questions as a child plays them: taps out of turn, taps while a voice plays, the nine
// taps in order with their lines, animations and icons, a pause, a repeat after the hand-over,
// and the outro leading on to the next scene.
TEST_F(LevelFourTest, PlaythroughFromTheHandOverToTheOutro) {
  LoadRoom();
  FinishDialogue();
  EXPECT_FALSE(IconShown());
  EXPECT_EQ(logic_->currentGameObject.Get(), H().Find("GameObjects/Wolf"));

  // The girl before the wolf does nothing.
  ASSERT_TRUE(H().TapObject("GameObjects/Girl"));
  H().Step();
  EXPECT_EQ(logic_->lineNumber, 0);
  EXPECT_FALSE(CameraAudio().IsPlaying());

  // Tap 1, the wolf: the first line after the dialogue, with "Talk"; his collider goes for good.
  ASSERT_TRUE(H().TapObject("GameObjects/Wolf"));
  EXPECT_EQ(logic_->lineNumber, 1);
  EXPECT_TRUE(CameraPlays("Line1"));
  EXPECT_TRUE(AnimatorOf("GameObjects/Wolf").GetBool("Talk"));
  EXPECT_FALSE(AnimatorOf("GameObjects/Wolf").GetBool("Idle"));
  EXPECT_FALSE(ColliderOn("GameObjects/Wolf"));
  EXPECT_TRUE(ColliderOn("GameObjects/Girl"));
  EXPECT_FALSE(IconShown());
  // The girl while the wolf still speaks is ignored, and not kept for later.
  ASSERT_TRUE(H().TapObject("GameObjects/Girl"));
  EXPECT_EQ(logic_->lineNumber, 1);
  EXPECT_EQ(TypedLine(), kLines[kDialoguePhase]);
  WaitForTurn();
  EXPECT_EQ(logic_->lineNumber, 1);
  EXPECT_FALSE(AnimatorOf("GameObjects/Wolf").GetBool("Talk"));

  // Tap 2, the girl: the hat's icon, and only the hat counts now.
  TapCurrent();
  EXPECT_EQ(logic_->lineNumber, 2);
  EXPECT_TRUE(AnimatorOf("GameObjects/Girl").GetBool("Talk"));
  EXPECT_EQ(TypedLine(), kLines[kDialoguePhase + 1]);
  EXPECT_TRUE(IconShown());
  EXPECT_EQ(IconSprite(), logic_->hatS.get());
  EXPECT_FALSE(ColliderOn("GameObjects/Girl"));
  EXPECT_TRUE(ColliderOn("GameObjects/Wolf/Hat"));
  WaitForTurn();
  for (const char* wrong : {"GameObjects/Wolf/Teeth", "GameObjects/Girl", "GameObjects/Wolf/Glasses"}) {
    SCOPED_TRACE(wrong);
    TapWhere(wrong);
    H().Step();
    EXPECT_EQ(logic_->lineNumber, 2);
    EXPECT_FALSE(CameraAudio().IsPlaying());
  }

  // Tap 3, the hat: it vanishes with the icon, and the wolf answers with "Talk".
  ASSERT_TRUE(H().TapObject("GameObjects/Wolf/Hat"));
  EXPECT_EQ(logic_->lineNumber, 3);
  EXPECT_FALSE(Shown("GameObjects/Wolf/Hat"));
  EXPECT_FALSE(IconShown());
  EXPECT_TRUE(AnimatorOf("GameObjects/Wolf").GetBool("Talk"));
  EXPECT_EQ(logic_->currentGameObject.Get(), H().Find("GameObjects/Girl"));
  EXPECT_TRUE(ColliderOn("GameObjects/Girl"));

  // Paused mid-line: the voice holds, and a tap on the girl waits for nothing.
  H().RunFor(0.3);
  Pause();
  H().RunFor(2.0);
  ASSERT_TRUE(H().TapObject("GameObjects/Girl"));
  H().Step();
  EXPECT_EQ(logic_->lineNumber, 3);
  Resume();
  EXPECT_EQ(TypedLine(), kLines[kDialoguePhase + 2]);
  WaitForTurn();

  // Repeat after the hand-over replays the hat's answer by the wolf; the level's turn stays.
  H().Step();  // the bar makes repeat pressable again
  ASSERT_TRUE(H().PressButton("RepeatButton"));
  EXPECT_TRUE(CameraPlays("Line1"));
  EXPECT_EQ(TypedLine(), kLines[kDialoguePhase + 2]);
  WaitForTurn();
  EXPECT_EQ(logic_->lineNumber, 3);
  EXPECT_EQ(logic_->currentGameObject.Get(), H().Find("GameObjects/Girl"));
  EXPECT_EQ(dialogue_->lineNumber, kDialoguePhase + 3);

  // Taps 4 to 8: glasses with "Eyes", hands with "Hands", and each piece's icon in its turn.
  struct Turn {
    const char* piece;
    std::shared_ptr<engine::Texture> LevelFourLogic::*sprite;
    const char* animation;
  };
  for (const Turn& turn : {Turn{"GameObjects/Wolf/Glasses", &LevelFourLogic::glassesS, "Eyes"},
                           Turn{"GameObjects/Wolf/Hands", &LevelFourLogic::handsS, "Hands"}}) {
    SCOPED_TRACE(turn.piece);
    TapCurrent();  // the girl asks
    EXPECT_EQ(TypedLine(), kLines[kDialoguePhase + logic_->lineNumber - 1]);
    EXPECT_EQ(IconSprite(), (logic_->*turn.sprite).get());
    EXPECT_TRUE(IconShown());
    WaitForTurn();
    ASSERT_TRUE(H().TapObject(turn.piece));
    EXPECT_TRUE(AnimatorOf("GameObjects/Wolf").GetBool(turn.animation));
    EXPECT_FALSE(AnimatorOf("GameObjects/Wolf").GetBool("Talk"));
    EXPECT_FALSE(Shown(turn.piece));
    EXPECT_FALSE(IconShown());
    EXPECT_EQ(TypedLine(), kLines[kDialoguePhase + logic_->lineNumber - 1]);
    WaitForTurn();
    EXPECT_FALSE(AnimatorOf("GameObjects/Wolf").GetBool(turn.animation));
  }
  TapCurrent();  // the girl asks about the teeth
  EXPECT_EQ(logic_->lineNumber, 8);
  EXPECT_EQ(IconSprite(), logic_->teethS.get());

  // Tap 9, the teeth: the last line with "Teeth", the icon hidden and the outro started.
  WaitForTurn();
  ASSERT_TRUE(H().TapObject("GameObjects/Wolf/Teeth"));
  EXPECT_EQ(logic_->lineNumber, 9);
  EXPECT_TRUE(AnimatorOf("GameObjects/Wolf").GetBool("Teeth"));
  EXPECT_FALSE(IconShown());
  EXPECT_TRUE(InGameUIController::Instance()->IsRoutineRunning("OutroCoroutine"));
  EXPECT_EQ(TypedLine(), kLines.back());
  // Further taps do nothing.
  WaitForTurn();
  ASSERT_TRUE(H().TapObject("GameObjects/Wolf/Teeth"));
  EXPECT_EQ(logic_->lineNumber, 9);
  EXPECT_EQ(dialogue_->lineNumber, static_cast<int>(kLines.size()));
  ASSERT_TRUE(H().RunUntil([&] { return LevelProgressManager::NextLevel.has_value(); }, 15.0));
  EXPECT_EQ(*LevelProgressManager::NextLevel, "SceneFive");
  EXPECT_FALSE(log_.Contains("levels:", engine::LogLevel::Error)) << log_.Joined();
}

// In the frame after a voice has ended its line has not yet passed the turn: a tap on the right
// object then is dropped, not kept, and no line starts over the one ending.
TEST_F(LevelFourTest, ATapBetweenAVoicesEndAndItsLinesEndIsDropped) {
  LoadRoom();
  FinishDialogue();
  ASSERT_TRUE(H().TapObject("GameObjects/Wolf"));
  ASSERT_TRUE(H().RunUntil([&] { return !CameraAudio().IsPlayingOrPaused(); }, 5.0));
  ASSERT_FALSE(dialogue_->IsBetweenLines()) << "the line ends in the next frame";
  ASSERT_TRUE(H().TapObject("GameObjects/Girl"));  // lands in that next frame
  EXPECT_TRUE(dialogue_->IsBetweenLines());
  EXPECT_EQ(logic_->lineNumber, 1);
  EXPECT_EQ(dialogue_->lineNumber, kDialoguePhase + 1);
  H().RunFor(0.5);
  EXPECT_EQ(logic_->lineNumber, 1) << "the dropped tap was not kept";
  EXPECT_FALSE(CameraAudio().IsPlaying());
  // The next tap is the girl's line, by the girl.
  ASSERT_TRUE(H().TapObject("GameObjects/Girl"));
  EXPECT_EQ(logic_->lineNumber, 2);
  EXPECT_TRUE(AnimatorOf("GameObjects/Girl").GetBool("Talk"));
  EXPECT_EQ(TypedLine(), kLines[kDialoguePhase + 1]);
}

// A skip keeps the dialogue's line where it was: the taps go on from there. A skip in the
// middle of a line leaves its voice to finish, and the first tap waits for it.
TEST_F(LevelFourTest, SkipHandsOverWithTheDialoguesLineWhereItWas) {
  {
    SCOPED_TRACE("skip before the first line");
    LoadRoom();
    ASSERT_TRUE(H().PressButton("SkipButton"));
    EXPECT_TRUE(logic_->Enabled());
    H().Step();
    ASSERT_TRUE(H().TapObject("GameObjects/Wolf"));
    EXPECT_EQ(logic_->lineNumber, 1);
    EXPECT_EQ(TypedLine(), kLines[0]);
    TearDown();
  }
  {
    SCOPED_TRACE("skip in the middle of the girl's line");
    LoadRoom();
    ASSERT_TRUE(H().TapObject("GameObjects/Wolf"));
    WaitForTurn();
    ASSERT_TRUE(H().TapObject("GameObjects/Girl"));
    H().RunFor(0.2);
    ASSERT_TRUE(H().PressButton("SkipButton"));
    EXPECT_FALSE(dialogue_->waitingForNextInteraction) << "the stopped line never passed the turn";
    EXPECT_TRUE(dialogue_->IsBetweenLines());
    EXPECT_TRUE(CameraPlays("Line2")) << "the voice plays on";
    H().Step();
    ASSERT_TRUE(H().TapObject("GameObjects/Wolf"));
    EXPECT_EQ(logic_->lineNumber, 0) << "the voice has not ended";
    ASSERT_TRUE(H().RunUntil([&] { return !CameraAudio().IsPlayingOrPaused(); }, 2.0));
    ASSERT_TRUE(H().TapObject("GameObjects/Wolf"));
    EXPECT_EQ(logic_->lineNumber, 1);
    EXPECT_EQ(TypedLine(), kLines[1]) << "the cut line plays again, now for the level";
  }
}

// Broken rooms: each logs an error naming the object and the scene, and the questions can still
// be played to the end (a missing piece's turn goes to the wolf; a missing icon shows nothing).
TEST_F(LevelFourTest, BrokenRoomsAreLoggedAndStillPlayable) {
  struct Case {
    std::string name;
    std::vector<std::pair<std::string, std::string>> edits;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"no hat", {{"hat: GameObjects/Wolf/Hat", "hat:"}},
       "SceneFour: LevelFourLogic on 'DialogueSystem' has no disguise piece 'hat'"},
      {"teeth without a collider",
       {{R"(          - name: Teeth
            tag: Teeth
            position: [0, 0.7, 0.75]
            components:
              - type: BoxCollider
                size: [0.2, 0.1, 0.1]
)",
         R"(          - name: Teeth
            tag: Teeth
            position: [0, 0.7, 0.75]
            components:
)"}},
       "SceneFour: the disguise piece 'Teeth' (teeth) has no collider on itself"},
      {"no glasses icon", {{"glassesS: Textures/LevelFourTest/Glasses", "glassesS:"}},
       "SceneFour: LevelFourLogic on 'DialogueSystem' has no icon sprite 'glassesS'"},
      {"no icon image", {{"icon: HintCanvas/Icon", "icon:"}},
       "SceneFour: LevelFourLogic on 'DialogueSystem' has no icon image"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoadRoom({.edits = c.edits});
    FinishDialogue();
    EXPECT_TRUE(log_.Contains(c.error, engine::LogLevel::Error)) << log_.Joined();
    for (int tap = 1; tap <= LevelFourLogic::LAST_TAP; ++tap) {
      SCOPED_TRACE(tap);
      TapCurrent();
      ASSERT_EQ(logic_->lineNumber, tap);
      if (tap == 4) {
        EXPECT_EQ(IconShown(), c.name != "no glasses icon" && c.name != "no icon image");
      }
    }
    EXPECT_TRUE(InGameUIController::Instance()->IsRoutineRunning("OutroCoroutine"));
    TearDown();
  }
}

}  // namespace
}  // namespace game::testing
