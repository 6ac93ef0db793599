// Log: the engine's diagnostic lines, with levels and a message event.
//
// Every subsystem writes here with a short prefix ("scene: ...", "audio: ..."). Listeners (the
// on-screen debug log, tests that assert on errors) subscribe to the message event; the default
// sink prints to standard error. Depends on nothing but the standard library.
#pragma once

#include <cstdint>
#include <fmt/format.h>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { Debug, Info, Warning, Error };

std::string_view LogLevelName(LogLevel level);

struct LogMessage {
  LogLevel level;
  std::string text;
  std::string stackTrace;  // where the line came from, as far as the engine knows ("" when unknown)
};

using LogListener = std::function<void(const LogMessage&)>;

class Log {
 public:
  static void Write(LogLevel level, std::string text);

  template <class... Args>
  static void Debug(fmt::format_string<Args...> format, Args&&... args) {
    Write(LogLevel::Debug, fmt::format(format, std::forward<Args>(args)...));
  }
  template <class... Args>
  static void Info(fmt::format_string<Args...> format, Args&&... args) {
    Write(LogLevel::Info, fmt::format(format, std::forward<Args>(args)...));
  }
  template <class... Args>
  static void Warning(fmt::format_string<Args...> format, Args&&... args) {
    Write(LogLevel::Warning, fmt::format(format, std::forward<Args>(args)...));
  }
  template <class... Args>
  static void Error(fmt::format_string<Args...> format, Args&&... args) {
    Write(LogLevel::Error, fmt::format(format, std::forward<Args>(args)...));
  }

  // Subscribes to every line written from now on; returns a token for Unsubscribe.
  static std::uint64_t Subscribe(LogListener listener);
  static void Unsubscribe(std::uint64_t token);

  // Lines below this level are neither printed nor sent to listeners (default Info).
  static void SetMinimumLevel(LogLevel level);
  // Whether lines are printed to standard error (default true). Listeners get them either way.
  static void SetPrintToStderr(bool print);
};

// Captures every line while alive, and keeps them off standard error; for tests that assert
// on expected errors.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  const std::vector<LogMessage>& Messages() const { return messages_; }
  // True when some captured line of at least `level` contains `fragment`.
  bool Contains(std::string_view fragment, LogLevel level = LogLevel::Debug) const;
  std::string Joined() const;

 private:
  std::vector<LogMessage> messages_;
  std::uint64_t token_;
};

}  // namespace engine
