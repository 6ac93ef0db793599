// FakePlatform: system services a test configures, for running game code as on another device.
//
// Pick the device and its data paths, keep the files in memory (or on disk in a test's temporary
// folder), make web requests slow or fail, make writes fail, and read back what the code asked
// for: the addresses requested, the files written, the addresses opened. Install one for a
// test's scope with ScopedFakePlatform. Never touches the real browser.
#pragma once

#include <map>
#include <set>

#include "engine/platform/platform.h"

namespace engine {

class FakePlatform : public PlatformServices {
 public:
  enum class Files {
    InMemory,  // a map of paths to bytes; no real file is read or written
    Disk,      // the real file system (give the data paths in a temporary folder)
  };

  // Starts as a Linux desktop with data in /fake/data, package data in
  // /fake/data/StreamingAssets and writable data in /fake/persistent.
  explicit FakePlatform(Files files = Files::InMemory);

  void SetPlatform(RuntimePlatform platform) { platform_ = platform; }
  void SetDataPath(std::string path) { dataPath_ = std::move(path); }
  void SetPersistentDataPath(std::string path) { persistentDataPath_ = std::move(path); }
  void SetStreamingAssetsPath(std::string path) { streamingAssetsPath_ = std::move(path); }

  // Puts a file in place, creating its folders; bypasses write failures and is not recorded.
  void AddFile(const std::filesystem::path& path, std::string_view content);
  bool RemoveFile(const std::filesystem::path& path);
  // The file's content as text, or none.
  std::optional<std::string> FileText(const std::filesystem::path& path) const;

  // Requests then report not done for this many polls of IsDone() (default 0: done at once).
  void SetRequestPolls(int polls) { requestPolls_ = polls; }
  // Requests of exactly this address end with `result`, `error` and no data.
  void FailRequest(std::string url, WebRequestResult result = WebRequestResult::ReadFailed,
                   std::string error = "the fake platform failed this request");
  void FailAllRequests(WebRequestResult result = WebRequestResult::ReadFailed,
                       std::string error = "the fake platform failed this request");
  // Writes to this path fail and leave no file.
  void FailWrite(const std::filesystem::path& path);
  void FailAllWrites(bool fail = true) { failAllWrites_ = fail; }
  void ClearFailures();

  // OpenUrl answers this for addresses that pass the scheme check (default true).
  void SetOpenUrlResult(bool result) { openUrlResult_ = result; }

  // Every address given to Get, oldest first.
  const std::vector<std::string>& RequestedUrls() const { return requestedUrls_; }
  // Every path WriteAllAtomically wrote successfully, oldest first.
  const std::vector<std::filesystem::path>& WrittenFiles() const { return writtenFiles_; }
  // Every address handed to the browser (those the scheme check let through), oldest first.
  const std::vector<std::string>& OpenedUrls() const { return openedUrls_; }

  RuntimePlatform Platform() const override { return platform_; }
  std::string DataPath() const override { return dataPath_; }
  std::string PersistentDataPath() const override { return persistentDataPath_; }
  std::string StreamingAssetsPath() const override { return streamingAssetsPath_; }

  bool FileExists(const std::filesystem::path& path) const override;
  bool DirectoryExists(const std::filesystem::path& path) const override;
  bool CreateDirectories(const std::filesystem::path& path) override;
  std::optional<Bytes> ReadAll(const std::filesystem::path& path) const override;
  bool WriteAllAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) override;
  std::vector<std::filesystem::path> ListFiles(const std::filesystem::path& directory) const override;
  WebRequest Get(std::string_view url) override;

 protected:
  bool LaunchUrl(std::string_view url) override;

 private:
  struct Failure {
    WebRequestResult result;
    std::string error;
  };

  static std::string Key(const std::filesystem::path& path);
  bool WriteFile(const std::filesystem::path& path, Bytes bytes);

  Files filesMode_;
  SystemPlatform disk_;
  RuntimePlatform platform_ = RuntimePlatform::LinuxPlayer;
  std::string dataPath_ = "/fake/data";
  std::string persistentDataPath_ = "/fake/persistent";
  std::string streamingAssetsPath_ = "/fake/data/StreamingAssets";

  std::map<std::string, Bytes> files_;  // in-memory mode, by normalised path
  std::set<std::string> directories_;

  int requestPolls_ = 0;
  std::map<std::string, Failure> failedRequests_;
  std::optional<Failure> failAllRequests_;
  std::set<std::string> failedWrites_;
  bool failAllWrites_ = false;
  bool openUrlResult_ = true;

  std::vector<std::string> requestedUrls_;
  std::vector<std::filesystem::path> writtenFiles_;
  std::vector<std::string> openedUrls_;
};

// A fresh, empty folder under the system's temporary folder, removed with all its content when
// this goes away. For tests that need real files (FakePlatform::Files::Disk, Settings::Open).
class TemporaryFolder {
 public:
  explicit TemporaryFolder(std::string_view prefix = "redhood-test");
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& relative) const { return path_ / relative; }

 private:
  std::filesystem::path path_;
  bool made_ = false;
};

// Test conveniences on the real file system, independent of the services under test: the whole
// file as text ("" when it cannot be read), and a plain (not atomic) write for setting up cases.
std::string ReadTextFile(const std::filesystem::path& path);
void WriteTextFile(const std::filesystem::path& path, std::string_view text);

// Makes a FakePlatform the current platform while alive and puts the previous one back.
class ScopedFakePlatform {
 public:
  explicit ScopedFakePlatform(FakePlatform::Files files = FakePlatform::Files::InMemory);
  ~ScopedFakePlatform();
  ScopedFakePlatform(const ScopedFakePlatform&) = delete;
  ScopedFakePlatform& operator=(const ScopedFakePlatform&) = delete;

  FakePlatform& Get() { return *fake_; }
  FakePlatform* operator->() { return fake_; }
  FakePlatform& operator*() { return *fake_; }

 private:
  FakePlatform* fake_;
  std::unique_ptr<PlatformServices> previous_;
};

}  // namespace engine
