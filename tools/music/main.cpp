// redhood_music and redhood_effects: make the game's music and sound effects at build time.
//
//   redhood_music piece --score FILE.yaml --fluidsynth PATH --soundfont FILE.sf2 --work DIR --out FILE.wav
//       note data -> MIDI -> FluidSynth -> a seamless loop, levelled (see tools/music/music.h)
//   redhood_music midi --score FILE.yaml --out FILE.mid
//       just the MIDI of one time round, to look at or play elsewhere
//   redhood_effects effect --name NAME --out FILE.wav
//       one synthesised effect, levelled with the voices
//
// Two programs from one source, so that a change to the effects does not render the music again
// (and the other way round): REDHOOD_EFFECTS_TOOL builds the second. Each job prints one line of
// what it made (length and level). Exit status 0 on success, 1 when the note data or a render
// fails (the message names the file and line), 2 on a bad command line.
#include <cstdio>
#include <fstream>
#include <map>
#include <string>

#include "tools/music/music.h"

namespace {

#ifdef REDHOOD_EFFECTS_TOOL
constexpr bool kEffects = true;
constexpr const char* kProgram = "redhood_effects";
#else
constexpr bool kEffects = false;
constexpr const char* kProgram = "redhood_music";
#endif

int Usage(const char* problem) {
  if (kEffects) {
    std::fprintf(stderr, "%s: %s\nusage: redhood_effects effect --name N --out F\n", kProgram, problem);
  } else {
    std::fprintf(stderr, "%s: %s\nusage: redhood_music piece --score F --fluidsynth P --soundfont F --work D --out F\n"
                         "       redhood_music midi --score F --out F\n", kProgram, problem);
  }
  return 2;
}

#ifdef REDHOOD_EFFECTS_TOOL
void Report(const std::string& what, const music::Clip& clip, const music::LevelResult& level) {
  std::printf("%s: %.1f s, %.1f dB RMS, peak %.1f dBFS%s\n", what.c_str(), clip.Seconds(), level.after.rmsDb,
              level.after.peakDb, level.peakLimited ? " (held by the peak ceiling)" : "");
}
#endif

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage(kEffects ? "which job? (effect)" : "which job? (piece or midi)");
  const std::string job = argv[1];
  std::map<std::string, std::string> options;
  for (int i = 2; i < argc; i += 2) {
    const std::string key = argv[i];
    if (key.rfind("--", 0) != 0) return Usage(("unexpected '" + key + "'").c_str());
    if (i + 1 >= argc) return Usage((key + " needs a value").c_str());
    options[key.substr(2)] = argv[i + 1];
  }
  const auto need = [&](const char* key) -> const std::string* {
    const auto found = options.find(key);
    return found == options.end() ? nullptr : &found->second;
  };

  try {
    if (job == "piece" && !kEffects) {
      const std::string* score = need("score");
      const std::string* fluidsynth = need("fluidsynth");
      const std::string* soundFont = need("soundfont");
      const std::string* work = need("work");
      const std::string* out = need("out");
      if (!score || !fluidsynth || !soundFont || !work || !out) return Usage("piece needs --score, --fluidsynth, --soundfont, --work and --out");
      const music::Score piece = music::ReadScore(*score);
      const music::RenderResult result = music::RenderPiece(piece, {*fluidsynth, *soundFont, *work}, *out);
      std::printf("music %s: %.1f s loop, %.1f dB RMS, peak %.1f dBFS%s\n",
                  std::filesystem::path(*score).stem().c_str(), result.seconds, result.level.after.rmsDb,
                  result.level.after.peakDb, result.level.peakLimited ? " (held by the peak ceiling)" : "");
      return 0;
    }
#ifdef REDHOOD_EFFECTS_TOOL
    if (job == "effect" && kEffects) {
      const std::string* name = need("name");
      const std::string* out = need("out");
      if (!name || !out) return Usage("effect needs --name and --out");
      std::optional<music::Clip> clip = music::SynthesiseEffect(*name);
      if (!clip) return Usage(("no effect named '" + *name + "'").c_str());
      const music::LevelResult level = music::LevelClip(*clip, music::kEffectLevelDb);
      music::WriteWav(*out, *clip);
      Report("effect " + *name, *clip, level);
      return 0;
    }
#endif
    if (job == "midi" && !kEffects) {
      const std::string* score = need("score");
      const std::string* out = need("out");
      if (!score || !out) return Usage("midi needs --score and --out");
      const std::vector<std::uint8_t> bytes = music::WriteMidi(music::ReadScore(*score));
      std::ofstream stream(*out, std::ios::binary | std::ios::trunc);
      stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
      if (!stream) throw std::runtime_error(*out + ": cannot be written");
      return 0;
    }
    return Usage(("unknown job '" + job + "'").c_str());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", kProgram, error.what());
    return 1;
  }
}
