// The shell's scenes and phrase tables agree: every table reads without errors, every phrase
// has both languages, and every key a scene's localised component holds is in its tables.
#include <gtest/gtest.h>

#include <set>

#include "engine/core/log.h"
#include "engine/l10n/l10n.h"
#include "engine/scene/scene.h"
#include "game/story/phrase_keys.h"

namespace {

// Taken from the source directory, so the test reads the real content whatever the working
// directory is.
const std::filesystem::path kContent = std::filesystem::path(REDHOOD_SOURCE_DIR) / "content";

// Walks the whole scene tree and appends the term of each map whose type begins with "Localized",
// together with its line for the failure message. It goes on into the members after a match, so
// components nested deeper are found too; a plain value ends the descent.
void CollectTerms(const engine::Value& value, std::vector<std::pair<std::string, int>>& terms) {
  if (value.IsMap()) {
    const engine::Value* type = value.Member("type");
    const engine::Value* term = value.Member("term");
    if (type != nullptr && term != nullptr && type->scalar.starts_with("Localized")) {
      terms.emplace_back(term->scalar, term->line);
    }
    for (const auto& [key, member] : value.members) CollectTerms(member, terms);
  } else if (value.IsList()) {
    for (const engine::Value& item : value.items) CollectTerms(item, terms);
  }
}

TEST(ShellContent, EveryKeyOfTheShellScenesHasBothLanguages) {
  for (const char* scene : {"SplashScreen", "LevelTransitionScene", "Loading", "MainMenu"}) {
    const auto definition = engine::ReadSceneFile(kContent / "scenes" / (std::string(scene) + ".yaml"));
    ASSERT_TRUE(definition.has_value()) << scene;
    // Keys from all the tables a scene lists are pooled, since a term may come from any of them.
    std::set<std::string> keys;
    for (const std::string& source : definition->phrases) {
      // Must exist before the table is read, so that what the reader logs can be shown if the
      // check on errors fails.
      engine::LogCapture log;
      const auto table = engine::ReadPhraseTable(kContent / source, source);
      ASSERT_TRUE(table.has_value()) << source;
      EXPECT_TRUE(table->errors.empty()) << source << ": " << log.Joined();
      for (const engine::Phrase& phrase : table->phrases) {
        keys.insert(phrase.key);
        // One entry for each language; the loop below then makes sure neither is blank, which the
        // count alone would not show.
        ASSERT_EQ(phrase.entries.size(), 2u) << phrase.key;
        for (const std::string& entry : phrase.entries) EXPECT_FALSE(entry.empty()) << source << " " << phrase.key;
      }
    }
    std::vector<std::pair<std::string, int>> terms;
    CollectTerms(definition->root, terms);
    // Without this, a scene in which no terms were found would pass, as the loop below would have
    // nothing to check.
    EXPECT_FALSE(terms.empty()) << scene;
    for (const auto& [term, line] : terms) {
      if (term.empty()) continue;  // set at run time (the story intro)
      EXPECT_TRUE(keys.contains(term)) << scene << ".yaml:" << line << ": no phrase '" << term << "'";
    }
  }
}

TEST(ShellContent, TheStoryIntroHasTextNarrationAndPictureForEveryStoryScene) {
  const auto table = engine::ReadPhraseTable(kContent / "phrases" / "LevelTransitionScene.csv");
  ASSERT_TRUE(table.has_value());
  for (const char* scene : {"SceneOne", "SceneTwo", "SceneThree", "SceneFour", "SceneFive", "SceneSix"}) {
    // The key builders turn a scene name into table keys: SceneOne gives INTRO_SCENEONE here, and
    // the next two give SPEAKER_SCENEONE and IMAGE_SCENEONE.
    const engine::Phrase* text = table->Find(game::keys::IntroText(scene));
    const engine::Phrase* voice = table->Find(game::keys::IntroSpeaker(scene));
    const engine::Phrase* picture = table->Find(game::keys::IntroImage(scene));
    // Find can give null for an unknown key, so this has to stop the test before the kinds are
    // read through the pointers.
    ASSERT_TRUE(text && voice && picture) << scene;
    EXPECT_EQ(text->kind, engine::PhraseKind::Text);
    EXPECT_EQ(voice->kind, engine::PhraseKind::Audio);
    EXPECT_EQ(picture->kind, engine::PhraseKind::Image);
    // Each picture is drawn as an SVG source, or by the game itself at build time into the
    // generated content root (SceneOne's, from its diorama).
    for (const std::string& entry : picture->entries) {
      // Entries carry no file extension; it is added here, and either of the two files is enough.
      EXPECT_TRUE(std::filesystem::exists(kContent / "resources" / (entry + ".svg")) ||
                  std::filesystem::exists(engine::GeneratedContentRoot() / "resources" / (entry + ".png")))
          << entry;
    }
  }
}

}  // namespace
