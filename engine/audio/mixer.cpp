// The mixer: merges the main thread's voice list and renders stereo blocks for the device.
#include <algorithm>
#include <cmath>

#include "engine/audio/audio.h"

namespace engine {

// The rate is a divisor in MixVoice, so it must stay positive here and in SetOutputRate, which
// ignores other values.
Mixer::Mixer(int outputRate) : outputRate_(outputRate > 0 ? outputRate : 48000) {
  // Room for every source a scene plays at once, so neither thread allocates in steady state.
  voices_.reserve(64);
  merged_.reserve(64);
}

void Mixer::SetOutputRate(int rate) {
  std::lock_guard lock(mutex_);
  if (rate > 0) outputRate_ = rate;
}

int Mixer::OutputRate() const {
  std::lock_guard lock(mutex_);
  return outputRate_;
}

void Mixer::SetMasterGain(float gain) {
  std::lock_guard lock(mutex_);
  masterGain_ = std::clamp(gain, 0.0f, 1.0f);
}

void Mixer::SetPaused(bool paused) {
  std::lock_guard lock(mutex_);
  paused_ = paused;
}

std::size_t Mixer::VoiceCount() const {
  std::lock_guard lock(mutex_);
  return voices_.size();
}

// Builds the new list in merged_, moving over the voices that go on, then swaps it in. Voices left
// behind in the old list are the ones that stop.
void Mixer::Update(std::span<const MixerVoice> voices) {
  // Clips of voices that leave are released after the lock, so a large free never delays the
  // audio thread.
  std::vector<std::shared_ptr<const AudioClip>> released;
  {
    std::lock_guard lock(mutex_);
    merged_.clear();
    for (const MixerVoice& wanted : voices) {
      // MixVoice reads at least one frame and wraps with fmod by the clip's length, so an empty
      // clip must not become a voice.
      if (!wanted.clip || wanted.clip->FrameCount() == 0) continue;
      auto existing = std::find_if(voices_.begin(), voices_.end(),
                                   [&](const Voice& voice) { return voice.key == wanted.key; });
      Voice voice;
      // A kept voice also keeps its finished flag: one that ran out here before the main thread
      // noticed stays silent until its serial or clip changes.
      if (existing != voices_.end() && existing->serial == wanted.serial &&
          existing->clip == wanted.clip) {
        voice = std::move(*existing);  // keeps its own cursor: the sound stays continuous
      } else {
        if (existing != voices_.end()) released.push_back(std::move(existing->clip));
        voice.key = wanted.key;
        voice.serial = wanted.serial;
        voice.clip = wanted.clip;
        // Seconds to clip frames: 0.5 s of a 44100 Hz clip is cursor 22050.
        voice.cursor = std::max(0.0, wanted.position) * wanted.clip->sampleRate;
        const auto end = static_cast<double>(wanted.clip->FrameCount());
        if (voice.cursor >= end) {
          if (wanted.loop) {
            voice.cursor = std::fmod(voice.cursor, end);
          } else {
            voice.finished = true;
          }
        }
      }
      // Refreshed for kept voices too, so volume, pause and loop changes take effect without
      // moving the cursor.
      voice.gain = wanted.gain;
      voice.paused = wanted.paused;
      voice.loop = wanted.loop;
      merged_.push_back(std::move(voice));
    }
    // Clips already moved out are null, so this collects just those of voices that were not listed
    // again.
    for (Voice& old : voices_) {
      if (old.clip) released.push_back(std::move(old.clip));
    }
    voices_.swap(merged_);
  }
}

void Mixer::Render(float* out, int frames) {
  if (out == nullptr || frames <= 0) return;
  // Zeroed first because voices add into the block, and because the paused return below must leave
  // silence.
  std::fill(out, out + static_cast<std::size_t>(frames) * 2, 0.0f);
  std::lock_guard lock(mutex_);
  if (paused_) return;
  for (Voice& voice : voices_) {
    if (voice.paused || voice.finished) continue;
    MixVoice(voice, out, frames);
  }
  // Clamped after the sum, not per voice: 0.8 + 0.6 - 0.5 gives 0.7 if clamped after 0.8 + 0.6 but
  // 0.9 here.
  for (int i = 0; i < frames * 2; ++i) out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

// Runs with the mutex held by Render. On entry the cursor is below the clip's end; a voice that
// reaches the end is wrapped or marked finished before returning.
void Mixer::MixVoice(Voice& voice, float* out, int frames) const {
  const AudioClip& clip = *voice.clip;
  const std::int64_t clipFrames = clip.FrameCount();
  const int channels = clip.channels;
  const float* samples = clip.samples.data();
  // Clip frames per output frame: 44100 / 48000 = 0.91875, so 480 output frames consume 441 clip
  // frames.
  const double step = static_cast<double>(clip.sampleRate) / outputRate_;
  const float gain = voice.gain * masterGain_;
  const double end = static_cast<double>(clipFrames);
  double cursor = voice.cursor;

  if (gain <= 0.0f) {
    // A muted voice goes on silently, so unmuting resumes in step with the source.
    cursor += step * frames;
    if (cursor >= end) {
      if (voice.loop) {
        cursor = std::fmod(cursor, end);
      } else {
        voice.finished = true;
      }
    }
    voice.cursor = cursor;
    return;
  }

  // Mono feeds both sides from its one channel; beyond two channels only the first two are heard.
  const int right = channels > 1 ? 1 : 0;
  for (int frame = 0; frame < frames; ++frame) {
    // Cursor 2.75 blends a quarter of frame 2 with three quarters of frame 3.
    const auto index = static_cast<std::int64_t>(cursor);
    const float fraction = static_cast<float>(cursor - static_cast<double>(index));
    std::int64_t next = index + 1;
    // At the last frame a loop blends towards frame 0 to join smoothly; otherwise the frame blends
    // with itself, so nothing past the end is read.
    if (next >= clipFrames) next = voice.loop ? 0 : index;
    const float* a = samples + index * channels;
    const float* b = samples + next * channels;
    out[frame * 2] += gain * (a[0] + (b[0] - a[0]) * fraction);
    out[frame * 2 + 1] += gain * (a[right] + (b[right] - a[right]) * fraction);
    cursor += step;
    if (cursor >= end) {
      if (!voice.loop) {
        voice.finished = true;
        break;
      }
      // fmod rather than one subtraction, since a step can be longer than a very short clip.
      cursor = std::fmod(cursor, end);
    }
  }
  voice.cursor = cursor;
}

}  // namespace engine
