#include "game/register.h"

#ifdef REDHOOD_HAS_GAME_SHELL
#include "game/shell/register.h"
#endif
#ifdef REDHOOD_HAS_GAME_DIALOGUE
#include "game/dialogue/register.h"
#endif
#ifdef REDHOOD_HAS_GAME_AR
#include "game/ar/register.h"
#endif
#ifdef REDHOOD_HAS_GAME_LEVELS
#include "game/levels/register.h"
#endif
#ifdef REDHOOD_HAS_GAME_SCENE_HELPERS
#include "game/scene_helpers/register.h"
#endif
#include "engine/core/log.h"
#ifdef REDHOOD_HAS_L10N
#include "engine/l10n/l10n.h"
#endif
#ifdef REDHOOD_HAS_AR
#include "engine/ar/ar.h"
#endif

namespace game {

void RegisterGameComponents() {
#ifdef REDHOOD_HAS_GAME_SHELL
  RegisterShellComponents();
#endif
#ifdef REDHOOD_HAS_GAME_DIALOGUE
  RegisterDialogueComponents();
#endif
#ifdef REDHOOD_HAS_GAME_AR
  RegisterArComponents();
#endif
#ifdef REDHOOD_HAS_GAME_LEVELS
  RegisterLevelsComponents();
#endif
#ifdef REDHOOD_HAS_GAME_SCENE_HELPERS
  RegisterSceneHelpersComponents();
#endif
}

bool ValidateOptions([[maybe_unused]] const std::optional<std::string>& arAvailability,
                     [[maybe_unused]] const std::optional<std::string>& arPlatform,
                     [[maybe_unused]] const std::optional<std::string>& configFile) {
#ifdef REDHOOD_HAS_AR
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
  engine::ArConfig scratch;
  if (configFile && !engine::LoadArConfigFile(*configFile, scratch)) valid = false;
  return valid;
#else
  return true;
#endif
}

void ApplyOptions([[maybe_unused]] engine::Harness& harness,
                  [[maybe_unused]] const std::optional<std::string>& language,
                  [[maybe_unused]] const std::optional<std::string>& arAvailability,
                  [[maybe_unused]] const std::optional<std::string>& arPlatform,
                  [[maybe_unused]] const std::optional<std::string>& configFile) {
#ifdef REDHOOD_HAS_L10N
  if (language) engine::Localization::SetLanguageForRun(*language);
#endif
#ifdef REDHOOD_HAS_AR
  engine::ConfigureAr(arAvailability, arPlatform, configFile);
#endif
}

}  // namespace game
