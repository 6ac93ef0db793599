// The voice build: tools/voices speaks the spoken audio entries of the phrase tables.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/audio/audio.h"
#include "engine/harness/harness.h"
#include "engine/l10n/l10n.h"

namespace {

namespace fs = std::filesystem;

const fs::path kTool = REDHOOD_BINARY_DIR "/tools/voices/redhood_voices";
const fs::path kVoiceTable = REDHOOD_SOURCE_DIR "/tools/voices/voices.csv";

class VoiceBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::system("command -v espeak-ng > /dev/null") != 0) GTEST_SKIP() << "espeak-ng is not installed";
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
  // Runs the tool; returns what it printed.
  std::string Run() {
    const fs::path output = root_ / "output.txt";
    const std::string command = "'" + kTool.string() + "' --content '" + (root_ / "content").string() + "' --out '" +
                                Generated().string() + "' --voices '" + kVoiceTable.string() + "' > '" +
                                output.string() + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::ifstream stream(output);
    return std::string(std::istreambuf_iterator<char>(stream), {});
  }
  fs::path Generated() const { return root_ / "generated"; }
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
  EXPECT_NE(Run().find("spoke 4 of 4 clips"), std::string::npos);
  for (const char* language : {"English", "Bulgarian"}) {
    auto clip = engine::AudioClip::Decode(Clip(language, "DialogueLine1"));
    ASSERT_NE(clip, nullptr) << language;
    EXPECT_GT(clip->Length(), 0.5f) << language;
  }
  EXPECT_FALSE(fs::exists(Clip("English", "FoodAudioApples"))) << "a clip path is recorded sound, not speech";

  EXPECT_EQ(Run().find("spoke"), std::string::npos) << "nothing changed, nothing spoken";

  WriteTable(
      "SCENEONE_DIALOGUE_1,text,\"Good morning, Mother!\",\"Добро утро, мамо!\",\n"
      "DialogueLine1,audio,=SCENEONE_DIALOGUE_1,=SCENEONE_DIALOGUE_1,Wolf\n");
  EXPECT_NE(Run().find("spoke 2 of 2 clips"), std::string::npos) << "a new voice speaks the line again";
  EXPECT_FALSE(fs::exists(Clip("English", "LocalizedWinAudio"))) << "a clip no table asks for is removed";
}

TEST_F(VoiceBuild, TheGameLoadsTheSpokenClipsFromTheGeneratedRoot) {
  WriteTable("LocalizedWinAudio,audio,say:Well done!,say:Браво!,Hunter\n");
  Run();
  engine::HarnessOptions options;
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
  EXPECT_NE(printed.find("SceneOne.csv:2:51: unknown voice 'Dragon'"), std::string::npos) << printed;
  EXPECT_TRUE(fs::exists(Clip("English", "LocalizedWinAudio")));
}

}  // namespace
