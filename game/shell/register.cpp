/*
 * Enters the shell's component types in the engine's registry, each under a text name.
 */
#include "game/shell/register.h"

#include "engine/core/registry.h"
#include "game/shell/home_page.h"
#include "game/shell/locked_badge.h"
#include "game/shell/parental_gate.h"
#include "game/shell/print_debug_log_to_screen.h"
#include "game/shell/progress_manager.h"
#include "game/shell/scene_fade_and_load.h"

namespace game {

void RegisterShellComponents() {
  // The names are literals equal to the class names; renaming a class does not change them, so
  // both have to be kept in step by hand.
  engine::Registry::Register<SceneFadeAndLoad>("SceneFadeAndLoad");
  engine::Registry::Register<ProgressManager>("ProgressManager");
  engine::Registry::Register<HomePage>("HomePage");
  engine::Registry::Register<ParentalGate>("ParentalGate");
  engine::Registry::Register<PrintDebugLogToScreen>("PrintDebugLogToScreen");
  engine::Registry::Register<LockedBadge>("LockedBadge");
}

}  // namespace game
