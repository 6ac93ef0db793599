// Start-up: puts every engine service into a new engine, in the order their dependencies need.
//
// The game, its runner and the tests all start an engine this way, so each has the same set of
// components and systems. The desktop front end and the renderer are installed apart by the
// desktop build, which is the only build that has them.
// Depends on every engine service but those two; owns nothing and keeps no state.
#pragma once

#include "engine/core/engine.h"

namespace engine {

// Installs storage, platform, camera, physics, graphics, anim, tween, audio, ui, l10n and ar
// (their components and systems) into `engine`. Call once per engine, before its first scene.
void InstallEngineServices(Engine& engine);

}  // namespace engine
