// AR: the two AR back-ends the game anchors its dioramas with, behind interfaces, and the
// simulated back-ends that stand in for them on the desktop.
#pragma once

#include <optional>
#include <string>

#include "engine/ar/virtual_room.h"

namespace engine {

class Engine;

// Registers the AR component types and adds the AR system to `engine`. Idempotent.
void InstallAr(Engine& engine);

// Applies the run's AR choices: the simulated session's availability state, the back-end
// choice (detect, plane, marker, marker-no-ground) and a key=value config file. Errors name the
// file and line and leave the earlier settings in force.
void ConfigureAr(const std::optional<std::string>& availability, const std::optional<std::string>& platform,
                 const std::optional<std::string>& configFile);

}  // namespace engine
