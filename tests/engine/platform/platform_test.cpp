/*
 * Tests the system platform against real files, environment variables and process limits. Address
 * checks run through a replaceable opener, so no browser is started, and requests read files from
 * temporary folders. The atomic write tests compare both the file's content and the folder's
 * listing, which would reveal leftovers. Some tests change state shared by the whole process,
 * namely a file size limit, a signal handler, environment variables and the user data folder, and
 * put it back before they end.
 */
#include "engine/platform/platform.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cstdlib>

#include "engine/core/log.h"
#include "engine/platform/fake_platform.h"

namespace engine {
namespace {

Bytes BytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

// Lists whatever is in the folder, subfolders included, so a leftover temporary file would show
// up. Sorting is needed because directory_iterator gives no fixed order.
std::vector<std::string> NamesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(OpenUrl, OnlyHttpHttpsAndFileAddressesAreHandedToTheBrowser) {
  // The accepted rows show that the scheme ignores case and that a file address may have no host
  // or localhost, but needs an absolute path. Web addresses need "//" followed by a host. Broken
  // percent escapes, spaces and control characters are refused wherever they stand, including a
  // leading space.
  const struct {
    const char* url;
    bool opened;
  } cases[] = {
      {"https://example.org/marker.pdf", true},
      {"http://example.org", true},
      {"HTTPS://EXAMPLE.ORG/Print?size=a4#top", true},
      {"https://user@example.org:8443/x", true},
      {"https://[::1]/marker", true},
      {"file:///usr/share/redhood/content/marker/print.html", true},
      {"file://localhost/opt/red%20hood/print.html", true},
      {"file:/opt/print.html", true},
      {"", false},
      {"javascript:alert(1)", false},
      {"data:text/html,<b>hi</b>", false},
      {"ftp://example.org/marker.pdf", false},
      {"mailto:parent@example.org", false},
      {"intent://scan/#Intent;scheme=zxing;end", false},
      {"/usr/share/redhood/print.html", false},
      {"example.org/marker.pdf", false},
      {"https:example.org", false},
      {"https://", false},
      {"https:///path-without-host", false},
      {"file://otherhost/share/print.html", false},
      {"file:relative/print.html", false},
      {"file:///bad%zzescape", false},
      {"https://example.org/a b", false},
      {"https://example.org/\nrm -rf ~", false},
      {" https://example.org", false},
      {"https://example.org/\x7f", false},
  };
  SystemPlatform platform;
  std::vector<std::string> handedOn;
  // The opener notes each address and reports success, so the outcome of OpenUrl depends on the
  // address check alone.
  platform.SetUrlOpener([&](std::string_view url) {
    handedOn.emplace_back(url);
    return true;
  });
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    // Both the list and the log capture start afresh for each row, or an earlier row's address or
    // warning would count for this one.
    handedOn.clear();
    LogCapture log;
    EXPECT_EQ(IsOpenableUrl(c.url), c.opened);
    EXPECT_EQ(platform.OpenUrl(c.url), c.opened);
    // An accepted address reaches the opener exactly once and unchanged, upper case included; a
    // refused one does not reach it at all.
    EXPECT_EQ(handedOn, c.opened ? std::vector<std::string>{c.url} : std::vector<std::string>{});
    // The warning must appear exactly when the address is refused.
    EXPECT_EQ(log.Contains("refused to open", LogLevel::Warning), !c.opened) << log.Joined();
  }
}

TEST(OpenUrl, WithoutABrowserTheAddressIsLoggedAndRecorded) {
  SystemPlatform platform;
  LogCapture log;
  // With no opener set, an accepted address counts as opened: it is logged and recorded instead.
  EXPECT_TRUE(platform.OpenUrl("https://example.org/marker.pdf"));
  EXPECT_FALSE(platform.OpenUrl("javascript:alert(1)"));
  EXPECT_EQ(platform.RecordedUrls(), std::vector<std::string>{"https://example.org/marker.pdf"});
  EXPECT_TRUE(log.Contains("open in the browser: https://example.org/marker.pdf", LogLevel::Info));

  platform.SetUrlOpener([](std::string_view) { return false; });
  // The address passes the check, but the opener reports failure; OpenUrl hands that on and logs a
  // different warning from the one for refusals.
  EXPECT_FALSE(platform.OpenUrl("https://example.org/other"));
  EXPECT_TRUE(log.Contains("the browser could not open https://example.org/other", LogLevel::Warning));
}

TEST(WebRequest, ReadsLocalFilesAndReportsWhatItCannotRead) {
  TemporaryFolder folder;
  // The space in the folder name is deliberate test data: URLs must carry it as %20, while a plain
  // path carries it as it is.
  std::filesystem::create_directories(folder / "Stream ing" / "Vuforia");
  WriteTextFile(folder / "Stream ing" / "Vuforia" / "PuzzleMarker.xml", "<dataset/>");
  WriteTextFile(folder / "empty.dat", "");
  const std::string dir = folder.Path().string();
  const std::string missing = dir + "/Vuforia/PuzzleBoxEN.xml";

  // For data, nullopt means none was delivered, while "" means an empty file was read
  // successfully. The two must not be confused.
  const struct {
    std::string url;
    WebRequestResult result;
    std::optional<std::string> data;
    std::string errorFragment;
  } cases[] = {
      {FileUrlFromPath(folder / "Stream ing" / "Vuforia" / "PuzzleMarker.xml"), WebRequestResult::Success, "<dataset/>", ""},
      {"file://localhost" + dir + "/Stream%20ing/Vuforia/PuzzleMarker.xml", WebRequestResult::Success, "<dataset/>", ""},
      {dir + "/Stream ing/Vuforia/PuzzleMarker.xml", WebRequestResult::Success, "<dataset/>", ""},
      {dir + "/empty.dat", WebRequestResult::Success, "", ""},
      {missing, WebRequestResult::NotFound, std::nullopt, "no file at " + missing},
      {"file://" + missing, WebRequestResult::NotFound, std::nullopt, "no file at " + missing},
      {dir + "/Stream ing", WebRequestResult::ReadFailed, std::nullopt, "is a folder"},
      {"https://example.org/PuzzleMarker.dat", WebRequestResult::UnsupportedAddress, std::nullopt, "http and https"},
      {"jar:file://" + dir + "/base.apk!/assets/PuzzleMarker.dat", WebRequestResult::UnsupportedAddress, std::nullopt,
       "unsupported address scheme \"jar\""},
      {"file://elsewhere/PuzzleMarker.dat", WebRequestResult::UnsupportedAddress, std::nullopt, "another host"},
  };
  SystemPlatform platform;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    WebRequest request = platform.Get(c.url);
    // Local requests finish within Get, so no polling is needed, even for those that fail.
    EXPECT_TRUE(request.IsDone());
    EXPECT_EQ(request.Url(), c.url);
    EXPECT_EQ(request.Result(), c.result) << WebRequestResultName(request.Result());
    EXPECT_EQ(request.Data(), c.data ? std::optional<Bytes>(BytesOf(*c.data)) : std::nullopt);
    // An empty fragment is found in any string, so this line proves nothing for the successful
    // rows; the next one demands that their error be empty.
    EXPECT_NE(request.Error().find(c.errorFragment), std::string::npos) << request.Error();
    EXPECT_EQ(request.Error().empty(), c.result == WebRequestResult::Success);
  }
}

TEST(AtomicWrite, ReplacesTheWholeFileAndLeavesNothingElse) {
  TemporaryFolder folder;
  SystemPlatform platform;
  const std::filesystem::path target = folder / "PuzzleMarker.dat";
  WriteTextFile(target, "old content");

  EXPECT_TRUE(platform.WriteAllAtomically(target, BytesOf("new content")));
  EXPECT_EQ(ReadTextFile(target), "new content");
  // The target being the only entry shows that no temporary file stays behind after the
  // replacement.
  EXPECT_EQ(NamesIn(folder.Path()), std::vector<std::string>{"PuzzleMarker.dat"});

  // Writing no bytes still creates the file.
  EXPECT_TRUE(platform.WriteAllAtomically(folder / "empty.xml", {}));
  EXPECT_TRUE(platform.FileExists(folder / "empty.xml"));
  EXPECT_EQ(ReadTextFile(folder / "empty.xml"), "");
}

TEST(AtomicWrite, AWriteCutShortLeavesTheOldFileAndNoHalfFile) {
  TemporaryFolder folder;
  SystemPlatform platform;
  const std::filesystem::path target = folder / "PuzzleMarker.dat";
  WriteTextFile(target, "old content");

  // A file size limit stops the write part way, as a full disk would.
  rlimit previous{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &previous), 0);
  // By default this signal ends the process when a write passes the size limit. Ignoring it makes
  // the write return an error, which the platform can then report.
  const auto previousHandler = signal(SIGXFSZ, SIG_IGN);
  rlimit limited = previous;
  // Only the soft limit is lowered, to 65,536 bytes. The hard limit stays, so the process may
  // raise the soft one again afterwards.
  limited.rlim_cur = 64 * 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
  LogCapture log;
  // 1 << 20 is 1,048,576 bytes, sixteen times the limit, so the write must break off part way. The
  // result is kept and checked only after the limit is lifted.
  const bool written = platform.WriteAllAtomically(target, Bytes(1 << 20, 0x42));
  // The limit covers the whole process, so it is lifted before anything else writes a file.
  setrlimit(RLIMIT_FSIZE, &previous);
  signal(SIGXFSZ, previousHandler);

  EXPECT_FALSE(written);
  EXPECT_TRUE(log.Contains("could not write " + target.string(), LogLevel::Error)) << log.Joined();
  EXPECT_EQ(ReadTextFile(target), "old content");
  // Neither the partial data nor a temporary file may remain beside the old one.
  EXPECT_EQ(NamesIn(folder.Path()), std::vector<std::string>{"PuzzleMarker.dat"});

  // Nor does a write into a folder that is not there create anything.
  EXPECT_FALSE(platform.WriteAllAtomically(folder / "Vuforia" / "PuzzleMarker.dat", BytesOf("x")));
  // The missing folder was not created on the way to the failed write.
  EXPECT_EQ(NamesIn(folder.Path()), std::vector<std::string>{"PuzzleMarker.dat"});
}

TEST(UserDataDirectory, FollowsXdgDataHomeElseTheHomeFolder) {
  // Copies the value, because the pointer from getenv may not survive a later setenv. An unset
  // variable gives nullopt, which keeps it apart from one set to an empty string.
  const auto saved = [](const char* name) -> std::optional<std::string> {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
  };
  // Puts a variable back exactly, removing it if it was unset. The loop below also uses it to set
  // up each row.
  const auto restore = [](const char* name, const std::optional<std::string>& value) {
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  };
  const auto xdg = saved("XDG_DATA_HOME");
  const auto home = saved("HOME");
  // A fixed home folder makes the fallback path predictable on whatever machine runs the test.
  setenv("HOME", "/home/child", 1);

  // XDG_DATA_HOME counts only when it holds an absolute path. Unset, empty and relative values all
  // fall back to .local/share under the home folder.
  const struct {
    std::optional<const char*> xdg;
    const char* expected;
  } cases[] = {
      {"/data/xdg", "/data/xdg/redhood"},
      {std::nullopt, "/home/child/.local/share/redhood"},
      {"", "/home/child/.local/share/redhood"},
      {"relative/xdg", "/home/child/.local/share/redhood"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.xdg.value_or("(unset)"));
    restore("XDG_DATA_HOME", c.xdg ? std::optional<std::string>(*c.xdg) : std::nullopt);
    EXPECT_EQ(DefaultUserDataDirectory(), std::filesystem::path(c.expected));
    // Equal to the default only as long as no folder has been set explicitly.
    EXPECT_EQ(UserDataDirectory(), std::filesystem::path(c.expected));
  }

  // A folder set by hand wins over the environment and is used as given, with no "redhood" added.
  // The system platform reports it as well.
  SetUserDataDirectory("/run/redhood-data");
  EXPECT_EQ(UserDataDirectory(), std::filesystem::path("/run/redhood-data"));
  EXPECT_EQ(SystemPlatform().PersistentDataPath(), "/run/redhood-data");
  // An empty path removes the setting, so the folder follows the environment again. Later tests in
  // the process depend on that.
  SetUserDataDirectory({});
  EXPECT_EQ(UserDataDirectory(), DefaultUserDataDirectory());

  // The environment is shared with the other tests in the process. The checks above are EXPECT,
  // which carries on after a failure, so a failed check does not skip this.
  restore("XDG_DATA_HOME", xdg);
  restore("HOME", home);
}

}  // namespace
}  // namespace engine
