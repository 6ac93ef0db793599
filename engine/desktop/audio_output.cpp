// The SDL2 sound device behind the engine's mixer.
#include <SDL.h>

#include "engine/core/log.h"
#include "engine/desktop/desktop.h"

namespace engine {

namespace {

void PullBlock(void* userdata, Uint8* stream, int length) {
  auto* mixer = static_cast<Mixer*>(userdata);
  const int frames = length / static_cast<int>(2 * sizeof(float));
  mixer->Render(reinterpret_cast<float*>(stream), frames);
}

}  // namespace

SdlAudioOutput::~SdlAudioOutput() { Close(); }

bool SdlAudioOutput::Open(Mixer& mixer) {
  Close();
  if (SDL_WasInit(SDL_INIT_AUDIO) == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    Log::Warning("desktop: no sound ({}); the game plays silently", SDL_GetError());
    return false;
  }
  SDL_AudioSpec wanted{};
  wanted.freq = 48000;
  wanted.format = AUDIO_F32SYS;
  wanted.channels = 2;
  wanted.samples = 1024;  // about 21 ms a block: short enough for taps, long enough not to starve
  wanted.callback = PullBlock;
  wanted.userdata = &mixer;
  SDL_AudioSpec granted{};
  // The rate may differ (the mixer resamples); the format and channel count may not.
  device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, &granted, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (device_ == 0) {
    Log::Warning("desktop: no sound device opens ({}); the game plays silently", SDL_GetError());
    return false;
  }
  mixer_ = &mixer;
  mixer.SetOutputRate(granted.freq);
  const char* driver = SDL_GetCurrentAudioDriver();
  name_ = fmt::format("sdl-{}", driver ? driver : "?");
  SDL_PauseAudioDevice(device_, 0);
  Log::Info("desktop: sound through {} at {} Hz", name_, granted.freq);
  return true;
}

void SdlAudioOutput::Close() {
  if (device_ != 0) {
    // Closing waits for the callback to return, so the mixer is not pulled again after this.
    SDL_CloseAudioDevice(device_);
    device_ = 0;
  }
  mixer_ = nullptr;
}

}  // namespace engine
