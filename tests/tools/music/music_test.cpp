// The music tool: note data read (and refused with file and line), MIDI written as the notes say,
// loops cut seamlessly, and effects made at the level they claim.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "tools/music/music.h"

namespace {

using music::ParseScore;
using music::ScoreError;

// Ticks in a quarter note, 480 as the MIDI ticks below show. It divides evenly by 2 and by 3, so
// the eighths (240) and triplet eighths (160) expected here are exact.
constexpr int kQuarter = music::kTicksPerQuarter;

// Returns the refusal's message, or a marker when the text is accepted, so that a missing error
// shows up as a readable mismatch. Exceptions of other types pass through and fail the test.
std::string ErrorOf(const std::string& text) {
  try {
    ParseScore(text, "content/music/Test.yaml");
  } catch (const ScoreError& error) {
    return error.what();
  }
  return "(no error)";
}

// Both sections last two 3/4 bars, so the form A, B, A makes six. A note without a duration takes
// the one before it: F4 is an eighth like E4. The gate of 1 lets the tune's notes sound for their
// full length, while the drums leave it out to show the default.
const char* const kPiece = R"(tempo: 120
meter: 3/4
form: [A, B, A]
tracks:
  - name: Tune
    program: 10
    gate: 1
    sections:
      A:
        - mf C4/4 E4/8 F4 G4/4 | A4/2.
      B:
        - p C5+E5/4. D5/8 E5/4~ | E5/4 r/8t r r G3/8t A3 B3
  - name: Drums
    drums: true
    volume: 70
    pan: -1
    sections:
      A:
        - R | F#2/4 F#2 F#2
      B:
        - R | R
)";

TEST(ScoreReader, ReadsNotesChordsTiesDotsTripletsAndTheForm) {
  const music::Score score = ParseScore(kPiece, "Test.yaml");
  EXPECT_EQ(score.barTicks, 3 * kQuarter);
  EXPECT_EQ(score.lengthTicks, 6 * 3 * kQuarter);
  // Six bars of three quarters are 18 quarters, at 0.5 s each for tempo 120.
  EXPECT_DOUBLE_EQ(score.LengthSeconds(), 9.0);
  ASSERT_EQ(score.tracks.size(), 2u);
  const music::Track& tune = score.tracks[0];
  // Programs are written from 1 and stored from 0, as MIDI sends them.
  EXPECT_EQ(tune.program, 9);
  EXPECT_EQ(tune.channel, 0);
  struct Expected {
    int pitch;
    std::int64_t start;
    std::int64_t length;
    int velocity;
  };
  const std::int64_t b = 2 * 3 * kQuarter;  // where B starts
  // Starts and lengths are in ticks, and a chord's notes share a start, lowest first. The tied E5
  // is one note: it starts two quarters into B, after the dotted chord (1.5) and D5 (0.5), and
  // lasts two quarters across the bar line. Of the second A only the first note is listed; the
  // count further down covers the rest.
  const Expected expected[] = {
      {60, 0, kQuarter, 84}, {64, kQuarter, kQuarter / 2, 84}, {65, 3 * kQuarter / 2, kQuarter / 2, 84},
      {67, 2 * kQuarter, kQuarter, 84}, {69, 3 * kQuarter, 3 * kQuarter, 84},
      // B: a dotted chord, then E5 tied over the bar line, triplet rests and notes.
      {72, b, 3 * kQuarter / 2, 56}, {76, b, 3 * kQuarter / 2, 56}, {74, b + 3 * kQuarter / 2, kQuarter / 2, 56},
      {76, b + 2 * kQuarter, 2 * kQuarter, 56}, {55, b + 5 * kQuarter, kQuarter / 3, 56},
      {57, b + 5 * kQuarter + kQuarter / 3, kQuarter / 3, 56}, {59, b + 5 * kQuarter + 2 * kQuarter / 3, kQuarter / 3, 56},
      // A again.
      {60, 2 * b, kQuarter, 84},
  };
  // Stops here when notes are missing, as the loop would otherwise index past the end.
  ASSERT_GE(tune.notes.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(tune.notes[i].pitch, expected[i].pitch) << i;
    EXPECT_EQ(tune.notes[i].start, expected[i].start) << i;
    EXPECT_EQ(tune.notes[i].length, expected[i].length) << i;
    EXPECT_EQ(tune.notes[i].velocity, expected[i].velocity) << i;
  }
  // A has five notes and B seven: two in the chord, D5, the tied E5 counted once, and three
  // triplets.
  EXPECT_EQ(tune.notes.size(), 5u + 7u + 5u);
  const music::Track& drums = score.tracks[1];
  EXPECT_TRUE(drums.drums);
  // Channel 10 counted from zero, which General MIDI keeps for percussion.
  EXPECT_EQ(drums.channel, 9);
  EXPECT_EQ(drums.pan, 1);
  // Three strokes in A's second bar, played twice; B is silent for the drums.
  ASSERT_EQ(drums.notes.size(), 6u);
  EXPECT_EQ(drums.notes[0].start, 3 * kQuarter);
  EXPECT_EQ(drums.notes[0].length, std::llround(kQuarter * 0.95));  // the default gate
  // The fourth stroke opens the second A's second bar: 12 quarters for A and B, then 3 for the bar
  // of rest.
  EXPECT_EQ(drums.notes[3].start, 2 * b + 3 * kQuarter);
}

// The unmarked velocity is 84. An accent of 10 adds 10 on the first beat, half of that on the
// other beats and nothing between them. In 4/4 that gives E4, on the second beat, 89, while D4
// before it stays at 84. In 6/8 a beat is three eighths long, so F4, the fourth eighth, gets the
// 89. The second track's own accent of 0 overrides the one set for the piece.
TEST(ScoreReader, AccentsLeanOnTheBarsFirstBeatAndLessOnItsOtherBeats) {
  const struct {
    const char* meter;
    const char* bar;
    std::vector<int> velocities;
  } cases[] = {
      {"4/4", "C4/8 D4 E4/4 F4/8 G4 A4/4", {94, 84, 89, 89, 84, 89}},
      {"6/8", "C4/8 D4 E4 F4 G4 A4", {94, 84, 84, 89, 84, 84}},
  };
  for (const auto& c : cases) {
    const music::Score score = ParseScore(std::string("tempo: 100\nmeter: ") + c.meter +
                                              "\naccent: 10\nform: [A]\ntracks:\n  - name: T\n    program: 1\n"
                                              "    sections:\n      A:\n        - " + c.bar + "\n  - name: Flat\n"
                                              "    program: 1\n    accent: 0\n    sections:\n      A:\n        - " + c.bar + "\n",
                                          "Test.yaml");
    std::vector<int> velocities;
    for (const music::Note& note : score.tracks[0].notes) velocities.push_back(note.velocity);
    EXPECT_EQ(velocities, c.velocities) << c.meter;
    for (const music::Note& note : score.tracks[1].notes) EXPECT_EQ(note.velocity, 84) << c.meter;
  }
}

TEST(ScoreReader, RefusesBadNoteDataNamingFileAndLine) {
  const std::string head = "tempo: 100\nmeter: 4/4\nform: [A]\ntracks:\n  - name: Tune\n    program: 1\n    sections:\n      A:\n";
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {head + "        - C4/4 D4 E4 F4\n        - C4/4 D4 E4\n", "Test.yaml:10: track Tune, section A, bar 2 holds 3 beats; 4/4 wants 4"},
      {head + "        - C4/4 H4 E4 F4\n", "Test.yaml:9: track Tune, section A: 'H4' is not a note"},
      {head + "        - C4/3 D4 E4 F4\n", "Test.yaml:9: track Tune, section A: 'C4/3' has no duration"},
      {head + "        - C4/2 D4~ | E4/1\n", "Test.yaml:9: track Tune, section A: a tie from one note runs into 'E4/1'"},
      {head + "        - C4/2 D4~\n", "Test.yaml:9: track Tune, section A: the last note's tie goes nowhere"},
      {head + "        - C4/1 |\n", "Test.yaml:9: track Tune, section A: a line of bars must not end with '|'"},
      {head + "        - C4/2 R\n", "Test.yaml:9: track Tune, section A, bar 1: 'R' rests a whole bar"},
      {"tempo: 100\nmeter: 4/4\nform: [A, B]\ntracks:\n  - name: Tune\n    program: 1\n    sections:\n      A:\n        - R\n",
       "Test.yaml:5: track Tune has no section 'B', which the form plays"},
      {head + "        - R\n  - name: Bass\n    program: 33\n    sections:\n      A:\n        - R | R\n",
       "Test.yaml:14: track Bass, section A lasts 2 bars; the tracks before it make it 1"},
      {"tempo: 100\nmeter: 4/5\nform: [A]\n", "Test.yaml:2: 'meter' must read like 4/4"},
      {"tempo: fast\n", "Test.yaml:1: 'tempo' must be a number, not 'fast'"},
      {"tempo: 100\nmeter: 4/4\nform: [A]\ntracks:\n  - name: Tune\n    program: 129\n", "Test.yaml:6: 'program' is 129"},
      {"tempo: 100\nmeter: 4/4\nform: [A\ntracks: x\n", "Test.yaml:"},
  };
  for (const auto& c : cases) {
    const std::string error = ErrorOf(c.text);
    // The wanted text may stand anywhere in the message, as it starts at the file's bare name
    // while the message has the whole path. The broken YAML case pins no more than that name,
    // leaving the wording open.
    EXPECT_NE(error.find(c.message), std::string::npos) << "got: " << error << "\nwanted: " << c.message;
    // rfind from position 0 can match only at the start, so the message must begin with the full
    // path.
    EXPECT_EQ(error.rfind("content/music/Test.yaml:", 0), 0u) << error;
  }
}

// ---- MIDI ----

struct MidiNote {
  int channel;
  int pitch;
  // Both times are ticks from the start of the track, not the gaps the file stores.
  std::int64_t on;
  // Stays at -1 until the release is read.
  std::int64_t off;
  int velocity;
};

struct ParsedMidi {
  int format = -1;
  int tracks = 0;
  int division = 0;
  std::uint32_t microsPerQuarter = 0;
  std::map<int, int> programs;  // channel -> program
  std::vector<MidiNote> notes;  // in note-on order
  std::vector<std::int64_t> ends;  // end-of-track ticks
};

// Reads n bytes, at most four, with the highest first, as MIDI stores numbers: 07 53 00 gives
// 480000.
std::uint32_t Big(const std::vector<std::uint8_t>& b, std::size_t at, int n) {
  std::uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | b[at + i];
  return v;
}

// A small reader of the files WriteMidi makes (no running status).
ParsedMidi ParseMidi(const std::vector<std::uint8_t>& b) {
  ParsedMidi midi;
  // The checks in this function are EXPECT because ASSERT cannot be used in one that returns a
  // value; reading goes on after a failure.
  EXPECT_EQ(std::string(b.begin(), b.begin() + 4), "MThd");
  midi.format = static_cast<int>(Big(b, 8, 2));
  midi.tracks = static_cast<int>(Big(b, 10, 2));
  midi.division = static_cast<int>(Big(b, 12, 2));
  // The header takes 14 bytes: a four-byte tag, a four-byte length and the three two-byte fields
  // just read.
  std::size_t at = 14;
  for (int t = 0; t < midi.tracks; ++t) {
    EXPECT_EQ(std::string(b.begin() + at, b.begin() + at + 4), "MTrk");
    // The length counts the bytes after the track's own eight-byte tag and length.
    const std::size_t end = at + 8 + Big(b, at + 4, 4);
    at += 8;
    std::int64_t tick = 0;
    // Maps channel and pitch to an index in midi.notes. An index stays good when the vector grows,
    // which a pointer would not.
    std::map<std::pair<int, int>, std::size_t> sounding;
    while (at < end) {
      // A delta holds seven bits a byte, and a set high bit says another byte follows: 83 60 is 3
      // * 128 + 96 = 480.
      std::uint32_t delta = 0;
      while (b[at] & 0x80) delta = (delta << 7) | (b[at++] & 0x7F);
      delta = (delta << 7) | b[at++];
      tick += delta;
      const int status = b[at++];
      if (status == 0xFF) {
        const int type = b[at++];
        // Read as a single byte, which holds for meta events shorter than 128 bytes.
        const int length = b[at++];
        if (type == 0x51) midi.microsPerQuarter = Big(b, at, 3);
        if (type == 0x2F) midi.ends.push_back(tick);
        at += length;
      } else if ((status & 0xF0) == 0x90) {
        // Taken before the push, so it is the new note's index. When a pitch is struck again at
        // the tick where it ends, the release must come first in the file; otherwise it would
        // close the new note and the later release would find nothing.
        sounding[{status & 0x0F, b[at]}] = midi.notes.size();
        midi.notes.push_back({status & 0x0F, b[at], tick, -1, b[at + 1]});
        at += 2;
      } else if ((status & 0xF0) == 0x80) {
        const auto found = sounding.find({status & 0x0F, b[at]});
        EXPECT_NE(found, sounding.end()) << "a release of a note never struck at tick " << tick;
        if (found != sounding.end()) {
          midi.notes[found->second].off = tick;
          sounding.erase(found);
        }
        at += 2;
      } else if ((status & 0xF0) == 0xC0) {
        // A program change has one data byte; the other channel messages read here have two.
        midi.programs[status & 0x0F] = b[at++];
      } else {
        at += 2;  // controllers
      }
    }
    EXPECT_TRUE(sounding.empty()) << "notes left sounding at the end of track " << t;
  }
  return midi;
}

TEST(MidiWriter, StrikesAndReleasesEachNoteAtTheTicksTheNotesSay) {
  // The repeated C4 tests a release and a strike on the same tick. G4/4~ G4/8 must come out as one
  // note of 720 ticks, from 2880 to 3600.
  const music::Score score = ParseScore(
      "tempo: 125\nmeter: 4/4\nform: [A]\ntracks:\n  - name: T\n    program: 14\n    gate: 1\n    sections:\n"
      "      A:\n        - f C4/4 C4 E4+G4/2 | r/2 G4/4~ G4/8 A4\n",
      "Fixture.yaml");
  const ParsedMidi midi = ParseMidi(music::WriteMidi(score));
  EXPECT_EQ(midi.format, 1);
  // A score with one track makes two MIDI tracks.
  EXPECT_EQ(midi.tracks, 2);
  EXPECT_EQ(midi.division, kQuarter);
  // 60,000,000 microseconds a minute / 125 quarters.
  EXPECT_EQ(midi.microsPerQuarter, 480000u);
  EXPECT_EQ(midi.programs.at(0), 13);
  const MidiNote expected[] = {
      {0, 60, 0, 480, 98},      {0, 60, 480, 960, 98},     {0, 64, 960, 1920, 98},
      {0, 67, 960, 1920, 98},   {0, 67, 2880, 3600, 98},   {0, 69, 3600, 3840, 98},
  };
  ASSERT_EQ(midi.notes.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(midi.notes[i].pitch, expected[i].pitch) << i;
    EXPECT_EQ(midi.notes[i].on, expected[i].on) << i;
    EXPECT_EQ(midi.notes[i].off, expected[i].off) << i;
    EXPECT_EQ(midi.notes[i].velocity, expected[i].velocity) << i;
  }
  // Both tracks end at the full two bars, 8 * 480 ticks, including the one without notes.
  EXPECT_EQ(midi.ends, (std::vector<std::int64_t>{3840, 3840}));

  // Repeated for the render and cut short: the second time round starts at the loop's length,
  // and a note still held at the cut is released there.
  const ParsedMidi repeated = ParseMidi(music::WriteMidi(score, {3, 3840 * 2 + 600}));
  // Three rounds cut at tick 8280 hold two full rounds of six notes and the third's first two,
  // which start at 7680 and 8160. The last would end at 8640 but is released at the cut.
  ASSERT_EQ(repeated.notes.size(), 2 * std::size(expected) + 2);
  EXPECT_EQ(repeated.notes[6].on, 3840);
  EXPECT_EQ(repeated.notes[13].on, 3840 * 2 + 480);
  EXPECT_EQ(repeated.notes[13].off, 3840 * 2 + 600);
  EXPECT_EQ(repeated.ends.back(), 3840 * 2 + 600);
}

// ---- clips ----

double Percentile99Step(const music::Clip& clip, int channel) {
  // Collects how far the channel moves from one frame to the next; the clip needs at least two
  // frames. The 99th percentile stands for the largest usual step, so that a few stray jumps do
  // not raise the limit the join is held to.
  std::vector<float> steps;
  const std::size_t c = static_cast<std::size_t>(clip.channels);
  for (std::size_t f = 1; f < clip.Frames(); ++f) {
    steps.push_back(std::fabs(clip.samples[f * c + channel] - clip.samples[(f - 1) * c + channel]));
  }
  // Puts just the wanted rank in its place, which is cheaper than a full sort.
  std::nth_element(steps.begin(), steps.begin() + steps.size() * 99 / 100, steps.end());
  return steps[steps.size() * 99 / 100];
}

// The step heard when the clip starts over, from its last frame back to its first. Samples are
// interleaved, so a channel is an offset within a frame.
double JoinStep(const music::Clip& clip, int channel) {
  const std::size_t c = static_cast<std::size_t>(clip.channels);
  return std::fabs(clip.samples[channel] - clip.samples[(clip.Frames() - 1) * c + channel]);
}

TEST(Loops, ACutLoopRunsFromItsLastFrameIntoItsFirstAsTheRenderDid) {
  // A render whose tone does not come round with the loop: cut plainly, the seam would jump.
  music::Clip render;
  render.channels = 2;
  // The 500 extra frames leave material after the third stretch of 10000 for a cross-fade to use.
  for (int f = 0; f < 3 * 10000 + 500; ++f) {
    const double t = f / 44100.0;
    // 10000 frames hold about 75.2 turns of this tone and 117.3 of the other, so neither ends
    // where it began.
    render.samples.push_back(static_cast<float>(0.5 * std::sin(2 * M_PI * 331.7 * t)));
    render.samples.push_back(static_cast<float>(0.4 * std::sin(2 * M_PI * 517.3 * t + 1)));
  }
  const music::Clip loop = music::CutLoop(render, 10000, 10000, 256);
  ASSERT_EQ(loop.Frames(), 10000u);
  for (int channel = 0; channel < 2; ++channel) {
    const double within = Percentile99Step(loop, channel);
    EXPECT_LE(JoinStep(loop, channel), within * 1.05) << channel;
    // Past the cross-fade it is the render itself.
    EXPECT_EQ(loop.samples[2 * 5000 + channel], render.samples[2 * 15000 + channel]);
  }
  // The loop would end at frame 30000 and its fade needs 600 more, but the render stops at 30500.
  EXPECT_THROW(music::CutLoop(render, 20000, 10000, 600), std::runtime_error);
}

TEST(Effects, EachIsMadeAtTheLevelItClaimsAndEachLoopJoins) {
  for (const music::EffectInfo& info : music::Effects()) {
    SCOPED_TRACE(std::string(info.name));
    std::optional<music::Clip> clip = music::SynthesiseEffect(info.name);
    ASSERT_TRUE(clip);
    EXPECT_GT(clip->Seconds(), 0.1);
    // Changes the clip itself and reports the level it reached; the clip is then measured afresh
    // to check that report.
    const music::LevelResult result = music::LevelClip(*clip, music::kEffectLevelDb);
    const music::Level measured = music::Measure(*clip);
    EXPECT_NEAR(measured.rmsDb, result.after.rmsDb, 0.01);
    EXPECT_LE(measured.peakDb, music::kPeakCeilingDb + 0.01);
    // A clip with high peaks meets the ceiling before the wanted loudness. It must then sit right
    // at the ceiling and may fall short of the level by less than 6 dB.
    if (result.peakLimited) {
      EXPECT_NEAR(measured.peakDb, music::kPeakCeilingDb, 0.01);
      EXPECT_LT(measured.rmsDb, music::kEffectLevelDb);
      EXPECT_GT(measured.rmsDb, music::kEffectLevelDb - 6.0) << "too quiet beside the voices";
    } else {
      EXPECT_NEAR(measured.rmsDb, music::kEffectLevelDb, 0.01);
    }
    if (info.loops) {
      EXPECT_LE(JoinStep(*clip, 0), Percentile99Step(*clip, 0));
    } else {
      // An effect that plays once has to start and end close to silence, or it would click; the
      // end is held ten times tighter.
      EXPECT_LT(std::fabs(clip->samples.front()), 0.01);
      EXPECT_LT(std::fabs(clip->samples.back()), 0.001);
    }
    EXPECT_EQ(music::SynthesiseEffect(info.name)->samples.size(), clip->samples.size());
  }
  // An unknown name gives an empty optional, not an exception.
  EXPECT_FALSE(music::SynthesiseEffect("Kazoo"));
}

// Looks at the files the build produced, so an effect known to the tool but left out of the
// build's list fails here. It needs the generated resources to exist before it runs.
TEST(Effects, TheBuildMakesEveryEffectTheToolKnows) {
  const std::filesystem::path effects = std::filesystem::path(REDHOOD_BINARY_DIR) / "generated/resources/Audio/Effects";
  for (const music::EffectInfo& info : music::Effects()) {
    const std::filesystem::path file = effects / (std::string(info.name) + ".wav");
    ASSERT_TRUE(std::filesystem::exists(file)) << file << ": add it to REDHOOD_EFFECTS in tools/music/CMakeLists.txt";
    const music::Clip clip = music::ReadWav(file);
    EXPECT_EQ(clip.sampleRate, music::kSampleRate);
    EXPECT_LE(music::Measure(clip).peakDb, music::kPeakCeilingDb + 0.01);
  }
}

}  // namespace
