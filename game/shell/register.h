// The app shell: scene flow, splash and story intro, loading, main menu, parental gate and the
// on-screen debug log.
#pragma once

namespace game {

// Registers the shell's components.
void RegisterShellComponents();

}  // namespace game
