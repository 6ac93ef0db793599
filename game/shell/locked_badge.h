// LockedBadge: shows a badge (a padlock) on a menu button exactly while the button cannot be
// used, so a child sees which story scenes are still locked; and answers a tap on the locked
// button with a sign: the padlock wiggles from side to side for a moment and a soft sound plays.
// The button stays locked.
//
// Sits on the button's object; `badge` is usually a child drawn over the button's picture (its
// UiRect is what wiggles). `lockedSound` is the resource path of the clip, played on
// `soundSource`; a clip that is not there is logged when tapped and the wiggle goes on alone.
// The wiggle runs in unscaled time, so it also plays with the game paused.
// Depends on engine/core, engine/ui, engine/audio and engine/scene (the clip lookup).
#pragma once

#include <string>

#include "engine/audio/audio.h"
#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/registry.h"

namespace game {

class LockedBadge : public engine::Component {
 public:
  static constexpr float kWiggleSeconds = 0.45f;
  static constexpr float kWiggleSwings = 3.0f;        // side-to-side swings over the wiggle
  static constexpr float kWiggleAmplitude = 12.0f;    // reference units, fading to rest

  static void Describe(engine::TypeBuilder<LockedBadge>& type);

  engine::Ref<engine::SceneObject> badge;
  std::string lockedSound;                   // resource path, e.g. "Audio/Effects/Locked"
  engine::Ref<engine::AudioSource> soundSource;

  bool Wiggling() const { return wiggleStart_ >= 0.0; }
  // The locked button's answer to a tap: wiggle (from the start again when already wiggling)
  // and play the sound.
  void SignalLocked();

 protected:
  void OnEnable() override { Refresh(); }
  void OnUpdate() override;
  void OnLateUpdate() override;
  void OnDisable() override { EndWiggle(); }

 private:
  void Refresh();
  bool Locked() const;
  void EndWiggle();

  double wiggleStart_ = -1.0;  // unscaled time the wiggle began; negative when at rest
  float restX_ = 0.0f;         // the badge's anchored x at rest
};

}  // namespace game
