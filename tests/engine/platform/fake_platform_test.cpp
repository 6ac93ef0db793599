/*
 * Holds the fake platform to the behaviour of the real one, then checks the controls that only the
 * fake offers. A parameterised fixture runs one file and request scenario against the system
 * platform, a fake writing to disk and a fake holding files in memory. The remaining tests slow
 * down or fail requests, writes and opened addresses, and read back what the fake recorded. The
 * last one installs a fake as the current platform for a block and checks that the previous one
 * returns afterwards.
 */
#include "engine/platform/fake_platform.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"

namespace engine {
namespace {

// Copies just the characters, with no terminating zero, so an empty text gives an empty Bytes.
Bytes BytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// The fake must answer like the real machine, or game code tested on it would pass for the
// wrong reasons: one scenario against the real file system and both kinds of fake.
class FileServicesContract : public ::testing::TestWithParam<const char*> {
 protected:
  // Builds the platform named by the test parameter and a root that already exists. The disk kinds
  // use the temporary folder; the in-memory kind has no real folder, so its root must be created
  // first or the scenario's later steps would have no parent.
  void SetUp() override {
    const std::string kind = GetParam();
    if (kind == "system") {
      platform_ = std::make_unique<SystemPlatform>();
      root_ = folder_.Path();
    } else if (kind == "fake on disk") {
      platform_ = std::make_unique<FakePlatform>(FakePlatform::Files::Disk);
      root_ = folder_.Path();
    } else {
      platform_ = std::make_unique<FakePlatform>(FakePlatform::Files::InMemory);
      root_ = "/fake/persistent";
      platform_->CreateDirectories(root_);
    }
  }
  // Declared before the platform, so it is destroyed after it and the folder outlasts the object
  // that works in it.
  TemporaryFolder folder_;
  std::unique_ptr<PlatformServices> platform_;
  std::filesystem::path root_;
};

TEST_P(FileServicesContract, FilesFoldersAndRequestsBehaveAlike) {
  PlatformServices& files = *platform_;
  const std::filesystem::path datasets = root_ / "Vuforia";
  const std::filesystem::path marker = datasets / "PuzzleMarker.xml";
  LogCapture log;

  EXPECT_FALSE(files.DirectoryExists(datasets));
  // The parent folder does not exist yet. The write must fail with a logged error and not create
  // the folder by itself.
  EXPECT_FALSE(files.WriteAllAtomically(marker, BytesOf("<dataset/>")));
  EXPECT_TRUE(log.Contains("could not write " + marker.string(), LogLevel::Error)) << log.Joined();
  EXPECT_FALSE(files.FileExists(marker));

  // Creates the missing parent along with the inner folder; the writes below depend on both being
  // there.
  EXPECT_TRUE(files.CreateDirectories(datasets / "deeper"));
  EXPECT_TRUE(files.DirectoryExists(datasets));
  // Each existence check answers for its own kind: a folder is no file, and further down a file is
  // no folder.
  EXPECT_FALSE(files.FileExists(datasets));
  EXPECT_TRUE(files.WriteAllAtomically(marker, BytesOf("<dataset/>")));
  EXPECT_TRUE(files.WriteAllAtomically(datasets / "PuzzleMarker.dat", BytesOf("")));
  EXPECT_TRUE(files.FileExists(marker));
  EXPECT_FALSE(files.DirectoryExists(marker));
  EXPECT_EQ(files.ReadAll(marker), BytesOf("<dataset/>"));
  // A missing file gives nullopt, which must stay distinct from the empty Bytes of a file with no
  // content.
  EXPECT_EQ(files.ReadAll(datasets / "missing.dat"), std::nullopt);
  // The .dat file comes first although it was written second, so the list is sorted by path. The
  // subfolder "deeper" is left out.
  EXPECT_EQ(files.ListFiles(datasets),
            (std::vector<std::filesystem::path>{datasets / "PuzzleMarker.dat", marker}));
  EXPECT_TRUE(files.ListFiles(root_ / "nowhere").empty());

  // A file cannot serve as a parent folder, and on the next line a folder cannot be replaced by a
  // file.
  EXPECT_FALSE(files.CreateDirectories(marker / "below a file"));
  EXPECT_FALSE(files.WriteAllAtomically(datasets / "deeper", BytesOf("x")));

  // Requests take a file URL, as here, or a plain path, as in the next two.
  WebRequest found = files.Get(FileUrlFromPath(marker));
  EXPECT_TRUE(found.IsDone());
  EXPECT_EQ(found.Result(), WebRequestResult::Success);
  EXPECT_EQ(found.Data(), BytesOf("<dataset/>"));
  WebRequest empty = files.Get((datasets / "PuzzleMarker.dat").string());
  // An empty file still succeeds with a value, whereas the missing one below carries no data at
  // all.
  EXPECT_EQ(empty.Data(), BytesOf(""));
  WebRequest missing = files.Get((datasets / "PuzzleBoxEN.xml").string());
  EXPECT_TRUE(missing.IsDone());
  EXPECT_EQ(missing.Result(), WebRequestResult::NotFound);
  EXPECT_FALSE(missing.Data().has_value());
  EXPECT_EQ(files.Get("https://example.org/x").Result(), WebRequestResult::UnsupportedAddress);
}

INSTANTIATE_TEST_SUITE_P(Platforms, FileServicesContract, ::testing::Values("system", "fake on disk", "fake in memory"),
                         [](const auto& info) {
                           std::string name = info.param;
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so "fake on disk" becomes "fake_on_disk".
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name;
                         });

TEST(FakePlatform, RequestsCanBeSlowOrFailAndAreRecorded) {
  FakePlatform fake;
  fake.AddFile("/fake/data/StreamingAssets/Vuforia/PuzzleMarker.dat", "marker");
  // Makes IsDone answer false twice and true on the third call. Asking for the result or the data
  // in between does not use up a poll, or the second IsDone below would already be true.
  fake.SetRequestPolls(2);
  const std::string source = "/fake/data/StreamingAssets/Vuforia/PuzzleMarker.dat";
  WebRequest slow = fake.Get(source);
  EXPECT_FALSE(slow.IsDone());
  EXPECT_EQ(slow.Result(), WebRequestResult::InProgress);
  EXPECT_FALSE(slow.Data().has_value());
  EXPECT_FALSE(slow.IsDone());
  EXPECT_TRUE(slow.IsDone());
  EXPECT_EQ(slow.Data(), BytesOf("marker"));

  // Back to immediate answers, so that the failing request is done on its first poll.
  fake.SetRequestPolls(0);
  // The file is still there; the set failure takes precedence over its content.
  fake.FailRequest(source, WebRequestResult::ReadFailed, "the expansion file is unreadable");
  WebRequest failed = fake.Get(source);
  EXPECT_TRUE(failed.IsDone());
  EXPECT_EQ(failed.Result(), WebRequestResult::ReadFailed);
  EXPECT_EQ(failed.Error(), "the expansion file is unreadable");
  EXPECT_FALSE(failed.Data().has_value());

  fake.ClearFailures();
  fake.FailAllRequests(WebRequestResult::NotFound, "gone");
  // This path was never added or singled out, so the failure applies to requests in general.
  EXPECT_EQ(fake.Get("/anything").Result(), WebRequestResult::NotFound);
  fake.ClearFailures();
  EXPECT_TRUE(fake.Get(source).Succeeded());
  // Requests are recorded in order, repeats and failures included: the slow one, the failed one,
  // "/anything" and the final success.
  EXPECT_EQ(fake.RequestedUrls(), (std::vector<std::string>{source, source, "/anything", source}));
}

TEST(FakePlatform, WritesCanFailAndSuccessfulOnesAreRecorded) {
  FakePlatform fake;
  // The fake refuses writes into a missing folder, so without this the first failure would prove
  // nothing about FailWrite.
  fake.CreateDirectories("/fake/persistent/Vuforia");
  const std::filesystem::path blocked = "/fake/persistent/Vuforia/PuzzleBoxEN.xml";
  fake.FailWrite(blocked);
  LogCapture log;
  EXPECT_FALSE(fake.WriteAllAtomically(blocked, BytesOf("x")));
  EXPECT_FALSE(fake.FileExists(blocked));
  EXPECT_TRUE(log.Contains("could not write " + blocked.string(), LogLevel::Error));
  // Only the blocked path fails; its neighbour in the same folder is still written.
  EXPECT_TRUE(fake.WriteAllAtomically("/fake/persistent/Vuforia/PuzzleBoxEN.dat", BytesOf("y")));
  EXPECT_EQ(fake.FileText("/fake/persistent/Vuforia/PuzzleBoxEN.dat"), "y");
  fake.FailAllWrites();
  EXPECT_FALSE(fake.WriteAllAtomically("/fake/persistent/Vuforia/other.dat", BytesOf("z")));
  // Holds the one write that succeeded; neither the blocked path nor the later refusal appears.
  EXPECT_EQ(fake.WrittenFiles(), std::vector<std::filesystem::path>{"/fake/persistent/Vuforia/PuzzleBoxEN.dat"});
  EXPECT_TRUE(fake.RemoveFile("/fake/persistent/Vuforia/PuzzleBoxEN.dat"));
  EXPECT_FALSE(fake.FileExists("/fake/persistent/Vuforia/PuzzleBoxEN.dat"));
}

TEST(FakePlatform, OpenedAddressesPassTheSameSchemeCheck) {
  FakePlatform fake;
  LogCapture log;
  EXPECT_TRUE(fake.OpenUrl("https://example.org/marker.pdf"));
  EXPECT_FALSE(fake.OpenUrl("javascript:alert(1)"));
  EXPECT_TRUE(log.Contains("refused to open \"javascript:alert(1)\"", LogLevel::Warning));
  fake.SetOpenUrlResult(false);
  // The scheme is allowed, so this false comes from the result set above and not from the check.
  EXPECT_FALSE(fake.OpenUrl("file:///marker.html"));
  // An address that passes the check is recorded even when opening it fails; the refused one is
  // not.
  EXPECT_EQ(fake.OpenedUrls(), (std::vector<std::string>{"https://example.org/marker.pdf", "file:///marker.html"}));
}

TEST(FakePlatform, AScopedFakeIsTheCurrentPlatformUntilItEnds) {
  // Kept as a pointer, so the last checks can tell that the very same object is current again and
  // not merely a similar one.
  PlatformServices* before = &PlatformServices::Current();
  {
    ScopedFakePlatform fake;
    fake->SetPlatform(RuntimePlatform::Android);
    fake->SetDataPath("/data/app/com.example.redhood/main.1.com.example.redhood.obb");
    fake->SetPersistentDataPath("/storage/emulated/0/Android/data/com.example.redhood/files");
    EXPECT_EQ(&PlatformServices::Current(), &fake.Get());
    EXPECT_EQ(PlatformServices::Current().Platform(), RuntimePlatform::Android);
    EXPECT_NE(PlatformServices::Current().DataPath().find(".obb"), std::string::npos);
    EXPECT_EQ(PlatformServices::Current().PersistentDataPath(), "/storage/emulated/0/Android/data/com.example.redhood/files");
  }
  EXPECT_EQ(&PlatformServices::Current(), before);
  // Values set on the fake must not linger: platform and data folder are once more those of the
  // system platform.
  EXPECT_EQ(PlatformServices::Current().Platform(), RuntimePlatform::LinuxPlayer);
  EXPECT_EQ(PlatformServices::Current().PersistentDataPath(), UserDataDirectory().string());
}

}  // namespace
}  // namespace engine
