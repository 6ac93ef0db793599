#include "engine/ar/ar.h"

namespace engine {

void InstallAr(Engine&) {}

void ConfigureAr(const std::optional<std::string>&, const std::optional<std::string>&,
                 const std::optional<std::string>&) {}

}  // namespace engine
