// The components of the scene helpers: small behaviours that give scene objects motion without
// any level logic.
#pragma once

namespace game {

// Registers CameraTracker, SmoothLookAt, ScrollingUV and ITweenBehaviors. Safe to call again.
void RegisterSceneHelpersComponents();

}  // namespace game
