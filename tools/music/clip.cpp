// Clips: levels, loops, WAV files, and a piece rendered through FluidSynth.
#include <fcntl.h>
#include <sndfile.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>

#include "tools/music/music.h"

extern char** environ;

namespace music {
namespace {

double ToDb(double amplitude) { return amplitude > 0.0 ? 20.0 * std::log10(amplitude) : -200.0; }

// Starts `argv[0]` with the arguments as given (no shell), its standard output discarded, and
// waits for it. Throws when it cannot start or does not exit with 0.
void Run(const std::vector<std::string>& argv) {
  std::vector<char*> pointers;
  for (const std::string& argument : argv) pointers.push_back(const_cast<char*>(argument.c_str()));
  pointers.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int started = posix_spawn(&pid, argv[0].c_str(), &actions, nullptr, pointers.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(started));
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("lost " + argv[0] + ": " + std::strerror(errno));
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(argv[0] + " failed (status " + std::to_string(status) + ")");
  }
}

}  // namespace

Level Measure(const Clip& clip) {
  Level level;
  if (clip.samples.empty()) return level;
  double sum = 0.0;
  double peak = 0.0;
  for (float sample : clip.samples) {
    sum += static_cast<double>(sample) * sample;
    peak = std::max(peak, static_cast<double>(std::fabs(sample)));
  }
  level.rmsDb = ToDb(std::sqrt(sum / static_cast<double>(clip.samples.size())));
  level.peakDb = ToDb(peak);
  return level;
}

LevelResult LevelClip(Clip& clip, double targetRmsDb, double peakCeilingDb) {
  LevelResult result;
  result.before = Measure(clip);
  if (result.before.peakDb <= -200.0) throw std::runtime_error("the clip is silent");
  result.gainDb = targetRmsDb - result.before.rmsDb;
  if (result.before.peakDb + result.gainDb > peakCeilingDb) {
    result.gainDb = peakCeilingDb - result.before.peakDb;
    result.peakLimited = true;
  }
  const auto gain = static_cast<float>(std::pow(10.0, result.gainDb / 20.0));
  for (float& sample : clip.samples) sample *= gain;
  result.after = Measure(clip);
  return result;
}

Clip CutLoop(const Clip& render, std::size_t startFrame, std::size_t loopFrames, std::size_t crossfadeFrames) {
  crossfadeFrames = std::min(crossfadeFrames, loopFrames);
  if (loopFrames == 0 || render.Frames() < startFrame + loopFrames + crossfadeFrames) {
    throw std::runtime_error("the render is too short for the loop (" + std::to_string(render.Frames()) +
                             " frames; the loop needs " + std::to_string(startFrame + loopFrames + crossfadeFrames) + ")");
  }
  const auto channels = static_cast<std::size_t>(render.channels);
  Clip loop;
  loop.channels = render.channels;
  loop.sampleRate = render.sampleRate;
  loop.samples.assign(render.samples.begin() + static_cast<std::ptrdiff_t>(startFrame * channels),
                      render.samples.begin() + static_cast<std::ptrdiff_t>((startFrame + loopFrames) * channels));
  // The loop's start, as it sounds when it comes round again, is the render right after the
  // loop's end; fading from that into the loop's own start makes the seam continuous.
  for (std::size_t frame = 0; frame < crossfadeFrames; ++frame) {
    const float own = (static_cast<float>(frame) + 0.5f) / static_cast<float>(crossfadeFrames);
    for (std::size_t channel = 0; channel < channels; ++channel) {
      const float next = render.samples[(startFrame + loopFrames + frame) * channels + channel];
      float& sample = loop.samples[frame * channels + channel];
      sample = sample * own + next * (1.0f - own);
    }
  }
  return loop;
}

Clip ReadWav(const std::filesystem::path& file) {
  SF_INFO info{};
  SNDFILE* sound = sf_open(file.c_str(), SFM_READ, &info);
  if (sound == nullptr) throw std::runtime_error(file.string() + ": " + sf_strerror(nullptr));
  Clip clip;
  clip.channels = info.channels;
  clip.sampleRate = info.samplerate;
  clip.samples.resize(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
  const sf_count_t read = sf_readf_float(sound, clip.samples.data(), info.frames);
  sf_close(sound);
  clip.samples.resize(static_cast<std::size_t>(read) * static_cast<std::size_t>(info.channels));
  return clip;
}

void WriteWav(const std::filesystem::path& file, const Clip& clip) {
  std::error_code error;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), error);
  // Written beside and renamed, so an interrupted build never leaves half a clip that looks made.
  const std::filesystem::path partial = file.string() + ".partial";
  SF_INFO info{};
  info.channels = clip.channels;
  info.samplerate = clip.sampleRate;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* sound = sf_open(partial.c_str(), SFM_WRITE, &info);
  if (sound == nullptr) throw std::runtime_error(file.string() + ": " + sf_strerror(nullptr));
  sf_command(sound, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  const auto frames = static_cast<sf_count_t>(clip.Frames());
  const sf_count_t written = sf_writef_float(sound, clip.samples.data(), frames);
  sf_close(sound);
  if (written != frames) throw std::runtime_error(file.string() + ": short write");
  std::filesystem::rename(partial, file);
}

RenderResult RenderPiece(const Score& score, const RenderSettings& settings, const std::filesystem::path& out) {
  std::filesystem::create_directories(settings.workDir);
  const std::string stem = std::filesystem::path(score.file).stem().string();
  const std::filesystem::path midiFile = settings.workDir / (stem + ".mid");
  const std::filesystem::path rawFile = settings.workDir / (stem + ".raw.wav");

  // Three times round, cut a second after the third begins: the middle time round has the
  // first one's tails ringing into it, as every time round after the first does in the game.
  constexpr std::size_t kCrossfadeFrames = 2048;
  MidiOptions midi;
  midi.repeats = 3;
  midi.endTick = 2 * score.lengthTicks + static_cast<std::int64_t>(std::ceil(1.0 / score.SecondsPerTick()));
  {
    const std::vector<std::uint8_t> bytes = WriteMidi(score, midi);
    std::ofstream stream(midiFile, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!stream) throw std::runtime_error(midiFile.string() + ": cannot be written");
  }
  // Chorus off: its sweep would not come round with the loop. Reverb on, folded in by the cut.
  Run({settings.fluidsynth.string(), "-n", "-i", "-q", "-C", "0", "-R", "1", "-g", "0.5",
       "-r", std::to_string(kSampleRate), "-o", "audio.file.format=float", "-F", rawFile.string(),
       settings.soundFont.string(), midiFile.string()});
  const Clip render = ReadWav(rawFile);
  if (render.sampleRate != kSampleRate) {
    throw std::runtime_error(rawFile.string() + ": rendered at " + std::to_string(render.sampleRate) + " Hz");
  }
  const auto loopFrames = static_cast<std::size_t>(std::llround(score.LengthSeconds() * kSampleRate));
  // The first time it plays, the loop starts from silence: start it at the quietest frame of the
  // 15 ms before the second time round's first beat, so that first start makes no click either.
  // The loop only turns by those few frames, so it still joins. Its first frame is, through the
  // cross-fade, the render's frame one loop later.
  constexpr std::size_t kLeadFrames = kSampleRate * 15 / 1000;
  if (render.Frames() < 2 * loopFrames + kCrossfadeFrames) {
    throw std::runtime_error(rawFile.string() + ": FluidSynth stopped early (" + std::to_string(render.Frames()) + " frames)");
  }
  std::size_t start = loopFrames;
  float quietest = 1e9f;
  for (std::size_t frame = loopFrames - std::min(loopFrames, kLeadFrames); frame <= loopFrames; ++frame) {
    float loudness = 0.0f;
    for (int channel = 0; channel < render.channels; ++channel) {
      const std::size_t next = (frame + loopFrames) * static_cast<std::size_t>(render.channels);
      loudness += std::fabs(render.samples[next + static_cast<std::size_t>(channel)]);
    }
    if (loudness < quietest) {
      quietest = loudness;
      start = frame;
    }
  }
  Clip loop = CutLoop(render, start, loopFrames, kCrossfadeFrames);
  RenderResult result;
  result.seconds = loop.Seconds();
  result.level = LevelClip(loop, score.level.value_or(kMusicLevelDb));
  WriteWav(out, loop);
  std::filesystem::remove(rawFile);
  return result;
}

}  // namespace music
