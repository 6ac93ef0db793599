// Music and sound effects, made at build time.
//
// The game's music is written as note data (content/music/<Piece>.yaml: a tempo, a meter, a form
// of named sections, and tracks that each play one General MIDI instrument), turned into a
// Standard MIDI File here, rendered by FluidSynth with a General MIDI sound font, made into a
// seamless loop and levelled. The sound effects are synthesised here from code. Both land as
// 16-bit WAV files below the generated content root (resources/Audio/Music/<Piece>.wav,
// resources/Audio/Effects/<Name>.wav), where the game loads them by resource path.
//
// Levels: every clip is levelled to an RMS target, the gain capped so that the peak stays at or
// below -1 dBFS. Effects sit with the voices at -20 dB RMS; music sits a little under them, at
// -24 dB RMS, so a line spoken over it stays clear.
//
// Depends on engine/core (the scene files' YAML readers) and libsndfile. Starts no program
// itself except FluidSynth, from RenderPiece, with an argument vector.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace music {

inline constexpr double kMusicLevelDb = -24.0;   // RMS target of a music loop
inline constexpr double kEffectLevelDb = -20.0;  // RMS target of an effect, as the voices
inline constexpr double kPeakCeilingDb = -1.0;   // no clip peaks above this
inline constexpr int kSampleRate = 44100;

// ---- note data ----

// Bad note data: the message starts "FILE:LINE: ".
class ScoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr int kTicksPerQuarter = 480;

struct Note {
  int pitch = 60;             // MIDI note number (C4, middle C, is 60)
  std::int64_t start = 0;     // ticks from the piece's start
  std::int64_t length = 0;    // ticks the key is held
  int velocity = 80;          // 1..127
};

struct Track {
  std::string name;
  int program = 0;      // General MIDI program, 0-based as MIDI sends it (the file writes 1..128)
  bool drums = false;   // plays on the percussion channel; pitches pick the drum
  int channel = 0;      // 0..15, assigned by the reader (9 only for drums)
  int volume = 100;     // controller 7
  int pan = 64;         // controller 10: 0 left, 64 centre, 127 right
  int reverb = 40;      // controller 91
  std::vector<Note> notes;  // in start order
};

struct Score {
  std::string file;             // as given to ReadScore, for messages
  double tempo = 100.0;         // quarter notes per minute
  int beatsPerBar = 4;          // meter numerator
  int beatUnit = 4;             // meter denominator (a power of two)
  std::int64_t barTicks = 0;
  std::int64_t lengthTicks = 0; // the whole loop
  std::optional<double> level;  // RMS target in dB, when the piece sets its own
  std::vector<Track> tracks;

  double SecondsPerTick() const { return 60.0 / (tempo * kTicksPerQuarter); }
  double LengthSeconds() const { return static_cast<double>(lengthTicks) * SecondsPerTick(); }
};

// Reads note data. `file` names the text in messages. Throws ScoreError naming file and line.
Score ParseScore(std::string_view text, const std::string& file);
Score ReadScore(const std::filesystem::path& file);

// ---- MIDI ----

struct MidiOptions {
  int repeats = 1;             // the loop written this many times in a row
  std::int64_t endTick = -1;   // where the file ends (notes cut there); -1: after the repeats
};

// A Standard MIDI File (format 1, kTicksPerQuarter ticks per quarter): a conductor track with
// the tempo and meter, then one track per score track with its name, program, volume, pan and
// reverb, and its notes. At one tick a note's release comes before a new strike.
std::vector<std::uint8_t> WriteMidi(const Score& score, const MidiOptions& options = {});

// ---- clips ----

struct Clip {
  int channels = 1;
  int sampleRate = kSampleRate;
  std::vector<float> samples;  // interleaved

  std::size_t Frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
  double Seconds() const { return static_cast<double>(Frames()) / sampleRate; }
};

struct Level {
  double rmsDb = -200.0;   // over every sample of every channel
  double peakDb = -200.0;  // largest absolute sample
};

Level Measure(const Clip& clip);

struct LevelResult {
  Level before;
  Level after;
  double gainDb = 0.0;
  bool peakLimited = false;  // the peak ceiling, not the RMS target, set the gain
};

// Scales the clip to `targetRmsDb`, or less where the peak would pass `peakCeilingDb`.
LevelResult LevelClip(Clip& clip, double targetRmsDb, double peakCeilingDb = kPeakCeilingDb);

// Cuts a seamless loop of `loopFrames` frames starting at `startFrame` from a render that plays
// the loop at least twice from there on: the loop's first `crossfadeFrames` fade from what
// follows its end (the next time round) into its own start, so its last frame runs on into its
// first as it did in the render. The tails of notes that ring over the loop's end come from the
// time round before, so they are part of the loop. Throws std::runtime_error when the render is
// too short.
Clip CutLoop(const Clip& render, std::size_t startFrame, std::size_t loopFrames,
             std::size_t crossfadeFrames);

Clip ReadWav(const std::filesystem::path& file);           // throws std::runtime_error
void WriteWav(const std::filesystem::path& file, const Clip& clip);  // 16-bit PCM; throws

// ---- rendering a piece ----

struct RenderSettings {
  std::filesystem::path fluidsynth;  // the program
  std::filesystem::path soundFont;   // a General MIDI .sf2
  std::filesystem::path workDir;     // for the MIDI file and FluidSynth's raw render
};

struct RenderResult {
  double seconds = 0.0;
  LevelResult level;
};

// Writes the piece's MIDI, has FluidSynth render it, cuts the loop, levels it (the piece's own
// level, else kMusicLevelDb) and writes `out`. Throws ScoreError or std::runtime_error.
RenderResult RenderPiece(const Score& score, const RenderSettings& settings,
                         const std::filesystem::path& out);

// ---- effects ----

struct EffectInfo {
  std::string_view name;  // the resource name under Audio/Effects/
  bool loops;             // made to be played looping: its last sample runs on into its first
  std::string_view what;
};

const std::vector<EffectInfo>& Effects();

// Synthesises the effect (not yet levelled), mono at kSampleRate; none for an unknown name.
// The same name always gives the same samples.
std::optional<Clip> SynthesiseEffect(std::string_view name);

}  // namespace music
