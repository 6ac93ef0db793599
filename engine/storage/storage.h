// Storage: the game's persistent settings, integers and strings by key, kept between runs.
//
// One SQLite file, settings.db, in the user's data folder ($XDG_DATA_HOME/redhood, or the
// runner's --data-dir through Settings::Open). Every change is written through at once in its
// own transaction with full sync, so it is on disk before the call returns; an in-memory copy
// serves reads. A file that is not a settings database (garbage, corrupt pages, another schema)
// is moved aside as settings.db.damaged-<UTC time> with a warning and a fresh one is started;
// only such proof moves a file. A file that cannot be used for a reason that may pass (locked
// by another copy of the game, no free file descriptors) is left alone and tried again while
// the game runs and on Save and Close; once it opens, the changes kept in memory are written
// over what it holds. A write that fails (disk full, read-only) logs an error naming the key,
// keeps the value for this run and leaves every other key as it was on disk. Keys and values are data: they only ever
// reach SQLite as bound parameters.
//
// Depends on engine/core (the log), engine/platform (the user data folder) and SQLite (inside
// the .cpp only). Main thread only; never throws, never aborts on a bad file.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

class Engine;

class Settings {
 public:
  // Opens (or creates) settings.db in `dataDirectory`, creating the folder, and makes that
  // folder the writable data folder (UserDataDirectory). Closes any store open before. Returns
  // whether changes can be saved; when not (the folder cannot be made, the file is locked or
  // cannot be opened just now), the reason is logged and settings live in memory, the file on
  // disk left untouched; a file that may open later is tried again (see above).
  static bool Open(const std::filesystem::path& dataDirectory);
  // Saves what is pending and closes the file; the next use opens UserDataDirectory() again.
  static void Close();
  // The folder of the open store, or the one the first use will open.
  static std::filesystem::path DataDirectory();
  // The settings file in DataDirectory().
  static std::filesystem::path FilePath();
  // Whether a file is open for writing (false before the first use and in memory-only runs).
  static bool IsPersistent();

  // The integer under `key`, or `defaultValue` when there is none or it holds a string.
  // Integers stored beyond the int range read as the nearest int.
  static int GetInt(std::string_view key, int defaultValue = 0);
  static void SetInt(std::string_view key, int value);
  // The string under `key`, or `defaultValue` when there is none or it holds an integer.
  static std::string GetString(std::string_view key, std::string_view defaultValue = {});
  static void SetString(std::string_view key, std::string_view value);
  static bool HasKey(std::string_view key);
  static void DeleteKey(std::string_view key);
  static void DeleteAll();
  // Writes every change whose write failed before, first trying a store that could not be
  // opened. Returns true when everything is on disk.
  static bool Save();
};

// The file name of the store inside its folder.
inline constexpr std::string_view kSettingsFileName = "settings.db";

// Nothing to register: the store is process-wide and opens on first use.
void InstallStorage(Engine& engine);

}  // namespace engine
