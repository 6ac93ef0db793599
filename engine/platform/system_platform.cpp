// The real machine's services: POSIX files, the game's content folder, the browser hook.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

#include "engine/core/log.h"
#include "engine/platform/platform.h"
#include "engine/scene/scene.h"

namespace engine {
namespace {

std::string ErrnoText(int error) { return std::strerror(error); }

// Writes all of `bytes` to `fd`, going on after short writes and interruptions.
bool WriteFully(int fd, std::span<const std::uint8_t> bytes, int& error) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (count < 0) {
      // The signal came before anything was written, so the same range is tried again.
      if (errno == EINTR) continue;
      // Saved at once, since later calls such as close or unlink may overwrite errno before the
      // caller logs it.
      error = errno;
      return false;
    }
    // A short write moves the start forward: if 4096 of 10000 bytes were taken, the next round
    // offers the remaining 5904.
    written += static_cast<std::size_t>(count);
  }
  return true;
}

// Makes a finished rename survive a power cut; failure here only weakens durability.
void SyncDirectory(const std::filesystem::path& directory) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

RuntimePlatform SystemPlatform::Platform() const {
#if defined(__ANDROID__)
  return RuntimePlatform::Android;
#elif defined(__APPLE__)
  return RuntimePlatform::OSXPlayer;
#elif defined(_WIN32)
  return RuntimePlatform::WindowsPlayer;
#else
  return RuntimePlatform::LinuxPlayer;
#endif
}

std::string SystemPlatform::DataPath() const { return ContentPaths::DefaultRoot().string(); }

// Asks on each call, so a later SetUserDataDirectory takes effect without rebuilding the platform.
std::string SystemPlatform::PersistentDataPath() const { return UserDataDirectory().string(); }

std::string SystemPlatform::StreamingAssetsPath() const {
  return (ContentPaths::DefaultRoot() / "StreamingAssets").string();
}

bool SystemPlatform::FileExists(const std::filesystem::path& path) const {
  // With an error code the check does not throw on, say, a folder that may not be searched; such a
  // path simply counts as not a file.
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

bool SystemPlatform::DirectoryExists(const std::filesystem::path& path) const {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

bool SystemPlatform::CreateDirectories(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  // Success is judged by what exists afterwards, because create_directories also returns false
  // when the folder was already there.
  if (DirectoryExists(path)) return true;
  Log::Error("platform: could not create the folder {}: {}", path.string(),
             error ? error.message() : "a file is in the way");
  return false;
}

std::optional<Bytes> SystemPlatform::ReadAll(const std::filesystem::path& path) const {
  std::ifstream file(path, std::ios::binary);
  if (!file) {
    // A missing file is an ordinary answer and stays out of the log; only a file that exists but
    // cannot be opened is reported.
    if (FileExists(path)) Log::Warning("platform: could not open {}: {}", path.string(), ErrnoText(errno));
    return std::nullopt;
  }
  Bytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (file.bad()) {
    Log::Warning("platform: could not read {}: {}", path.string(), ErrnoText(errno));
    return std::nullopt;
  }
  return bytes;
}

bool SystemPlatform::WriteAllAtomically(const std::filesystem::path& path,
                                        std::span<const std::uint8_t> bytes) {
  const std::filesystem::path directory = path.has_parent_path() ? path.parent_path() : ".";
  // The temporary file sits in the same folder so the rename cannot cross file systems; its
  // leading dot keeps it out of the way should a crash leave it behind.
  std::string temporary = (directory / fmt::format(".{}.XXXXXX", path.filename().string())).string();
  // Replaces the six X characters in `temporary` with a unique ending, in place, so the string
  // names the real file for the rename and unlink below.
  const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (fd < 0) {
    Log::Error("platform: could not write {}: {}", path.string(), ErrnoText(errno));
    return false;
  }
  struct stat existing {};
  // mkostemp creates a file only its owner can use. The new file therefore takes over the
  // permission bits of the one it replaces, or 0644 when there is none.
  const mode_t mode = ::stat(path.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : 0644;
  int error = 0;
  bool ok = WriteFully(fd, bytes, error);
  if (ok && ::fchmod(fd, mode) != 0) {
    error = errno;
    ok = false;
  }
  // Must come before the rename: otherwise a power cut could leave the final name pointing at
  // content that never reached the disk.
  if (ok && ::fsync(fd) != 0) {
    error = errno;
    ok = false;
  }
  // The close runs whatever `ok` says, so the descriptor is not leaked, but its error counts only
  // if no earlier step failed. That keeps the first cause for the log.
  if (::close(fd) != 0 && ok) {
    error = errno;
    ok = false;
  }
  if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
    error = errno;
    ok = false;
  }
  // Up to this point `path` has not been touched, so a failure leaves the old file as it was and
  // only the temporary one is removed.
  if (!ok) {
    ::unlink(temporary.c_str());
    Log::Error("platform: could not write {}: {}", path.string(), ErrnoText(error));
    return false;
  }
  // The new content is already in place, so the outcome of this step does not change the result.
  SyncDirectory(directory);
  return true;
}

std::vector<std::filesystem::path> SystemPlatform::ListFiles(const std::filesystem::path& directory) const {
  std::vector<std::filesystem::path> files;
  std::error_code error;
  for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
    // Kept apart from `error` so that one entry whose type cannot be read is skipped without
    // ending the loop.
    std::error_code typeError;
    if (it->is_regular_file(typeError)) files.push_back(it->path());
  }
  // The system lists entries in no particular order; sorting makes the result repeatable.
  std::sort(files.begin(), files.end());
  return files;
}

WebRequest SystemPlatform::Get(std::string_view url) { return WebRequest(ReadLocalAddress(url)); }

bool SystemPlatform::LaunchUrl(std::string_view url) {
  if (opener_) {
    // The opener's answer is passed on as OpenUrl's result, and a refused address is not added to
    // the recorded ones.
    if (opener_(url)) return true;
    Log::Warning("platform: the browser could not open {}", url);
    return false;
  }
  recordedUrls_.emplace_back(url);
  Log::Info("platform: open in the browser: {} (no browser in this run; recorded)", url);
  return true;
}

}  // namespace engine
