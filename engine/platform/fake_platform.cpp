/*
 * Stands in for the platform services with files kept either in memory or on the real disk, and
 * with failures that callers plan ahead. File operations branch on the mode chosen at
 * construction; in memory, paths are reduced to a text key shared by the file map, the folder set
 * and the planned write failures. Writes and web requests consult the planned failures before
 * doing their work, and they record what was written or requested for later inspection. Scoped
 * helpers at the end install a fake in place of the current services and manage temporary folders.
 */
#include "engine/platform/fake_platform.h"

#include <stdlib.h>

#include <cassert>
#include <fstream>

#include "engine/core/log.h"

namespace engine {

FakePlatform::FakePlatform(Files files) : filesMode_(files) {}

// Gives different spellings of a path one key: "a/./b/" and "a/c/../b" both become "a/b", while
// "/" stays whole. The work is purely textual, so symbolic links are not resolved.
std::string FakePlatform::Key(const std::filesystem::path& path) {
  std::string key = path.lexically_normal().generic_string();
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  return key;
}

// Creates parent folders and stores directly, bypassing planned write failures and leaving
// writtenFiles_ alone, so setup does not show up as a write.
void FakePlatform::AddFile(const std::filesystem::path& path, std::string_view content) {
  if (path.has_parent_path()) CreateDirectories(path.parent_path());
  const Bytes bytes(content.begin(), content.end());
  if (filesMode_ == Files::Disk) {
    disk_.WriteAllAtomically(path, bytes);
  } else {
    files_[Key(path)] = bytes;
  }
}

bool FakePlatform::RemoveFile(const std::filesystem::path& path) {
  if (filesMode_ == Files::Disk) {
    std::error_code error;
    return std::filesystem::remove(path, error);
  }
  return files_.erase(Key(path)) > 0;
}

// A missing file gives nullopt, while an empty one gives an empty string.
std::optional<std::string> FakePlatform::FileText(const std::filesystem::path& path) const {
  const std::optional<Bytes> bytes = ReadAll(path);
  if (!bytes) return std::nullopt;
  return std::string(bytes->begin(), bytes->end());
}

void FakePlatform::FailRequest(std::string url, WebRequestResult result, std::string error) {
  failedRequests_[std::move(url)] = Failure{result, std::move(error)};
}

void FakePlatform::FailAllRequests(WebRequestResult result, std::string error) {
  failAllRequests_ = Failure{result, std::move(error)};
}

void FakePlatform::FailWrite(const std::filesystem::path& path) { failedWrites_.insert(Key(path)); }

// Drops planned failures only; recorded URLs and written paths remain.
void FakePlatform::ClearFailures() {
  failedRequests_.clear();
  failAllRequests_.reset();
  failedWrites_.clear();
  failAllWrites_ = false;
}

bool FakePlatform::FileExists(const std::filesystem::path& path) const {
  if (filesMode_ == Files::Disk) return disk_.FileExists(path);
  return files_.contains(Key(path));
}

bool FakePlatform::DirectoryExists(const std::filesystem::path& path) const {
  if (filesMode_ == Files::Disk) return disk_.DirectoryExists(path);
  const std::string key = Key(path);
  // The root and the current folder exist without having been created, which gives
  // CreateDirectories a place to stop.
  return key == "/" || key == "." || directories_.contains(key);
}

bool FakePlatform::CreateDirectories(const std::filesystem::path& path) {
  if (filesMode_ == Files::Disk) return disk_.CreateDirectories(path);
  // Missing folders are gathered while walking up and inserted only at the end, so a file in the
  // way leaves the folder set unchanged. With "/a" present, "/a/b/c" collects "/a/b/c" and "/a/b".
  std::vector<std::string> missing;
  for (std::filesystem::path folder = path.lexically_normal(); !folder.empty() && !DirectoryExists(folder);
       folder = folder.parent_path()) {
    if (FileExists(folder)) {
      Log::Error("platform: could not create the folder {}: a file is in the way", path.string());
      return false;
    }
    missing.push_back(Key(folder));
    // A root is its own parent, so without this stop the walk could repeat forever.
    if (folder == folder.parent_path()) break;
  }
  directories_.insert(missing.begin(), missing.end());
  return true;
}

std::optional<Bytes> FakePlatform::ReadAll(const std::filesystem::path& path) const {
  if (filesMode_ == Files::Disk) return disk_.ReadAll(path);
  const auto it = files_.find(Key(path));
  if (it == files_.end()) return std::nullopt;
  return it->second;
}

bool FakePlatform::WriteFile(const std::filesystem::path& path, Bytes bytes) {
  if (filesMode_ == Files::Disk) return disk_.WriteAllAtomically(path, bytes);
  const std::filesystem::path parent = path.lexically_normal().parent_path();
  // Unlike AddFile, a write does not create its folder. A bare file name has an empty parent and
  // is accepted.
  if (!parent.empty() && !DirectoryExists(parent)) {
    Log::Error("platform: could not write {}: No such file or directory", path.string());
    return false;
  }
  if (DirectoryExists(path)) {
    Log::Error("platform: could not write {}: Is a directory", path.string());
    return false;
  }
  files_[Key(path)] = std::move(bytes);
  return true;
}

bool FakePlatform::WriteAllAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  // Planned failures apply in both file modes, and a failed write is not added to writtenFiles_.
  if (failAllWrites_ || failedWrites_.contains(Key(path))) {
    Log::Error("platform: could not write {}: the fake platform failed this write", path.string());
    return false;
  }
  if (!WriteFile(path, Bytes(bytes.begin(), bytes.end()))) return false;
  writtenFiles_.push_back(path);
  return true;
}

std::vector<std::filesystem::path> FakePlatform::ListFiles(const std::filesystem::path& directory) const {
  if (filesMode_ == Files::Disk) return disk_.ListFiles(directory);
  std::vector<std::filesystem::path> listed;
  const std::string folder = Key(directory);
  for (const auto& [key, bytes] : files_) {
    // Only direct children match: listing "/data" returns "/data/a.txt" but not "/data/sub/b.txt".
    if (Key(std::filesystem::path(key).parent_path()) == folder) listed.emplace_back(key);
  }
  return listed;  // the map keeps them sorted
}

WebRequest FakePlatform::Get(std::string_view url) {
  // Recorded before the outcome is chosen, so failing requests are listed too.
  requestedUrls_.emplace_back(url);
  const auto failed = failedRequests_.find(std::string(url));
  // A failure planned for this exact URL wins over the one planned for all requests.
  const Failure* failure = failed != failedRequests_.end() ? &failed->second
                           : failAllRequests_            ? &*failAllRequests_
                                                         : nullptr;
  std::shared_ptr<WebRequestState> state;
  if (failure) {
    state = std::make_shared<WebRequestState>();
    state->url = std::string(url);
    state->result = failure->result;
    state->error = failure->error;
  } else {
    state = ReadLocalAddress(url);
  }
  state->pollsBeforeDone = requestPolls_;
  return WebRequest(std::move(state));
}

bool FakePlatform::LaunchUrl(std::string_view url) {
  openedUrls_.emplace_back(url);
  return openUrlResult_;
}

TemporaryFolder::TemporaryFolder(std::string_view prefix) {
  std::error_code error;
  std::filesystem::path base = std::filesystem::temp_directory_path(error);
  if (error) base = "/tmp";
  std::string pattern = (base / (std::string(prefix) + "-XXXXXX")).string();
  // mkdtemp replaces the six X characters in place, so it needs a writable buffer. The result
  // points into `pattern` and is copied into path_ before that string goes away.
  const char* made = ::mkdtemp(pattern.data());
  assert(made != nullptr && "TemporaryFolder: the temporary folder cannot be written");
  made_ = made != nullptr;
  path_ = made_ ? std::filesystem::path(made) : base;
}

TemporaryFolder::~TemporaryFolder() {
  std::error_code error;
  // If creation failed, path_ is the shared base folder, so made_ guards it from being deleted.
  if (made_) std::filesystem::remove_all(path_, error);
}

// Binary mode keeps line endings as they are; a file that cannot be opened reads as an empty
// string.
std::string ReadTextFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void WriteTextFile(const std::filesystem::path& path, std::string_view text) {
  // The temporary stream is flushed and closed at the end of this statement, so the text can be
  // read back straight away.
  std::ofstream(path, std::ios::binary) << text;
}

ScopedFakePlatform::ScopedFakePlatform(FakePlatform::Files files) {
  auto fake = std::make_unique<FakePlatform>(files);
  // The raw pointer is taken before ownership moves to the platform services; it is valid only
  // while the fake stays installed.
  fake_ = fake.get();
  previous_ = SetPlatformServices(std::move(fake));
}

// Puts back the services saved by the constructor, so nested scopes must end in reverse order.
ScopedFakePlatform::~ScopedFakePlatform() { SetPlatformServices(std::move(previous_)); }

}  // namespace engine
