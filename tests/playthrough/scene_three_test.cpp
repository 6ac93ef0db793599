// SceneThree played on the real content as a child plays it: the phone finds the table and the
// child taps the ring to place Grandmother's garden, taps a stone too early, then the wolf, who
// walks up to the door step and knocks; the wolf and Grandmother (her voice from the window) talk
// through the door, the wolf asks for help, and the child looks under a wrong stone and then the
// right one and taps the golden key, which ends the scene with the outro. Beside it, what the
// content must hold in both languages: every phrase and voice the scene builds, the stones and
// the hidden key, and the wolf's knocking spot on the door step.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/camera/camera.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/harness/harness.h"
#include "engine/l10n/l10n.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "game/dialogue/dialogue_system.h"
#include "game/levels/scene_three/level_three_logic.h"
#include "game/register.h"
#include "game/shell/level_progress_manager.h"
#include "game/scene_helpers/smooth_look_at.h"
#include "tests/playthrough/story_steps.h"

namespace {

using story_steps::BootPlatformAR;
using story_steps::PlaceOnTheTable;
using story_steps::Tap;

constexpr const char* kDialogueObject = "SceneThreeDialogue";

std::unique_ptr<engine::Harness> StartHarness() {
  game::RegisterGameComponents();
  return std::make_unique<engine::Harness>();
}

// The top of the cottage's stone door step, in the cottage model's metres.
constexpr glm::vec3 kDoorStepTop{-0.55f, 0.2f, -1.45f};

TEST(SceneThreePlaythrough, LoadsCleanlyInBothLanguagesWithEveryPhraseVoiceStoneKeyAndTheDoorStep) {
  for (const char* language : {"English", "Bulgarian"}) {
    SCOPED_TRACE(language);
    auto harness = StartHarness();
    ASSERT_TRUE(engine::Localization::SetLanguageForRun(language));
    engine::LogCapture log;
    ASSERT_TRUE(harness->LoadScene("SceneThree"));
    harness->RunFor(1.0);
    for (const engine::LogMessage& message : log.Messages()) {
      EXPECT_LT(message.level, engine::LogLevel::Warning) << message.text;
    }

    auto* dialogue = harness->FindComponent<game::DialogueSystem>(kDialogueObject);
    auto* level = harness->FindComponent<game::LevelThreeLogic>(kDialogueObject);
    ASSERT_NE(dialogue, nullptr);
    ASSERT_NE(level, nullptr);
    EXPECT_FALSE(dialogue->Enabled()) << "the wolf knocks before anyone talks";
    EXPECT_TRUE(level->Enabled());
    EXPECT_EQ(dialogue->textList.size(), dialogue->dialogueAudioListBG.size()) << "every line is played";
    std::vector<std::string> keys = {"SCENETHREE_TASK",          "LocalizedLevelTaskAudio", "SCENETHREE_TAKE_KEY",
                                     "SCENETHREE_TRY_ELSEWHERE", "SCENETHREE_OUTRO",        "LocalizedLevelOutroAudio"};
    for (std::size_t n = 1; n <= dialogue->dialogueAudioListBG.size(); ++n) {
      keys.push_back("SCENETHREE_DIALOGUE_" + std::to_string(n));
      keys.push_back("DialogueLine" + std::to_string(n));
    }
    story_steps::ExpectPhrases(keys, "SCENETHREE_");
    ASSERT_NE(dialogue->currentSpeaker.Get(), nullptr);
    EXPECT_EQ(dialogue->currentSpeaker->Tag(), "Wolf");

    // Stones to look under, each its own tap target; the key hidden, turning to what it is shown.
    ASSERT_GE(level->rocksList.size(), 3u);
    for (const auto& rock : level->rocksList) {
      ASSERT_NE(rock.Get(), nullptr);
      EXPECT_EQ(rock->Tag(), "Rocks");
      EXPECT_NE(rock->GetComponent<engine::SphereCollider>(), nullptr) << rock->Name();
    }
    ASSERT_NE(level->DoorKey.Get(), nullptr);
    EXPECT_FALSE(level->DoorKey->ActiveSelf());
    EXPECT_NE(level->DoorKey->GetComponent<engine::BoxCollider>(), nullptr);
    auto* keyLook = level->DoorKey->GetComponent<game::SmoothLookAt>();
    ASSERT_NE(keyLook, nullptr);
    EXPECT_TRUE(keyLook->Enabled());

    // The wolf knocks standing on the door step: the spot in his parent's space is its top.
    ASSERT_NE(level->wolf.Get(), nullptr);
    const engine::SceneObject* wolfSpace = level->wolf->GetTransform().Parent();
    ASSERT_NE(wolfSpace, nullptr);
    const engine::SceneObject* cottage = harness->Find("GameObjects/GrandmaGarden/Cottage");
    ASSERT_NE(cottage, nullptr);
    const glm::vec3 spot = wolfSpace->GetTransform().TransformPoint(game::LevelThreeLogic::KNOCK_SPOT);
    const glm::vec3 step = cottage->GetTransform().TransformPoint(kDoorStepTop);
    const float diorama = harness->Find("GameObjects")->GetTransform().LocalScale().x;
    EXPECT_LT(glm::distance(spot, step) / diorama, 0.03f) << "metres of the diorama between the spot and the step";
  }
}

TEST(SceneThreePlaythrough, AChildPlacesTheGardenLetsTheWolfKnockAndFindsTheKey) {
  game::LevelProgressManager::NextLevel.reset();
  auto harness = StartHarness();
  engine::LogCapture log;
  story_steps::OpenOnTheTable(*harness, "SceneThree");
  if (::testing::Test::HasFatalFailure()) return;

  auto* dialogue = harness->FindComponent<game::DialogueSystem>(kDialogueObject);
  auto* level = harness->FindComponent<game::LevelThreeLogic>(kDialogueObject);
  ASSERT_NE(dialogue, nullptr);
  ASSERT_NE(level, nullptr);
  engine::SceneObject* wolf = level->wolf.Get();
  ASSERT_NE(wolf, nullptr);
  auto* text = harness->FindComponent<engine::Text>("DialogueText");
  ASSERT_NE(text, nullptr);

  // A stone before the wolf: not here.
  ASSERT_TRUE(Tap(*harness, *level->rocksList.front()));
  harness->Step();
  EXPECT_EQ(text->text, *engine::Localization::GetText("SCENETHREE_TRY_ELSEWHERE"));
  harness->RunFor(0.8);

  // The wolf, under his tap-me icon: he turns about, walks to the step and knocks.
  EXPECT_TRUE(level->wolfPointer->ActiveSelf());
  ASSERT_TRUE(Tap(*harness, *wolf));
  harness->Step();
  EXPECT_FALSE(level->wolfPointer->ActiveSelf());
  harness->RunFor(1.7);
  auto* cameraAudio = harness->FindComponent<engine::AudioSource>("CameraTracker");
  ASSERT_NE(cameraAudio, nullptr);
  EXPECT_EQ(cameraAudio->Clip(), level->knock);
  EXPECT_NEAR(glm::distance(wolf->GetTransform().LocalPosition(), game::LevelThreeLogic::KNOCK_SPOT), 0.0f, 1e-3f);
  const engine::SceneObject* door = harness->Find("CottageDoor");
  ASSERT_NE(door, nullptr);
  EXPECT_GT(glm::dot(wolf->GetTransform().Forward() * -1.0f, door->GetTransform().Position() - wolf->GetTransform().Position()), 0.0f)
      << "he faces the door";

  // The dialogue: the wolf's first line starts by itself; then whoever's turn it is is tapped
  // (Grandmother at her window).
  ASSERT_TRUE(harness->RunUntil([&] { return dialogue->Enabled() && !dialogue->waitingForNextInteraction; }, 3.0));
  ASSERT_TRUE(harness->RunUntil([&] { return dialogue->waitingForNextInteraction; }, 20.0));
  const std::size_t lines = dialogue->dialogueAudioListBG.size();
  for (std::size_t line = 1; line < lines; ++line) {
    SCOPED_TRACE(line + 1);
    engine::SceneObject* speaker = dialogue->currentSpeaker.Get();
    ASSERT_NE(speaker, nullptr);
    EXPECT_EQ(speaker->Tag(), line % 2 == 0 ? "Wolf" : "GrandMother");
    engine::SceneObject* target = speaker->Tag() == "Wolf" ? speaker : speaker->GetTransform().Find("DialogueCollider");
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(speaker->GetTransform().Find("DialogueMarker")->ActiveSelf()) << "its tap-me icon shows";
    ASSERT_TRUE(Tap(*harness, *target));
    EXPECT_FALSE(dialogue->waitingForNextInteraction) << "the tap starts the line";
    ASSERT_TRUE(harness->RunUntil([&] { return dialogue->waitingForNextInteraction; }, 20.0));
  }
  EXPECT_FALSE(dialogue->Enabled());

  // The task, then a wrong stone and the right one: the key floats up over its place.
  ASSERT_TRUE(harness->RunUntil([&] { return harness->Find("SceneThreeCanvas/PlayButton")->ActiveSelf(); }, 30.0));
  ASSERT_TRUE(harness->PressButton("SceneThreeCanvas/PlayButton"));
  engine::SceneObject* keyRock = level->currentKeyPlace.Get();
  ASSERT_NE(keyRock, nullptr);
  EXPECT_NE(keyRock, level->rocksList.back().Get()) << "the last stone never hides the key";
  for (const auto& rock : level->rocksList) {
    if (rock.Get() != keyRock) {
      ASSERT_TRUE(Tap(*harness, *rock));
      harness->Step();
      EXPECT_EQ(text->text, *engine::Localization::GetText("SCENETHREE_TRY_ELSEWHERE"));
      EXPECT_FALSE(level->DoorKey->ActiveSelf());
      harness->RunFor(0.8);
      break;
    }
  }
  const glm::vec3 place = keyRock->GetTransform().Position();
  ASSERT_TRUE(Tap(*harness, *keyRock));
  harness->Step();
  EXPECT_TRUE(level->DoorKey->ActiveSelf());
  EXPECT_NEAR(level->DoorKey->GetTransform().Position().y - place.y, game::LevelThreeLogic::KEY_RISE, 1e-3f);
  EXPECT_EQ(text->text, *engine::Localization::GetText("SCENETHREE_TAKE_KEY"));
  harness->RunFor(1.0);

  // The key: the outro.
  ASSERT_TRUE(Tap(*harness, *level->DoorKey));
  ASSERT_TRUE(harness->RunUntil([&] { return harness->Find("OutroImage")->ActiveSelf(); }, 5.0));
  // Its narration told, the outro goes on with the story by itself.
  EXPECT_EQ(story_steps::CameraTerm(*harness), "LocalizedLevelOutroAudio");
  ASSERT_TRUE(harness->RunUntil([&] { return game::LevelProgressManager::NextLevel.has_value(); }, 60.0));
  EXPECT_EQ(*game::LevelProgressManager::NextLevel, "SceneFour");
  EXPECT_TRUE(harness->RunUntilScene("LevelTransitionScene", 5.0));
  game::LevelProgressManager::NextLevel.reset();
  story_steps::ExpectNoErrors(log);
}

// The bar on the way: a pause while the wolf speaks at the door holds his line and the turn;
// repeat between lines has the last line said again; skip in the middle of the dialogue gives
// the key game's task at once; repeat tells the task again; skip in the key game goes on to
// SceneFour without the outro.
TEST(SceneThreePlaythrough, AChildPausesRepeatsAndSkipsWithTheBar) {
  game::LevelProgressManager::NextLevel.reset();
  auto harness = StartHarness();
  ASSERT_TRUE(engine::Localization::SetLanguageForRun("English"));
  engine::LogCapture log;
  story_steps::OpenOnTheTable(*harness, "SceneThree");
  if (::testing::Test::HasFatalFailure()) return;
  auto* dialogue = harness->FindComponent<game::DialogueSystem>(kDialogueObject);
  auto* level = harness->FindComponent<game::LevelThreeLogic>(kDialogueObject);
  ASSERT_NE(dialogue, nullptr);
  ASSERT_NE(level, nullptr);
  engine::SceneObject* wolf = level->wolf.Get();
  ASSERT_NE(wolf, nullptr);

  // The wolf knocks and starts the dialogue himself; the pause holds his first line.
  ASSERT_TRUE(Tap(*harness, *wolf));
  ASSERT_TRUE(harness->RunUntil([&] { return dialogue->Enabled() && story_steps::CameraAudio(*harness).IsPlaying(); }, 6.0));
  harness->RunFor(0.5);
  story_steps::PauseAndResumeDuringAVoice(*harness, [&] {
    return !dialogue->waitingForNextInteraction && dialogue->lineNumber == 0 && dialogue->currentSpeaker.Get() == wolf;
  });
  story_steps::HearTheLineOut(*harness, *dialogue);
  EXPECT_EQ(dialogue->currentSpeaker->Tag(), "GrandMother");
  story_steps::RepeatTheLastLine(*harness, *dialogue);

  ASSERT_TRUE(Tap(*harness, *dialogue->currentSpeaker->GetTransform().Find("DialogueCollider")));
  harness->RunFor(0.3);
  story_steps::SkipTheDialogue(*harness, *dialogue);
  ASSERT_TRUE(level->Enabled());
  ASSERT_NE(level->currentKeyPlace.Get(), nullptr) << "the key is hidden";
  EXPECT_EQ(story_steps::CameraTerm(*harness), "LocalizedLevelTaskAudio") << "the task is told";
  EXPECT_TRUE(story_steps::CameraAudio(*harness).IsPlaying());

  // Repeat once it is told: the task again.
  ASSERT_TRUE(harness->RunUntil([&] { return story_steps::Shown(*harness, "SceneThreeCanvas/PlayButton"); }, 30.0));
  story_steps::WaitForSilence(*harness, 10.0);
  ASSERT_TRUE(harness->PressButton("RepeatButton"));
  EXPECT_EQ(story_steps::CameraTerm(*harness), "LocalizedLevelTaskAudio");
  EXPECT_TRUE(story_steps::CameraAudio(*harness).IsPlaying());

  story_steps::SkipToTheNextScene(*harness, "SkipButton", "SceneFour");
  story_steps::ExpectNoErrors(log);
}

}  // namespace
