// SceneTwo played on the real content as a child plays it: the phone finds the table and the
// child taps the ring to place the meadow, taps the wolf and the girl in turn through their
// dialogue, watches the wolf stroll off, waits for the girl's task, presses play and picks the
// seven bouquets, with a wrong flower on the way, until the win screen. Beside it, what the
// content must hold in both languages: every phrase and voice the scene builds, at least four
// flowers of every colour that a tap can reach, each on a spawn point of its own, and a panel for
// every colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/harness/harness.h"
#include "engine/l10n/l10n.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "game/dialogue/dialogue_system.h"
#include "game/levels/scene_two/level_two_logic.h"
#include "game/register.h"
#include "game/shell/level_progress_manager.h"
#include "tests/playthrough/story_steps.h"

namespace {

constexpr const char* kDialogueObject = "SceneTwoDialogue";

std::unique_ptr<engine::Harness> StartHarness(std::uint64_t seed = 1) {
  game::RegisterGameComponents();
  engine::HarnessOptions options;
  options.seed = seed;
  return std::make_unique<engine::Harness>(options);
}

using story_steps::BootPlatformAR;
using story_steps::PlaceOnTheTable;
using story_steps::Reachable;
using story_steps::Tap;

// The meadow's flowers of `colour`, shown or not (the meadow is hidden until it is placed).
std::vector<engine::SceneObject*> FlowersOf(engine::Harness& harness, std::string_view colour) {
  std::vector<engine::SceneObject*> flowers;
  std::vector<engine::SceneObject*> pending = {harness.Find("GameObjects")};
  while (!pending.empty()) {
    engine::SceneObject* object = pending.back();
    pending.pop_back();
    if (object->Tag() == "Flowers" && object->Name() == colour) flowers.push_back(object);
    for (engine::SceneObject* child : object->GetTransform().Children()) pending.push_back(child);
  }
  return flowers;
}

TEST(SceneTwoPlaythrough, LoadsCleanlyInBothLanguagesWithEveryPhraseVoiceFlowerAndPanel) {
  for (const char* language : {"English", "Bulgarian"}) {
    SCOPED_TRACE(language);
    auto harness = StartHarness();
    ASSERT_TRUE(engine::Localization::SetLanguageForRun(language));
    engine::LogCapture log;
    ASSERT_TRUE(harness->LoadScene("SceneTwo"));
    harness->RunFor(1.0);
    for (const engine::LogMessage& message : log.Messages()) {
      EXPECT_LT(message.level, engine::LogLevel::Warning) << message.text;
    }

    auto* dialogue = harness->FindComponent<game::DialogueSystem>(kDialogueObject);
    ASSERT_NE(dialogue, nullptr);
    EXPECT_TRUE(dialogue->Enabled());
    EXPECT_EQ(dialogue->textList.size(), dialogue->dialogueAudioListBG.size()) << "every line is played by taps";
    std::vector<std::string> keys = {"SCENETWO_TASK", "LocalizedLevelTaskAudio", "LocalizedWinAudio"};
    for (std::size_t n = 1; n <= dialogue->dialogueAudioListBG.size(); ++n) {
      keys.push_back("SCENETWO_DIALOGUE_" + std::to_string(n));
      keys.push_back("DialogueLine" + std::to_string(n));
    }
    story_steps::ExpectPhrases(keys, "SCENETWO_");
    ASSERT_NE(dialogue->currentSpeaker.Get(), nullptr);
    EXPECT_EQ(dialogue->currentSpeaker->Tag(), "Wolf") << "the wolf greets her first";
    EXPECT_TRUE(dialogue->currentSpeaker->GetTransform().Find("DialogueMarker")->ActiveSelf());

    // At least four flowers of every colour, each with its collider, upright on a spawn point
    // of its own; and a hidden panel for every colour whose counter is a text on it.
    auto* level = harness->FindComponent<game::LevelTwoLogic>(kDialogueObject);
    ASSERT_NE(level, nullptr);
    EXPECT_FALSE(level->Enabled());
    std::size_t flowers = 0;
    std::set<std::pair<int, int>> places;
    for (std::string_view colour : game::LevelTwoLogic::kColours) {
      SCOPED_TRACE(std::string(colour));
      const auto ofColour = FlowersOf(*harness, colour);
      EXPECT_GE(ofColour.size(), 4u);
      flowers += ofColour.size();
      for (const engine::SceneObject* flower : ofColour) {
        EXPECT_NE(flower->GetComponent<engine::SphereCollider>(), nullptr);
        EXPECT_NEAR(glm::dot(flower->GetTransform().Up(), glm::vec3(0, 1, 0)), 1.0f, 1e-4f) << "upright";
        const glm::vec3 p = flower->GetTransform().Position();
        places.insert({static_cast<int>(std::lround(p.x * 1000)), static_cast<int>(std::lround(p.z * 1000))});
      }
      const auto text = std::find_if(level->flowerText.begin(), level->flowerText.end(), [&](const auto& t) {
        return t.Get() != nullptr && t->Object().GetTransform().Parent()->Name() == colour;
      });
      ASSERT_NE(text, level->flowerText.end());
      EXPECT_FALSE((*text)->Object().GetTransform().Parent()->ActiveSelf());
    }
    EXPECT_EQ(places.size(), flowers) << "every flower stands on a place of its own";
  }
}

// One child's play with the engine's generator seeded `seed`.
void PlayThrough(std::uint64_t seed) {
  auto harness = StartHarness(seed);
  engine::LogCapture log;
  story_steps::OpenOnTheTable(*harness, "SceneTwo");
  if (::testing::Test::HasFatalFailure()) return;

  auto* dialogue = harness->FindComponent<game::DialogueSystem>(kDialogueObject);
  auto* level = harness->FindComponent<game::LevelTwoLogic>(kDialogueObject);
  ASSERT_NE(dialogue, nullptr);
  ASSERT_NE(level, nullptr);
  // The dialogue: whoever's marker shows is tapped, line after line, where the child sees them.
  const std::size_t lines = dialogue->dialogueAudioListBG.size();
  for (std::size_t line = 0; line < lines; ++line) {
    SCOPED_TRACE(line + 1);
    engine::SceneObject* speaker = dialogue->currentSpeaker.Get();
    ASSERT_NE(speaker, nullptr);
    EXPECT_EQ(speaker->Tag(), line % 2 == 0 ? "Wolf" : "RRH");
    ASSERT_TRUE(Tap(*harness, *speaker));
    EXPECT_FALSE(dialogue->waitingForNextInteraction) << "the tap starts the line";
    ASSERT_TRUE(harness->RunUntil([&] { return dialogue->waitingForNextInteraction; }, 20.0));
  }
  EXPECT_FALSE(dialogue->Enabled());
  ASSERT_TRUE(level->Enabled());

  // The wolf strolls off along his path towards the trees and is gone; the girl tells the task.
  engine::SceneObject* wolf = level->Wolf.Get();
  ASSERT_NE(wolf, nullptr);
  const glm::vec3 from = wolf->GetTransform().Position();
  harness->RunFor(2.5);
  const glm::vec3 halfway = wolf->GetTransform().Position();
  EXPECT_GT(glm::distance(from, halfway), 0.02f) << "he walks";
  EXPECT_GT(glm::dot(wolf->GetTransform().Forward(), halfway - from), 0.0f) << "facing where he goes";
  ASSERT_TRUE(harness->RunUntil([&] { return !wolf->ActiveSelf(); }, 4.0));
  // With the wolf gone, wherever the scatter put them, every flower is in view and in front of anything else.
  for (std::string_view colour : game::LevelTwoLogic::kColours) {
    for (const engine::SceneObject* flower : FlowersOf(*harness, colour)) {
      const glm::vec3 p = flower->GetTransform().LocalPosition();
      EXPECT_TRUE(Reachable(*flower).has_value()) << colour << " at " << p.x << ", " << p.z << " cannot be tapped";
    }
  }

  ASSERT_TRUE(harness->RunUntil([&] { return harness->Find("StartGame")->ActiveSelf(); }, 30.0));
  ASSERT_TRUE(harness->PressButton("StartGame"));
  ASSERT_TRUE(level->gameStarted);

  // Seven bouquets: the panel shows the asked colour; a flower of another colour changes
  // nothing, each of the asked colour is picked and counted down.
  std::set<std::string> asked;
  for (int bouquet = 0; bouquet < 7; ++bouquet) {
    SCOPED_TRACE(bouquet);
    ASSERT_NE(level->currentInfo, nullptr);
    const std::string colour = level->currentInfo->Tag();
    EXPECT_TRUE(asked.insert(colour).second) << colour << " asked twice";
    if (bouquet == 6) {
      EXPECT_EQ(colour, "Yellow") << "yellow comes last";
    }
    EXPECT_TRUE(harness->Find(colour)->ActiveSelf()) << "its panel shows";
    if (bouquet == 0) {
      const std::string other = colour == "Red" ? "Blue" : "Red";
      const auto others = FlowersOf(*harness, other);
      const auto reachable = std::find_if(others.begin(), others.end(),
                                          [](const engine::SceneObject* f) { return Reachable(*f).has_value(); });
      ASSERT_NE(reachable, others.end());
      ASSERT_TRUE(Tap(*harness, **reachable));
      harness->Step();
      EXPECT_EQ(level->currentInfo->Tag(), colour) << "a wrong flower asks for nothing else";
    }
    const int count = level->currentInfo->Count;
    ASSERT_GE(count, 2);
    ASSERT_LE(count, 4);
    for (int picked = 0; picked < count; ++picked) {
      const auto flowers = FlowersOf(*harness, colour);
      ASSERT_FALSE(flowers.empty());
      const auto reachable = std::find_if(flowers.begin(), flowers.end(),
                                          [](const engine::SceneObject* f) { return Reachable(*f).has_value(); });
      ASSERT_NE(reachable, flowers.end()) << "no " << colour << " flower a child can tap";
      ASSERT_TRUE(Tap(*harness, **reachable));
      harness->Step();
      EXPECT_EQ(FlowersOf(*harness, colour).size(), flowers.size() - 1) << "the flower is picked";
      harness->RunFor(0.5);
    }
  }
  EXPECT_EQ(asked.size(), 7u);
  ASSERT_TRUE(harness->RunUntil([&] { return harness->Find("GameWin")->ActiveSelf(); }, 5.0));
  EXPECT_FALSE(level->gameStarted);
  // The win screen's next goes on with the story.
  story_steps::SkipToTheNextScene(*harness, "WinNextButton", "SceneThree");
  story_steps::ExpectNoErrors(log);
}

// Over a few seeds: wherever the scatter puts the flowers, each can be tapped.
TEST(SceneTwoPlaythrough, AChildPlacesTheMeadowTalksItThroughAndPicksSevenBouquets) {
  for (std::uint64_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    PlayThrough(seed);
    if (HasFatalFailure()) return;
  }
}

// The bar on the way: a pause while the wolf speaks holds his line and the turn; repeat between
// lines has the last line said again; skip in the middle of the dialogue sends the wolf off and
// has the girl tell the task; repeat before the start tells it again; skip in the game goes on
// to SceneThree.
TEST(SceneTwoPlaythrough, AChildPausesRepeatsAndSkipsWithTheBar) {
  game::LevelProgressManager::NextLevel.reset();
  auto harness = StartHarness();
  ASSERT_TRUE(engine::Localization::SetLanguageForRun("English"));
  engine::LogCapture log;
  story_steps::OpenOnTheTable(*harness, "SceneTwo");
  if (::testing::Test::HasFatalFailure()) return;
  auto* dialogue = harness->FindComponent<game::DialogueSystem>(kDialogueObject);
  auto* level = harness->FindComponent<game::LevelTwoLogic>(kDialogueObject);
  ASSERT_NE(dialogue, nullptr);
  ASSERT_NE(level, nullptr);
  engine::SceneObject* wolf = dialogue->currentSpeaker.Get();
  engine::SceneObject* girl = dialogue->otherSpeaker.Get();
  ASSERT_NE(wolf, nullptr);
  ASSERT_NE(girl, nullptr);

  ASSERT_TRUE(Tap(*harness, *wolf));
  harness->RunFor(0.5);
  story_steps::PauseAndResumeDuringAVoice(*harness, [&] {
    return !dialogue->waitingForNextInteraction && dialogue->lineNumber == 0 && dialogue->currentSpeaker.Get() == wolf;
  });
  story_steps::HearTheLineOut(*harness, *dialogue);
  EXPECT_EQ(dialogue->currentSpeaker.Get(), girl);
  story_steps::RepeatTheLastLine(*harness, *dialogue);

  ASSERT_TRUE(Tap(*harness, *girl));
  harness->RunFor(0.3);
  story_steps::SkipTheDialogue(*harness, *dialogue);
  ASSERT_TRUE(level->Enabled());
  EXPECT_EQ(story_steps::CameraTerm(*harness), "LocalizedLevelTaskAudio") << "the girl tells the task";
  EXPECT_TRUE(story_steps::CameraAudio(*harness).IsPlaying());
  const glm::vec3 from = wolf->GetTransform().Position();
  harness->RunFor(1.0);
  EXPECT_GT(glm::distance(from, wolf->GetTransform().Position()), 0.01f) << "the wolf strolls off";

  // Repeat before the start: the task again, and the start waits for its end.
  ASSERT_TRUE(harness->RunUntil([&] { return story_steps::Shown(*harness, "StartGame"); }, 30.0));
  ASSERT_TRUE(harness->PressButton("RepeatButton"));
  EXPECT_EQ(story_steps::CameraTerm(*harness), "LocalizedLevelTaskAudio");
  EXPECT_TRUE(story_steps::CameraAudio(*harness).IsPlaying());
  EXPECT_FALSE(story_steps::Shown(*harness, "StartGame"));
  ASSERT_TRUE(harness->RunUntil([&] { return story_steps::Shown(*harness, "StartGame"); }, 30.0));

  ASSERT_TRUE(harness->PressButton("StartGame"));
  ASSERT_TRUE(level->gameStarted);
  EXPECT_FALSE(story_steps::Shown(*harness, "RepeatButton")) << "skip takes repeat's place";
  story_steps::SkipToTheNextScene(*harness, "SkipButton", "SceneThree");
  story_steps::ExpectNoErrors(log);
}

}  // namespace
