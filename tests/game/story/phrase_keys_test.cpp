// The game's phrase keys: the key forms built from a scene's name or a food's tag, and a scene's
// dialogue lines read out of the current translations.
#include "game/story/phrase_keys.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/harness/harness.h"
#include "engine/l10n/l10n.h"

namespace {

using engine::Harness;
using engine::Localization;

// The macro has to expand to a string literal, because the compiler joins it to the literal beside
// it.
const std::filesystem::path kFixtures = REDHOOD_SOURCE_DIR "/tests/content/l10n";

// The list is assigned whole, so the fixture folder is the one extra content root.
engine::HarnessOptions WithFixtures() {
  engine::HarnessOptions options;
  options.extraContentRoots = {kFixtures};
  return options;
}

// The SceneOne fixture's tables in English: a shared table under the scene's own.
class SceneOneTable : public ::testing::Test {
 protected:
  // A failed ASSERT in here makes gtest skip the test body, so no test reads lines from a
  // half-loaded table.
  void SetUp() override {
    harness = std::make_unique<Harness>(WithFixtures());
    ASSERT_TRUE(Localization::SetLanguageForRun("English"));
    ASSERT_TRUE(harness->LoadSceneText("scene: SceneOne\nphrases: [phrases/shared.csv, phrases/SceneOne.csv]\n"));
  }

  std::unique_ptr<Harness> harness;
};

TEST_F(SceneOneTable, TwelveDialogueKeysGiveTwelveLinesInNumericOrder) {
  // The translations are rebuilt after the scene text has named its tables and before the lines
  // are read.
  Localization::RebuildTranslations();
  const auto lines = game::ReadDialogueLines("SceneOne");
  // Fatal, because the checks below index as far as lines[11].
  ASSERT_EQ(lines.size(), 12u) << "X_SCENEONE_DIALOGUE_1 merely contains the stem and is not counted";
  EXPECT_EQ(lines[0], "Good morning, Mother!");
  // Keys count from 1 and the vector from 0, so SCENEONE_DIALOGUE_9 is found at index 8.
  EXPECT_EQ(lines[8], "Line nine");
  EXPECT_EQ(lines[9], "Line ten") << "line 10 comes after line 9, though the table lists it second";
  EXPECT_EQ(lines[11], "Line twelve");
  EXPECT_EQ(lines[2], "Two lines,\none row");
}

TEST(DialogueLines, AGapLeavesALineWithoutTextAndAKeyBeyondTheCountIsNeverRead) {
  Harness harness(WithFixtures());
  ASSERT_TRUE(harness.LoadSceneText("scene: SceneTwo\nphrases: [phrases/SceneTwo.csv]\n"));
  Localization::RebuildTranslations();
  const auto lines = game::ReadDialogueLines("SceneTwo");
  // Two keys match, _1 and _3, so the count is 2 and the numbers read are 1 and 2: _2 leaves an
  // empty optional, and _3 is not asked for.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Wolf line one");
  EXPECT_FALSE(lines[1].has_value()) << "SCENETWO_DIALOGUE_2 is missing; _3 lies beyond the count";
}

TEST(KeyForms, AreBuiltByPlainConcatenation) {
  namespace keys = game::keys;
  // A stem is upper-cased without a separator at the inner capital, so "PuzzleBox" does not become
  // "PUZZLE_BOX".
  EXPECT_EQ(game::SceneStem("SceneFive"), "SCENEFIVE");
  EXPECT_EQ(game::SceneStem("PuzzleBox"), "PUZZLEBOX");
  EXPECT_EQ(keys::IntroText("SceneFour"), "INTRO_SCENEFOUR");
  EXPECT_EQ(keys::IntroSpeaker("SceneFour"), "SPEAKER_SCENEFOUR");
  EXPECT_EQ(keys::IntroImage("SceneFour"), "IMAGE_SCENEFOUR");
  EXPECT_EQ(keys::DialoguePrefix("SceneOne"), "SCENEONE_DIALOGUE_");
  EXPECT_EQ(keys::DialogueText("SceneOne", 10), "SCENEONE_DIALOGUE_10");
  // The voice key takes a line number and no scene name.
  EXPECT_EQ(keys::DialogueAudio(1), "DialogueLine1");
  EXPECT_EQ(keys::OutroText("SceneThree"), "SCENETHREE_OUTRO");
  EXPECT_EQ(keys::FoodAudio("Apples"), "FoodAudioApples") << "the tag as written for the voice";
  EXPECT_EQ(keys::FoodItemText("Apples"), "SCENEONE_GAME_APPLES") << "upper-cased for the text";
}

}  // namespace
