#include "apps/redhood/game_setup.h"

#include <cstdio>

#include "engine/core/log.h"
#include "engine/platform/platform.h"
#include "game/register.h"

namespace redhood {

engine::HarnessOptions HarnessOptionsFor(const Options& options) {
  engine::HarnessOptions harness;
  harness.developmentBuild = options.development;
  harness.editor = options.editor;
  harness.seed = options.seed;  // none: unseeded, as a real run
  if (options.dataDir) harness.dataDir = *options.dataDir;
  else harness.dataDir = engine::DefaultUserDataDirectory();
  harness.screenWidth = options.width;
  harness.screenHeight = options.height;
  return harness;
}

bool StartGame(engine::Harness& harness, const Options& options) {
  game::RegisterGameComponents();
  game::ApplyOptions(options.language, options.arAvailability, options.arPlatform, options.config);
  const std::string scene = options.scene.value_or("SplashScreen");
  if (!harness.LoadScene(scene)) {
    std::fprintf(stderr, "redhood: cannot start in scene '%s'\n", scene.c_str());
    return false;
  }
  return true;
}

int Autoplay(engine::Harness&, const Options&) {
  std::fprintf(stderr, "redhood: --autoplay needs the story scenes, which this build does not have yet\n");
  return 2;
}

}  // namespace redhood
