/*
 * Listens for the marker engine's start while enabled, then requests the focus mode. startedToken_
 * records the registration, with zero meaning none, so a second enable does not register twice.
 */
#include "game/ar/auto_focus_setter.h"

#include "engine/ar/ar.h"
#include "engine/core/log.h"

namespace game {

void AutoFocusSetter::Describe(engine::TypeBuilder<AutoFocusSetter>& type) {
  type.Method("OnVuforiaStarted", &AutoFocusSetter::OnVuforiaStarted);
}

void AutoFocusSetter::OnEnable() {
  engine::MarkerEngine* marker = engine::MarkerEngine::Current();
  if (marker == nullptr || startedToken_ != 0) return;
  startedToken_ = marker->AddStartedListener([this] { OnVuforiaStarted(); });
}

void AutoFocusSetter::OnDisable() {
  if (engine::MarkerEngine* marker = engine::MarkerEngine::Current(); marker != nullptr && startedToken_ != 0) {
    marker->RemoveStartedListener(startedToken_);
  }
  // Reset even when no engine is left to unregister from, so a later enable can register again.
  startedToken_ = 0;
}

void AutoFocusSetter::OnVuforiaStarted() {
  engine::MarkerEngine* marker = engine::MarkerEngine::Current();
  // A missing engine and a refused mode both end in the warning.
  if (marker != nullptr && marker->SetFocusMode(engine::FocusMode::ContinuousAuto)) {
    engine::Log::Info("Focus mode set to autofocus");
  } else {
    engine::Log::Warning("Failed to set focus mode (unsupported mode)");
  }
}

}  // namespace game
