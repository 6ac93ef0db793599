/*
 * Connects the game to the engine in three separate steps: registering the component types,
 * checking the command-line settings, and handing those settings to the services. The check logs
 * problems and returns a verdict but applies nothing, so it has to come before the step that
 * applies.
 */
#include "game/register.h"

#include "engine/ar/ar.h"
#include "engine/core/log.h"
#include "engine/l10n/l10n.h"
#include "game/ar/register.h"
#include "game/dialogue/register.h"
#include "game/levels/register.h"
#include "game/scene_helpers/register.h"
#include "game/shell/register.h"

namespace game {

// One call per subsystem with components (the story table has none).
void RegisterGameComponents() {
  RegisterShellComponents();
  RegisterDialogueComponents();
  RegisterArComponents();
  RegisterSceneHelpersComponents();
  RegisterLevelsComponents();
}

bool ValidateOptions(const std::optional<std::string>& arAvailability,
                     const std::optional<std::string>& arPlatform,
                     const std::optional<std::string>& configFile) {
  // A failed check only clears this flag, so the later ones still run: a bad platform and a bad
  // config file are both found in one run.
  bool valid = true;
  if (arAvailability && !engine::ParseArAvailability(*arAvailability)) {
    engine::Log::Error("--ar-availability: unknown state '{}' (valid: {})", *arAvailability,
                       engine::ArAvailabilityNames());
    valid = false;
  }
  if (arPlatform && !engine::ParseArBackendChoice(*arPlatform)) {
    engine::Log::Error("--ar-platform: unknown platform '{}' (valid: detect, plane, marker, marker-no-ground)",
                       *arPlatform);
    valid = false;
  }
  // Receives the values read during the check and is then dropped; ApplyOptions passes on the
  // path, not this result.
  engine::ArConfig scratch;
  if (configFile && !engine::LoadArConfigFile(*configFile, scratch)) valid = false;
  return valid;
}

void ApplyOptions(const std::optional<std::string>& language,
                  const std::optional<std::string>& arAvailability,
                  const std::optional<std::string>& arPlatform,
                  const std::optional<std::string>& configFile) {
  // Without a language no call is made, whereas the AR options are passed on even when empty.
  if (language) engine::Localization::SetLanguageForRun(*language);
  engine::ConfigureAr(arAvailability, arPlatform, configFile);
}

}  // namespace game
