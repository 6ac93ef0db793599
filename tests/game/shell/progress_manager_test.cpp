/*
 * Runs the Loading scene on a fake platform that holds files in memory and records requests and
 * writes. On Android with an expansion file, ProgressManager first copies the datasets missing
 * from the writable folder, and only then starts loading the scene named by NextLevel; otherwise
 * it goes straight to the load. A test sets up platform and files, calls Enter, then steps frames
 * and looks at the copy and load flags, the bar, the log and what the platform recorded.
 */
#include "game/shell/progress_manager.h"

#include <gtest/gtest.h>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/platform/fake_platform.h"
#include "engine/storage/storage.h"
#include "engine/ui/ui.h"
#include "tests/game/shell/shell_test_support.h"

namespace {

using game::LevelProgressManager;
using game::ProgressManager;

// These paths exist only inside the fake. The two roots differ, so a read from the package cannot
// be confused with a write to the device.
constexpr const char* kPackage = "/package/assets";
constexpr const char* kWritable = "/device/files";

// The fake platform comes before the harness, so it is ready when the harness starts and is
// destroyed after it.
class LoadingScene : public ::testing::Test {
 protected:
  void SetUp() override {
    fake->SetStreamingAssetsPath(kPackage);
    fake->SetPersistentDataPath(kWritable);
    for (const std::string& file : ProgressManager::DatasetFiles()) {
      // Each file's text contains its own name, so a copy written under the wrong name shows up.
      fake->AddFile(std::string(kPackage) + "/" + file, "dataset " + file);
    }
    harness = shell_test::MakeHarness();
  }
  void OnAndroidWithExpansionFile() {
    fake->SetPlatform(engine::RuntimePlatform::Android);
    fake->SetDataPath("/storage/emulated/0/Android/obb/org.redhood/main.1.org.redhood.obb");
  }
  void KeepAlready(const std::vector<std::string>& files) {
    // This text differs from the package's, so a file that was copied over needlessly can be told
    // from one left alone.
    for (const std::string& file : files) fake->AddFile(std::string(kWritable) + "/" + file, "kept");
  }
  ProgressManager* Enter(std::string next = "ShellDestination") {
    // The name goes in before the load because the scene acts on it as soon as it starts. The load
    // is checked with EXPECT since ASSERT cannot be used in a function that returns a value.
    LevelProgressManager::NextLevel = std::move(next);
    EXPECT_TRUE(harness->LoadScene("Loading"));
    return harness->FindComponent<ProgressManager>("ProgressManager");
  }
  std::string Written(const std::string& file) {
    return fake->FileText(std::string(kWritable) + "/" + file).value_or("(none)");
  }

  engine::ScopedFakePlatform fake;
  std::unique_ptr<engine::Harness> harness;
};

TEST_F(LoadingScene, WithoutAnExpansionFileNothingIsCopiedAndTheLoadStartsInTheFirstFrame) {
  struct Case {
    engine::RuntimePlatform platform;
    const char* dataPath;
  };
  // Each case meets one condition only: an expansion file on Linux, and Android with a plain
  // package. Neither alone may start a copy.
  for (const Case& c : {Case{engine::RuntimePlatform::LinuxPlayer, "/games/redhood.obb"},
                        Case{engine::RuntimePlatform::Android, "/data/app/org.redhood/base.apk"}}) {
    fake->SetPlatform(c.platform);
    fake->SetDataPath(c.dataPath);
    // The platform values are changed first and the harness rebuilt after them, so each case
    // starts afresh.
    harness.reset();
    harness = shell_test::MakeHarness();
    ProgressManager* loading = Enter();
    harness->Step();
    EXPECT_TRUE(loading->LoadStarted()) << c.dataPath;
    EXPECT_FALSE(loading->CopyStarted());
    EXPECT_TRUE(fake->RequestedUrls().empty());
    EXPECT_TRUE(fake->WrittenFiles().empty());
  }
}

TEST_F(LoadingScene, AllDatasetsPresentMeansNoRequestAndTheLoadStartsInTheFirstFrame) {
  OnAndroidWithExpansionFile();
  KeepAlready(ProgressManager::DatasetFiles());
  ProgressManager* loading = Enter();
  harness->Step();
  // The copy does start, but it finds each file in place and ends within the same frame, so the
  // load is not delayed.
  EXPECT_TRUE(loading->CopyStarted());
  EXPECT_TRUE(loading->LoadStarted());
  EXPECT_TRUE(fake->RequestedUrls().empty());
  EXPECT_EQ(Written("Vuforia/PuzzleMarker.dat"), "kept");
}

TEST_F(LoadingScene, OneMissingDatasetIsCopiedBeforeTheLoadStarts) {
  OnAndroidWithExpansionFile();
  std::vector<std::string> present = ProgressManager::DatasetFiles();
  present.pop_back();  // PuzzleBoxEN.xml
  KeepAlready(present);
  // Keeps the request unfinished for several polls, so that the copy spans frames and the wait
  // before the load can be seen.
  fake->SetRequestPolls(3);
  engine::LogCapture log;
  ProgressManager* loading = Enter();
  harness->Step();
  EXPECT_EQ(fake->RequestedUrls(), std::vector<std::string>{"/package/assets/Vuforia/PuzzleBoxEN.xml"});
  EXPECT_FALSE(loading->LoadStarted());
  harness->Step(2);  // the request is still being read
  EXPECT_FALSE(loading->LoadStarted());
  // The time limit turns a copy that never ends into a failure instead of an endless run.
  ASSERT_TRUE(harness->RunUntil([&] { return loading->LoadStarted(); }, 1.0));
  EXPECT_EQ(fake->WrittenFiles().size(), 1u);
  EXPECT_EQ(Written("Vuforia/PuzzleBoxEN.xml"), "dataset Vuforia/PuzzleBoxEN.xml");
  EXPECT_TRUE(log.Contains("File successfully saved at: /device/files/Vuforia/PuzzleBoxEN.xml"));
  ASSERT_TRUE(harness->RunUntilScene("ShellDestination", 1.0));
}

TEST_F(LoadingScene, AFirstCopyCreatesTheFolderAndCopiesAllEightInOrder) {
  OnAndroidWithExpansionFile();
  ProgressManager* loading = Enter();
  ASSERT_TRUE(harness->RunUntil([&] { return loading->LoadStarted(); }, 2.0));
  EXPECT_TRUE(fake->DirectoryExists("/device/files/Vuforia"));
  // One request for each dataset and, below, in the order of DatasetFiles.
  ASSERT_EQ(fake->RequestedUrls().size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) {
    const std::string file = ProgressManager::DatasetFiles()[i];
    EXPECT_EQ(fake->RequestedUrls()[i], std::string(kPackage) + "/" + file);
    EXPECT_EQ(Written(file), "dataset " + file);
  }
}

TEST_F(LoadingScene, AFailedReadWritesNothingSoTheNextVisitTriesAgain) {
  OnAndroidWithExpansionFile();
  // Two ways to fail: the removed file arrives empty, while the other request reports an error.
  // Neither may leave a file behind, because a file that exists is taken as present on the next
  // visit and not requested again.
  fake->RemoveFile("/package/assets/Vuforia/PuzzleMarker.dat");
  fake->FailRequest("/package/assets/Vuforia/PuzzleMarker.xml");
  engine::LogCapture log;
  ProgressManager* loading = Enter();
  ASSERT_TRUE(harness->RunUntil([&] { return loading->LoadStarted(); }, 2.0));
  EXPECT_EQ(Written("Vuforia/PuzzleMarker.dat"), "(none)");
  EXPECT_EQ(Written("Vuforia/PuzzleMarker.xml"), "(none)");
  // Eight datasets less the two that failed.
  EXPECT_EQ(fake->WrittenFiles().size(), 6u);
  EXPECT_TRUE(log.Contains("Donloaded file is empty. Will not write to output file: "
                           "/device/files/Vuforia/PuzzleMarker.dat"));
  EXPECT_TRUE(log.Contains("reading /package/assets/Vuforia/PuzzleMarker.xml failed", engine::LogLevel::Error));
}

TEST_F(LoadingScene, AWriteThatLeavesNoFileIsReportedAndTheCopyGoesOn) {
  OnAndroidWithExpansionFile();
  fake->FailWrite("/device/files/Vuforia/PaidPuzzleMarker.dat");
  engine::LogCapture log;
  ProgressManager* loading = Enter();
  ASSERT_TRUE(harness->RunUntil([&] { return loading->LoadStarted(); }, 2.0));
  EXPECT_TRUE(log.Contains("Failure!! - File does not exist at: /device/files/Vuforia/PaidPuzzleMarker.dat"));
  // The seven others are still written, those after the failed one included.
  EXPECT_EQ(fake->WrittenFiles().size(), 7u);
}

TEST_F(LoadingScene, UnlocksNextLevelAndShowsTheLoadProgressEveryFrame) {
  ProgressManager* loading = Enter();
  auto* bar = harness->FindComponent<engine::Slider>("LoadingBar");
  ASSERT_NE(bar, nullptr);
  // The bar after each frame the loading scene stays up; the scene is ready in the third.
  std::vector<float> shown;
  int frames = 0;
  // The frame limit keeps the loop from running forever if the scene never changes.
  while (harness->ActiveSceneName() == "Loading" && frames < 10) {
    harness->Step();
    ++frames;
    // The bar belongs to the Loading scene, so it is read only while that scene is still active.
    // The third frame brings in the next scene and adds no value, which is why two are expected.
    if (harness->ActiveSceneName() == "Loading") shown.push_back(bar->Value());
  }
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_FLOAT_EQ(shown[0], 0.0f);
  EXPECT_FLOAT_EQ(shown[1], 30.0f);
  EXPECT_EQ(frames, 3);
  EXPECT_EQ(harness->ActiveSceneName(), "ShellDestination");
  EXPECT_EQ(engine::Settings::GetInt("ShellDestination"), 1);
  EXPECT_EQ(engine::Settings::GetInt("SceneOne"), 0);
  (void)loading;
}

TEST_F(LoadingScene, RunsAtNormalSpeedWhateverTheSceneBeforeLeft) {
  // A scale left at zero by a paused scene would hold up whatever runs on game time here; no frame
  // is stepped after Enter, so loading the scene must already restore it.
  harness->GetEngine().SetTimeScale(0.0f);
  Enter();
  EXPECT_EQ(harness->GetEngine().TimeScale(), 1.0f);
}

TEST_F(LoadingScene, ANextLevelThatNamesNoSceneGoesBackToTheMenu) {
  engine::LogCapture log;
  Enter("SceneNine");
  ASSERT_TRUE(harness->RunUntilScene("MainMenu", 1.0));
  EXPECT_TRUE(log.Contains("'SceneNine' names no scene", engine::LogLevel::Error));
  // HasKey is asked because GetInt gives 0 for a missing key as well as for a stored 0.
  EXPECT_FALSE(engine::Settings::HasKey("SceneNine"));
}

TEST_F(LoadingScene, BackToTheMenuMarksTheMenu) {
  Enter("MainMenu");
  ASSERT_TRUE(harness->RunUntilScene("MainMenu", 1.0));
  // The menu passes through the Loading scene like any level, so its name is stored in the same
  // way.
  EXPECT_EQ(engine::Settings::GetInt("MainMenu"), 1);
}

}  // namespace
