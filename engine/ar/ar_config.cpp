// The run's AR settings: availability names, the config file and the command-line values.
#include <array>
#include <cerrno>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "engine/ar/ar.h"
#include "engine/core/log.h"

namespace engine {

namespace {

// Read in both directions, name to state and state to name, and its order is the order in
// messages. The size must match the entries: one too many would leave an empty name paired with
// None, which an empty word would then match.
constexpr std::array<std::pair<std::string_view, ArAvailability>, 8> kAvailabilityNames = {{
    {"none", ArAvailability::None},
    {"unsupported", ArAvailability::Unsupported},
    {"checking", ArAvailability::CheckingAvailability},
    {"needs-install", ArAvailability::NeedsInstall},
    {"installing", ArAvailability::Installing},
    {"ready", ArAvailability::Ready},
    {"session-initializing", ArAvailability::SessionInitializing},
    {"session-tracking", ArAvailability::SessionTracking},
}};

// Built with ArConfig's defaults on the first call, so it can be used before any settings are
// applied.
ArConfig& ConfigStorage() {
  static ArConfig config;
  return config;
}

// Returns a view into the caller's text, which must outlive it. The '\r' is trimmed because
// getline leaves it on lines that end in CRLF.
std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

std::optional<bool> ParseBool(std::string_view text) {
  if (text == "true" || text == "yes" || text == "on" || text == "1") return true;
  if (text == "false" || text == "no" || text == "off" || text == "0") return false;
  return std::nullopt;
}

// Seconds: a finite number from 0 to an hour.
std::optional<double> ParseSeconds(std::string_view text) {
  double value = 0.0;
  // from_chars ignores the locale, so the decimal sign is a point everywhere. It stops at the
  // first character it can't use; comparing `end` with the end of the text rejects "0.6s" instead
  // of taking it as 0.6.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  // Written as a negated range so that NaN, which from_chars accepts, fails too: every comparison
  // with it is false.
  if (!(value >= 0.0 && value <= 3600.0)) return std::nullopt;
  return value;
}

// Applies one `key = value` line to `config`; on a problem returns its description.
std::optional<std::string> ApplySetting(std::string_view key, std::string_view value, ArConfig& config) {
  // Each branch parses first and assigns only on success, so a rejected value leaves its field as
  // it was.
  if (key == "ar-availability") {
    auto state = ParseArAvailability(value);
    if (!state) return fmt::format("unknown availability '{}' (valid: {})", value, ArAvailabilityNames());
    config.availability = *state;
  } else if (key == "ar-availability-known") {
    auto flag = ParseBool(value);
    if (!flag) return fmt::format("'{}' expects true or false, not '{}'", key, value);
    config.availabilityKnownAtStart = *flag;
  } else if (key == "ar-check-seconds" || key == "ar-plane-detect-seconds") {
    auto seconds = ParseSeconds(value);
    if (!seconds) return fmt::format("'{}' expects seconds from 0 to 3600, not '{}'", key, value);
    (key == "ar-check-seconds" ? config.checkSeconds : config.planeDetectSeconds) = *seconds;
  } else if (key == "ar-platform") {
    auto choice = ParseArBackendChoice(value);
    if (!choice) {
      return fmt::format("unknown AR platform '{}' (valid: detect, plane, marker, marker-no-ground)", value);
    }
    config.backend = *choice;
  } else if (key == "ar-focus-accepted") {
    auto flag = ParseBool(value);
    if (!flag) return fmt::format("'{}' expects true or false, not '{}'", key, value);
    config.focusModeAccepted = *flag;
  } else {
    return fmt::format(
        "unknown key '{}' (known: ar-availability, ar-availability-known, ar-check-seconds, ar-platform, "
        "ar-focus-accepted, ar-plane-detect-seconds)",
        key);
  }
  return std::nullopt;
}

}  // namespace

std::string_view ArAvailabilityName(ArAvailability state) {
  for (const auto& [name, value] : kAvailabilityNames) {
    if (value == state) return name;
  }
  // Reached only by a value outside the table, such as a number cast to the enum.
  return "none";
}

std::optional<ArAvailability> ParseArAvailability(std::string_view name) {
  for (const auto& [text, value] : kAvailabilityNames) {
    if (text == name) return value;
  }
  return std::nullopt;
}

std::string ArAvailabilityNames() {
  std::string names;
  for (const auto& [name, value] : kAvailabilityNames) {
    if (!names.empty()) names += ", ";
    names += name;
  }
  return names;
}

std::optional<ArBackendChoice> ParseArBackendChoice(std::string_view name) {
  if (name == "detect") return ArBackendChoice::Detect;
  if (name == "plane") return ArBackendChoice::Plane;
  if (name == "marker") return ArBackendChoice::Marker;
  if (name == "marker-no-ground") return ArBackendChoice::MarkerNoGround;
  return std::nullopt;
}

// The reference is to the stored settings themselves, so one that is kept sees later SetArConfig
// calls.
const ArConfig& CurrentArConfig() { return ConfigStorage(); }
void SetArConfig(ArConfig config) { ConfigStorage() = config; }

namespace {

std::string LastSystemError() { return std::error_code(errno, std::generic_category()).message(); }

}  // namespace

bool LoadArConfigFile(const std::filesystem::path& file, ArConfig& config) {
  std::error_code error;
  // Some platforms open a folder as a stream without complaint, so it is ruled out first. With the
  // error_code overload a missing path doesn't throw; it gives false and fails at the open below.
  if (std::filesystem::is_directory(file, error)) {
    Log::Error("ar: {}: cannot read the config file: it is a folder, not a file", file.string());
    return false;
  }
  // Cleared so that a leftover error from an earlier call isn't reported as the reason for this
  // one.
  errno = 0;
  std::ifstream in(file);
  if (!in) {
    Log::Error("ar: {}: cannot open the config file: {}", file.string(),
               errno != 0 ? LastSystemError() : std::string("no reason given"));
    return false;
  }
  // Lines are applied to a copy that starts from the caller's settings: keys the file omits keep
  // their values, and an error halfway discards the lines before it.
  ArConfig read = config;
  std::string line;
  int lineNumber = 0;
  while (std::getline(in, line)) {
    ++lineNumber;
    std::string_view text = line;
    // A '#' cuts the line wherever it stands, so a value can't contain one: "ar-check-seconds =
    // 1.5 # slow" gives the key "ar-check-seconds" and the value "1.5".
    if (const auto comment = text.find('#'); comment != std::string_view::npos) text = text.substr(0, comment);
    text = Trim(text);
    if (text.empty()) continue;
    const auto equals = text.find('=');
    if (equals == std::string_view::npos) {
      Log::Error("ar: {}:{}: expected key = value, got '{}'", file.string(), lineNumber, text);
      return false;
    }
    const std::string_view key = Trim(text.substr(0, equals));
    const std::string_view value = Trim(text.substr(equals + 1));
    if (key.empty() || value.empty()) {
      Log::Error("ar: {}:{}: expected key = value, got '{}'", file.string(), lineNumber, text);
      return false;
    }
    // A key given twice is applied twice, so the later line wins.
    if (auto problem = ApplySetting(key, value, read)) {
      Log::Error("ar: {}:{}: {}", file.string(), lineNumber, *problem);
      return false;
    }
  }
  // The loop ends at the end of the file and on a read failure alike; bad() tells them apart, so a
  // partly read file isn't accepted.
  if (in.bad()) {
    Log::Error("ar: {}: cannot read the config file: {}", file.string(),
               errno != 0 ? LastSystemError() : std::string("read error"));
    return false;
  }
  config = read;
  return true;
}

void ConfigureAr(const std::optional<std::string>& availability, const std::optional<std::string>& platform,
                 const std::optional<std::string>& configFile) {
  ArConfig config = CurrentArConfig();
  // The result can be ignored: a failed load has logged its reason and left `config` alone. The
  // file goes first so that the command line overrides it: "ar-platform = plane" in the file with
  // "marker" as `platform` ends as Marker.
  if (configFile) LoadArConfigFile(*configFile, config);
  if (availability) {
    if (auto state = ParseArAvailability(*availability)) {
      config.availability = *state;
    } else {
      Log::Error("ar: --ar-availability: unknown state '{}' (valid: {})", *availability, ArAvailabilityNames());
    }
  }
  if (platform) {
    if (auto choice = ParseArBackendChoice(*platform)) {
      config.backend = *choice;
    } else {
      Log::Error("ar: --ar-platform: unknown platform '{}' (valid: detect, plane, marker, marker-no-ground)",
                 *platform);
    }
  }
  SetArConfig(config);
}

}  // namespace engine
