// Platform: the system services the game asks of the machine it runs on.
//
// What kind of device this is, where the game's data lies (the application data, the package
// data folder and the writable data folder), file and directory operations, reading a file
// through a web request, and opening an address in the system browser. Game code reaches them
// through PlatformServices::Current(), so a test can swap in a FakePlatform
// (engine/platform/fake_platform.h) and run the same code as on an Android tablet.
//
// Depends on engine/core (the log) and engine/scene (where the content folder is). Never starts
// a shell or another program itself: the desktop front end plugs its browser launcher in with
// SystemPlatform::SetUrlOpener. Main thread only.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Engine;

// The kind of device the game runs on.
enum class RuntimePlatform {
  LinuxPlayer,
  WindowsPlayer,
  OSXPlayer,
  Android,
  IPhonePlayer,
  LinuxEditor,
  WindowsEditor,
  OSXEditor,
};

std::string_view RuntimePlatformName(RuntimePlatform platform);

using Bytes = std::vector<std::uint8_t>;

// How a web request ended.
enum class WebRequestResult {
  InProgress,
  Success,             // Data() holds the bytes (possibly none)
  NotFound,            // nothing at that address
  ReadFailed,          // something is there but could not be read (a folder, an I/O error)
  UnsupportedAddress,  // a scheme this build cannot fetch (http and https on the desktop)
};

std::string_view WebRequestResultName(WebRequestResult result);

// The shared state of one request; platforms fill it in, WebRequest reads it.
struct WebRequestState {
  std::string url;
  WebRequestResult result = WebRequestResult::InProgress;
  std::string error;
  std::optional<Bytes> data;
  // IsDone() answers false this many more times before the result shows; platforms that read at
  // once leave it at 0, a FakePlatform uses it to stand for a slow read.
  int pollsBeforeDone = 0;
};

// One GET of an address, asynchronous in shape: poll IsDone() once a frame (a routine waits
// with While{[&] { return !request.IsDone(); }}), then read Result(), Error() and Data().
// A copy refers to the same request. A default-constructed request is done and failed.
class WebRequest {
 public:
  WebRequest();
  explicit WebRequest(std::shared_ptr<WebRequestState> state) : state_(std::move(state)) {}

  const std::string& Url() const { return state_->url; }
  bool IsDone() const;
  WebRequestResult Result() const;
  bool Succeeded() const { return Result() == WebRequestResult::Success; }
  // Why it failed ("" while in progress or on success).
  const std::string& Error() const;
  // The bytes read: none while in progress or after a failure; present but empty for an empty
  // file.
  const std::optional<Bytes>& Data() const;

 private:
  std::shared_ptr<WebRequestState> state_;
};

// The system services. Every file operation takes a path as the game builds it (strings joined
// with "/") and reports failure by its return value, with a "platform: ..." log line naming the
// path and the reason.
class PlatformServices {
 public:
  virtual ~PlatformServices() = default;

  // The services in use: the one last given to SetPlatformServices, else a SystemPlatform.
  static PlatformServices& Current();

  virtual RuntimePlatform Platform() const = 0;
  // The application's data folder. On Android builds whose data lies in an expansion file the
  // path contains ".obb".
  virtual std::string DataPath() const = 0;
  // The writable data folder: where settings, copied datasets and saves go.
  virtual std::string PersistentDataPath() const = 0;
  // The package data folder, shipped read-only with the game (read it with Get on Android).
  virtual std::string StreamingAssetsPath() const = 0;

  // True for a regular file (not a folder).
  virtual bool FileExists(const std::filesystem::path& path) const = 0;
  virtual bool DirectoryExists(const std::filesystem::path& path) const = 0;
  // Creates the folder and any missing parents; true when it exists afterwards.
  virtual bool CreateDirectories(const std::filesystem::path& path) = 0;
  // The whole file, or none when it cannot be read.
  virtual std::optional<Bytes> ReadAll(const std::filesystem::path& path) const = 0;
  // Writes a temporary file beside `path`, flushes it to disk and renames it into place, so
  // `path` holds either its old content or all of the new, never a part. The folder must exist.
  virtual bool WriteAllAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) = 0;
  // The regular files directly in `directory`, sorted by name; empty when it cannot be listed.
  virtual std::vector<std::filesystem::path> ListFiles(const std::filesystem::path& directory) const = 0;

  // Starts reading `url`: a file:// address or a plain path. Other schemes end at once with
  // UnsupportedAddress.
  virtual WebRequest Get(std::string_view url) = 0;

  // Opens `url` in the system browser. Only http, https and file addresses are passed on; any
  // other is refused with a logged warning. Returns whether the address was handed on. The
  // result says nothing about whether the page could be shown.
  bool OpenUrl(std::string_view url);

 protected:
  // Hands an address that passed the scheme check to the browser.
  virtual bool LaunchUrl(std::string_view url) = 0;

  // A finished request for a plain path or a file:// address (file:///p, file://localhost/p,
  // file:/p; percent-decoded), read through this platform's own file operations: Success,
  // NotFound or ReadFailed. Any other scheme ends with UnsupportedAddress.
  std::shared_ptr<WebRequestState> ReadLocalAddress(std::string_view url) const;
};

// Makes `services` the current platform (nullptr: back to a SystemPlatform) and returns the
// previous one, so a test can put it back.
std::unique_ptr<PlatformServices> SetPlatformServices(std::unique_ptr<PlatformServices> services);

// The real machine: the local file system, file reads as web requests, the game's content
// folder as data path. Opening an address goes to the opener the desktop front end installs;
// without one (headless runs) the address is logged and recorded, and counts as handed on.
class SystemPlatform : public PlatformServices {
 public:
  using UrlOpener = std::function<bool(std::string_view url)>;

  RuntimePlatform Platform() const override;
  std::string DataPath() const override;
  std::string PersistentDataPath() const override;
  std::string StreamingAssetsPath() const override;

  bool FileExists(const std::filesystem::path& path) const override;
  bool DirectoryExists(const std::filesystem::path& path) const override;
  bool CreateDirectories(const std::filesystem::path& path) override;
  std::optional<Bytes> ReadAll(const std::filesystem::path& path) const override;
  bool WriteAllAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) override;
  std::vector<std::filesystem::path> ListFiles(const std::filesystem::path& directory) const override;
  WebRequest Get(std::string_view url) override;

  void SetUrlOpener(UrlOpener opener) { opener_ = std::move(opener); }
  // Addresses handed on while no opener was installed, oldest first.
  const std::vector<std::string>& RecordedUrls() const { return recordedUrls_; }

 protected:
  bool LaunchUrl(std::string_view url) override;

 private:
  UrlOpener opener_;
  std::vector<std::string> recordedUrls_;
};

// True for the addresses OpenUrl passes on: http:// or https:// with a host, or file: with an
// absolute path; the scheme in any case; no spaces or control characters anywhere.
bool IsOpenableUrl(std::string_view url);

// A file:// address for an absolute path, with every byte outside the unreserved set and "/"
// percent-encoded ("/opt/red hood/a.html" gives "file:///opt/red%20hood/a.html").
std::string FileUrlFromPath(const std::filesystem::path& path);

// The user's data folder for this game: $XDG_DATA_HOME/redhood when XDG_DATA_HOME is an
// absolute path, else ~/.local/share/redhood (HOME, or the password database's home).
std::filesystem::path DefaultUserDataDirectory();
// The writable data folder in use: the one given to SetUserDataDirectory (the runner's
// --data-dir, through Settings::Open), else DefaultUserDataDirectory().
std::filesystem::path UserDataDirectory();
// An empty path goes back to the default.
void SetUserDataDirectory(std::filesystem::path directory);

// Nothing to register: the services are process-wide. Present so every service installs alike.
void InstallPlatform(Engine& engine);

}  // namespace engine
