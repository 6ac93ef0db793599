// AutoFocusSetter: asks the camera for continuous auto-focus once the marker engine has
// started, and logs whether the camera accepted.
#pragma once

#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/registry.h"

namespace game {

class AutoFocusSetter : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<AutoFocusSetter>& type);
  void OnVuforiaStarted();

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  std::uint64_t startedToken_ = 0;
};

}  // namespace game
