/*
 * Runs the service installers on one engine, strictly one after another, so a later installer can
 * rely on what earlier ones have put there; keep that sequence in mind when adding or moving a
 * call.
 */
#include "engine/startup/startup.h"

#include "engine/anim/anim.h"
#include "engine/ar/ar.h"
#include "engine/audio/audio.h"
#include "engine/camera/camera.h"
#include "engine/graphics/graphics.h"
#include "engine/l10n/l10n.h"
#include "engine/physics/physics.h"
#include "engine/platform/platform.h"
#include "engine/storage/storage.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"

namespace engine {

void InstallEngineServices(Engine& engine) {
  InstallStorage(engine);
  InstallPlatform(engine);
  InstallCamera(engine);
  InstallPhysics(engine);
  InstallGraphics(engine);
  InstallAnim(engine);
  InstallTween(engine);
  InstallAudio(engine);
  InstallUi(engine);
  InstallL10n(engine);
  InstallAr(engine);
}

}  // namespace engine
