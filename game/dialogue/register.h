// The components of the dialogue and in-level frame subsystem.
#pragma once

namespace game {

// Registers DialogueSystem, InGameUIController and DisableMeshRenderer. Safe to call again.
void RegisterDialogueComponents();

}  // namespace game
