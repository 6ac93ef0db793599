// PrintDebugLogToScreen: shows the engine's recent log lines on top of the picture, each for a
// few seconds of game time, drawn as one block of text with the immediate-mode debug UI.
//
// While enabled it listens to every line logged on the main thread, whatever its level. Each
// line is kept as an entry (with its stack trace as a second entry when printStackTrace is set)
// and all entries of a line leave together, `duration` seconds of game time after it came, so
// nothing expires while the game is paused. With developmentBuildsOnly (the default) it stays
// silent outside development builds. Depends on engine/core and engine/ui (DebugUi).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/registry.h"
#include "engine/ui/ui.h"

namespace game {

class PrintDebugLogToScreen : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<PrintDebugLogToScreen>& type);

  // Seconds of game time each line stays.
  float duration = 2.0f;
  // Also show each line's stack trace, as an entry of its own.
  bool printStackTrace = false;
  // Listen only in development builds, so a family's game never shows the log.
  bool developmentBuildsOnly = true;

  static constexpr float kLineHeight = 19.0f;

  const std::vector<std::string>& Entries() const { return currentDebugLogString; }
  // The field the next UI pass draws, in debug UI units from the top left: left 20, top 20,
  // 800 wide and 19 per entry; none when there is no entry.
  std::optional<engine::GuiRect> Field() const;

  // The log listener: keeps the line (and its stack trace) and starts its removal.
  void HandleLog(const std::string& debugLogString, const std::string& stackTrace, engine::LogLevel type);
  // Removes the oldest `entries` entries after `duration` seconds of game time.
  engine::Routine DeleteEntry(int entries);

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnGui() override;

 private:
  std::vector<std::string> currentDebugLogString;
  std::optional<std::uint64_t> listenerToken;
  std::thread::id mainThread;
  bool handling = false;
};

}  // namespace game
