// The platform-independent half of the system services: the current instance, web request
// handles, the address rules for opening and reading, and the user data folder.
#include "engine/platform/platform.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "engine/core/log.h"

namespace engine {
namespace {

// The one owning slot for the process. As a function-local static it is built on first use, so it
// also works while other statics are still being set up. It is handed out by reference because
// callers replace its content.
std::unique_ptr<PlatformServices>& CurrentSlot() {
  static std::unique_ptr<PlatformServices> current;
  return current;
}

// Holds the folder chosen at run time. While it is empty, UserDataDirectory() works the default
// out afresh on each call.
std::optional<std::filesystem::path>& UserDataOverride() {
  static std::optional<std::filesystem::path> directory;
  return directory;
}

// Changes only A to Z and ignores the locale, so scheme and host comparisons give the same answer
// on every machine.
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The scheme of an address ("https" of "https://..."), or "" for a plain path. One letter
// before a colon is a drive letter, not a scheme.
std::string_view SchemeOf(std::string_view url) {
  const std::size_t colon = url.find(':');
  if (colon == std::string_view::npos || colon < 2 || !IsAlpha(url[0])) return {};
  for (std::size_t i = 1; i < colon; ++i) {
    const char c = url[i];
    // A slash before the colon ends up here, so "saves/a:b" is a plain path rather than an address
    // with an odd scheme.
    if (!IsAlpha(c) && !IsDigit(c) && c != '+' && c != '-' && c != '.') return {};
  }
  return url.substr(0, colon);
}

// Gives 0 to 15 for a hex digit in either case ('F' is lowered, then 'f' - 'a' + 10 = 15) and -1
// for anything else.
int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  const char lower = LowerAscii(c);
  if (lower >= 'a' && lower <= 'f') return lower - 'a' + 10;
  return -1;
}

// Turns each %XX into one byte: "%2F" gives 2 * 16 + 15 = 47, a slash. A malformed escape fails
// the whole text instead of being kept literally.
std::optional<std::string> PercentDecode(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%') {
      decoded += text[i];
      continue;
    }
    // Both digits must lie inside the text, otherwise the two reads below would run past its end.
    if (i + 2 >= text.size()) return std::nullopt;
    const int high = HexValue(text[i + 1]);
    const int low = HexValue(text[i + 2]);
    // %00 is refused as well, because a zero byte would cut the path short once it reaches the
    // system calls as a C string.
    if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
    decoded += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return decoded;
}

// Either `path` is set and `problem` is empty, or `path` is none and `problem` says why in words
// fit for the request's error text.
struct LocalAddress {
  std::optional<std::filesystem::path> path;  // none: not a local address
  std::string problem;
};

LocalAddress ParseLocalAddress(std::string_view url) {
  const std::string_view scheme = SchemeOf(url);
  // A plain path is taken byte for byte. Only file addresses are percent-decoded, so a file really
  // named "a%20b" can still be reached by its path.
  if (scheme.empty()) return {std::filesystem::path(url), {}};
  if (EqualsIgnoringCase(scheme, "http") || EqualsIgnoringCase(scheme, "https")) {
    return {std::nullopt, "http and https addresses are not fetched by this build"};
  }
  if (!EqualsIgnoringCase(scheme, "file")) {
    return {std::nullopt, fmt::format("unsupported address scheme {:?}", scheme)};
  }
  std::string_view rest = url.substr(scheme.size() + 1);
  if (rest.starts_with("//")) {
    const std::size_t pathStart = rest.find('/', 2);
    const std::string_view host = rest.substr(2, pathStart == std::string_view::npos ? std::string_view::npos : pathStart - 2);
    if (!host.empty() && !EqualsIgnoringCase(host, "localhost")) {
      return {std::nullopt, fmt::format("file address of another host {:?}", host)};
    }
    // A host with no slash after it leaves nothing here, which the absolute path check below then
    // turns down.
    rest = pathStart == std::string_view::npos ? std::string_view{} : rest.substr(pathStart);
  }
  if (!rest.starts_with('/')) return {std::nullopt, "file address without an absolute path"};
  auto decoded = PercentDecode(rest);
  if (!decoded) return {std::nullopt, "file address with a malformed percent escape"};
  return {std::filesystem::path(*decoded), {}};
}

}  // namespace

std::string_view RuntimePlatformName(RuntimePlatform platform) {
  switch (platform) {
    case RuntimePlatform::LinuxPlayer: return "LinuxPlayer";
    case RuntimePlatform::WindowsPlayer: return "WindowsPlayer";
    case RuntimePlatform::OSXPlayer: return "OSXPlayer";
    case RuntimePlatform::Android: return "Android";
    case RuntimePlatform::IPhonePlayer: return "IPhonePlayer";
    case RuntimePlatform::LinuxEditor: return "LinuxEditor";
    case RuntimePlatform::WindowsEditor: return "WindowsEditor";
    case RuntimePlatform::OSXEditor: return "OSXEditor";
  }
  return "?";
}

std::string_view WebRequestResultName(WebRequestResult result) {
  switch (result) {
    case WebRequestResult::InProgress: return "InProgress";
    case WebRequestResult::Success: return "Success";
    case WebRequestResult::NotFound: return "NotFound";
    case WebRequestResult::ReadFailed: return "ReadFailed";
    case WebRequestResult::UnsupportedAddress: return "UnsupportedAddress";
  }
  return "?";
}

// --- Web requests ---------------------------------------------------------------------------

WebRequest::WebRequest() : state_(std::make_shared<WebRequestState>()) {
  // The state's own default is InProgress, which would keep a routine waiting on IsDone() forever.
  state_->result = WebRequestResult::NotFound;
  state_->error = "no request was made";
}

// Each call uses up one poll although the method is const, because the count lives in the shared
// state. With a count of 2 the answers are false, false, then true. Copies of a request draw on
// the same count.
bool WebRequest::IsDone() const {
  if (state_->pollsBeforeDone > 0) {
    --state_->pollsBeforeDone;
    return false;
  }
  return state_->result != WebRequestResult::InProgress;
}

// Looks at the count without lowering it, so only IsDone() moves a request forward. Error() and
// Data() follow the same rule, and the outcome stays hidden until the polls are used up.
WebRequestResult WebRequest::Result() const {
  return state_->pollsBeforeDone > 0 ? WebRequestResult::InProgress : state_->result;
}

const std::string& WebRequest::Error() const {
  // Static because the method returns a reference, which must outlive the call.
  static const std::string kNone;
  return state_->pollsBeforeDone > 0 ? kNone : state_->error;
}

const std::optional<Bytes>& WebRequest::Data() const {
  static const std::optional<Bytes> kAbsent;
  return state_->pollsBeforeDone > 0 ? kAbsent : state_->data;
}

// The file checks and the read are virtual calls, so each platform answers from its own files. The
// order decides the result: a regular file is read, a folder counts as ReadFailed, and only a path
// that is neither becomes NotFound.
std::shared_ptr<WebRequestState> PlatformServices::ReadLocalAddress(std::string_view url) const {
  auto state = std::make_shared<WebRequestState>();
  state->url = std::string(url);
  const LocalAddress address = ParseLocalAddress(url);
  if (!address.path) {
    state->result = WebRequestResult::UnsupportedAddress;
    state->error = fmt::format("cannot read {:?}: {}", url, address.problem);
  } else if (FileExists(*address.path)) {
    state->data = ReadAll(*address.path);
    if (state->data) {
      state->result = WebRequestResult::Success;
    } else {
      state->result = WebRequestResult::ReadFailed;
      state->error = fmt::format("could not read {}", address.path->string());
    }
  } else if (DirectoryExists(*address.path)) {
    state->result = WebRequestResult::ReadFailed;
    state->error = fmt::format("{} is a folder, not a file", address.path->string());
  } else {
    state->result = WebRequestResult::NotFound;
    state->error = fmt::format("no file at {}", address.path->string());
  }
  return state;
}

// --- The current instance and opening addresses -----------------------------------------------

PlatformServices& PlatformServices::Current() {
  auto& current = CurrentSlot();
  // Filled on demand, so this also covers a slot that SetPlatformServices emptied with nullptr.
  if (!current) current = std::make_unique<SystemPlatform>();
  return *current;
}

// Returns nullptr when no platform was in place yet; passing that back later restores the same
// state. The caller now owns the previous platform, and references obtained from Current() before
// the swap last only as long as it does.
std::unique_ptr<PlatformServices> SetPlatformServices(std::unique_ptr<PlatformServices> services) {
  auto previous = std::move(CurrentSlot());
  CurrentSlot() = std::move(services);
  return previous;
}

// Not virtual, so the address check runs for every platform before its LaunchUrl is called.
bool PlatformServices::OpenUrl(std::string_view url) {
  if (!IsOpenableUrl(url)) {
    Log::Warning("platform: refused to open {:?}: only http, https and file addresses are opened", url);
    return false;
  }
  return LaunchUrl(url);
}

bool IsOpenableUrl(std::string_view url) {
  for (const char c : url) {
    // Compared as unsigned: where char is signed, bytes from 0x80 up would be negative and be
    // refused as control characters.
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7f) return false;
  }
  const std::string_view scheme = SchemeOf(url);
  if (scheme.empty()) return false;
  const std::string_view rest = url.substr(scheme.size() + 1);
  if (EqualsIgnoringCase(scheme, "http") || EqualsIgnoringCase(scheme, "https")) {
    if (!rest.starts_with("//")) return false;
    // Without a "/", "?" or "#" the search gives npos, and npos - 2 is still large enough for
    // substr to take all that is left. "//user@host:8080/p" gives "user@host:8080", and the next
    // step drops everything up to the last "@".
    std::string_view authority = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
    if (const std::size_t at = authority.rfind('@'); at != std::string_view::npos) {
      authority.remove_prefix(at + 1);
    }
    // The colons inside a bracketed address are not a port separator: "[::1]:80" gives "[::1]".
    // With no closing bracket, npos + 1 wraps to 0, so the host is empty and the address is
    // refused.
    const std::string_view host = authority.substr(0, authority.starts_with('[') ? authority.find(']') + 1 : authority.find(':'));
    return !host.empty();
  }
  if (EqualsIgnoringCase(scheme, "file")) {
    const LocalAddress address = ParseLocalAddress(url);
    return address.path.has_value();
  }
  return false;
}

std::string FileUrlFromPath(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path absolute = path.is_absolute() ? path : std::filesystem::absolute(path, error);
  if (error) absolute = path;
  std::string url = "file://";
  for (const char c : absolute.generic_string()) {
    const auto byte = static_cast<unsigned char>(c);
    if (IsAlpha(c) || IsDigit(c) || c == '-' || c == '.' || c == '_' || c == '~' || c == '/') {
      url += c;
    } else {
      // A "%" in the path is encoded too, as "%25", so PercentDecode gives back exactly the bytes
      // that went in.
      url += fmt::format("%{:02X}", byte);
    }
  }
  return url;
}

// --- The user data folder ---------------------------------------------------------------------

std::filesystem::path DefaultUserDataDirectory() {
  if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome && *dataHome) {
    const std::filesystem::path path(dataHome);
    // A relative XDG_DATA_HOME is ignored and the search goes on with the home folder.
    if (path.is_absolute()) return path / "redhood";
  }
  std::filesystem::path home;
  if (const char* fromEnvironment = std::getenv("HOME"); fromEnvironment && *fromEnvironment) {
    home = fromEnvironment;
  } else if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && *entry->pw_dir) {
    home = entry->pw_dir;
  }
  if (home.is_absolute()) return home / ".local" / "share" / "redhood";
  // No home folder at all (a bare service account): keep the data beside the temporary files
  // rather than in whatever folder the game was started from.
  std::error_code error;
  const std::filesystem::path temporary = std::filesystem::temp_directory_path(error);
  // The user id keeps accounts on one machine apart: user 1000 gets "redhood-1000".
  return (error ? std::filesystem::path("/tmp") : temporary) / ("redhood-" + std::to_string(getuid()));
}

std::filesystem::path UserDataDirectory() {
  const auto& chosen = UserDataOverride();
  return chosen ? *chosen : DefaultUserDataDirectory();
}

void SetUserDataDirectory(std::filesystem::path directory) {
  // An empty path clears the choice; storing it would make UserDataDirectory() return an empty
  // folder.
  if (directory.empty()) {
    UserDataOverride().reset();
  } else {
    UserDataOverride() = std::move(directory);
  }
}

void InstallPlatform(Engine&) {}

}  // namespace engine
