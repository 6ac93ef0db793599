// SceneOne played on the real content as a child plays it: the phone finds the table and the
// child taps the ring to place the kitchen garden, taps the mother and the girl in turn through
// their dialogue, waits for the girl's task, presses play and finds ten foods, with a wrong tap
// on the way, until the win screen, in each language. Beside it, what the content must hold in
// both languages (every phrase the scene builds, a prompt and a voice for every food, spawn
// points for every container), and that every food can be tapped from the phone.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/camera/camera.h"
#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/harness/harness.h"
#include "engine/l10n/l10n.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "game/ar/ar_capabilities.h"
#include "game/ar/ar_object_placement_manager.h"
#include "game/dialogue/dialogue_system.h"
#include "game/levels/scene_one/level_one_logic.h"
#include "game/register.h"
#include "game/shell/level_progress_manager.h"
#include "tests/playthrough/story_steps.h"

namespace {

constexpr const char* kDialogueObject = "SceneOneDialogue";

std::unique_ptr<engine::Harness> StartHarness() {
  game::RegisterGameComponents();
  return std::make_unique<engine::Harness>();
}

// The path from the scene's root ("GameObjects/KitchenGarden/..."): a food and its pointer share
// a name, so the food is tapped by its path.
std::string PathOf(const engine::SceneObject& object) {
  std::string path = object.Name();
  for (const engine::SceneObject* up = object.GetTransform().Parent(); up != nullptr; up = up->GetTransform().Parent()) {
    path = up->Name() + "/" + path;
  }
  return path;
}

std::vector<std::string> SceneOneKeys(const game::DialogueSystem& dialogue) {
  std::vector<std::string> keys = {"SCENEONE_TASK", "LocalizedLevelTaskAudio", "LocalizedWinAudio"};
  for (std::size_t n = 1; n <= dialogue.dialogueAudioListBG.size(); ++n) {
    keys.push_back("SCENEONE_DIALOGUE_" + std::to_string(n));
    keys.push_back("DialogueLine" + std::to_string(n));
  }
  for (std::string_view tag : game::LevelOneLogic::FoodTags()) {
    std::string upper(tag);
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
    keys.push_back("SCENEONE_GAME_" + upper);
    keys.push_back("FoodAudio" + std::string(tag));
  }
  return keys;
}

TEST(SceneOnePlaythrough, LoadsCleanlyInBothLanguagesWithEveryPhraseVoiceAndPlace) {
  for (const char* language : {"English", "Bulgarian"}) {
    SCOPED_TRACE(language);
    auto harness = StartHarness();
    ASSERT_TRUE(engine::Localization::SetLanguageForRun(language));
    engine::LogCapture log;
    ASSERT_TRUE(harness->LoadScene("SceneOne"));
    harness->RunFor(1.0);
    for (const engine::LogMessage& message : log.Messages()) {
      EXPECT_LT(message.level, engine::LogLevel::Warning) << message.text;
    }

    auto* dialogue = harness->FindComponent<game::DialogueSystem>(kDialogueObject);
    ASSERT_NE(dialogue, nullptr);
    EXPECT_EQ(dialogue->textList.size(), dialogue->dialogueAudioListBG.size()) << "every line is played by taps";
    story_steps::ExpectPhrases(SceneOneKeys(*dialogue), "SCENEONE_");
    // The girl's prompt names the food she asks for (the table's own words, in this language).
    const std::map<std::string, std::string> named = language == std::string("English")
        ? std::map<std::string, std::string>{{"SCENEONE_GAME_APPLES", "apple"}, {"SCENEONE_GAME_PUMPKIN", "pumpkin"}}
        : std::map<std::string, std::string>{{"SCENEONE_GAME_APPLES", "ябълки"}, {"SCENEONE_GAME_PUMPKIN", "тиква"}};
    for (const auto& [key, word] : named) EXPECT_NE(engine::Localization::GetText(key)->find(word), std::string::npos) << key;

    // Every food can be tapped where it lies, has its pointer hidden over it, and sits in a
    // container that the shuffle moved to a place of its own kind.
    auto* level = harness->FindComponent<game::LevelOneLogic>(kDialogueObject);
    ASSERT_NE(level, nullptr);
    EXPECT_FALSE(level->Enabled());
    ASSERT_EQ(level->gamePointers.size(), game::LevelOneLogic::FoodTags().size());
    std::set<std::string> pointerNames;
    for (const auto& pointer : level->gamePointers) {
      ASSERT_NE(pointer.Get(), nullptr);
      EXPECT_FALSE(pointer->ActiveSelf()) << pointer->Name();
      pointerNames.insert(pointer->Name());
      engine::SceneObject* food = pointer->GetTransform().Parent();
      ASSERT_NE(food, nullptr) << pointer->Name();
      EXPECT_EQ(food->Name(), pointer->Name());
      EXPECT_NE(food->GetComponent<engine::SphereCollider>(), nullptr) << food->Name();
      ASSERT_NE(food->GetTransform().Parent(), nullptr) << food->Name();
      const std::string containerTag = food->GetTransform().Parent()->Tag();
      EXPECT_TRUE(containerTag == "Box" || containerTag == "Bowl" || containerTag == "Bucket") << food->Name();
    }
    EXPECT_EQ(pointerNames.size(), game::LevelOneLogic::FoodTags().size()) << "one pointer per food";
    const engine::Engine& engine = harness->GetEngine();
    std::size_t containers = 0;
    std::vector<const engine::SceneObject*> pending = {harness->Find("GameObjects")};
    while (!pending.empty()) {
      const engine::SceneObject* object = pending.back();
      pending.pop_back();
      const std::string& tag = object->Tag();
      containers += tag == "Box" || tag == "Bowl" || tag == "Bucket" ? 1 : 0;
      for (const engine::SceneObject* child : object->GetTransform().Children()) pending.push_back(child);
    }
    EXPECT_GE(containers, 8u);
    EXPECT_EQ(engine.FindAllWithTag("UsedSpawnPoint").size(), containers) << "each container took a place of its own";
  }
}

// However the containers fall, every one of the twenty foods can be tapped from where the child
// holds the phone over the placed garden: the tap at its middle on the screen hits that food and
// nothing in front of it.
TEST(SceneOnePlaythrough, EveryFoodCanBeTappedFromThePhoneWhereverItsContainerLands) {
  for (std::uint64_t seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(seed);
    game::RegisterGameComponents();
    engine::HarnessOptions options;
    options.seed = seed;
    engine::Harness harness(options);
    story_steps::BootPlatformAR(harness);
    ASSERT_TRUE(harness.LoadScene("SceneOne"));
    story_steps::PlaceOnTheTable(harness);
    harness.Step();
    auto* level = harness.FindComponent<game::LevelOneLogic>(kDialogueObject);
    ASSERT_NE(level, nullptr);
    engine::Camera* camera = engine::Camera::Main();
    ASSERT_NE(camera, nullptr);
    for (const auto& pointer : level->gamePointers) {
      ASSERT_NE(pointer.Get(), nullptr);
      engine::SceneObject* food = pointer->GetTransform().Parent();
      const auto* collider = food->GetComponent<engine::SphereCollider>();
      ASSERT_NE(collider, nullptr) << food->Name();
      const glm::vec3 screen = camera->WorldToScreenPoint(collider->WorldCenter());
      ASSERT_GT(screen.z, 0.0f) << food->Name() << " is behind the phone";
      EXPECT_TRUE(screen.x > 0 && screen.x < engine::Screen::Width() && screen.y > 0 && screen.y < engine::Screen::Height())
          << food->Name() << " is off the screen";
      engine::RaycastHit hit;
      ASSERT_TRUE(engine::Physics::Raycast(camera->ScreenPointToRay({screen.x, screen.y}), hit, 9999.0f,
                                           engine::kDefaultRaycastLayers))
          << food->Name();
      EXPECT_EQ(hit.object, food) << food->Name() << " is hidden behind " << (hit.object ? PathOf(*hit.object) : "nothing");
    }
  }
}

// One whole play in a language, as a child plays it.
void PlayAsAChild(const char* language) {
  auto harness = StartHarness();
  ASSERT_TRUE(engine::Localization::SetLanguageForRun(language));
  engine::LogCapture log;
  story_steps::OpenOnTheTable(*harness, "SceneOne");
  if (::testing::Test::HasFatalFailure()) return;

  auto* dialogue = harness->FindComponent<game::DialogueSystem>(kDialogueObject);
  auto* level = harness->FindComponent<game::LevelOneLogic>(kDialogueObject);
  ASSERT_NE(dialogue, nullptr);
  ASSERT_NE(level, nullptr);
  // Placed, the garden hangs under the placement ring: its objects are reached from the speakers.
  engine::SceneObject* mother = dialogue->currentSpeaker.Get();
  engine::SceneObject* girl = dialogue->otherSpeaker.Get();
  ASSERT_NE(mother, nullptr);
  ASSERT_NE(girl, nullptr);
  EXPECT_TRUE(mother->GetTransform().Find("DialogueMarker")->ActiveSelf()) << "the mother is tapped first";
  EXPECT_FALSE(girl->GetTransform().Find("DialogueMarker")->ActiveSelf());

  // The dialogue: whoever's marker shows is tapped, line after line.
  const std::size_t lines = dialogue->dialogueAudioListBG.size();
  for (std::size_t line = 0; line < lines; ++line) {
    SCOPED_TRACE(line + 1);
    engine::SceneObject* speaker = dialogue->currentSpeaker.Get();
    ASSERT_NE(speaker, nullptr);
    EXPECT_EQ(speaker->Tag(), line % 2 == 0 ? "Mother" : "RRH");
    ASSERT_TRUE(harness->TapObject(PathOf(*speaker)));
    EXPECT_FALSE(dialogue->waitingForNextInteraction) << "the tap starts the line";
    ASSERT_TRUE(harness->RunUntil([&] { return dialogue->waitingForNextInteraction; }, 20.0));
  }
  EXPECT_FALSE(dialogue->Enabled());
  ASSERT_TRUE(level->Enabled());

  // The task: the mother goes in, the girl speaks, then the play control shows.
  harness->Step();
  EXPECT_FALSE(mother->ActiveSelf());
  EXPECT_FALSE(harness->Find("SceneOneCanvas/PlayButton")->ActiveSelf());
  ASSERT_TRUE(harness->RunUntil([&] { return harness->Find("SceneOneCanvas/PlayButton")->ActiveSelf(); }, 30.0));
  ASSERT_TRUE(harness->PressButton("SceneOneCanvas/PlayButton"));
  auto* music = harness->FindComponent<engine::AudioSource>("SceneSpecificTrack");
  ASSERT_NE(music, nullptr);
  EXPECT_TRUE(music->Enabled());
  EXPECT_TRUE(harness->Find("SceneOneCanvas/FoodCounter")->ActiveSelf());

  // Ten foods: the asked one's pointer shows; a tap on another food changes nothing, a tap on
  // the asked one takes it away and counts it.
  std::set<std::string> asked;
  for (int found = 0; found < game::LevelOneLogic::FOODS_TO_FIND; ++found) {
    SCOPED_TRACE(found);
    const game::FoodInfo* food = level->CurrentFood();
    ASSERT_NE(food, nullptr);
    const std::string tag = food->Tag;
    EXPECT_TRUE(asked.insert(tag).second) << tag << " asked twice";
    ASSERT_NE(level->currentPointer.Get(), nullptr);
    EXPECT_EQ(level->currentPointer->Name(), tag);
    EXPECT_TRUE(level->currentPointer->ActiveInHierarchy());
    engine::SceneObject* target = level->currentPointer->GetTransform().Parent();
    if (found == 3) {
      const auto other = std::find_if(level->theStrings.begin(), level->theStrings.end(),
                                      [&](const game::FoodInfo& info) { return info.Tag != tag; });
      ASSERT_NE(other, level->theStrings.end());
      for (const auto& pointer : level->gamePointers) {
        if (pointer.Get() != nullptr && pointer->Name() == other->Tag) {
          ASSERT_TRUE(harness->TapObject(PathOf(*pointer->GetTransform().Parent())));
        }
      }
      EXPECT_EQ(level->countDown, found) << "a wrong tap counts nothing";
      EXPECT_EQ(level->CurrentFood()->Tag, tag) << "and the same food stays asked";
    }
    ASSERT_TRUE(harness->TapObject(PathOf(*target))) << tag << " cannot be tapped where it lies";
    EXPECT_EQ(level->countDown, found + 1) << tag;
    harness->RunFor(2.0);
  }
  ASSERT_TRUE(harness->RunUntil([&] { return harness->Find("GameWin")->ActiveSelf(); }, 5.0));
  EXPECT_EQ(level->loop, 11);
  // The win screen's next goes on with the story.
  story_steps::SkipToTheNextScene(*harness, "WinNextButton", "SceneTwo");
  story_steps::ExpectNoErrors(log);
}

TEST(SceneOnePlaythrough, AChildPlacesTheGardenTalksItThroughAndFindsTenFoods) {
  for (const char* language : {"English", "Bulgarian"}) {
    SCOPED_TRACE(language);
    PlayAsAChild(language);
  }
}

// The bar on the way: a pause while the mother speaks holds her line and the turn; repeat
// between lines has the last line said again; skip in the middle of the dialogue sends the
// mother in and has the girl tell the task; repeat replays the task before play and the asked
// food's prompt after it; skip in the game goes on to SceneTwo.
TEST(SceneOnePlaythrough, AChildPausesRepeatsAndSkipsWithTheBar) {
  game::LevelProgressManager::NextLevel.reset();
  auto harness = StartHarness();
  ASSERT_TRUE(engine::Localization::SetLanguageForRun("English"));
  engine::LogCapture log;
  story_steps::OpenOnTheTable(*harness, "SceneOne");
  if (::testing::Test::HasFatalFailure()) return;
  auto* dialogue = harness->FindComponent<game::DialogueSystem>(kDialogueObject);
  auto* level = harness->FindComponent<game::LevelOneLogic>(kDialogueObject);
  ASSERT_NE(dialogue, nullptr);
  ASSERT_NE(level, nullptr);
  engine::SceneObject* mother = dialogue->currentSpeaker.Get();
  engine::SceneObject* girl = dialogue->otherSpeaker.Get();
  ASSERT_NE(mother, nullptr);
  ASSERT_NE(girl, nullptr);

  ASSERT_TRUE(harness->TapObject(PathOf(*mother)));
  harness->RunFor(0.5);
  story_steps::PauseAndResumeDuringAVoice(*harness, [&] {
    return !dialogue->waitingForNextInteraction && dialogue->lineNumber == 0 && dialogue->currentSpeaker.Get() == mother;
  });
  story_steps::HearTheLineOut(*harness, *dialogue);
  EXPECT_EQ(dialogue->currentSpeaker.Get(), girl);
  story_steps::RepeatTheLastLine(*harness, *dialogue);

  ASSERT_TRUE(harness->TapObject(PathOf(*girl)));
  harness->RunFor(0.3);
  story_steps::SkipTheDialogue(*harness, *dialogue);
  ASSERT_TRUE(level->Enabled());
  EXPECT_FALSE(mother->ActiveSelf()) << "the mother goes in";
  EXPECT_EQ(story_steps::CameraTerm(*harness), "LocalizedLevelTaskAudio") << "the girl tells the task";
  EXPECT_TRUE(story_steps::CameraAudio(*harness).IsPlaying());

  // Repeat before play: the task again, and play waits for its end.
  ASSERT_TRUE(harness->RunUntil([&] { return story_steps::Shown(*harness, "SceneOneCanvas/PlayButton"); }, 30.0));
  ASSERT_TRUE(harness->PressButton("RepeatButton"));
  EXPECT_EQ(story_steps::CameraTerm(*harness), "LocalizedLevelTaskAudio");
  EXPECT_TRUE(story_steps::CameraAudio(*harness).IsPlaying());
  EXPECT_FALSE(story_steps::Shown(*harness, "SceneOneCanvas/PlayButton"));
  ASSERT_TRUE(harness->RunUntil([&] { return story_steps::Shown(*harness, "SceneOneCanvas/PlayButton"); }, 30.0));

  // Repeat in the game: the asked food's prompt again.
  ASSERT_TRUE(harness->PressButton("SceneOneCanvas/PlayButton"));
  ASSERT_NE(level->CurrentFood(), nullptr);
  const std::string asked = "FoodAudio" + level->CurrentFood()->Tag;
  EXPECT_EQ(story_steps::CameraTerm(*harness), asked);
  story_steps::WaitForSilence(*harness, 10.0);
  ASSERT_TRUE(harness->PressButton("RepeatButton"));
  EXPECT_EQ(story_steps::CameraTerm(*harness), asked);
  EXPECT_TRUE(story_steps::CameraAudio(*harness).IsPlaying());
  EXPECT_EQ(level->countDown, 0);

  story_steps::SkipToTheNextScene(*harness, "SkipButton", "SceneTwo");
  story_steps::ExpectNoErrors(log);
}

}  // namespace
