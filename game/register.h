// The game's components, registered with the engine, and the command-line settings that the
// game's services take.
#pragma once

#include <optional>
#include <string>

namespace game {

// Registers every component of every game subsystem. Safe to call more than once.
void RegisterGameComponents();

// Checks the run's AR choices and config file before anything starts; false (with the problem
// logged, naming the file and line for a config file) when any is malformed.
bool ValidateOptions(const std::optional<std::string>& arAvailability,
                     const std::optional<std::string>& arPlatform,
                     const std::optional<std::string>& configFile);

// Applies the run's language, AR back-end choices and config file to the services.
void ApplyOptions(const std::optional<std::string>& language,
                  const std::optional<std::string>& arAvailability,
                  const std::optional<std::string>& arPlatform,
                  const std::optional<std::string>& configFile);

}  // namespace game
