// Audio: clips, the audio sources that play them, and the mixer that renders them for a device.
//
// An AudioClip is a resource: the decoded samples of a WAV, OGG/Vorbis or FLAC file at
// resources/<path>.{ogg,wav,flac} below a content root (Resources::Load<AudioClip>("Voices/x")).
// Voices synthesised at build time sit below the generated content root, which the localisation
// service adds behind the content roots, so they load like any other clip.
//
// An AudioSource is the component that plays one clip. Its playback position advances with the
// engine's unscaled clock in the frame's after-update pass (step 6), counted from the moment it
// was played, so a headless run knows to the frame when a clip ends, whatever the time scale: a
// clip of L seconds played at time t reports IsPlaying() false from the after-update pass of the
// first frame at or after t + L, the frame in which a Seconds{L} wait started with it ends. A
// paused source does not count as playing; IsPlayingOrPaused tells whether it has yet to end.
//
// The Mixer renders the sources that play into interleaved stereo floats at the output rate for
// an AudioOutput: NullAudioOutput headless, the SDL2 device of the desktop front end, which pulls
// blocks with Mixer::Render from its audio thread.
//
// Depends on engine/core, engine/scene (resources, content paths) and libsndfile (inside the
// .cpp only). Never opens a sound device itself, never starts a thread, and never holds the
// mixer's lock for longer than one block's mix.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/engine.h"
#include "engine/core/registry.h"

namespace engine {

// ---- clips ----

// Decoded audio, shared by every source that plays it. Immutable once made.
struct AudioClip {
  std::string path;            // the resource path it was loaded from; "" for clips made in code
  std::vector<float> samples;  // interleaved, `channels` samples per frame, -1..1
  int channels = 1;
  int sampleRate = 44100;      // frames per second

  std::int64_t FrameCount() const {
    return channels > 0 ? static_cast<std::int64_t>(samples.size()) / channels : 0;
  }
  // Duration in seconds.
  float Length() const {
    return sampleRate > 0 ? static_cast<float>(static_cast<double>(FrameCount()) / sampleRate) : 0.0f;
  }

  // Decodes a WAV, OGG/Vorbis or FLAC file. On failure logs "audio: FILE: problem" and returns
  // nullptr.
  static std::shared_ptr<AudioClip> Decode(const std::filesystem::path& file, std::string path = {});
  // A clip from samples made in code (tests, generated tones).
  static std::shared_ptr<AudioClip> FromSamples(std::vector<float> samples, int channels,
                                                int sampleRate, std::string path = {});
};

// Finds resources/<path> (with its extension) or resources/<path>.{ogg,wav,flac} below the
// content roots, in root order. Returns the file, or none.
std::optional<std::filesystem::path> FindClipFile(std::string_view path);

// ---- sources ----

class AudioSystem;

// Plays one clip. Scene fields: clip (a resource path), volume (0..1, default 1), mute (false),
// loop (false), playOnAwake (false: when true, the source plays each time it becomes enabled on
// an active object). A disabled source, or one on a hidden object, plays nothing: Play() on it
// does nothing (logged at debug level), and disabling or hiding a playing source stops it.
class AudioSource : public Component {
 public:
  static void Describe(TypeBuilder<AudioSource>& type);

  const std::shared_ptr<AudioClip>& Clip() const { return clip_; }
  // Assigning a different clip stops the source; assigning the clip it holds changes nothing.
  void SetClip(std::shared_ptr<AudioClip> clip);

  // Plays the clip from its start (also when already playing or paused).
  void Play();
  // Holds the source where it is; it no longer counts as playing. Does nothing when stopped.
  void Pause();
  // Goes on from where Pause held it. Does nothing unless paused.
  void UnPause();
  // Stops and rewinds.
  void Stop();
  // True while started, not paused and not yet at the clip's end.
  bool IsPlaying() const { return playing_ && !paused_; }
  bool IsPaused() const { return playing_ && paused_; }
  // True from Play until the clip's end or Stop, paused or not. A wait for a voice to finish
  // tests this, so that pausing the game holds the wait instead of ending it.
  bool IsPlayingOrPaused() const { return playing_; }

  // Playback position in seconds from the clip's start (0 when stopped).
  double Time() const { return position_; }
  // Moves the playback position; clamped to the clip. Ignored while stopped.
  void SetTime(double seconds);

  float Volume() const { return volume_; }
  void SetVolume(float volume);
  bool Mute() const { return mute_; }
  void SetMute(bool mute) { mute_ = mute; }
  bool Loop() const { return loop_; }
  void SetLoop(bool loop) { loop_ = loop; }
  bool PlayOnAwake() const { return playOnAwake_; }
  void SetPlayOnAwake(bool playOnAwake) { playOnAwake_ = playOnAwake; }

  // Advances a playing source by `seconds` of real time; a non-looping source stops at the end
  // of its clip, a looping one wraps.
  void Advance(double seconds);
  // Advances a playing source to the engine's unscaled time `now`: by the time since it was
  // last brought up to date, or since it was started or resumed, whichever is later, so a clip
  // started during a frame is not credited with the part of the frame before it started.
  // `hold` (the listener's pause) lets no time pass. The AudioSystem calls this once a frame.
  void AdvanceTo(double now, bool hold = false);
  // Bumped by Play and SetTime, so the mixer knows to jump to the new position.
  std::uint64_t Serial() const { return serial_; }

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  std::shared_ptr<AudioClip> clip_;
  float volume_ = 1.0f;
  bool mute_ = false;
  bool loop_ = false;
  bool playOnAwake_ = false;

  bool playing_ = false;
  bool paused_ = false;
  double position_ = 0.0;
  double syncedAt_ = 0.0;  // the unscaled time position_ was last brought up to
  std::uint64_t serial_ = 0;
};

// ---- mixer ----

// What the main thread tells the mixer about one playing source, once a frame.
struct MixerVoice {
  std::uint64_t key = 0;      // identifies the source across frames
  std::uint64_t serial = 0;   // changes when the source jumps (Play, SetTime)
  std::shared_ptr<const AudioClip> clip;
  double position = 0.0;      // seconds; where a new or jumped voice starts
  float gain = 1.0f;          // volume, 0 when muted
  bool paused = false;
  bool loop = false;
};

// Mixes voices into interleaved stereo float blocks at the output rate, resampling each clip
// linearly from its own rate.
//
// Threads: Update runs on the main thread once a frame; Render runs on the audio device's thread
// (or anywhere, in tests). Both take one mutex: Update holds it only to merge the frame's voice
// list (no decoding, no clip freed under it), Render for one block's mix, so neither waits long.
// Each voice keeps its own cursor in the mixer, so sound stays continuous between the main
// thread's once-a-frame updates; a voice jumps to the main thread's position only when its
// serial changes.
class Mixer {
 public:
  explicit Mixer(int outputRate = 48000);

  // Frames per second of the blocks Render writes. The output sets it before it starts pulling.
  void SetOutputRate(int rate);
  int OutputRate() const;
  // Multiplies every voice (the listener's volume); 0..1.
  void SetMasterGain(float gain);
  // While paused Render writes silence and holds every cursor.
  void SetPaused(bool paused);

  // Main thread: the voices that play now. Voices not listed stop at once.
  void Update(std::span<const MixerVoice> voices);

  // Writes `frames` frames of interleaved stereo (2 * frames floats, -1..1) into `out`,
  // overwriting it. Safe to call from the audio thread while the main thread runs Update.
  void Render(float* out, int frames);

  // Voices the mixer holds (playing, paused or run out), for tests.
  std::size_t VoiceCount() const;

 private:
  struct Voice {
    std::uint64_t key = 0;
    std::uint64_t serial = 0;
    std::shared_ptr<const AudioClip> clip;
    double cursor = 0.0;  // in clip frames
    float gain = 1.0f;
    bool paused = false;
    bool loop = false;
    bool finished = false;
  };
  void MixVoice(Voice& voice, float* out, int frames) const;

  mutable std::mutex mutex_;
  std::vector<Voice> voices_;
  std::vector<Voice> merged_;  // reused by Update
  int outputRate_;
  float masterGain_ = 1.0f;
  bool paused_ = false;
};

// ---- output devices ----

// Where the mixer's blocks go. The desktop front end implements one on SDL2's audio device:
// Open asks the device for stereo float blocks, calls mixer.SetOutputRate with the rate the
// device grants, and from its callback calls mixer.Render(out, frames).
class AudioOutput {
 public:
  virtual ~AudioOutput() = default;
  // Starts pulling blocks from `mixer`; false (with a log line) when no device could be opened.
  virtual bool Open(Mixer& mixer) = 0;
  // Stops pulling; Render is not called again once this returns.
  virtual void Close() = 0;
  virtual std::string_view Name() const = 0;
};

// The headless device: renders nothing.
class NullAudioOutput final : public AudioOutput {
 public:
  bool Open(Mixer&) override { return true; }
  void Close() override {}
  std::string_view Name() const override { return "null"; }
};

// ---- the service ----

// Advances the enabled sources once a frame (unscaled time) and hands them to the mixer.
class AudioSystem final : public EngineSystem {
 public:
  AudioSystem();
  ~AudioSystem() override;

  // The current engine's audio system, or nullptr when audio is not installed.
  static AudioSystem* Find();

  Mixer& GetMixer() { return mixer_; }
  // Replaces the output device (closing the old one). A device that fails to open is replaced
  // by the null device. Returns whether `output` opened.
  bool SetOutput(std::unique_ptr<AudioOutput> output);
  AudioOutput& Output() { return *output_; }

  // Sources enabled on active objects, in the order they were enabled.
  const std::vector<AudioSource*>& Sources() const { return sources_; }

  void AfterUpdate() override;

 private:
  friend class AudioSource;
  friend class AudioListener;
  void Add(AudioSource& source);
  void Remove(AudioSource& source);

  Mixer mixer_;
  std::unique_ptr<AudioOutput> output_;
  std::vector<AudioSource*> sources_;
  std::vector<MixerVoice> voices_;  // reused each frame
  float listenerVolume_ = 1.0f;
  bool listenerPaused_ = false;
};

// The ear of the game: a volume and a pause flag over every source of the current engine.
class AudioListener {
 public:
  // 0..1, multiplies every source; default 1.
  static void SetVolume(float volume);
  static float Volume();
  // While paused no source advances (they keep reporting IsPlaying) and the output is silent.
  static void SetPause(bool paused);
  static bool Paused();
};

// Registers AudioSource and the clip loader and adds the AudioSystem (with the null output).
void InstallAudio(Engine& engine);

}  // namespace engine
