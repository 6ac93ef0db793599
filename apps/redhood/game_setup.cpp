#include "apps/redhood/game_setup.h"

#include <cstdio>
#include <iostream>

#include "apps/redhood/autoplay.h"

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
  else if (!options.autoplay) harness.dataDir = engine::DefaultUserDataDirectory();
  // An autoplay run is repeatable (seed 1 unless given) and plays as on a fresh install, in a
  // settings folder of its own, so it never touches the family's stored progress.
  if (options.autoplay && !options.seed) harness.seed = 1;
  harness.screenWidth = options.width;
  harness.screenHeight = options.height;
  return harness;
}

bool StartGame(engine::Harness& harness, const Options& options) {
  game::RegisterGameComponents();
  game::ApplyOptions(options.language, options.arAvailability, options.arPlatform, options.config);
  // A scene that cannot be loaded sends the child to the menu rather than leave the screen dead.
  harness.GetEngine().Scenes().SetFallbackScene("MainMenu");
  const std::string scene = options.scene.value_or("SplashScreen");
  if (!harness.LoadScene(scene)) {
    std::fprintf(stderr, "redhood: cannot start in scene '%s'\n", scene.c_str());
    return false;
  }
  return true;
}

bool GameCannotGoOn(engine::Harness& harness) {
  const auto& broken = harness.GetEngine().Scenes().Unrecoverable();
  if (!broken) return false;
  std::fprintf(stderr, "redhood: the scene '%s' cannot be loaded, and the menu cannot be reached; stopping\n",
               broken->c_str());
  return true;
}

int Autoplay(engine::Harness& harness, const Options& options) {
  AutoplaySettings settings;
  settings.seed = options.seed.value_or(1);
  if (options.screenshotEvery) {
    settings.screenshotEvery = *options.screenshotEvery;
    settings.screenshotDir = options.screenshotDir;
    settings.writeFrame = [](const std::filesystem::path& file) { return WriteHeadlessFrame(file.string()); };
  }
  return RunAutoplay(harness, settings, std::cout, std::cerr);
}

}  // namespace redhood
