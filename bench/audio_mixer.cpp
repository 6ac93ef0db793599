// Mixing one 10 ms block at 48 kHz with 16 sources playing: the audio thread's work per callback.
// Goal: at most 0.2 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "engine/audio/audio.h"

namespace {

using engine::AudioClip;
using engine::Mixer;
using engine::MixerVoice;

// Voices at espeak-ng's 22,050 Hz mono and ambient loops at 44,100 Hz stereo: both need
// resampling to the device's 48 kHz.
std::shared_ptr<const AudioClip> Tone(int rate, int channels, double seconds, double pitch) {
  const auto frames = static_cast<std::size_t>(rate * seconds);
  std::vector<float> samples(frames * static_cast<std::size_t>(channels));
  for (std::size_t i = 0; i < frames; ++i) {
    const auto value = static_cast<float>(0.2 * std::sin(2.0 * std::numbers::pi * pitch * static_cast<double>(i) / rate));
    for (int c = 0; c < channels; ++c) samples[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = value;
  }
  return AudioClip::FromSamples(std::move(samples), channels, rate);
}

void BM_MixSixteenSourcesOneBlock(benchmark::State& state) {
  constexpr int kFrames = 480;  // 10 ms at 48 kHz
  Mixer mixer(48000);
  std::vector<MixerVoice> voices;
  for (int i = 0; i < 16; ++i) {
    MixerVoice voice;
    voice.key = static_cast<std::uint64_t>(i + 1);
    voice.serial = 1;
    voice.clip = i % 2 == 0 ? Tone(22050, 1, 5.0, 220.0 + i * 30) : Tone(44100, 2, 5.0, 110.0 + i * 20);
    voice.gain = 0.8f;
    voice.loop = true;
    voice.position = 0.1 * i;
    voices.push_back(std::move(voice));
  }
  mixer.Update(voices);
  std::vector<float> out(2 * kFrames);
  for (auto _ : state) {
    mixer.Render(out.data(), kFrames);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kFrames);
}
BENCHMARK(BM_MixSixteenSourcesOneBlock)->Unit(benchmark::kMicrosecond);

// The main thread's once-a-frame hand-over of the same 16 sources.
void BM_UpdateSixteenVoices(benchmark::State& state) {
  Mixer mixer(48000);
  std::vector<MixerVoice> voices;
  auto clip = Tone(22050, 1, 2.0, 330.0);
  for (int i = 0; i < 16; ++i) {
    MixerVoice voice;
    voice.key = static_cast<std::uint64_t>(i + 1);
    voice.serial = 1;
    voice.clip = clip;
    voices.push_back(voice);
  }
  for (auto _ : state) mixer.Update(voices);
}
BENCHMARK(BM_UpdateSixteenVoices)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
