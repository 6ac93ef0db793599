// ARCapabilities: decides once per run which AR back-end the device gets.
//
// Sits on an object of an early scene, which it keeps alive across scene loads. With
// OverwriteARPlatform NONE it asks the platform AR session for its availability (running the
// session's check when nothing is known yet) and picks the platform session unless the device
// has none, in which case the printed image marker is used; any other value is taken as it is.
// A copy in a later scene destroys its own object and leaves the decision alone (though an
// override on it still overwrites the kept instance's choice). The run's --ar-platform choice,
// when not "detect", stands in for every copy's OverwriteARPlatform.
#pragma once

#include "engine/core/component.h"
#include "engine/core/registry.h"
#include "game/ar/ar_platforms.h"

namespace game {

class ARCapabilities : public engine::Component {
 public:
  // Set in the scene. NONE: detect. Left untouched it holds AR_FOUNDATION, which forces the
  // platform session without detection, so scenes set it explicitly.
  ARPlatforms OverwriteARPlatform = ARPlatforms::AR_FOUNDATION;

  static void Describe(engine::TypeBuilder<ARCapabilities>& type);

  // The instance kept alive across scene loads; nullptr before the first one is created (and
  // after it is destroyed).
  static ARCapabilities* Instance();

  // The chosen back-end; AR_FOUNDATION until decided.
  ARPlatforms ARPlatform() const { return arPlatform_; }
  // False until ARPlatform is final, then true for the rest of the run.
  bool Ready() const { return ready_; }

 protected:
  void OnCreate() override;
  void OnStart() override;

 private:
  // The override in force: the run's --ar-platform choice when given, else the scene's field.
  ARPlatforms EffectiveOverride() const;
  engine::Routine Detect();

  ARPlatforms arPlatform_ = ARPlatforms::AR_FOUNDATION;
  bool ready_ = false;
};

}  // namespace game
