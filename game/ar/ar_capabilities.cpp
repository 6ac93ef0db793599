/*
 * Settles one AR back-end for the run and keeps the answer on a single component whose object
 * outlives scene loads. The creation hook elects that component and applies a forced choice at
 * once. Without one, the start hook launches a coroutine that may wait on the platform session
 * before it settles the choice. Until then the ready flag stays false, although a provisional
 * back-end can already be read.
 */
#include "game/ar/ar_capabilities.h"

#include "engine/ar/ar.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace game {

namespace {

engine::Ref<ARCapabilities>& KeptInstance() {
  static engine::Ref<ARCapabilities> instance;
  return instance;
}

}  // namespace

void ARCapabilities::Describe(engine::TypeBuilder<ARCapabilities>& type) {
  type.EnumField("OverwriteARPlatform", &ARCapabilities::OverwriteARPlatform, ARPlatformsNames());
}

ARCapabilities* ARCapabilities::Instance() { return KeptInstance().Get(); }

ARPlatforms ARCapabilities::EffectiveOverride() const {
  switch (engine::CurrentArConfig().backend) {
    case engine::ArBackendChoice::Plane: return ARPlatforms::AR_FOUNDATION;
    case engine::ArBackendChoice::Marker: return ARPlatforms::VUFORIA;
    case engine::ArBackendChoice::MarkerNoGround: return ARPlatforms::VUFORIA_NO_GROUND_PLANE;
    // Detect defers to the scene's field, while Marker over a field of NONE gives VUFORIA, so no
    // detection runs.
    case engine::ArBackendChoice::Detect: break;
  }
  return OverwriteARPlatform;
}

void ARCapabilities::OnCreate() {
  engine::Engine& engine = engine::Engine::Get();
  engine.DontDestroyOnLoad(&Object());
  ARCapabilities* kept = Instance();
  if (kept != nullptr && kept != this) {
    engine.Destroy(&Object());
  } else {
    KeptInstance() = engine::Ref<ARCapabilities>(this);
    // A forced choice is written through kept below, and on a first creation it was null until
    // here.
    kept = this;
  }
  // Even a duplicate on its way out may force the kept instance's choice.
  const ARPlatforms forced = EffectiveOverride();
  if (forced != ARPlatforms::NONE) {
    kept->arPlatform_ = forced;
    kept->ready_ = true;
  }
}

void ARCapabilities::OnStart() {
  // A duplicate is destroyed at the end of its first frame; it never detects.
  if (Instance() != this) return;
  StartRoutine(Detect(), "Detect");
}

engine::Routine ARCapabilities::Detect() {
  // OnCreate has already stored this forced choice, which detection would overwrite.
  if (EffectiveOverride() != ARPlatforms::NONE) co_return;
  arPlatform_ = ARPlatforms::AR_FOUNDATION;
  engine::ArSession* session = engine::ArSession::Current();
  if (session != nullptr) {
    const engine::ArAvailability state = session->Availability();
    // Other states already answer the question, so they skip the wait.
    if (state == engine::ArAvailability::None || state == engine::ArAvailability::CheckingAvailability) {
      co_await session->CheckAvailability();
    }
  }
  // The session again: it belongs to the engine, which may have changed while we waited.
  session = engine::ArSession::Current();
  const engine::ArAvailability state = session ? session->Availability() : engine::ArAvailability::None;
  // Only Unsupported selects the marker; a missing session counts as None and so yields
  // AR_FOUNDATION.
  arPlatform_ = state == engine::ArAvailability::Unsupported ? ARPlatforms::VUFORIA_NO_GROUND_PLANE
                                                            : ARPlatforms::AR_FOUNDATION;
  ready_ = true;
  engine::Log::Info("ar: availability {}; back-end {}", engine::ArAvailabilityName(state),
                    arPlatform_ == ARPlatforms::AR_FOUNDATION ? "plane placement" : "printed marker");
}

}  // namespace game
