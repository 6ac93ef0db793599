// The AR layer's components: back-end detection, set-up selection, plane placement, the
// marker-engine set-up and the puzzle box's marker-to-model tracking.
#pragma once

namespace game {

// Registers every component of the AR layer. Safe to call more than once.
void RegisterArComponents();

}  // namespace game
