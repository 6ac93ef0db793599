// The settings store on SQLite.
//
// Sections: statements and result codes; opening and checking a file; setting a damaged file
// aside; writing through; the Settings facade.
//
// The file holds one table, settings(key TEXT PRIMARY KEY, value), where value is an INTEGER or
// TEXT. Opening reads every row into `values_`; each change is then written in its own
// transaction (synchronous=FULL, rollback journal) before the call returns. A key whose write
// failed stays in `pending_` and is written again by the next Save.
#include "engine/storage/storage.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <variant>
#include <vector>

#include <fmt/ranges.h>

#include "engine/core/log.h"
#include "engine/platform/platform.h"

namespace engine {
namespace {

using StoredValue = std::variant<int, std::string>;

// --- Statements and result codes ------------------------------------------------------------

struct StatementDeleter {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

// How an open or a read failed. Only a file proven damaged (not a settings database, corrupt
// pages, another schema) is set aside so the game can keep progress again. Every other failure
// says nothing certain about the file (locked by another copy of the game, no free file
// descriptors, no memory, a read error, no permission): the file is left alone, or a healthy
// store would be thrown out, and opening it is tried again later.
enum class Failure { None, Damaged, Unavailable };

Failure Classify(int resultCode) {
  switch (resultCode & 0xff) {
    case SQLITE_OK:
    case SQLITE_ROW:
    case SQLITE_DONE: return Failure::None;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_FORMAT: return Failure::Damaged;
    default: return Failure::Unavailable;
  }
}

// How long the first open waits for another copy of the game to finish a commit, and how long
// each later try waits: short, as it runs during play.
constexpr int kOpenBusyMilliseconds = 250;
constexpr int kRetryBusyMilliseconds = 10;
// How often a store that could not be used is tried again while the game reads and writes.
constexpr auto kRetryInterval = std::chrono::seconds(1);

struct Problem {
  Failure failure = Failure::None;
  std::string text;

  explicit operator bool() const { return failure != Failure::None; }
};

Problem ProblemOf(sqlite3* db, int resultCode) {
  return {Classify(resultCode), db ? sqlite3_errmsg(db) : sqlite3_errstr(resultCode)};
}

std::string ColumnText(sqlite3_stmt* statement, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
  return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement, column))) : std::string();
}

int ClampToInt(sqlite3_int64 value) {
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

// "20250301T142233Z"
std::string UtcTimestamp() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  return text;
}

class Store {
 public:
  ~Store() { CloseDatabase(); }

  bool Open(const std::filesystem::path& directory);
  void Close();
  void EnsureOpen() {
    if (!opened_) Open(UserDataDirectory());
    else if (retry_) Retry(false);
  }

  std::filesystem::path Directory() const { return opened_ ? directory_ : UserDataDirectory(); }
  bool Writable() const { return db_ != nullptr && !readOnly_; }

  const StoredValue* Find(std::string_view key) {
    EnsureOpen();
    const auto it = values_.find(key);
    return it == values_.end() ? nullptr : &it->second;
  }
  void Set(std::string_view key, StoredValue value);
  void Delete(std::string_view key);
  void DeleteAll();
  bool Save();

 private:
  Problem LoadOrReplace(int busyMilliseconds);
  void Retry(bool now);
  Problem Load(const std::filesystem::path& file, int busyMilliseconds);
  Problem CheckAndPrepare();
  Problem ReadRows(const std::filesystem::path& file);
  Problem Prepare(Statement& statement, const char* sql);
  void CloseDatabase();
  bool MoveAside(const std::filesystem::path& file, std::filesystem::path& movedTo, std::string& error);
  bool Write(const std::vector<std::string>& keys, bool clearFirst, std::string& error);
  void Persist(std::vector<std::string> keys, bool clearFirst = false);

  sqlite3* db_ = nullptr;
  bool readOnly_ = false;
  bool opened_ = false;
  std::filesystem::path directory_;
  std::filesystem::path file_;
  std::map<std::string, StoredValue, std::less<>> values_;
  std::set<std::string, std::less<>> pending_;
  bool pendingClear_ = false;
  // The file could not be used for a reason that may pass; it is tried again at nextTry_.
  bool retry_ = false;
  std::chrono::steady_clock::time_point nextTry_;

  Statement begin_, commit_, rollback_, upsert_, erase_, eraseAll_;
};

Store& TheStore() {
  static Store store;
  return store;
}

// --- Opening and checking a file ------------------------------------------------------------

bool Store::Open(const std::filesystem::path& directory) {
  Close();
  opened_ = true;
  directory_ = directory;
  file_ = directory / kSettingsFileName;
  SetUserDataDirectory(directory);

  std::error_code error;
  std::filesystem::create_directories(directory, error);
  if (std::error_code isFolderError; !std::filesystem::is_directory(directory, isFolderError)) {
    Log::Error("settings: cannot create the folder {}: {}; settings are kept in memory for this run",
               directory.string(), error ? error.message() : "a file is in the way");
    return false;
  }

  const Problem problem = LoadOrReplace(kOpenBusyMilliseconds);
  if (problem.failure == Failure::Damaged) return false;  // could not be moved aside: said so
  if (problem) {
    CloseDatabase();
    values_.clear();
    retry_ = true;
    nextTry_ = std::chrono::steady_clock::now() + kRetryInterval;
    Log::Error("settings: cannot use {} for now: {}; the file is left as it is, settings are kept in "
               "memory and it is tried again as the game goes on", file_.string(), problem.text);
    return false;
  }
  if (readOnly_) {
    Log::Error("settings: {} is read-only; changes are kept in memory for this run", file_.string());
    return false;
  }
  return true;
}

// Loads the file; one proven damaged is moved aside and a fresh one started. A Damaged result
// means it could not be moved aside (logged here).
Problem Store::LoadOrReplace(int busyMilliseconds) {
  Problem problem = Load(file_, busyMilliseconds);
  if (problem.failure != Failure::Damaged) return problem;
  CloseDatabase();
  std::filesystem::path movedTo;
  std::string moveError;
  if (!MoveAside(file_, movedTo, moveError)) {
    Log::Error("settings: {} is damaged ({}) and could not be moved aside: {}; settings are kept in "
               "memory for this run", file_.string(), problem.text, moveError);
    return problem;
  }
  Log::Warning("settings: {} is damaged ({}); moved it aside to {} and started a fresh settings file",
               file_.string(), problem.text, movedTo.string());
  problem = Load(file_, busyMilliseconds);
  // A fresh file that is damaged at once is not the old file's fault: try it again later.
  if (problem.failure == Failure::Damaged) problem.failure = Failure::Unavailable;
  return problem;
}

// Tries a store that could not be used again (at once, or when the interval has passed). Once
// it opens, the changes this run kept in memory are written over what the file holds.
void Store::Retry(bool now) {
  if (!now && std::chrono::steady_clock::now() < nextTry_) return;
  std::map<std::string, StoredValue, std::less<>> kept = std::move(values_);
  const Problem problem = LoadOrReplace(kRetryBusyMilliseconds);
  if (problem || readOnly_) {
    CloseDatabase();
    values_ = std::move(kept);
    nextTry_ = std::chrono::steady_clock::now() + kRetryInterval;
    if (problem.failure == Failure::Damaged) retry_ = false;
    return;
  }
  retry_ = false;
  if (pendingClear_) values_.clear();
  for (const std::string& key : pending_) {
    if (auto it = kept.find(key); it != kept.end()) values_[key] = it->second;
    else values_.erase(key);
  }
  Log::Info("settings: {} can be used now; writing the {} change(s) kept in memory", file_.string(),
            pending_.size() + (pendingClear_ ? 1 : 0));
  Persist({});
}

Problem Store::Load(const std::filesystem::path& file, int busyMilliseconds) {
  values_.clear();
  std::error_code error;
  if (std::filesystem::is_directory(file, error)) return {Failure::Damaged, "a folder, not a file"};

  int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) return ProblemOf(db_, rc);
  sqlite3_extended_result_codes(db_, 1);
  // Another copy of the game holds the file only while it commits (milliseconds): wait for it
  // rather than fail at once.
  sqlite3_busy_timeout(db_, busyMilliseconds);
  readOnly_ = sqlite3_db_readonly(db_, "main") == 1;

  if (Problem problem = CheckAndPrepare()) return problem;
  return ReadRows(file);
}

Problem Store::Prepare(Statement& statement, const char* sql) {
  sqlite3_stmt* raw = nullptr;
  const int rc = sqlite3_prepare_v2(db_, sql, -1, &raw, nullptr);
  statement.reset(raw);
  return rc == SQLITE_OK ? Problem{} : ProblemOf(db_, rc);
}

Problem Store::CheckAndPrepare() {
  // The file is ours to read: its schema may not run functions of its own.
  sqlite3_exec(db_, "PRAGMA trusted_schema = OFF", nullptr, nullptr, nullptr);
  // Every commit reaches the disk before it returns.
  int rc = sqlite3_exec(db_, "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return ProblemOf(db_, rc);

  Statement check;
  if (Problem problem = Prepare(check, "PRAGMA quick_check(1)")) return problem;
  rc = sqlite3_step(check.get());
  if (rc != SQLITE_ROW) return ProblemOf(db_, rc);
  if (std::string verdict = ColumnText(check.get(), 0); verdict != "ok") {
    // The verdict comes in several lines; a log entry is one.
    std::replace(verdict.begin(), verdict.end(), '\n', ' ');
    return {Failure::Damaged, "integrity check: " + verdict};
  }

  Statement schema;
  if (Problem problem = Prepare(schema, "SELECT type FROM sqlite_schema WHERE name = 'settings'")) return problem;
  rc = sqlite3_step(schema.get());
  if (rc == SQLITE_ROW) {
    if (ColumnText(schema.get(), 0) != "table") return {Failure::Damaged, "'settings' is not a table"};
  } else if (rc == SQLITE_DONE) {
    Statement count;
    if (Problem problem = Prepare(count, "SELECT count(*) FROM sqlite_schema")) return problem;
    if ((rc = sqlite3_step(count.get())) != SQLITE_ROW) return ProblemOf(db_, rc);
    if (sqlite3_column_int64(count.get(), 0) != 0) {
      return {Failure::Damaged, "another program's database, with no settings table"};
    }
    if (readOnly_) return {Failure::Unavailable, "it is read-only and has no settings yet"};
    rc = sqlite3_exec(db_,
                      "BEGIN IMMEDIATE;"
                      "CREATE TABLE settings (key TEXT PRIMARY KEY NOT NULL, value NOT NULL);"
                      "PRAGMA user_version = 1;"
                      "COMMIT;",
                      nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
      Problem problem = ProblemOf(db_, rc);
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      return problem;
    }
  } else {
    return ProblemOf(db_, rc);
  }

  // Preparing the writes also proves the table has the columns and the unique key they need.
  for (auto [statement, sql] : {std::pair{&begin_, "BEGIN IMMEDIATE"},
                                std::pair{&commit_, "COMMIT"},
                                std::pair{&rollback_, "ROLLBACK"},
                                std::pair{&upsert_, "INSERT INTO settings (key, value) VALUES (?1, ?2) "
                                                    "ON CONFLICT (key) DO UPDATE SET value = excluded.value"},
                                std::pair{&erase_, "DELETE FROM settings WHERE key = ?1"},
                                std::pair{&eraseAll_, "DELETE FROM settings"}}) {
    if (Problem problem = Prepare(*statement, sql)) {
      // A plain SQL error here is the table's shape (no such column, no unique key); a busy or
      // out-of-memory failure says nothing about the file.
      if ((sqlite3_errcode(db_) & 0xff) != SQLITE_ERROR) return problem;
      problem.failure = Failure::Damaged;
      problem.text = "not the settings table this game writes: " + problem.text;
      return problem;
    }
  }
  return {};
}

Problem Store::ReadRows(const std::filesystem::path& file) {
  Statement rows;
  if (Problem problem = Prepare(rows, "SELECT key, value FROM settings")) {
    if ((sqlite3_errcode(db_) & 0xff) == SQLITE_ERROR) problem.failure = Failure::Damaged;
    return problem;
  }
  int rc;
  while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
    std::string key = ColumnText(rows.get(), 0);
    switch (sqlite3_column_type(rows.get(), 1)) {
      case SQLITE_INTEGER: values_[std::move(key)] = ClampToInt(sqlite3_column_int64(rows.get(), 1)); break;
      case SQLITE_FLOAT: {
        const double number = sqlite3_column_double(rows.get(), 1);
        values_[std::move(key)] = number >= INT_MAX ? INT_MAX : number <= INT_MIN ? INT_MIN : static_cast<int>(number);
        break;
      }
      case SQLITE_TEXT: values_[std::move(key)] = ColumnText(rows.get(), 1); break;
      default:
        Log::Warning("settings: {}: ignoring the value under {:?}: it is neither a number nor text",
                     file.string(), key);
    }
  }
  if (rc != SQLITE_DONE) return ProblemOf(db_, rc);
  return {};
}

void Store::CloseDatabase() {
  for (Statement* statement : {&begin_, &commit_, &rollback_, &upsert_, &erase_, &eraseAll_}) statement->reset();
  if (db_) sqlite3_close(db_);
  db_ = nullptr;
  readOnly_ = false;
}

void Store::Close() {
  // A store that could not be used is tried once more, so what this run kept is not lost.
  if (opened_ && (!pending_.empty() || pendingClear_) && (Writable() || retry_)) Save();
  CloseDatabase();
  values_.clear();
  pending_.clear();
  pendingClear_ = false;
  retry_ = false;
  opened_ = false;
}

// --- Setting a damaged file aside -----------------------------------------------------------

bool Store::MoveAside(const std::filesystem::path& file, std::filesystem::path& movedTo, std::string& error) {
  const std::string stamp = UtcTimestamp();
  std::string suffix = ".damaged-" + stamp;
  std::error_code ec;
  for (int attempt = 2; std::filesystem::exists(file.string() + suffix, ec); ++attempt) {
    suffix = ".damaged-" + stamp + "-" + std::to_string(attempt);
  }
  movedTo = file.string() + suffix;
  std::filesystem::rename(file, movedTo, ec);
  if (ec) {
    error = ec.message();
    return false;
  }
  // A journal left beside the damaged file belongs to it; applied to the fresh file it would
  // corrupt that one too.
  for (const char* companion : {"-journal", "-wal", "-shm"}) {
    const std::filesystem::path path = file.string() + companion;
    if (std::filesystem::exists(path, ec)) std::filesystem::rename(path, path.string() + suffix, ec);
  }
  return true;
}

// --- Writing through ------------------------------------------------------------------------

bool Store::Write(const std::vector<std::string>& keys, bool clearFirst, std::string& error) {
  if (!db_) {
    error = "no settings file is open";
    return false;
  }
  const auto fail = [&](int rc) {
    error = sqlite3_errmsg(db_);
    if (error != sqlite3_errstr(rc)) error += fmt::format(" ({})", sqlite3_errstr(rc));
    if (!sqlite3_get_autocommit(db_)) {
      sqlite3_reset(rollback_.get());
      sqlite3_step(rollback_.get());
      sqlite3_reset(rollback_.get());
    }
    return false;
  };
  const auto run = [&](sqlite3_stmt* statement) {
    const int rc = sqlite3_step(statement);
    sqlite3_reset(statement);
    sqlite3_clear_bindings(statement);
    return rc;
  };
  int rc = run(begin_.get());
  if (rc != SQLITE_DONE) return fail(rc);
  if (clearFirst && (rc = run(eraseAll_.get())) != SQLITE_DONE) return fail(rc);
  for (const std::string& key : keys) {
    const auto it = values_.find(key);
    sqlite3_stmt* statement = it == values_.end() ? erase_.get() : upsert_.get();
    sqlite3_bind_text(statement, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    if (it != values_.end()) {
      if (const int* number = std::get_if<int>(&it->second)) {
        sqlite3_bind_int64(statement, 2, *number);
      } else {
        const std::string& text = std::get<std::string>(it->second);
        sqlite3_bind_text(statement, 2, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
      }
    }
    if ((rc = run(statement)) != SQLITE_DONE) return fail(rc);
  }
  if ((rc = run(commit_.get())) != SQLITE_DONE) return fail(rc);
  return true;
}

void Store::Persist(std::vector<std::string> keys, bool clearFirst) {
  // Every write carries the changes that failed before, so the file catches up as soon as it
  // can be written again.
  std::vector<std::string> all = keys;
  for (const std::string& key : pending_) {
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) all.push_back(key);
  }
  std::string error;
  if (Write(all, clearFirst || pendingClear_, error)) {
    pending_.clear();
    pendingClear_ = false;
    return;
  }
  pending_.insert(keys.begin(), keys.end());
  pendingClear_ = pendingClear_ || clearFirst;
  if (clearFirst) {
    Log::Error("settings: could not delete every setting in {}: {}; the change is kept for this run",
               file_.string(), error);
    return;
  }
  std::vector<std::string> shown;
  for (const std::string& key : keys.empty() ? all : keys) shown.push_back(fmt::format("{:?}", key));
  Log::Error("settings: could not save {} in {}: {}; the value is kept for this run",
             fmt::join(shown, ", "), file_.string(), error);
}

void Store::Set(std::string_view key, StoredValue value) {
  EnsureOpen();
  auto it = values_.find(key);
  if (it != values_.end() && it->second == value && !pending_.contains(key)) return;  // already on disk
  if (it == values_.end()) {
    it = values_.emplace(std::string(key), std::move(value)).first;
  } else {
    it->second = std::move(value);
  }
  Persist({it->first});
}

void Store::Delete(std::string_view key) {
  EnsureOpen();
  const auto it = values_.find(key);
  if (it == values_.end() && !pending_.contains(key)) return;
  if (it != values_.end()) values_.erase(it);
  Persist({std::string(key)});
}

void Store::DeleteAll() {
  EnsureOpen();
  values_.clear();
  Persist({}, true);
}

bool Store::Save() {
  if (!opened_) Open(UserDataDirectory());
  else if (retry_) Retry(true);
  if (!pending_.empty() || pendingClear_) Persist({});
  return Writable() && pending_.empty() && !pendingClear_;
}

}  // namespace

// --- The Settings facade --------------------------------------------------------------------

bool Settings::Open(const std::filesystem::path& dataDirectory) { return TheStore().Open(dataDirectory); }
void Settings::Close() { TheStore().Close(); }
std::filesystem::path Settings::DataDirectory() { return TheStore().Directory(); }
std::filesystem::path Settings::FilePath() { return DataDirectory() / kSettingsFileName; }
bool Settings::IsPersistent() { return TheStore().Writable(); }

int Settings::GetInt(std::string_view key, int defaultValue) {
  const StoredValue* value = TheStore().Find(key);
  const int* number = value ? std::get_if<int>(value) : nullptr;
  return number ? *number : defaultValue;
}

void Settings::SetInt(std::string_view key, int value) { TheStore().Set(key, value); }

std::string Settings::GetString(std::string_view key, std::string_view defaultValue) {
  const StoredValue* value = TheStore().Find(key);
  const std::string* text = value ? std::get_if<std::string>(value) : nullptr;
  return text ? *text : std::string(defaultValue);
}

void Settings::SetString(std::string_view key, std::string_view value) {
  TheStore().Set(key, std::string(value));
}

bool Settings::HasKey(std::string_view key) { return TheStore().Find(key) != nullptr; }
void Settings::DeleteKey(std::string_view key) { TheStore().Delete(key); }
void Settings::DeleteAll() { TheStore().DeleteAll(); }
bool Settings::Save() { return TheStore().Save(); }

void InstallStorage(Engine&) {}

}  // namespace engine
