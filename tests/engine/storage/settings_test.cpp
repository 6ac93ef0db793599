/*
 * Checks that Settings, a key-value store in an SQLite file named settings.db, commits a change
 * before the call returns and copes with damage, locks and failed writes. The tests change the
 * store through its static calls, then look at the file through a separate connection, or close
 * and reopen the store to drop what is only in memory. That state is shared by the whole process,
 * so the fixture closes it after each test. A LogCapture has to exist before the call whose
 * messages it should hold. A damaged file is moved aside and replaced, while one that merely
 * cannot be used for now stays in place and changes wait in memory.
 */
#include "engine/storage/storage.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <fstream>
#include <optional>
#include <thread>

#include "engine/core/log.h"
#include "engine/platform/fake_platform.h"
#include "engine/platform/platform.h"

namespace engine {
namespace {

// Runs SQL on a file through a connection of its own, as another program would.
void RunSql(const std::filesystem::path& file, const std::string& sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  const int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  // The message is null on success and belongs to SQLite, so it is copied before being freed. The
  // connection is closed before the result is asserted, because a failed ASSERT returns at once
  // and would leave the file open.
  const std::string message = error ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  ASSERT_EQ(rc, SQLITE_OK) << message;
}

// What the file on disk holds under `key`, read by a separate connection: proof that a change
// has been written and committed, not just cached.
std::optional<std::string> ValueOnDisk(const std::filesystem::path& file, std::string_view key) {
  sqlite3* db = nullptr;
  // Read-only, so that looking at a missing file does not create it. SQLite can hand out a
  // connection even when opening fails, so it is closed on that path too.
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    return std::nullopt;
  }
  sqlite3_stmt* statement = nullptr;
  std::optional<std::string> value;
  // Preparing fails when there is no settings table. A missing file, a missing table and a missing
  // key therefore all give nullopt.
  if (sqlite3_prepare_v2(db, "SELECT value FROM settings WHERE key = ?1", -1, &statement, nullptr) == SQLITE_OK) {
    // The length is passed because a string_view need not end in a zero byte and a key may contain
    // one. SQLITE_TRANSIENT makes SQLite take its own copy.
    sqlite3_bind_text(statement, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(statement) == SQLITE_ROW) {
      // SQLite turns a stored integer into text here, so a value set with SetInt(…, 1) reads as
      // "1". Taking the length from SQLite keeps a zero byte inside a value from cutting it short.
      value = std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)),
                          static_cast<std::size_t>(sqlite3_column_bytes(statement, 0)));
    }
  }
  // The statement has to go first: sqlite3_close refuses to close a connection that still has one.
  // Finalizing a null statement does nothing.
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return value;
}

int RowsOnDisk(const std::filesystem::path& file) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* statement = nullptr;
  // Stays -1 when the table cannot be read, which sets that apart from a table with no rows, which
  // gives 0.
  int rows = -1;
  if (sqlite3_prepare_v2(db, "SELECT count(*) FROM settings", -1, &statement, nullptr) == SQLITE_OK &&
      sqlite3_step(statement) == SQLITE_ROW) {
    rows = sqlite3_column_int(statement, 0);
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return rows;
}

// Goes by the start of the name only, so a folder that was moved aside is found as well as a file.
std::vector<std::filesystem::path> SetAsideFiles(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().starts_with("settings.db.damaged-")) found.push_back(entry.path());
  }
  return found;
}

class SettingsTest : public ::testing::Test {
 protected:
  // Runs even when a test stops at a failed ASSERT, and before folder_ is destroyed, so the store
  // has let go of its file by the time the folder goes.
  void TearDown() override {
    Settings::Close();
    SetUserDataDirectory({});
  }

  std::filesystem::path File() const { return folder_ / "settings.db"; }
  // Closing drops what is held in memory, so whatever is read afterwards must have come from the
  // file.
  void Restart() {
    Settings::Close();
    ASSERT_TRUE(Settings::Open(folder_.Path()));
  }

  TemporaryFolder folder_;
};

TEST_F(SettingsTest, EveryChangeIsOnDiskBeforeTheCallReturns) {
  ASSERT_TRUE(Settings::Open(folder_.Path()));
  EXPECT_EQ(Settings::FilePath(), File());
  // Open also makes its folder the user data directory, which is why TearDown sets that back.
  EXPECT_EQ(UserDataDirectory(), folder_.Path());

  Settings::SetInt("SceneOne", 1);
  Settings::SetString("PrintLink", "https://example.org/marker.pdf");
  EXPECT_EQ(ValueOnDisk(File(), "SceneOne"), "1");
  EXPECT_EQ(ValueOnDisk(File(), "PrintLink"), "https://example.org/marker.pdf");

  Settings::SetInt("SceneOne", 5);
  EXPECT_EQ(ValueOnDisk(File(), "SceneOne"), "5");
  Settings::DeleteKey("SceneOne");
  EXPECT_EQ(ValueOnDisk(File(), "SceneOne"), std::nullopt);
  Settings::DeleteAll();
  // The count is 0 and not -1: DeleteAll empties the table but leaves it in place.
  EXPECT_EQ(RowsOnDisk(File()), 0);
  EXPECT_TRUE(Settings::Save());
}

TEST_F(SettingsTest, KeepsIntegersAndStringsAcrossARestart) {
  ASSERT_TRUE(Settings::Open(folder_.Path()));
  Settings::SetInt("SceneOne", 1);
  Settings::SetInt("Negative", -42);
  Settings::SetString("ARBackend", "marker");
  Settings::SetString("Changed", "text first");
  // Replaces a string with an integer under the same key; the later kind must win after the
  // restart too.
  Settings::SetInt("Changed", 3);
  Settings::SetInt("Gone", 9);
  Settings::DeleteKey("Gone");
  Restart();

  EXPECT_EQ(Settings::GetInt("SceneOne"), 1);
  EXPECT_EQ(Settings::GetInt("Negative"), -42);
  EXPECT_EQ(Settings::GetString("ARBackend"), "marker");
  EXPECT_EQ(Settings::GetInt("Changed"), 3);
  EXPECT_FALSE(Settings::HasKey("Gone"));
  // Missing keys and keys of the other kind read as the default.
  EXPECT_EQ(Settings::GetInt("SceneTwo"), 0);
  EXPECT_EQ(Settings::GetInt("SceneTwo", 7), 7);
  EXPECT_EQ(Settings::GetInt("ARBackend", -1), -1);
  // Nothing is converted between kinds: the integer 1 asked for as a string gives the default, not
  // "1".
  EXPECT_EQ(Settings::GetString("SceneOne", "none"), "none");
}

TEST_F(SettingsTest, SurvivesAProcessThatEndsWithoutClosing) {
  // The parent opens nothing before it forks, as an SQLite connection must not be carried into a
  // child process.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // No Close, no destructors: only what was committed by each call can survive.
    const bool ok = Settings::Open(folder_.Path());
    Settings::SetInt("SceneThree", 1);
    Settings::SetString("PrintLink", "file:///marker.html");
    // A failed check in the child would not reach the parent's test results, so success is passed
    // back as the exit code.
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // The exit code only has a meaning when the child ended normally, so that is tested first; a
  // crash fails here as well.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  ASSERT_TRUE(Settings::Open(folder_.Path()));
  EXPECT_EQ(Settings::GetInt("SceneThree"), 1);
  EXPECT_EQ(Settings::GetString("PrintLink"), "file:///marker.html");
}

TEST_F(SettingsTest, KeysAndValuesThatLookLikeSqlAreStoredAsData) {
  // The key with a zero byte is given its length, 3 + 1 + 6 = 10, or the string would end at
  // "nul". The check for "nul" further down shows that the store did not cut it there either.
  const std::vector<std::string> keys = {
      "it's",
      "\"quoted\"",
      "'; DROP TABLE settings; --",
      "Robert'); DELETE FROM settings WHERE ('1'='1",
      "key = ?1",
      "",
      "ключ",
      std::string("nul\0inside", 10),
      std::string(2000, 'k'),
  };
  ASSERT_TRUE(Settings::Open(folder_.Path()));
  // Values start at 1, because 0 is what GetInt returns for a missing key and would hide a loss.
  for (std::size_t i = 0; i < keys.size(); ++i) Settings::SetInt(keys[i], static_cast<int>(i) + 1);
  Settings::SetString("value", "x'); DROP TABLE settings; --");
  Restart();

  for (std::size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(Settings::GetInt(keys[i]), static_cast<int>(i) + 1) << "key #" << i;
  }
  EXPECT_FALSE(Settings::HasKey("nul"));
  EXPECT_EQ(Settings::GetString("value"), "x'); DROP TABLE settings; --");
  // Nine keys and "value" make ten rows, so no two keys were merged and no statement hidden in the
  // data was run.
  EXPECT_EQ(RowsOnDisk(File()), static_cast<int>(keys.size()) + 1);
}

// One way to spoil a store: make is given the path of a settings.db that does not exist yet and
// puts something unusable there before the store is opened.
struct DamagedCase {
  const char* name;
  std::function<void(const std::filesystem::path& file)> make;
};

TEST_F(SettingsTest, ADamagedFileIsSetAsideWithAWarningAndReplaced) {
  const std::vector<DamagedCase> cases = {
      {"garbage", [](const auto& file) { WriteTextFile(file, std::string(3000, '#') + " not a database\n"); }},
      {"corrupt pages",
       [](const auto& file) {
         // 400 values of 100 characters take more than 40000 bytes, about ten pages of 4096, so
         // the pages overwritten below are in use.
         std::string sql = "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, value NOT NULL);";
         for (int i = 0; i < 400; ++i) {
           sql += "INSERT INTO settings VALUES ('key" + std::to_string(i) + "', '" + std::string(100, 'v') + "');";
         }
         RunSql(file, sql);
         // Opened for reading as well as writing, since writing alone would empty the file. The
         // noise covers bytes 4104 to 16391, pages 2 to 4 and a little of page 5. Page 1 stays
         // whole, so the file still starts as a proper database and the damage lies deeper.
         std::fstream bytes(file, std::ios::in | std::ios::out | std::ios::binary);
         bytes.seekp(4096 + 8);  // page 2 and on, past the header of page 1
         const std::string noise(3 * 4096, '\x5a');
         bytes.write(noise.data(), static_cast<std::streamsize>(noise.size()));
       }},
      {"another program's database",
       [](const auto& file) { RunSql(file, "CREATE TABLE scores (name TEXT, points INTEGER);"); }},
      {"settings table of another shape",
       [](const auto& file) { RunSql(file, "CREATE TABLE settings (name TEXT, number INTEGER);"); }},
      {"a folder in its place", [](const auto& file) { std::filesystem::create_directory(file); }},
  };
  for (const DamagedCase& damaged : cases) {
    SCOPED_TRACE(damaged.name);
    TemporaryFolder folder;
    const std::filesystem::path file = folder / "settings.db";
    damaged.make(file);
    // Kind and contents are noted before Open, which puts a new file at this path. They serve to
    // show that the old one was moved without being changed.
    const bool wasFolder = std::filesystem::is_directory(file);
    const std::string original = wasFolder ? "" : ReadTextFile(file);

    LogCapture log;
    EXPECT_TRUE(Settings::Open(folder.Path()));
    EXPECT_TRUE(log.Contains(file.string() + " is damaged", LogLevel::Warning)) << log.Joined();
    const auto setAside = SetAsideFiles(folder.Path());
    // Must be an ASSERT, as the lines below use the first entry.
    ASSERT_EQ(setAside.size(), 1u) << log.Joined();
    EXPECT_TRUE(log.Contains(setAside[0].string(), LogLevel::Warning));
    if (!wasFolder) {
      EXPECT_EQ(ReadTextFile(setAside[0]), original);
    }

    // The fresh file works and lasts.
    EXPECT_FALSE(Settings::HasKey("key1"));
    Settings::SetInt("SceneOne", 1);
    Settings::Close();
    LogCapture reopened;
    ASSERT_TRUE(Settings::Open(folder.Path()));
    EXPECT_EQ(Settings::GetInt("SceneOne"), 1);
    // A silent second opening shows that the replacement is not itself taken for damaged.
    EXPECT_TRUE(reopened.Messages().empty()) << reopened.Joined();
    Settings::Close();
  }
}

TEST_F(SettingsTest, AnEmptyFileIsTakenAsAFreshStoreWithoutWarning) {
  // SQLite treats a file of zero bytes as a new database, so this is not one of the damaged cases
  // above.
  WriteTextFile(File(), "");
  LogCapture log;
  ASSERT_TRUE(Settings::Open(folder_.Path()));
  Settings::SetInt("SceneOne", 1);
  EXPECT_TRUE(log.Messages().empty()) << log.Joined();
  EXPECT_TRUE(SetAsideFiles(folder_.Path()).empty());
  EXPECT_EQ(ValueOnDisk(File(), "SceneOne"), "1");
}

TEST_F(SettingsTest, AFailedWriteIsReportedKeptForTheRunAndRetriedBySave) {
  ASSERT_TRUE(Settings::Open(folder_.Path()));
  Settings::SetInt("SceneOne", 1);
  Settings::SetInt("SceneTwo", 1);

  // A folder where the journal must go makes every write of the file fail, as a full disk does.
  const std::filesystem::path blocker = folder_ / "settings.db-journal";
  // This works because SQLite's rollback journal is named after the database with "-journal" added
  // and is made before the database is changed. The folder is put there only after the first two
  // keys are committed.
  std::filesystem::create_directory(blocker);
  LogCapture log;
  Settings::SetInt("SceneThree", 1);
  EXPECT_TRUE(log.Contains("could not save \"SceneThree\"", LogLevel::Error)) << log.Joined();
  // A deletion that fails has to be remembered as well, or SceneOne would come back with the value
  // it still has on disk.
  Settings::DeleteKey("SceneOne");
  EXPECT_TRUE(log.Contains("could not save \"SceneOne\"", LogLevel::Error)) << log.Joined();
  EXPECT_EQ(Settings::GetInt("SceneThree"), 1);
  EXPECT_FALSE(Settings::HasKey("SceneOne"));
  EXPECT_FALSE(Settings::Save());
  std::filesystem::remove(blocker);

  // The keys written before are untouched on disk; the failed changes are not there yet.
  EXPECT_EQ(ValueOnDisk(File(), "SceneOne"), "1");
  EXPECT_EQ(ValueOnDisk(File(), "SceneTwo"), "1");
  EXPECT_EQ(ValueOnDisk(File(), "SceneThree"), std::nullopt);

  // With the way clear, one Save writes both kinds of pending change, the new key and the
  // deletion. The restart then shows that they come from the file.
  EXPECT_TRUE(Settings::Save());
  Restart();
  EXPECT_FALSE(Settings::HasKey("SceneOne"));
  EXPECT_EQ(Settings::GetInt("SceneTwo"), 1);
  EXPECT_EQ(Settings::GetInt("SceneThree"), 1);
}

TEST_F(SettingsTest, AFileLockedByAnotherProgramIsLeftAloneAndWrittenOnceTheLockGoes) {
  ASSERT_TRUE(Settings::Open(folder_.Path()));
  Settings::SetInt("SceneOne", 1);
  Settings::Close();

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(File().c_str(), &other), SQLITE_OK);
  // An exclusive transaction keeps out readers as well as writers, so the store cannot even load
  // what the file holds.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
  LogCapture log;
  EXPECT_FALSE(Settings::Open(folder_.Path()));
  EXPECT_TRUE(log.Contains("cannot use " + File().string(), LogLevel::Error)) << log.Joined();
  EXPECT_TRUE(SetAsideFiles(folder_.Path()).empty());
  Settings::SetInt("SceneTwo", 1);  // kept in memory, never written over the locked file
  EXPECT_EQ(Settings::GetInt("SceneTwo"), 1);
  EXPECT_FALSE(Settings::Save()) << "still locked";
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_EQ(ValueOnDisk(File(), "SceneTwo"), std::nullopt);

  // Once the lock is gone, the next reads see what the file holds (the child's unlocks), and
  // the unlock made meanwhile is written.
  std::this_thread::sleep_for(std::chrono::milliseconds(1100));
  // Neither Open nor Save is called after the wait: this plain read is what makes the store take
  // up the file again, and the change it kept is written along with it.
  EXPECT_EQ(Settings::GetInt("SceneOne"), 1) << log.Joined();
  EXPECT_EQ(Settings::GetInt("SceneTwo"), 1);
  EXPECT_TRUE(Settings::IsPersistent());
  EXPECT_EQ(ValueOnDisk(File(), "SceneTwo"), "1");
  EXPECT_TRUE(log.Contains("can be used now; writing the 1 change(s) kept in memory", LogLevel::Info)) << log.Joined();

  Restart();
  EXPECT_EQ(Settings::GetInt("SceneOne"), 1);
  EXPECT_EQ(Settings::GetInt("SceneTwo"), 1);
}

// Uses up every free file descriptor while it lives (under a lowered soft limit, so that it
// takes few), as a process that leaks them would.
class NoFreeFileDescriptors {
 public:
  NoFreeFileDescriptors() {
    getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit lowered = saved_;
    // The limit is only ever lowered; one that is already below 256 stays as it is.
    lowered.rlim_cur = std::min<rlim_t>(saved_.rlim_cur, 256);
    setrlimit(RLIMIT_NOFILE, &lowered);
    // dup gives out the lowest free number until the limit is reached and it returns -1.
    // Descriptor 0 must be open, or the first call fails and none are taken.
    for (int fd; (fd = dup(0)) >= 0;) taken_.push_back(fd);
  }
  ~NoFreeFileDescriptors() {
    for (int fd : taken_) close(fd);
    setrlimit(RLIMIT_NOFILE, &saved_);
  }

 private:
  rlimit saved_{};
  std::vector<int> taken_;
};

TEST_F(SettingsTest, AFileThatCannotBeOpenedForWantOfFileDescriptorsIsLeftAloneAndUsedLater) {
  ASSERT_TRUE(Settings::Open(folder_.Path()));
  Settings::SetInt("SceneOne", 1);
  Settings::Close();
  // Reading the file needs a descriptor of its own, so the contents are taken before they run out
  // and compared after the block has given them back.
  const std::string before = ReadTextFile(File());

  LogCapture log;
  {
    NoFreeFileDescriptors exhausted;
    EXPECT_FALSE(Settings::Open(folder_.Path()));
    Settings::SetInt("SceneTwo", 1);
    EXPECT_FALSE(Settings::Save());
  }
  EXPECT_TRUE(log.Contains("cannot use " + File().string() + " for now", LogLevel::Error)) << log.Joined();
  // Failing to open a file says nothing about its contents, so a healthy one must not be treated
  // as damaged.
  EXPECT_FALSE(log.Contains("moved it aside")) << log.Joined();
  EXPECT_TRUE(SetAsideFiles(folder_.Path()).empty());
  EXPECT_EQ(ReadTextFile(File()), before) << "the healthy file is untouched";

  // Save tries the file again at once, without the wait in the lock test. It writes SceneTwo, and
  // SceneOne can then be read from the file.
  EXPECT_TRUE(Settings::Save());
  EXPECT_EQ(Settings::GetInt("SceneOne"), 1);
  EXPECT_EQ(ValueOnDisk(File(), "SceneTwo"), "1");
  Restart();
  EXPECT_EQ(Settings::GetInt("SceneOne"), 1);
  EXPECT_EQ(Settings::GetInt("SceneTwo"), 1);
}

TEST_F(SettingsTest, AFolderThatCannotBeMadeKeepsSettingsInMemory) {
  WriteTextFile(folder_ / "occupied", "a file where the folder should be");
  // A path that leads through a regular file cannot be created whatever rights the user has, so
  // this fails for an administrator as well.
  const std::filesystem::path folder = folder_ / "occupied" / "redhood";
  LogCapture log;
  EXPECT_FALSE(Settings::Open(folder));
  EXPECT_TRUE(log.Contains("cannot create the folder " + folder.string(), LogLevel::Error)) << log.Joined();
  EXPECT_FALSE(Settings::IsPersistent());

  Settings::SetInt("SceneOne", 1);
  EXPECT_EQ(Settings::GetInt("SceneOne"), 1);
  EXPECT_TRUE(log.Contains("could not save \"SceneOne\"", LogLevel::Error));
  EXPECT_FALSE(Settings::Save());
}

TEST_F(SettingsTest, ReadsValuesThatOtherProgramsWrote) {
  // The table has the columns the store expects, since one of another shape would be set aside.
  // Only the values are unusual.
  RunSql(File(),
         "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, value NOT NULL);"
         "INSERT INTO settings VALUES ('SceneTwo', 5), ('Huge', 1099511627776), ('Tiny', -1099511627776),"
         " ('Half', 2.5), ('Text', 'hello'), ('Blob', x'00ff');");
  LogCapture log;
  ASSERT_TRUE(Settings::Open(folder_.Path()));
  EXPECT_EQ(Settings::GetInt("SceneTwo"), 5);
  // The value is 2 to the power of 40. It is held at the largest int; keeping just its low 32 bits
  // would give 0.
  EXPECT_EQ(Settings::GetInt("Huge"), INT_MAX);
  EXPECT_EQ(Settings::GetInt("Tiny"), INT_MIN);
  EXPECT_EQ(Settings::GetInt("Half"), 2);
  EXPECT_EQ(Settings::GetString("Text"), "hello");
  // A value of a kind the store cannot use costs only its own key: the others still load and the
  // file stays in place.
  EXPECT_FALSE(Settings::HasKey("Blob"));
  EXPECT_TRUE(log.Contains("ignoring the value under \"Blob\"", LogLevel::Warning)) << log.Joined();
  EXPECT_TRUE(SetAsideFiles(folder_.Path()).empty());
}

TEST_F(SettingsTest, TheFirstUseWithoutOpenOpensTheUserDataFolder) {
  const std::filesystem::path folder = folder_ / "data" / "redhood";
  SetUserDataDirectory(folder);
  EXPECT_EQ(Settings::DataDirectory(), folder);
  // This is the first use, and it opens the store. Neither "data" nor "redhood" exists before, so
  // both folders have to be made on the way.
  EXPECT_FALSE(Settings::HasKey("SceneOne"));
  Settings::SetInt("SceneOne", 1);
  EXPECT_TRUE(Settings::IsPersistent());
  EXPECT_EQ(ValueOnDisk(folder / "settings.db", "SceneOne"), "1");
}

}  // namespace
}  // namespace engine
