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
