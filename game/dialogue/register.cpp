/*
 * Enters the dialogue system, the in-level UI controller and the mesh renderer switch in the
 * engine's component registry, each under its class name as a string.
 */
#include "game/dialogue/register.h"

#include "engine/core/registry.h"
#include "game/dialogue/dialogue_system.h"
#include "game/dialogue/disable_mesh_renderer.h"
#include "game/dialogue/in_game_ui_controller.h"

namespace game {

void RegisterDialogueComponents() {
  engine::Registry::Register<DialogueSystem>("DialogueSystem");
  engine::Registry::Register<InGameUIController>("InGameUIController");
  engine::Registry::Register<DisableMeshRenderer>("DisableMeshRenderer");
}

}  // namespace game
