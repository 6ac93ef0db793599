/*
 * Filters log lines by level, prints them to standard error and passes them to subscribed
 * listeners, all through one static state. Write takes these steps in that order, so a line below
 * the minimum level goes nowhere, while a muted one still gets to the listeners. LogCapture is
 * itself a listener: it collects messages between its construction and destruction and raises a
 * counter that mutes printing meanwhile.
 */
#include "engine/core/log.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

namespace engine {
namespace {

struct LogState {
  std::vector<std::pair<std::uint64_t, LogListener>> listeners;
  std::uint64_t nextToken = 1;
  LogLevel minimum = LogLevel::Info;
  bool printToStderr = true;
  // A count rather than a flag, so that when two captures overlap, the end of one leaves printing
  // muted for the other.
  int captures = 0;  // live LogCaptures: expected lines are asserted, not printed
  bool dispatching = false;
};

LogState& State() {
  static LogState state;
  return state;
}

}  // namespace

std::string_view LogLevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "?";
}

void Log::Write(LogLevel level, std::string text) {
  LogState& state = State();
  if (level < state.minimum) return;
  if (state.printToStderr && state.captures == 0) {
    std::fprintf(stderr, "[%s] %s\n", LogLevelName(level).data(), text.c_str());
  }
  // A listener that logs would recurse without end; its lines are printed but not re-sent.
  if (state.dispatching) return;
  state.dispatching = true;
  const LogMessage message{level, std::move(text), {}};
  auto listeners = state.listeners;  // a listener may unsubscribe itself while called
  // A listener subscribed during this pass first hears a later line, and one removed by another
  // listener may still be called for this one.
  for (auto& [token, listener] : listeners) listener(message);
  state.dispatching = false;
}

std::uint64_t Log::Subscribe(LogListener listener) {
  LogState& state = State();
  const std::uint64_t token = state.nextToken++;
  state.listeners.emplace_back(token, std::move(listener));
  return token;
}

void Log::Unsubscribe(std::uint64_t token) {
  auto& listeners = State().listeners;
  std::erase_if(listeners, [token](const auto& entry) { return entry.first == token; });
}

void Log::SetMinimumLevel(LogLevel level) { State().minimum = level; }
void Log::SetPrintToStderr(bool print) { State().printToStderr = print; }

// The listener stores the address of this object, so the capture must stay where it was built
// until the destructor unsubscribes it.
LogCapture::LogCapture()
    : token_(Log::Subscribe([this](const LogMessage& message) { messages_.push_back(message); })) {
  ++State().captures;
}

LogCapture::~LogCapture() {
  --State().captures;
  Log::Unsubscribe(token_);
}

bool LogCapture::Contains(std::string_view fragment, LogLevel level) const {
  return std::any_of(messages_.begin(), messages_.end(), [&](const LogMessage& message) {
    return message.level >= level && message.text.find(fragment) != std::string::npos;
  });
}

std::string LogCapture::Joined() const {
  std::string joined;
  for (const LogMessage& message : messages_) {
    joined += message.text;
    joined += '\n';
  }
  return joined;
}

}  // namespace engine
