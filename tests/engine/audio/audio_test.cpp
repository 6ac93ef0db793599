// Audio clips, audio sources and the mixer.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "engine/audio/audio.h"
#include "engine/core/log.h"
#include "engine/core/routine.h"
#include "engine/harness/harness.h"

namespace {

namespace fs = std::filesystem;
using engine::AudioClip;
using engine::AudioSource;
using engine::Harness;
using engine::Mixer;
using engine::MixerVoice;

// A clip of `seconds` of a constant level, so a frame count is a length.
std::shared_ptr<AudioClip> ConstantClip(double seconds, int rate = 44100, float level = 0.5f) {
  // Rounds to the nearest frame, so a product that falls just short of a whole number does not
  // lose one. Half a second at 44100 gives 22050 frames.
  const auto frames = static_cast<std::size_t>(std::llround(seconds * rate));
  return AudioClip::FromSamples(std::vector<float>(frames, level), 1, rate, "test/constant");
}

// A temporary content root, removed afterwards.
class TempContent {
 public:
  TempContent() {
    // The process id keeps parallel test processes apart and the counter keeps apart several
    // folders within one process. Files go below "resources", the part of a content root where
    // resource paths are looked up.
    root_ = fs::temp_directory_path() / ("redhood-audio-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    fs::create_directories(root_ / "resources");
  }
  ~TempContent() {
    // The overload with an error code does not throw, so a folder that cannot be removed does not
    // end the run from inside a destructor.
    std::error_code error;
    fs::remove_all(root_, error);
  }
  const fs::path& Root() const { return root_; }

  // Writes a one-channel sine tone with libsndfile in the given format.
  fs::path WriteTone(const std::string& relative, int format, int rate, double seconds) {
    const fs::path file = root_ / "resources" / relative;
    fs::create_directories(file.parent_path());
    // Zeroed first, since libsndfile reads the fields when opening for writing; only rate,
    // channels and format are then filled in.
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = 1;
    info.format = format;
    SNDFILE* handle = sf_open(file.c_str(), SFM_WRITE, &info);
    EXPECT_NE(handle, nullptr) << sf_strerror(nullptr);
    // The expectation above records the failure but lets the code run on, so this return keeps a
    // null handle from being written to.
    if (handle == nullptr) return file;
    // The cast drops a fraction of a sample: 1.25 seconds at 22050 is 27562.5 and gives 27562,
    // which the length checks absorb in their tolerance.
    std::vector<float> samples(static_cast<std::size_t>(rate * seconds));
    for (std::size_t i = 0; i < samples.size(); ++i) {
      samples[i] = 0.5f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 440.0 * static_cast<double>(i) / rate));
    }
    // Counts frames, not single values; with one channel the two are equal.
    sf_writef_float(handle, samples.data(), static_cast<sf_count_t>(samples.size()));
    // Closing completes the file on disk, so it must come before any attempt to decode it.
    sf_close(handle);
    return file;
  }

 private:
  fs::path root_;
  static inline int counter_ = 0;
};

// Adds the folder to the content roots, so a tone written as "Voices/Hello.wav" can be loaded by
// the path "Voices/Hello".
engine::HarnessOptions WithContent(const fs::path& root) {
  engine::HarnessOptions options;
  options.extraContentRoots = {root};
  return options;
}

// A source on a fresh object of a harness running at 30 frames a second.
struct SourceFixture {
  // The harness owns the engine in which the speaker object lives, so source is only a borrowed
  // pointer and is valid as long as the harness is.
  Harness harness;
  AudioSource* source = nullptr;
  SourceFixture() {
    source = harness.GetEngine().CreateObject("Speaker")->AddComponent<AudioSource>();
    harness.Step();  // the first frame is at time 0: the clocks run from the next one on
  }
};

TEST(AudioClip, DecodesWavOggAndFlacWithTheirLength) {
  TempContent content;
  struct Case {
    const char* file;
    int format;
    int rate;
  };
  const Case cases[] = {
      {"Sfx/tone.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050},
      {"Sfx/tone.ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS, 44100},
      {"Sfx/tone.flac", SF_FORMAT_FLAC | SF_FORMAT_PCM_16, 48000},
  };
  for (const Case& c : cases) {
    const fs::path file = content.WriteTone(c.file, c.format, c.rate, 1.25);
    auto clip = AudioClip::Decode(file, c.file);
    ASSERT_NE(clip, nullptr) << c.file;
    EXPECT_EQ(clip->sampleRate, c.rate) << c.file;
    EXPECT_EQ(clip->channels, 1) << c.file;
    EXPECT_NEAR(clip->Length(), 1.25, 0.01) << c.file;
  }
}

TEST(AudioClip, LoadsByResourcePathFromTheContentRootsAndReportsMissingOnes) {
  TempContent content;
  content.WriteTone("Voices/Hello.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 0.5);
  // The content is declared first, so its files exist when the harness starts and are removed only
  // after the harness has been destroyed.
  Harness harness(WithContent(content.Root()));
  auto clip = engine::Resources::Load<AudioClip>("Voices/Hello");
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(clip->path, "Voices/Hello");
  EXPECT_NEAR(clip->Length(), 0.5, 0.001);

  engine::LogCapture capture;
  EXPECT_EQ(engine::Resources::Load<AudioClip>("Voices/Missing"), nullptr);
  EXPECT_TRUE(capture.Contains("no clip 'Voices/Missing'", engine::LogLevel::Error));
  EXPECT_EQ(engine::Resources::Load<AudioClip>("../outside"), nullptr);
}

TEST(AudioClip, ReportsAFileThatIsNotAudio) {
  TempContent content;
  const fs::path file = content.Root() / "resources" / "broken.wav";
  // The stream is a temporary that closes at the end of the statement, so the text is on disk
  // before Decode opens the file.
  std::ofstream(file) << "not a sound";
  engine::LogCapture capture;
  EXPECT_EQ(AudioClip::Decode(file), nullptr);
  EXPECT_TRUE(capture.Contains("broken.wav: cannot decode", engine::LogLevel::Error));
}

TEST(AudioSource, StopsPlayingOnTheFirstFrameAtOrAfterTheClipsEnd) {
  SourceFixture f;
  f.source->SetClip(ConstantClip(1.0));
  f.source->Play();
  EXPECT_TRUE(f.source->IsPlaying());
  // After 29 frames the clip stands at 29/30, about 0.967 seconds. The 30th reaches 1.0 and stops
  // it, and the time then reads 0 again, not the clip's length.
  f.harness.Step(29);
  EXPECT_TRUE(f.source->IsPlaying());
  EXPECT_NEAR(f.source->Time(), 29.0 / 30.0, 1e-6);
  f.harness.Step();
  EXPECT_FALSE(f.source->IsPlaying());
  EXPECT_EQ(f.source->Time(), 0.0);
}

// Plays a clip from inside a frame, as game code does, beside a wait of the clip's length, and
// notes whether the clip still plays when the wait ends and at the end of that frame; a pause
// and resume inside frames on the way must not move the end.
class PlaysWithAWait : public engine::Component {
 public:
  AudioSource* source = nullptr;
  bool pauseOnTheWay = false;
  // Empty until the routine reaches that point, which keeps "not yet noted" apart from "noted as
  // not playing". The test waits for the second of the two to be filled in.
  std::optional<bool> playingWhenTheWaitEnds;
  std::optional<bool> playingAtTheEndOfThatFrame;
  void OnStart() override { StartRoutine(Run(), "Run"); }

 private:
  engine::Routine Run() {
    // Waits one frame so that Play is called from a routine resumed inside a running frame and not
    // during start-up.
    co_await engine::NextFrame{};
    source->Play();
    if (pauseOnTheWay) {
      // Half a second before the pause and half after it make up the clip's one second. The two
      // frames between are spent paused, so they count towards neither the waits nor the clip.
      co_await engine::Seconds{0.5f};
      source->Pause();
      co_await engine::NextFrame{};
      co_await engine::NextFrame{};
      source->UnPause();
      co_await engine::Seconds{0.5f};
    } else {
      co_await engine::Seconds{1.0f};
    }
    // The two notes bracket the clip's end within one frame: still playing when the routine
    // resumes after its wait, stopped by the end of that same frame.
    playingWhenTheWaitEnds = source->IsPlaying();
    co_await engine::EndOfFrame{};
    playingAtTheEndOfThatFrame = source->IsPlaying();
  }
};

TEST(AudioSource, AClipPlayedInAFrameEndsInTheFrameAWaitOfItsLengthEnds) {
  for (const bool pause : {false, true}) {
    SourceFixture f;
    f.source->SetClip(ConstantClip(1.0));
    auto* player = f.source->Object().AddComponent<PlaysWithAWait>();
    player->source = f.source;
    player->pauseOnTheWay = pause;
    // The longer run, with the pause, takes little over one second, so the limit of three is
    // reached only if the routine never finishes.
    ASSERT_TRUE(f.harness.RunUntil([&] { return player->playingAtTheEndOfThatFrame.has_value(); }, 3.0));
    EXPECT_EQ(player->playingWhenTheWaitEnds, true) << "not credited with the frame before it started; pause " << pause;
    EXPECT_EQ(player->playingAtTheEndOfThatFrame, false) << "pause " << pause;
  }
}

TEST(AudioSource, AdvancesInUnscaledTimeWhileTheGameIsPaused) {
  SourceFixture f;
  f.harness.GetEngine().SetTimeScale(0.0f);
  f.source->SetClip(ConstantClip(0.5));
  f.source->Play();
  // 15 frames at 30 a second are 0.5 seconds, exactly the clip's length, although scaled time has
  // not moved.
  f.harness.Step(15);
  EXPECT_FALSE(f.source->IsPlaying()) << "time scale 0 does not hold a clip";
}

TEST(AudioSource, APausedSourceDoesNotCountAsPlayingAndResumesWhereItWas) {
  SourceFixture f;
  f.source->SetClip(ConstantClip(1.0));
  EXPECT_FALSE(f.source->IsPlayingOrPaused());
  f.source->Play();
  EXPECT_TRUE(f.source->IsPlayingOrPaused());
  f.harness.Step(10);
  f.source->Pause();
  EXPECT_FALSE(f.source->IsPlaying());
  EXPECT_TRUE(f.source->IsPaused());
  EXPECT_TRUE(f.source->IsPlayingOrPaused()) << "a paused clip has yet to end";
  f.harness.GetEngine().SetTimeScale(0.0f);
  // Three seconds of frames, three times the clip's length, pass without moving the paused
  // position from 10/30.
  f.harness.Step(90);
  EXPECT_NEAR(f.source->Time(), 10.0 / 30.0, 1e-6);
  f.harness.GetEngine().SetTimeScale(1.0f);
  f.source->UnPause();
  EXPECT_TRUE(f.source->IsPlaying());
  // Ten frames were played before the pause, so 19 more make 29 and the clip still plays; one
  // further frame makes 30 and ends it.
  f.harness.Step(19);
  EXPECT_TRUE(f.source->IsPlaying());
  f.harness.Step();
  EXPECT_FALSE(f.source->IsPlaying());
  EXPECT_FALSE(f.source->IsPlayingOrPaused());
  f.source->Play();
  f.source->Pause();
  // Stopping a paused source clears the pause as well, so the source no longer counts as having
  // something left to play.
  f.source->Stop();
  EXPECT_FALSE(f.source->IsPlayingOrPaused());
}

TEST(AudioSource, PlayRestartsFromTheBeginningAndLoopingWraps) {
  SourceFixture f;
  f.source->SetClip(ConstantClip(1.0));
  f.source->Play();
  f.harness.Step(20);
  f.source->Play();
  EXPECT_EQ(f.source->Time(), 0.0);
  f.source->SetLoop(true);
  // 45 frames are 1.5 seconds, so the one-second clip wraps once and stands at 0.5. Looping was
  // switched on after Play and still applies to the clip under way.
  f.harness.Step(45);
  EXPECT_TRUE(f.source->IsPlaying());
  EXPECT_NEAR(f.source->Time(), 0.5, 1e-5);
}

TEST(AudioSource, ADisabledOrHiddenSourceDoesNotPlay) {
  SourceFixture f;
  f.source->SetClip(ConstantClip(1.0));
  // The ignored Play is logged at Debug level, so the minimum is lowered for the capture to see
  // it. Printing is turned off to keep debug lines out of the test's output.
  engine::Log::SetMinimumLevel(engine::LogLevel::Debug);
  engine::Log::SetPrintToStderr(false);
  {
    engine::LogCapture capture;
    f.source->SetEnabled(false);
    f.source->Play();
    EXPECT_FALSE(f.source->IsPlaying());
    EXPECT_TRUE(capture.Contains("Play on the disabled or hidden source of 'Speaker' ignored", engine::LogLevel::Debug));
  }
  // The log settings are global, so both are put back before the rest of the test and the tests
  // after it.
  engine::Log::SetMinimumLevel(engine::LogLevel::Info);
  engine::Log::SetPrintToStderr(true);

  f.source->SetEnabled(true);
  f.source->Play();
  // Hiding the object and disabling the component are separate ways to silence a source, so each
  // is tried on a source that has just been started afresh.
  f.source->Object().SetActive(false);
  EXPECT_FALSE(f.source->IsPlaying()) << "hiding a playing source stops it";
  f.source->Object().SetActive(true);
  f.source->Play();
  f.source->SetEnabled(false);
  EXPECT_FALSE(f.source->IsPlaying()) << "disabling a playing source stops it";
}

TEST(AudioSource, AssigningAnotherClipStopsButTheSameClipChangesNothing) {
  SourceFixture f;
  auto clip = ConstantClip(1.0);
  f.source->SetClip(clip);
  f.source->Play();
  // The very same clip object is assigned, so the running playback must not be disturbed; the next
  // assignment passes a different object and does stop it.
  f.source->SetClip(clip);
  EXPECT_TRUE(f.source->IsPlaying());
  f.source->SetClip(ConstantClip(2.0));
  EXPECT_FALSE(f.source->IsPlaying());
}

TEST(AudioSource, IsSetUpFromTheSceneFileAndPlaysOnAwake) {
  TempContent content;
  content.WriteTone("Ambient/Birds.wav", SF_FORMAT_WAV | SF_FORMAT_PCM_16, 22050, 0.5);
  Harness harness(WithContent(content.Root()));
  ASSERT_TRUE(harness.LoadSceneText(R"(
scene: AudioTest
objects:
  - name: SceneAudio
    components:
      - type: AudioSource
        clip: Ambient/Birds
        volume: 0.4
        loop: true
        playOnAwake: true
)"));
  auto* source = harness.FindComponent<AudioSource>("SceneAudio");
  ASSERT_NE(source, nullptr);
  EXPECT_TRUE(source->IsPlaying());
  EXPECT_FLOAT_EQ(source->Volume(), 0.4f);
  // Four times the length of the half-second clip, so without looping it would have ended long
  // before.
  harness.RunFor(2.0);
  EXPECT_TRUE(source->IsPlaying()) << "a looping source keeps playing";
}

// ---- mixer ----

MixerVoice VoiceOf(std::shared_ptr<const AudioClip> clip, std::uint64_t key = 1, std::uint64_t serial = 1) {
  // Fields not set here keep their defaults, which play the clip from its start at full gain. The
  // mixer takes a voice with an unchanged key and serial as the same playback going on, so a test
  // changes the serial to signal a new start.
  MixerVoice voice;
  voice.key = key;
  voice.serial = serial;
  voice.clip = std::move(clip);
  return voice;
}

TEST(Mixer, ResamplesLinearlyToTheOutputRate) {
  // A ramp at 24 kHz rendered at 48 kHz: every other output frame falls between two samples.
  auto clip = AudioClip::FromSamples({0.0f, 0.2f, 0.4f, 0.6f, 0.8f}, 1, 24000);
  // Each output frame moves half a source sample, as 24000 / 48000 is 0.5. Frame 3 therefore reads
  // position 1.5, midway between 0.2 and 0.4, and gives 0.3.
  Mixer mixer(48000);
  const MixerVoice voice = VoiceOf(clip);
  mixer.Update({&voice, 1});
  // Output is interleaved, two floats to a frame: the left side of frame i is at 2 * i and the
  // right side follows it.
  float out[2 * 6];
  mixer.Render(out, 6);
  const float expected[] = {0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
  for (int i = 0; i < 6; ++i) {
    EXPECT_NEAR(out[2 * i], expected[i], 1e-5) << "frame " << i;
    EXPECT_NEAR(out[2 * i + 1], expected[i], 1e-5) << "mono goes to both sides";
  }
}

TEST(Mixer, AppliesGainKeepsStereoSidesAndEndsAClipWithSilence) {
  // Four values in two channels make only two frames, so of the four rendered below the last two,
  // out[4] to out[7], lie past the end.
  auto stereo = AudioClip::FromSamples({0.5f, -0.5f, 0.5f, -0.5f}, 2, 48000);
  Mixer mixer(48000);
  MixerVoice voice = VoiceOf(stereo);
  voice.gain = 0.5f;
  mixer.Update({&voice, 1});
  float out[2 * 4];
  mixer.Render(out, 4);
  EXPECT_NEAR(out[0], 0.25f, 1e-6);
  EXPECT_NEAR(out[1], -0.25f, 1e-6);
  EXPECT_EQ(out[4], 0.0f) << "after the last frame a non-looping voice is silent";
  EXPECT_EQ(out[7], 0.0f);
}

TEST(Mixer, KeepsItsOwnCursorAcrossUpdatesUntilTheSourceJumps) {
  auto ramp = AudioClip::FromSamples({0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f}, 1, 48000);
  Mixer mixer(48000);
  MixerVoice voice = VoiceOf(ramp);
  mixer.Update({&voice, 1});
  float out[2 * 2];
  // Uses up samples 0 and 1, so the mixer's own cursor stands at sample 2, whose value of 0.2 must
  // come next.
  mixer.Render(out, 2);
  voice.position = 0.0;  // the main thread's view lags; the same serial keeps the mixer's cursor
  mixer.Update({&voice, 1});
  mixer.Render(out, 1);
  EXPECT_NEAR(out[0], 0.2f, 1e-6);
  voice.serial = 2;  // Play again
  // Positions are in seconds: 5 / 48000 is the start of sample 5. With the new serial the mixer
  // takes this position over, so it renders 0.5 and not 0.3.
  voice.position = 5.0 / 48000.0;
  mixer.Update({&voice, 1});
  mixer.Render(out, 1);
  EXPECT_NEAR(out[0], 0.5f, 1e-5);
}

TEST(Mixer, PausedMutedAndDroppedVoicesAreSilent) {
  // Every sample is 0.5, so a zero in the output can only come from the pause or the gain and not
  // from the clip itself.
  auto clip = ConstantClip(0.1, 48000, 0.5f);
  Mixer mixer(48000);
  MixerVoice voice = VoiceOf(clip);
  float out[2 * 8];
  voice.paused = true;
  mixer.Update({&voice, 1});
  mixer.Render(out, 8);
  EXPECT_EQ(out[0], 0.0f);
  voice.paused = false;
  voice.gain = 0.0f;
  mixer.Update({&voice, 1});
  mixer.Render(out, 8);
  EXPECT_EQ(out[0], 0.0f);
  // An update replaces the whole set of voices, so an empty one drops the voice that was there.
  mixer.Update({});
  EXPECT_EQ(mixer.VoiceCount(), 0u);
}

TEST(AudioSystem, HandsThePlayingSourcesToTheMixer) {
  SourceFixture f;
  // The level is constant, so the rendered value is 0.25 wherever the mixer's cursor stands and
  // the test need not know the exact position.
  f.source->SetClip(ConstantClip(1.0, 48000, 0.25f));
  f.source->Play();
  // Sources reach the mixer during a frame, so a step is needed after Play, and again after
  // SetMute, before rendering shows the change.
  f.harness.Step();
  auto* system = engine::AudioSystem::Find();
  ASSERT_NE(system, nullptr);
  float out[2 * 16];
  system->GetMixer().Render(out, 16);
  EXPECT_NEAR(out[0], 0.25f, 1e-6);
  f.source->SetMute(true);
  f.harness.Step();
  system->GetMixer().Render(out, 16);
  EXPECT_EQ(out[0], 0.0f);
  engine::AudioListener::SetPause(true);
  // 60 frames are two seconds, twice the clip's length, so the source would have ended had its
  // position not been held.
  f.harness.Step(60);
  EXPECT_TRUE(f.source->IsPlaying()) << "the listener's pause holds every source where it is";
}

}  // namespace
