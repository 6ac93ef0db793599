// Setting up the desktop services in an engine: the browser, the hand-held camera, the sound.
#include <SDL.h>

#include "engine/core/log.h"
#include "engine/desktop/desktop.h"
#include "engine/platform/platform.h"

namespace engine {

void InstallBrowser() {
  auto* system = dynamic_cast<SystemPlatform*>(&PlatformServices::Current());
  if (system == nullptr) return;  // a test's platform keeps its own opener
  // PlatformServices::OpenUrl has already refused anything but http, https and file addresses;
  // SDL hands the address to the desktop's URL handler directly, with no shell in between.
  system->SetUrlOpener([](std::string_view url) {
    const std::string address(url);
    if (SDL_OpenURL(address.c_str()) != 0) {
      Log::Warning("desktop: cannot open {}: {}", address, SDL_GetError());
      return false;
    }
    return true;
  });
}

void InstallDesktop(Engine& engine) {
  if (engine.System<HandHeldCameraSystem>() == nullptr) engine.AddSystem<HandHeldCameraSystem>();
  if (AudioSystem* audio = engine.System<AudioSystem>()) {
    // SetOutput falls back to the null device when this one does not open.
    audio->SetOutput(std::make_unique<SdlAudioOutput>());
  }
  InstallBrowser();
}

}  // namespace engine
