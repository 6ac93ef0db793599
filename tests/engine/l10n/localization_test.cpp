// The localisation table: languages, the current translations of the loaded scene, the count of
// keys with a prefix and the localised components.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/harness/harness.h"
#include "engine/l10n/l10n.h"
#include "engine/storage/storage.h"
#include "engine/ui/ui.h"

namespace {

namespace fs = std::filesystem;
using engine::Harness;
using engine::Localization;

// The macro must expand to a string literal, since it is joined with the next literal at compile
// time. An absolute root would keep the tests independent of the working directory.
const fs::path kFixtures = REDHOOD_SOURCE_DIR "/tests/content/l10n";

// Sets environment variables for one test and puts them back afterwards.
class Environment {
 public:
  void Set(const char* name, const char* value) {
    // Only the first Set of a name saves the old value. A second Set would otherwise record the
    // test's own value and the destructor would restore that.
    if (!saved_.contains(name)) {
      const char* old = std::getenv(name);
      // An empty optional means the variable did not exist, which differs from existing with an
      // empty value. The text is copied because a later setenv may invalidate the pointer from
      // getenv.
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    // A null value removes the variable; the final 1 lets setenv replace an existing one.
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~Environment() {
    for (const auto& [name, value] : saved_) {
      if (value) ::setenv(name.c_str(), value->c_str(), 1);
      else ::unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

engine::HarnessOptions WithRoots(std::vector<fs::path> roots) {
  engine::HarnessOptions options;
  options.extraContentRoots = std::move(roots);
  return options;
}

// The SceneOne fixture: a shared table under the scene's own, and the localised components.
constexpr const char* kSceneOne = R"(
scene: SceneOne
phrases: [phrases/shared.csv, phrases/SceneOne.csv]
objects:
  - name: CameraTracker
    components:
      - type: AudioSource
      - {type: LocalizedAudio, term: FoodAudioApples}
  - name: Canvas
    components:
      - type: Canvas
    children:
      - name: MainText
        components:
          - type: Text
          - {type: LocalizedText, term: INTRO_SCENEONE}
      - name: NextSceneImage
        components:
          - type: Image
          - {type: LocalizedImage, term: IMAGE_SCENEONE}
)";

// Owns a fresh folder on disk that can serve as a content root, and deletes it with the object. A
// harness that reads from it should therefore be declared later, so that it is destroyed first.
class TempRoot {
 public:
  TempRoot() {
    // The process id separates test programs running side by side, and the counter separates
    // several roots in one process, as in "redhood-l10n-4321-0" and "redhood-l10n-4321-1".
    path_ = fs::temp_directory_path() / ("redhood-l10n-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    fs::create_directories(path_);
  }
  ~TempRoot() {
    // The overload with an error code does not throw on a filesystem error; an exception leaving a
    // destructor would end the program.
    std::error_code error;
    fs::remove_all(path_, error);
  }
  const fs::path& Path() const { return path_; }
  // Takes a resource path as the phrase tables write it, without folder or extension: "Sfx/Apples"
  // becomes resources/Sfx/Apples.wav under the root. The clips hold only silence, so their length
  // is what tells them apart.
  void WriteSilence(const std::string& relative, double seconds) {
    const fs::path file = path_ / "resources" / (relative + ".wav");
    fs::create_directories(file.parent_path());
    SF_INFO info{};
    info.samplerate = 22050;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* handle = sf_open(file.c_str(), SFM_WRITE, &info);
    // A failed assertion leaves only this helper; the caller carries on with the failure recorded.
    ASSERT_NE(handle, nullptr);
    // With one channel a sample is a frame: 0.5 s gives 11025 of them. For 0.75 s the product
    // 16537.5 is cut to 16537, an error far below the 1e-3 the length checks allow.
    std::vector<float> samples(static_cast<std::size_t>(seconds * 22050), 0.0f);
    sf_writef_float(handle, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(handle);
  }

 private:
  fs::path path_;
  static inline int counter_ = 0;
};

class SceneOneTable : public ::testing::Test {
 protected:
  void SetUp() override {
    // The two lengths differ on purpose: a clip of 0.5 s is the English one and a clip of 0.75 s
    // the Bulgarian one.
    clips.WriteSilence("Sfx/Apples", 0.5);
    clips.WriteSilence("Sfx/Apples_bg", 0.75);
    // Both variables take precedence over LANG, so they are removed to let LANG decide. This has
    // to happen before the Harness is created, since the starting language follows the locale.
    environment.Set("LC_ALL", nullptr);
    environment.Set("LC_MESSAGES", nullptr);
    environment.Set("LANG", "en_GB.UTF-8");
    harness = std::make_unique<Harness>(WithRoots({kFixtures, clips.Path()}));
    ASSERT_TRUE(harness->LoadSceneText(kSceneOne));
  }

  // Members are destroyed in reverse order: the harness goes first, then the folder with its
  // clips, and the environment is restored last. Reordering them would change that.
  Environment environment;
  TempRoot clips;
  std::unique_ptr<Harness> harness;
};

TEST_F(SceneOneTable, TextLookupHasNoFallback) {
  EXPECT_EQ(Localization::GetText("SCENEONE_GAME_APPLES"), "Apples");
  EXPECT_EQ(Localization::GetText("NO_SUCH_KEY"), std::nullopt);
  EXPECT_EQ(Localization::GetText("DialogueLine1"), std::nullopt) << "an audio phrase has no text";
  ASSERT_TRUE(Localization::SetLanguage("Bulgarian"));
  EXPECT_EQ(Localization::GetText("SCENEONE_GAME_APPLES"), "Ябълки");
  EXPECT_EQ(Localization::GetText("ONLY_ENGLISH"), std::nullopt) << "no falling back to English";
}

TEST_F(SceneOneTable, TheScenesOwnTableOverridesTheSharedOneAndKeysAreNotSorted) {
  EXPECT_EQ(Localization::GetText("SHARED_GREETING"), "Hello from the scene");
  EXPECT_EQ(Localization::GetText("SHARED_ONLY"), "Shared");
  const auto keys = Localization::Keys();
  ASSERT_GE(keys.size(), 3u);
  // This entry shows that keys keep table order: sorting would put every SCENEONE_ key before
  // SHARED_GREETING. The overridden key also appears in first place although its text comes from
  // the later table.
  EXPECT_EQ(keys[0], "SHARED_GREETING");
  EXPECT_EQ(keys[2], "SCENEONE_DIALOGUE_1");
  EXPECT_EQ(keys[3], "SCENEONE_DIALOGUE_10");
  EXPECT_EQ(Localization::CountKeysWithPrefix("SCENEONE_DIALOGUE_"), 12);
}

TEST_F(SceneOneTable, LocalisedComponentsShowTheirEntriesAndReapplyOnALanguageSwitch) {
  auto* text = harness->FindComponent<engine::Text>("MainText");
  auto* image = harness->FindComponent<engine::Image>("NextSceneImage");
  auto* audio = harness->FindComponent<engine::AudioSource>("CameraTracker");
  EXPECT_EQ(text->text, "Once upon a time");
  ASSERT_NE(image->sprite, nullptr);
  EXPECT_EQ(image->sprite->path, "Textures/Intro_en");
  ASSERT_NE(audio->Clip(), nullptr);
  EXPECT_NEAR(audio->Clip()->Length(), 0.5, 1e-3);
  EXPECT_FALSE(audio->IsPlaying()) << "the localised audio component never plays";

  Localization::RebuildTranslations();
  // The vector holds strings of its own, not references into the table, which is what lets the
  // line survive the switch below.
  const std::vector<std::optional<std::string>> copied = {Localization::GetText("SCENEONE_DIALOGUE_1")};
  ASSERT_TRUE(Localization::SetLanguage("Bulgarian"));
  EXPECT_EQ(text->text, "Имало едно време") << "the displayed text changes at once";
  // The component pointers fetched at the top are still used after the switch, because the
  // components are updated in place. The sprite and clip are read again, since those are what gets
  // replaced.
  EXPECT_EQ(image->sprite->path, "Textures/Intro_bg");
  EXPECT_NEAR(audio->Clip()->Length(), 0.75, 1e-3);
  EXPECT_EQ(copied[0], "Good morning, Mother!") << "a line copied out as text stays as it was";
}

TEST_F(SceneOneTable, SettingTheHeldKeyDoesNothingUntilForced) {
  auto* audio = harness->FindComponent<engine::AudioSource>("CameraTracker");
  auto* localized = harness->FindComponent<engine::LocalizedAudio>("CameraTracker");
  const auto localisedClip = audio->Clip();
  // A clip of a different identity is put in by hand, so that any re-applying of the localised one
  // would show in the pointer comparison.
  auto feedback = engine::AudioClip::FromSamples(std::vector<float>(100), 1, 22050, "feedback");
  audio->SetClip(feedback);
  // The scene already gave the component this term, so the call brings no new key and leaves the
  // foreign clip alone. Reapply skips that comparison.
  localized->SetTerm("FoodAudioApples");
  EXPECT_EQ(audio->Clip(), feedback) << "the key it holds: nothing re-applied";
  localized->Reapply();
  EXPECT_EQ(audio->Clip(), localisedClip);

  auto* text = harness->FindComponent<engine::LocalizedText>("MainText");
  text->SetTerm("SCENEONE_GAME_APPLES");
  EXPECT_EQ(engine::ui::TextOf(*harness->Find("MainText")), "Apples") << "a new key applies at once";
}

TEST_F(SceneOneTable, AKeyWithNoEntryLeavesTheComponentEmptyAndWarnsOnce) {
  engine::LogCapture capture;
  // Printing is turned off around the expected warning, while the capture still receives it. It is
  // a global setting, so it has to be turned back on before the test ends.
  engine::Log::SetPrintToStderr(false);
  ASSERT_TRUE(Localization::SetLanguage("Bulgarian"));
  auto* text = harness->FindComponent<engine::LocalizedText>("MainText");
  text->SetTerm("ONLY_ENGLISH");
  // The missing key is applied twice, by SetTerm and by this call, yet the count below must be
  // one.
  text->Reapply();
  engine::Log::SetPrintToStderr(true);
  EXPECT_EQ(engine::ui::TextOf(*harness->Find("MainText")), "");
  int warnings = 0;
  // The comparison yields 0 or 1, so the sum counts the messages that quote the key.
  for (const auto& message : capture.Messages()) warnings += message.text.find("'ONLY_ENGLISH'") != std::string::npos;
  EXPECT_EQ(warnings, 1);
}

TEST_F(SceneOneTable, SpokenEntriesResolveToTheGeneratedVoiceClips) {
  // A spoken entry has no path of its own: it is made from the table's name, the current language
  // and the key. FoodAudioApples below names a recorded clip, and its path comes back unchanged.
  EXPECT_EQ(Localization::GetAudioPath("DialogueLine1"), "Voices/SceneOne/English/DialogueLine1");
  EXPECT_EQ(Localization::GetAudioPath("LocalizedWinAudio"), "Voices/SceneOne/English/LocalizedWinAudio");
  EXPECT_EQ(Localization::GetAudioPath("FoodAudioApples"), "Sfx/Apples");
  EXPECT_EQ(Localization::FindPhrase("DialogueLine1")->voice, "RRH");
}

TEST(SceneSwitch, ALoadedSceneReplacesTheTranslationsAndAForcedRebuildRereadsEditedTables) {
  TempRoot root;
  fs::create_directories(root.Path() / "phrases");
  auto write = [&](const std::string& english) {
    // The temporary stream is destroyed at the end of the statement, so the file is flushed and
    // closed before the table is read. Each call replaces the whole file.
    std::ofstream(root.Path() / "phrases" / "Edit.csv") << "key,kind,English,Bulgarian\nK,text," << english << ",б\n";
  };
  write("first");
  Harness harness(WithRoots({root.Path(), kFixtures}));
  ASSERT_TRUE(harness.LoadSceneText("scene: SceneOne\nphrases: [phrases/SceneOne.csv]\n"));
  EXPECT_EQ(Localization::GetText("INTRO_SCENEONE"), "Once upon a time");
  // Both scenes' tables define INTRO_SCENEONE with different texts, and SCENEONE_DIALOGUE_1 is not
  // found after this load. Together they show that the old translations are replaced, not merged
  // with the new ones.
  ASSERT_TRUE(harness.LoadSceneText("scene: SceneTwo\nphrases: [phrases/SceneTwo.csv, phrases/Edit.csv]\n"));
  EXPECT_EQ(Localization::GetText("INTRO_SCENEONE"), "Scene two's intro text") << "the loaded scene's phrase wins";
  EXPECT_EQ(Localization::GetText("SCENEONE_DIALOGUE_1"), std::nullopt);

  EXPECT_EQ(Localization::GetText("K"), "first");
  write("second");
  // The file on disk has already changed here; without the force flag the tables already read are
  // used again.
  Localization::RebuildTranslations(false);
  EXPECT_EQ(Localization::GetText("K"), "first") << "unforced: the same tables";
  Localization::RebuildTranslations(true);
  EXPECT_EQ(Localization::GetText("K"), "second");
}

TEST(SceneSwitch, ATableTheSceneNamesButNoFolderHoldsIsReported) {
  Harness harness;
  engine::LogCapture capture;
  engine::Log::SetPrintToStderr(false);
  // The load still succeeds: a missing table is logged as an error and its keys are simply not
  // found.
  ASSERT_TRUE(harness.LoadSceneText("scene: Lost\nphrases: [phrases/Nowhere.csv]\n"));
  EXPECT_EQ(Localization::GetText("ANY"), std::nullopt);
  engine::Log::SetPrintToStderr(true);
  EXPECT_TRUE(capture.Contains("the scene 'Lost' names the phrase table 'phrases/Nowhere.csv'", engine::LogLevel::Error));
}

// ---- the current language ----

struct LanguageCase {
  // In these three fields null stands for a variable that is not set, which is passed straight on
  // to Environment::Set.
  const char* lcAll;
  const char* lcMessages;
  const char* lang;
  const char* expected;
};

TEST(Language, TheFirstStartFollowsTheSystemLocale) {
  // The order of precedence is LC_ALL, LC_MESSAGES, LANG. In the third row LC_MESSAGES beats an
  // English LANG, and in the fourth the "C" in LC_ALL beats a Bulgarian one and means English.
  // With nothing set the language is English too.
  const LanguageCase cases[] = {
      {nullptr, nullptr, "bg_BG.UTF-8", "Bulgarian"},
      {nullptr, nullptr, "en_US.UTF-8", "English"},
      {nullptr, "bg_BG", "en_US.UTF-8", "Bulgarian"},
      {"C", nullptr, "bg_BG.UTF-8", "English"},
      {nullptr, nullptr, nullptr, "English"},
  };
  for (const LanguageCase& c : cases) {
    // Declared inside the loop and before the harness, so each case starts from the restored
    // environment and sets its variables before the language is chosen.
    Environment environment;
    environment.Set("LC_ALL", c.lcAll);
    environment.Set("LC_MESSAGES", c.lcMessages);
    environment.Set("LANG", c.lang);
    Harness harness;
    EXPECT_EQ(Localization::CurrentLanguage(), c.expected) << (c.lang ? c.lang : "no LANG");
  }
}

TEST(Language, TheChoiceIsRememberedButARunsLanguageIsNot) {
  Environment environment;
  // The locale stays Bulgarian for all three harnesses, so English in the second and third can
  // come only from the stored choice.
  environment.Set("LC_ALL", "bg_BG.UTF-8");
  TempRoot data;
  engine::HarnessOptions options;
  // The shared data folder is what links the blocks below. Each block stands for one run of the
  // program, and its harness is gone before the next one starts.
  options.dataDir = data.Path();
  {
    Harness harness(options);
    EXPECT_EQ(Localization::CurrentLanguage(), "Bulgarian");
    ASSERT_TRUE(Localization::SetLanguage("English"));
  }
  {
    Harness harness(options);
    EXPECT_EQ(Localization::CurrentLanguage(), "English") << "remembered across runs";
    ASSERT_TRUE(Localization::SetLanguageForRun("Bulgarian"));
    EXPECT_EQ(Localization::CurrentLanguage(), "Bulgarian");
  }
  {
    Harness harness(options);
    EXPECT_EQ(Localization::CurrentLanguage(), "English") << "--language is for one run only";
    engine::LogCapture capture;
    engine::Log::SetPrintToStderr(false);
    // A refused language returns false and leaves the current one in place, as the last check
    // confirms.
    EXPECT_FALSE(Localization::SetLanguage("french"));
    engine::Log::SetPrintToStderr(true);
    EXPECT_TRUE(capture.Contains("unknown language 'french'", engine::LogLevel::Error));
    EXPECT_EQ(Localization::CurrentLanguage(), "English");
  }
}

}  // namespace
