// The voice build: tools/voices speaks the spoken audio entries of the phrase tables, each
// character in its own voice, Bulgarian through the stress table, every clip levelled.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/audio/audio.h"
#include "engine/harness/harness.h"
#include "engine/l10n/l10n.h"

namespace {

namespace fs = std::filesystem;

// The tests run the built program as a separate process, so it comes from the build folder, while
// the tables it reads come from the source tree.
const fs::path kTool = REDHOOD_BINARY_DIR "/tools/voices/redhood_voices";
const fs::path kVoiceTable = REDHOOD_SOURCE_DIR "/tools/voices/voices.csv";
const fs::path kStressTable = REDHOOD_SOURCE_DIR "/tools/voices/bg_stress.csv";
const fs::path kEnglishWords = REDHOOD_SOURCE_DIR "/tools/voices/en_words.csv";

// Asks the shell whether it can find the program, and discards the printed path. The name goes
// into the command unquoted, so it has to be a plain program name, as the literals passed here
// are.
bool Installed(const char* program) {
  return std::system(("command -v " + std::string(program) + " > /dev/null").c_str()) == 0;
}

// Gives each test a folder with content/phrases as the tool's input and generated as its output. A
// test writes a table, calls Run one or more times, and then looks at the printed text or the
// clips. Since the output stays between calls, later runs in a test show what is spoken again and
// what is reused.
class VoiceBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    // Skipping here also skips the test body. TearDown still runs, with root_ empty, and then
    // finds nothing to delete.
    if (!Installed("espeak-ng")) GTEST_SKIP() << "espeak-ng is not installed";
    // All tests of one process use the same folder name, which works because each one deletes it
    // in TearDown before the next begins.
    root_ = fs::temp_directory_path() / ("redhood-voices-" + std::to_string(::getpid()));
    fs::create_directories(root_ / "content" / "phrases");
  }
  void TearDown() override {
    std::error_code error;
    fs::remove_all(root_, error);
  }
  void WriteTable(const std::string& rows) {
    std::ofstream(root_ / "content" / "phrases" / "SceneOne.csv") << "key,kind,English,Bulgarian,voice\n" << rows;
  }
  // Overwrites a file of the same name and returns its path, ready to be passed to Run as an
  // option.
  fs::path WriteFile(const std::string& name, const std::string& text) {
    std::ofstream(root_ / name) << text;
    return root_ / name;
  }
  // Runs the tool with the real voice and stress tables unless `extra` names others; returns
  // what it printed and expects the exit code `code`.
  std::string Run(const std::string& extra = {}, int code = 0) {
    const fs::path output = root_ / "output.txt";
    // The paths are put in single quotes so that the shell passes them on unchanged, spaces
    // included.
    std::string command = "'" + kTool.string() + "' --content '" + (root_ / "content").string() + "' --out '" +
                          Generated().string() + "'";
    // The real table is added only if the caller names none, so the option is not given twice.
    if (extra.find("--voices") == std::string::npos) command += " --voices '" + kVoiceTable.string() + "'";
    if (extra.find("--stress") == std::string::npos) command += " --stress '" + kStressTable.string() + "'";
    command += " --english-words '" + kEnglishWords.string() + "'";
    // The order of the redirections matters: stderr is sent to where stdout already points, the
    // file. The other way round it would still go to the terminal.
    command += " " + extra + " > '" + output.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    // std::system returns a wait status, not an exit code. WEXITSTATUS means something only after
    // a normal exit, so a tool ended by a signal fails here too. EXPECT lets the output still be
    // returned to the caller.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == code) << command;
    std::ifstream stream(output);
    return std::string(std::istreambuf_iterator<char>(stream), {});
  }
  // This folder is itself a content root: it holds a resources folder, so a harness can be pointed
  // at it directly.
  fs::path Generated() const { return root_ / "generated"; }
  // The same form as the path the game looks up, Voices/table/language/key, with the resources
  // folder and the extension added.
  fs::path Clip(const std::string& language, const std::string& key) const {
    return Generated() / "resources" / "Voices" / "SceneOne" / language / (key + ".wav");
  }

  fs::path root_;
};

TEST_F(VoiceBuild, SpeaksEachLanguageOnceAndAgainOnlyWhatChanged) {
  WriteTable(
      "SCENEONE_DIALOGUE_1,text,\"Good morning, Mother!\",\"Добро утро, мамо!\",\n"
      "DialogueLine1,audio,=SCENEONE_DIALOGUE_1,=SCENEONE_DIALOGUE_1,RRH\n"
      "LocalizedWinAudio,audio,say:Well done!,say:Браво!,\n"
      "FoodAudioApples,audio,Sfx/Apples,Sfx/Apples,\n");
  const std::string printed = Run();
  // Two rows are spoken, in two languages each, which makes four clips. The text row only supplies
  // words, and the row with a clip path needs no speech.
  EXPECT_NE(printed.find("spoke 4 of 4 clips"), std::string::npos) << printed;
  EXPECT_NE(printed.find("/4 SceneOne/English/DialogueLine1"), std::string::npos) << "progress names each clip\n" << printed;
  for (const char* language : {"English", "Bulgarian"}) {
    auto clip = engine::AudioClip::Decode(Clip(language, "DialogueLine1"));
    ASSERT_NE(clip, nullptr) << language;
    EXPECT_GT(clip->Length(), 0.5f) << language;
  }
  EXPECT_FALSE(fs::exists(Clip("English", "FoodAudioApples"))) << "a clip path is recorded sound, not speech";

  EXPECT_EQ(Run().find("spoke"), std::string::npos) << "nothing changed, nothing spoken";

  // The words stay the same and only the voice changes, so speaking again must depend on more than
  // the text. The row for LocalizedWinAudio is gone, which leaves one row in two languages, hence
  // 2 of 2.
  WriteTable(
      "SCENEONE_DIALOGUE_1,text,\"Good morning, Mother!\",\"Добро утро, мамо!\",\n"
      "DialogueLine1,audio,=SCENEONE_DIALOGUE_1,=SCENEONE_DIALOGUE_1,Wolf\n");
  EXPECT_NE(Run().find("spoke 2 of 2 clips"), std::string::npos) << "a new voice speaks the line again";
  EXPECT_FALSE(fs::exists(Clip("English", "LocalizedWinAudio"))) << "a clip no table asks for is removed";
}

TEST_F(VoiceBuild, EveryClipIsMonoAt22050HzAndLevelledToTheSharedLoudness) {
  // One row per character, so every engine of the real voice table (or its stand-in) is levelled.
  WriteTable(
      "LINE,text,\"The wolf knocks on the door of the little house.\",\"Вълкът чука на вратата на малката къща.\",\n"
      "Line1,audio,=LINE,=LINE,\nLine2,audio,=LINE,=LINE,Mother\nLine3,audio,=LINE,=LINE,RRH\n"
      "Line4,audio,=LINE,=LINE,GrandMother\nLine5,audio,=LINE,=LINE,Hunter\nLine6,audio,=LINE,=LINE,Wolf\n");
  Run();
  // -1 dBFS as a linear sample value is about 0.891; the small addition allows for rounding of the
  // samples.
  const float ceiling = std::pow(10.0f, -1.0f / 20.0f) + 1e-4f;
  for (const char* language : {"English", "Bulgarian"}) {
    for (int line = 1; line <= 6; ++line) {
      auto clip = engine::AudioClip::Decode(Clip(language, "Line" + std::to_string(line)));
      ASSERT_NE(clip, nullptr) << language << line;
      EXPECT_EQ(clip->sampleRate, 22050);
      EXPECT_EQ(clip->channels, 1);
      // Summed in double, as adding many small squares in float would lose precision.
      double squares = 0;
      float peak = 0;
      for (float s : clip->samples) {
        squares += static_cast<double>(s) * s;
        peak = std::max(peak, std::fabs(s));
      }
      // Ten times the logarithm of the mean square equals twenty times that of the RMS, so no
      // square root is needed: an RMS of 0.1 has a mean square of 0.01, which gives -20 dB.
      const double rmsDb = 10 * std::log10(squares / static_cast<double>(clip->samples.size()));
      EXPECT_LE(peak, ceiling) << language << line << ": the peak stays at or below -1 dBFS";
      // -20 dB RMS unless the peak ceiling held the gain back, and then the peak sits at it.
      EXPECT_TRUE(std::fabs(rmsDb + 20) < 0.2 || (rmsDb < -20 && peak > ceiling - 0.01f))
          << language << line << ": RMS " << rmsDb << " dB, peak " << peak;
    }
  }
}

TEST_F(VoiceBuild, AShiftedVoiceKeepsItsLengthAndIsLevelledAsTheOthers) {
  // No row of the real table shifts today; the option stays for voices that need it.
  if (!Installed("flite") || !Installed("rubberband") || !Installed("sox")) GTEST_SKIP() << "flite, rubberband or sox missing";
  // Both rows say the same words. Plain names no voice and gets the narrator, Shifted gets Wolf,
  // and the table below gives both the same English voice, so the shift is the only difference
  // between the two clips.
  WriteTable("Plain,audio,say:The wolf knocks on the door.,say:Чук.,\n"
             "Shifted,audio,say:The wolf knocks on the door.,say:Чук.,Wolf\n");
  const fs::path table = WriteFile("voices.csv",
                                   "character,language,engine,settings,fallback\n"
                                   "Narrator,English,flite,voice=rms,\nNarrator,Bulgarian,espeak,voice=bg+m1,\n"
                                   "Wolf,English,flite,voice=rms shift=-4,\nWolf,Bulgarian,espeak,voice=bg+m3,\n");
  const std::string printed = Run("--voices '" + table.string() + "'");
  auto plain = engine::AudioClip::Decode(Clip("English", "Plain"));
  auto shifted = engine::AudioClip::Decode(Clip("English", "Shifted"));
  ASSERT_NE(plain, nullptr) << printed;
  ASSERT_NE(shifted, nullptr) << printed;
  EXPECT_EQ(shifted->sampleRate, 22050);
  EXPECT_NEAR(shifted->Length(), plain->Length(), 0.05f) << "the shift moves the pitch, not the timing";
  double squares = 0;
  for (float s : shifted->samples) squares += static_cast<double>(s) * s;
  EXPECT_NEAR(10 * std::log10(squares / static_cast<double>(shifted->samples.size())), -20, 0.5);
}

TEST_F(VoiceBuild, TheGameLoadsTheSpokenClipsFromTheGeneratedRoot) {
  WriteTable("LocalizedWinAudio,audio,say:Well done!,say:Браво!,Hunter\n");
  Run();
  engine::HarnessOptions options;
  // Both roots are needed: the first holds the phrase table the scene names, the second the clip
  // that the table's entry leads to.
  options.extraContentRoots = {root_ / "content", Generated()};
  engine::Harness harness(options);
  ASSERT_TRUE(harness.LoadSceneText("scene: SceneOne\nphrases: [phrases/SceneOne.csv]\n"));
  auto clip = engine::Localization::GetAudioClip("LocalizedWinAudio");
  ASSERT_NE(clip, nullptr);
  EXPECT_GT(clip->Length(), 0.3f);
}

TEST_F(VoiceBuild, AnUnknownVoiceIsReportedWithItsPositionAndTheNarratorSpeaks) {
  WriteTable("LocalizedWinAudio,audio,say:Well done!,say:Браво!,Dragon\n");
  const std::string printed = Run();
  // The column points at the voice field and counts characters: 18 for the key with its comma, 6
  // for the kind, 15 for the English entry and 11 for the Bulgarian one, which puts Dragon at 51.
  // Run has already checked that the tool still exits with 0.
  EXPECT_NE(printed.find("SceneOne.csv:2:51: unknown voice 'Dragon'"), std::string::npos) << printed;
  EXPECT_TRUE(fs::exists(Clip("English", "LocalizedWinAudio")));
}

TEST_F(VoiceBuild, TheStressTableChangesTheSpokenBulgarianTextOnlyAndWholeWordsOnly) {
  // Holds one case for each rule: a capital at the start, a word directly before a comma, a longer
  // word that begins like a table word, and a word all in capitals.
  const std::string shown = "Червената шапчица, къщата и червенатата КЪЩАТА!";
  WriteTable("TITLE,text,\"The girl, the house.\",\"" + shown + "\",\nTitleAudio,audio,=TITLE,=TITLE,\n");
  // The second entry is itself written with a capital, so case has to be ignored on the table's
  // side as well as in the text.
  const fs::path stress = WriteFile("stress.csv", "word,phonemes\nчервената,tServ'enata\nКъщата,k'@Stata\n");
  const std::string listed = Run("--list --stress '" + stress.string() + "'");
  EXPECT_NE(listed.find("\tBulgarian\t"), std::string::npos) << listed;
  // The leading tab and the final line break tie the match to the whole last field, so words left
  // over at either end would fail it.
  EXPECT_NE(listed.find("\t[[tServ'enata]] шапчица, [[k'@Stata]] и червенатата [[k'@Stata]]!\n"), std::string::npos)
      << "any case, punctuation kept, a longer word untouched:\n" << listed;
  EXPECT_NE(listed.find("\tThe girl, the house.\n"), std::string::npos) << "English is spoken as written";
  EXPECT_FALSE(fs::exists(Clip("Bulgarian", "TitleAudio"))) << "--list makes nothing";

  // Makes both clips once, so that the next run has something to compare with.
  Run("--stress '" + stress.string() + "'");
  // Only the phonemes of the second word change in effect; its lower-case spelling matches the
  // same text as before. English does not go through this table, so its clip stays valid.
  WriteFile("stress.csv", "word,phonemes\nчервената,tServ'enata\nкъщата,k@St'ata\n");
  EXPECT_NE(Run("--stress '" + stress.string() + "'").find("spoke 1 of 2 clips"), std::string::npos)
      << "a changed stress entry speaks the Bulgarian clip again, and only it";

  engine::HarnessOptions options;
  options.extraContentRoots = {root_ / "content", Generated()};
  engine::Harness harness(options);
  ASSERT_TRUE(harness.LoadSceneText("scene: SceneOne\nphrases: [phrases/SceneOne.csv]\n"));
  ASSERT_TRUE(engine::Localization::SetLanguageForRun("Bulgarian"));
  // The replacement is applied only on the way to the speech engine; the phrase table the game
  // reads is not touched.
  EXPECT_EQ(engine::Localization::GetText("TITLE"), shown) << "the shown text keeps the words as written";
  auto clip = engine::Localization::GetAudioClip("TitleAudio");
  ASSERT_NE(clip, nullptr);
  EXPECT_GT(clip->Length(), 1.0f);
}

TEST_F(VoiceBuild, TheRealWordTablesFixTheTitleAndAHush) {
  WriteTable(
      "MENU_TITLE,text,Little Red Riding Hood,Червената шапчица\nTitleAudio,audio,=MENU_TITLE,=MENU_TITLE,\n"
      "Hush,audio,\"say:Shh, quietly now…\",\"say:Шшт, тихичко!\",\n");
  const std::string listed = Run("--list");
  EXPECT_NE(listed.find("\t[[tServ'enata]] [[S'aptSitsa]]\n"), std::string::npos) << listed;
  // The hush comes out as a word that can be pronounced, and the single ellipsis character as
  // three full stops.
  EXPECT_NE(listed.find("\tshush, quietly now...\n"), std::string::npos) << "never spelled out as S H H\n" << listed;
  // Each word is put in brackets on its own, with the comma and the exclamation mark left outside.
  EXPECT_NE(listed.find("\t[[SSSt]], [[t'iCitSko]]!\n"), std::string::npos) << listed;
}

TEST_F(VoiceBuild, QuotesAndBackslashesReachFestivalAsText) {
  // Both programs are needed: if one is missing another engine may stand in, and the "(hts)"
  // expected below would not be printed.
  if (!Installed("festival") || !Installed("hts_engine")) GTEST_SKIP() << "festival or hts_engine is not installed";
  // The text is escaped twice, for C++ and for CSV. After both are undone the tool has one quote
  // on each side of "open the door" and a single backslash.
  WriteTable("Quoted,audio,\"say:The wolf said \"\"open the door\"\" \\ and waited…\",say:Да.,\n");
  const std::string printed = Run();
  EXPECT_NE(printed.find("English/Quoted (hts)"), std::string::npos) << printed;
  auto clip = engine::AudioClip::Decode(Clip("English", "Quoted"));
  ASSERT_NE(clip, nullptr) << printed;
  EXPECT_GT(clip->Length(), 1.5f) << "the whole sentence is spoken, not cut at a quote";
}

TEST_F(VoiceBuild, AMissingEngineIsNamedAndEspeakStandsInUntilItIsInstalled) {
  WriteTable("Line,audio,say:Once upon a time.,say:Имало едно време.,Mother\n");
  const std::string printed = Run("--festival /nonexistent/festival --flite /nonexistent/flite");
  EXPECT_NE(printed.find("Mother/English: festival missing; espeak-ng speaks instead (espeak "), std::string::npos)
      << printed;
  EXPECT_NE(printed.find("English/Line (espeak)"), std::string::npos) << printed;
  auto clip = engine::AudioClip::Decode(Clip("English", "Line"));
  ASSERT_NE(clip, nullptr);
  EXPECT_GT(clip->Length(), 0.5f);
  // A plain return and not a skip, because the checks above have already run and should count.
  if (!Installed("festival") || !Installed("hts_engine")) return;
  EXPECT_NE(Run().find("spoke 1 of 2 clips"), std::string::npos) << "its own engine speaks it once installed";
}

// Does not use the fixture, so it also runs where espeak-ng is not installed; it therefore makes
// and removes a folder of its own. Each case writes one bad table, runs the tool with --list and
// looks for the message in its output.
TEST(VoiceTables, BadRowsAreReportedWithFileAndLine) {
  const fs::path folder = fs::temp_directory_path() / ("redhood-voice-tables-" + std::to_string(::getpid()));
  fs::create_directories(folder / "content" / "phrases");
  struct Case {
    const char* option;
    const char* table;
    const char* message;
  };
  const Case cases[] = {
      {"--voices", "character,language,engine,settings,fallback\nNarrator,English,sapi,voice=x,\n",
       "voices.csv:2: unknown engine 'sapi'"},
      {"--voices", "character,language,engine,settings,fallback\nNarrator,English,hts,voice=slt fm=high,\n",
       "voices.csv:2: bad value 'high' for fm"},
      {"--voices", "# comment\ncharacter,language,engine,settings,fallback\nNarrator,English,flite,voice=rms pitch=3,\n",
       "voices.csv:3: unknown flite setting 'pitch'"},
      {"--voices", "character,language,engine,settings,fallback\nNarrator,English,hts,voice=$(reboot),\n",
       "voices.csv:2: bad value '$(reboot)' for voice"},
      {"--stress", "word,phonemes\nдве думи,dv'e\n", "stress.csv:2: 'две думи' is not one word"},
      {"--stress", "word,phonemes\nкъща,k'@Sta]]\n", "stress.csv:2: phonemes 'k'@Sta]]' must be printable ASCII"},
      {"--stress", "word,phonemes\nкъща,k'@Sta\nКЪЩА,k@St'a\n", "stress.csv:3: 'КЪЩА' is in the table twice"},
  };
  for (const Case& c : cases) {
    // The file is named after the kind of table, because the expected messages begin with that
    // name.
    const fs::path table = folder / (std::string(c.option) == "--voices" ? "voices.csv" : "stress.csv");
    std::ofstream(table) << c.table;
    const fs::path output = folder / "output.txt";
    std::string command = "'" + kTool.string() + "' --content '" + (folder / "content").string() + "' --out '" +
                          (folder / "generated").string() + "' --list";
    // A stress case still gets the real voice table, so that the stress table is the only bad
    // input. In the other cases the table under test is the voice table itself.
    if (std::string(c.option) == "--stress") command += " --voices '" + kVoiceTable.string() + "'";
    command += " " + std::string(c.option) + " '" + table.string() + "' > '" + output.string() + "' 2>&1";
    const int status = std::system(command.c_str());
    std::ifstream stream(output);
    const std::string printed(std::istreambuf_iterator<char>(stream), {});
    // A bad row in one of these tables ends the tool with 2, unlike an unknown voice in a phrase
    // table, which is reported while the tool still exits with 0.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 2) << c.message;
    EXPECT_NE(printed.find(c.message), std::string::npos) << printed;
  }
  std::error_code error;
  fs::remove_all(folder, error);
}

}  // namespace
