// Audio sources, the audio system that advances them, the listener and the service's install.
#include <algorithm>
#include <cmath>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/scene/scene.h"

namespace engine {

namespace audio_detail {
// Defined in clip.cpp and declared again here, so the two signatures must be changed together.
std::shared_ptr<void> LoadClipResource(std::string_view path);
}  // namespace audio_detail

namespace {

// The engine's unscaled clock, which playback follows.
double UnscaledNow() {
  const Engine* engine = Engine::Current();
  return engine != nullptr ? engine->UnscaledTime() : 0.0;
}

}  // namespace

// ---- AudioSource ----

void AudioSource::Describe(TypeBuilder<AudioSource>& type) {
  type.Field("clip", &AudioSource::clip_)
      .Field("volume", &AudioSource::volume_)
      .Field("mute", &AudioSource::mute_)
      .Field("loop", &AudioSource::loop_)
      .Field("playOnAwake", &AudioSource::playOnAwake_)
      .Method("Play", &AudioSource::Play)
      .Method("Pause", &AudioSource::Pause)
      .Method("UnPause", &AudioSource::UnPause)
      .Method("Stop", &AudioSource::Stop);
}

// Stops before the swap so the old position is not applied to the new clip. The new clip stays
// silent until Play is called.
void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
  if (clip == clip_) return;
  Stop();
  clip_ = std::move(clip);
}

void AudioSource::Play() {
  if (!IsActiveAndEnabled()) {
    Log::Debug("audio: Play on the disabled or hidden source of '{}' ignored", Object().Name());
    return;
  }
  if (!clip_) {
    Log::Debug("audio: Play on the source of '{}', which has no clip", Object().Name());
    Stop();
    return;
  }
  playing_ = true;
  paused_ = false;
  position_ = 0.0;
  syncedAt_ = UnscaledNow();
  // A restart keeps the same key and clip, so the serial alone tells Mixer::Update to go back to
  // the start.
  ++serial_;
}

void AudioSource::Pause() {
  if (!playing_) return;
  // It played up to this moment of the frame.
  if (!paused_) AdvanceTo(UnscaledNow(), AudioListener::Paused());
  // The catch-up above may have reached the clip's end and stopped the source, so playing_ is
  // tested again.
  if (playing_) paused_ = true;
}

void AudioSource::UnPause() {
  if (!playing_ || !paused_) return;
  paused_ = false;
  // Without this, the next AdvanceTo would also count paused time since the last update. The
  // serial stays put, so the mixer goes on from its held cursor.
  syncedAt_ = UnscaledNow();
}

// Leaves the serial alone: the voice goes silent because the next AfterUpdate no longer lists it.
void AudioSource::Stop() {
  playing_ = false;
  paused_ = false;
  position_ = 0.0;
}

void AudioSource::SetTime(double seconds) {
  if (!playing_ || !clip_) return;
  // Also works while paused, and the source stays paused. A position at the very end is accepted;
  // the next Advance then stops or wraps the source.
  position_ = std::clamp(seconds, 0.0, static_cast<double>(clip_->Length()));
  syncedAt_ = UnscaledNow();
  ++serial_;
}

void AudioSource::SetVolume(float volume) { volume_ = std::clamp(volume, 0.0f, 1.0f); }

void AudioSource::Advance(double seconds) {
  if (!IsPlaying()) return;
  position_ += seconds;
  const double length = clip_ ? clip_->Length() : 0.0;
  // The engine's timed waits allow the same tolerance: a clip of L seconds and a wait of L
  // seconds started together end in the same frame.
  if (position_ + 1e-6 < length) return;
  // Overshoot carries into the next round: 2.3 s in a 2 s loop becomes 0.3 s. The mixer wraps its
  // own cursor, so no serial change is needed. A zero length stops even a looping source.
  if (loop_ && length > 0.0) {
    position_ = std::fmod(position_, length);
  } else {
    Stop();
  }
}

void AudioSource::AdvanceTo(double now, bool hold) {
  const double since = now - syncedAt_;
  // Moved forward even under hold, so held time is discarded: held from 5.0 to 5.5, an update at
  // 5.6 advances by 0.1, not 0.6.
  syncedAt_ = now;
  if (!hold && since > 0.0) Advance(since);
}

void AudioSource::OnEnable() {
  if (AudioSystem* system = AudioSystem::Find()) system->Add(*this);
  if (playOnAwake_ && clip_) Play();
}

// The system's list holds raw pointers, and this is the call that takes a source out of it.
void AudioSource::OnDisable() {
  Stop();
  if (AudioSystem* system = AudioSystem::Find()) system->Remove(*this);
}

// ---- AudioSystem ----

AudioSystem::AudioSystem() : output_(std::make_unique<NullAudioOutput>()) { voices_.reserve(64); }

AudioSystem::~AudioSystem() {
  // The device's thread must stop calling Render before the mixer goes.
  if (output_) output_->Close();
}

AudioSystem* AudioSystem::Find() {
  Engine* engine = Engine::Current();
  return engine != nullptr ? engine->System<AudioSystem>() : nullptr;
}

bool AudioSystem::SetOutput(std::unique_ptr<AudioOutput> output) {
  // The old device is closed before the new one opens, so two devices do not pull from the one
  // mixer and advance its cursors twice.
  if (output_) output_->Close();
  output_.reset();
  // Open comes before the log line because the device sets the mixer's rate there. A null `output`
  // falls through to the silent device without a warning and returns false.
  if (output && output->Open(mixer_)) {
    Log::Info("audio: output '{}' at {} Hz", output->Name(), mixer_.OutputRate());
    output_ = std::move(output);
    return true;
  }
  if (output) Log::Warning("audio: output '{}' could not be opened; playing silently", output->Name());
  output_ = std::make_unique<NullAudioOutput>();
  output_->Open(mixer_);
  return false;
}

void AudioSystem::Add(AudioSource& source) {
  // A source listed twice would reach the mixer as two voices with the same key.
  if (std::find(sources_.begin(), sources_.end(), &source) == sources_.end()) sources_.push_back(&source);
}

void AudioSystem::Remove(AudioSource& source) { std::erase(sources_, &source); }

// Each source is advanced before its state is copied, so one that ends in this frame is already
// missing from the list given to the mixer.
void AudioSystem::AfterUpdate() {
  Engine* engine = Engine::Current();
  const double now = engine != nullptr ? engine->UnscaledTime() : 0.0;
  voices_.clear();
  for (AudioSource* source : sources_) {
    source->AdvanceTo(now, listenerPaused_);
    // Paused sources are still listed; leaving them out would drop their voice and lose its
    // cursor.
    if (!source->IsPlaying() && !source->IsPaused()) continue;
    MixerVoice voice;
    const HandleId handle = source->Handle();
    // Generation in the high half, index in the low: generation 2, index 5 gives 0x200000005.
    // Handles that share an index but differ in generation stay distinct.
    voice.key = (static_cast<std::uint64_t>(handle.generation) << 32) | handle.index;
    voice.serial = source->Serial();
    voice.clip = source->Clip();
    voice.position = source->Time();
    // Muting sends gain 0 instead of omitting the voice, so its cursor keeps moving.
    voice.gain = source->Mute() ? 0.0f : source->Volume();
    voice.paused = source->IsPaused();
    voice.loop = source->Loop();
    voices_.push_back(std::move(voice));
  }
  // Listener changes reach the mixer only here, so they are heard from the next AfterUpdate on.
  mixer_.SetMasterGain(listenerVolume_);
  mixer_.SetPaused(listenerPaused_);
  mixer_.Update(voices_);
}

// ---- AudioListener ----

void AudioListener::SetVolume(float volume) {
  // With no audio system the value is dropped, and Volume keeps returning 1.
  if (AudioSystem* system = AudioSystem::Find()) system->listenerVolume_ = std::clamp(volume, 0.0f, 1.0f);
}

float AudioListener::Volume() {
  AudioSystem* system = AudioSystem::Find();
  return system != nullptr ? system->listenerVolume_ : 1.0f;
}

void AudioListener::SetPause(bool paused) {
  if (AudioSystem* system = AudioSystem::Find()) system->listenerPaused_ = paused;
}

bool AudioListener::Paused() {
  AudioSystem* system = AudioSystem::Find();
  return system != nullptr && system->listenerPaused_;
}

// ---- install ----

void InstallAudio(Engine& engine) {
  Registry::Register<AudioSource>("AudioSource");
  Registry::RegisterResourceLoader(std::type_index(typeid(AudioClip)), "AudioClip",
                                   audio_detail::LoadClipResource);
  // A repeated install keeps the existing system with its output and sources.
  if (engine.System<AudioSystem>() == nullptr) engine.AddSystem<AudioSystem>();
}

}  // namespace engine
