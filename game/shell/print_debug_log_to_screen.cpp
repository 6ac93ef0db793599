/*
 * Collects log lines through a subscription that lasts while the component is enabled, and draws
 * them as one text field. Each line is appended at the back and starts its own timed removal,
 * which takes the same number of entries from the front.
 */
#include "game/shell/print_debug_log_to_screen.h"

#include <algorithm>

#include "engine/core/engine.h"

namespace game {

void PrintDebugLogToScreen::Describe(engine::TypeBuilder<PrintDebugLogToScreen>& type) {
  type.Field("duration", &PrintDebugLogToScreen::duration)
      .Field("printStackTrace", &PrintDebugLogToScreen::printStackTrace)
      .Field("developmentBuildsOnly", &PrintDebugLogToScreen::developmentBuildsOnly);
}

void PrintDebugLogToScreen::OnEnable() {
  mainThread = std::this_thread::get_id();
  // A token means the subscription is already in place; a second one would show each line twice.
  if (listenerToken) return;
  if (developmentBuildsOnly && !engine::Engine::Get().IsDevelopmentBuild()) return;
  listenerToken = engine::Log::Subscribe([this](const engine::LogMessage& message) {
    // Lines from other threads are left out: the list and the routines are main-thread state.
    if (std::this_thread::get_id() != mainThread) return;
    HandleLog(message.text, message.stackTrace, message.level);
  });
}

void PrintDebugLogToScreen::OnDisable() {
  if (!listenerToken) return;
  // The listener captures this, so it must not outlive the enabled component.
  engine::Log::Unsubscribe(*listenerToken);
  listenerToken.reset();
}

void PrintDebugLogToScreen::HandleLog(const std::string& debugLogString, const std::string& stackTrace,
                                      engine::LogLevel) {
  // Starting the removal may itself log; that line must not come back in here.
  if (handling) return;
  handling = true;
  currentDebugLogString.push_back(debugLogString);
  int added = 1;
  if (printStackTrace) {
    currentDebugLogString.push_back(stackTrace);
    ++added;
  }
  StartRoutine(DeleteEntry(added), "DeleteEntry");
  handling = false;
}

// Removes by count, not by identity: with the same duration for each line, the oldest entries are
// the ones this call was started for. At 2 seconds, lines logged at 0 and 1 leave at 2 and 3.
engine::Routine PrintDebugLogToScreen::DeleteEntry(int entries) {
  co_await engine::Seconds{duration};
  // Clamped at both ends, so a negative count or a list that is already shorter cannot erase past
  // the end.
  const auto count = std::min<std::size_t>(static_cast<std::size_t>(std::max(entries, 0)),
                                           currentDebugLogString.size());
  currentDebugLogString.erase(currentDebugLogString.begin(),
                              currentDebugLogString.begin() + static_cast<std::ptrdiff_t>(count));
}

std::optional<engine::GuiRect> PrintDebugLogToScreen::Field() const {
  if (currentDebugLogString.empty()) return std::nullopt;
  // Three entries give a height of 3 * 19 = 57.
  return engine::GuiRect{20.0f, 20.0f, 800.0f, kLineHeight * static_cast<float>(currentDebugLogString.size())};
}

void PrintDebugLogToScreen::OnGui() {
  const auto field = Field();
  if (!field) return;
  std::string text;
  for (std::size_t i = 0; i < currentDebugLogString.size(); ++i) {
    if (i > 0) text += '\n';
    text += currentDebugLogString[i];
  }
  engine::DebugUi::TextField(*field, std::move(text));
}

}  // namespace game
