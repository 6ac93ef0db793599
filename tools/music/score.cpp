// The note-data reader.
//
// A piece (content/music/<Piece>.yaml):
//
//   tempo: 112             quarter notes per minute
//   meter: 3/4             beats per bar / beat unit
//   level: -26             optional RMS target in dB (default kMusicLevelDb)
//   accent: 8              optional: velocity added on each bar's first beat, half as much on
//                          its other beats, none between beats (default 0; a track may set its own)
//   form: [A, A, B, A]     the order the sections play in; the loop is the whole form
//   tracks:
//     - name: Melody
//       program: 10        General MIDI program, 1..128 as the GM list numbers them
//       drums: false       optional: the percussion channel (pitches pick the drum)
//       volume: 100        optional, 0..127
//       pan: -0.3          optional, -1 (left) .. 1 (right)
//       reverb: 40         optional, 0..127
//       gate: 0.9          optional: the part of a written note the key is held (default 0.95)
//       velocity: mf       optional: the dynamic each section starts at (default mf)
//       accent: 0          optional: this track's own accent
//       sections:
//         A:
//           - mf G5/4 B5 D6/8 C6 | B5/2. r/4
//
// Each item of a section is one or more bars, parted by "|"; every bar must be full. Tokens:
// a note is a letter A-G, an optional # or b, and an octave (C4 is middle C); a chord joins
// notes with "+" (G3+B3+D4); a rest is "r"; "R" rests a whole bar. A duration follows with "/"
// (1 whole, 2 half, 4 quarter, 8, 16, 32), dots lengthen it by half and half again, and a
// trailing "t" makes it a triplet; without one a note lasts as long as the one before it in the
// same section (a quarter at a section's start). A "~" after a note ties it to the same note
// next. Dynamics (ppp pp p mp mf f ff fff) set the velocity of the notes that follow.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/scene/fast_yaml.h"
#include "tools/music/music.h"

namespace music {
namespace {

using engine::Value;

[[noreturn]] void Fail(const std::string& file, int line, const std::string& problem) {
  throw ScoreError(file + ":" + std::to_string(line) + ": " + problem);
}

struct Reader {
  const std::string& file;

  [[noreturn]] void Fail(const Value& at, const std::string& problem) const {
    music::Fail(file, at.line, problem);
  }

  const Value& Required(const Value& map, std::string_view key, int line) const {
    const Value* value = map.Member(key);
    if (value == nullptr || value->IsNull()) music::Fail(file, line, "missing '" + std::string(key) + "'");
    return *value;
  }

  double Number(const Value& value, std::string_view key, double low, double high) const {
    const auto number = value.IsScalar() ? value.AsNumber() : std::nullopt;
    if (!number) Fail(value, "'" + std::string(key) + "' must be a number, not '" + value.scalar + "'");
    if (*number < low || *number > high) {
      std::ostringstream range;
      range << "'" << key << "' is " << value.scalar << "; it must lie from " << low << " to " << high;
      Fail(value, range.str());
    }
    return *number;
  }

  int Whole(const Value& value, std::string_view key, int low, int high) const {
    const double number = Number(value, key, low, high);
    if (number != std::floor(number)) Fail(value, "'" + std::string(key) + "' must be a whole number");
    return static_cast<int>(number);
  }
};

std::optional<int> Dynamic(std::string_view token) {
  static const std::map<std::string_view, int> velocities = {
      {"ppp", 30}, {"pp", 42}, {"p", 56}, {"mp", 70}, {"mf", 84}, {"f", 98}, {"ff", 112}, {"fff", 124}};
  const auto found = velocities.find(token);
  return found == velocities.end() ? std::nullopt : std::optional<int>(found->second);
}

// "F#4" -> 66; none when not a pitch.
std::optional<int> Pitch(std::string_view text) {
  if (text.empty()) return std::nullopt;
  static constexpr int kClass[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
  const char letter = text[0];
  if (letter < 'A' || letter > 'G') return std::nullopt;
  int pitch = kClass[letter - 'A'];
  std::size_t at = 1;
  if (at < text.size() && (text[at] == '#' || text[at] == 'b')) {
    pitch += text[at] == '#' ? 1 : -1;
    ++at;
  }
  const std::string_view octaveText = text.substr(at);
  int octave = 0;
  const auto [end, error] = std::from_chars(octaveText.data(), octaveText.data() + octaveText.size(), octave);
  if (octaveText.empty() || error != std::errc{} || end != octaveText.data() + octaveText.size()) return std::nullopt;
  pitch += 12 * (octave + 1);
  if (pitch < 0 || pitch > 127) return std::nullopt;
  return pitch;
}

// "/8.", "/4t" -> ticks; none when malformed.
std::optional<std::int64_t> Duration(std::string_view text) {
  if (text.size() < 2 || text[0] != '/') return std::nullopt;
  text.remove_prefix(1);
  int denominator = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), denominator);
  if (error != std::errc{}) return std::nullopt;
  if (denominator != 1 && denominator != 2 && denominator != 4 && denominator != 8 && denominator != 16 &&
      denominator != 32) {
    return std::nullopt;
  }
  std::int64_t base = 4 * kTicksPerQuarter / denominator;
  std::int64_t ticks = base;
  std::string_view rest(end, static_cast<std::size_t>(text.data() + text.size() - end));
  while (!rest.empty() && rest[0] == '.') {
    base /= 2;
    ticks += base;
    rest.remove_prefix(1);
  }
  if (rest == "t") {
    ticks = ticks * 2 / 3;
    rest.remove_prefix(1);
  }
  if (!rest.empty()) return std::nullopt;
  return ticks;
}

std::string Beats(std::int64_t ticks, int beatUnit) {
  const double beats = static_cast<double>(ticks) * beatUnit / (4.0 * kTicksPerQuarter);
  std::ostringstream text;
  text << beats;
  return text.str();
}

// The felt beats of a bar: quarters in 4/4 and 3/4, dotted quarters in 6/8 and 12/8.
std::int64_t BeatTicks(const Score& score) {
  const std::int64_t unit = 4 * kTicksPerQuarter / score.beatUnit;
  const bool compound = score.beatUnit >= 8 && score.beatsPerBar % 3 == 0 && score.beatsPerBar > 3;
  return compound ? 3 * unit : unit;
}

int Accent(const Score& score, std::int64_t intoBar, int accent) {
  if (accent == 0) return 0;
  if (intoBar == 0) return accent;
  return intoBar % BeatTicks(score) == 0 ? accent / 2 : 0;
}

struct TrackSettings {
  double gate = 0.95;
  int velocity = 84;
  int accent = 0;
};

// One section of one track: its notes from the section's start, and its length.
struct SectionNotes {
  std::vector<Note> notes;
  std::int64_t length = 0;
  int line = 0;
};

SectionNotes ReadSection(const Reader& reader, const Score& score, const Value& section,
                         const std::string& where, const TrackSettings& settings) {
  if (!section.IsList() || section.items.empty()) reader.Fail(section, where + " must be a list of bars");
  SectionNotes out;
  out.line = section.line;
  std::int64_t time = 0;
  std::int64_t barStart = 0;
  int bar = 1;
  std::int64_t duration = kTicksPerQuarter;
  int velocity = settings.velocity;
  std::map<int, std::size_t> ties;  // pitch -> index of the note a "~" holds open

  for (const Value& item : section.items) {
    if (!item.IsScalar()) reader.Fail(item, where + ": each item is a line of bars");
    std::string text = item.scalar;
    std::string spaced;
    for (char c : text) {
      if (c == '|') spaced += " | ";
      else spaced += c;
    }
    std::istringstream tokens(spaced);
    std::string token;
    bool barHasSomething = false;
    const auto endBar = [&](bool atItemEnd) {
      if (!barHasSomething) {
        if (atItemEnd) reader.Fail(item, where + ": a line of bars must not end with '|'");
        reader.Fail(item, where + ", bar " + std::to_string(bar) + " is empty");
      }
      if (time - barStart != score.barTicks) {
        reader.Fail(item, where + ", bar " + std::to_string(bar) + " holds " + Beats(time - barStart, score.beatUnit) +
                              " beats; " + std::to_string(score.beatsPerBar) + "/" + std::to_string(score.beatUnit) +
                              " wants " + std::to_string(score.beatsPerBar));
      }
      barStart = time;
      ++bar;
      barHasSomething = false;
    };
    while (tokens >> token) {
      if (token == "|") {
        endBar(false);
        continue;
      }
      if (const auto dynamic = Dynamic(token)) {
        velocity = *dynamic;
        continue;
      }
      barHasSomething = true;
      if (token == "R") {
        if (time != barStart) reader.Fail(item, where + ", bar " + std::to_string(bar) + ": 'R' rests a whole bar and must stand alone in it");
        if (!ties.empty()) reader.Fail(item, where + ": a tie runs into a rest");
        time += score.barTicks;
        continue;
      }
      bool tie = false;
      std::string_view body = token;
      if (body.back() == '~') {
        tie = true;
        body.remove_suffix(1);
      }
      const std::size_t slash = body.find('/');
      if (slash != std::string_view::npos) {
        const auto ticks = Duration(body.substr(slash));
        if (!ticks) reader.Fail(item, where + ": '" + token + "' has no duration this reader knows (/1, /2, /4, /8, /16, /32, dots, t)");
        duration = *ticks;
        body = body.substr(0, slash);
      }
      if (body == "r") {
        if (tie) reader.Fail(item, where + ": a rest cannot be tied");
        if (!ties.empty()) reader.Fail(item, where + ": a tie runs into a rest");
        time += duration;
        continue;
      }
      std::vector<int> pitches;
      std::size_t start = 0;
      while (start <= body.size()) {
        const std::size_t plus = std::min(body.find('+', start), body.size());
        const auto pitch = Pitch(body.substr(start, plus - start));
        if (!pitch) {
          reader.Fail(item, where + ": '" + token + "' is not a note, rest, chord or dynamic");
        }
        pitches.push_back(*pitch);
        start = plus + 1;
      }
      std::map<int, std::size_t> nextTies;
      for (int pitch : pitches) {
        const auto held = ties.find(pitch);
        std::size_t index;
        if (held != ties.end()) {
          index = held->second;
          out.notes[index].length = time + duration - out.notes[index].start;
          ties.erase(held);
        } else {
          index = out.notes.size();
          out.notes.push_back(Note{pitch, time, duration, std::clamp(velocity + Accent(score, time - barStart, settings.accent), 1, 127)});
        }
        if (tie) nextTies[pitch] = index;
      }
      if (!ties.empty()) reader.Fail(item, where + ": a tie from one note runs into '" + token + "', which does not hold it");
      ties = std::move(nextTies);
      time += duration;
    }
    endBar(true);
  }
  if (!ties.empty()) reader.Fail(section.items.back(), where + ": the last note's tie goes nowhere");
  // Notes not tied over sound for the gate's part of their length; legato within a tie.
  for (Note& note : out.notes) {
    note.length = std::max<std::int64_t>(1, static_cast<std::int64_t>(std::llround(note.length * settings.gate)));
  }
  out.length = time;
  return out;
}

}  // namespace

Score ParseScore(std::string_view text, const std::string& file) {
  std::optional<Value> root = engine::ReadYamlSubset(text);
  if (!root) {
    std::string error;
    int line = 0;
    root = engine::ReadYamlFull(text, error, line);
    if (!root) Fail(file, std::max(line, 1), error);
  }
  if (!root->IsMap()) Fail(file, std::max(root->line, 1), "a piece is a map of tempo, meter, form and tracks");
  const Reader reader{file};
  Score score;
  score.file = file;

  score.tempo = reader.Number(reader.Required(*root, "tempo", root->line), "tempo", 20, 300);
  const Value& meter = reader.Required(*root, "meter", root->line);
  {
    const std::string& m = meter.scalar;
    const std::size_t slash = m.find('/');
    int top = 0;
    int bottom = 0;
    const bool parsed = slash != std::string::npos &&
                        std::from_chars(m.data(), m.data() + slash, top).ptr == m.data() + slash &&
                        std::from_chars(m.data() + slash + 1, m.data() + m.size(), bottom).ptr == m.data() + m.size();
    if (!parsed || top < 1 || top > 16 || (bottom != 2 && bottom != 4 && bottom != 8 && bottom != 16)) {
      reader.Fail(meter, "'meter' must read like 4/4, 3/4 or 6/8, not '" + m + "'");
    }
    score.beatsPerBar = top;
    score.beatUnit = bottom;
    score.barTicks = static_cast<std::int64_t>(top) * 4 * kTicksPerQuarter / bottom;
  }
  if (const Value* level = root->Member("level")) score.level = reader.Number(*level, "level", -60, -1);
  int pieceAccent = 0;
  if (const Value* accent = root->Member("accent")) pieceAccent = reader.Whole(*accent, "accent", 0, 40);

  const Value& form = reader.Required(*root, "form", root->line);
  if (!form.IsList() || form.items.empty()) reader.Fail(form, "'form' must be a list of section names, like [A, A, B, A]");
  const Value& tracks = reader.Required(*root, "tracks", root->line);
  if (!tracks.IsList() || tracks.items.empty()) reader.Fail(tracks, "'tracks' must be a list of tracks");

  std::map<std::string, std::int64_t> sectionLengths;  // the first track to define one sets it
  int nextChannel = 0;
  for (const Value& trackValue : tracks.items) {
    if (!trackValue.IsMap()) reader.Fail(trackValue, "each track is a map with a name, a program and sections");
    Track track;
    track.name = reader.Required(trackValue, "name", trackValue.line).scalar;
    for (const Track& other : score.tracks) {
      if (other.name == track.name) reader.Fail(trackValue, "a second track named '" + track.name + "'");
    }
    if (const Value* drums = trackValue.Member("drums")) {
      const auto flag = drums->AsBool();
      if (!flag) reader.Fail(*drums, "'drums' must be true or false");
      track.drums = *flag;
    }
    if (track.drums) {
      track.channel = 9;
      if (const Value* program = trackValue.Member("program")) track.program = reader.Whole(*program, "program", 1, 128) - 1;
    } else {
      track.program = reader.Whole(reader.Required(trackValue, "program", trackValue.line), "program", 1, 128) - 1;
      if (nextChannel == 9) ++nextChannel;
      if (nextChannel > 15) reader.Fail(trackValue, "more tracks than MIDI has channels (15 and the drums)");
      track.channel = nextChannel++;
    }
    if (const Value* volume = trackValue.Member("volume")) track.volume = reader.Whole(*volume, "volume", 0, 127);
    if (const Value* pan = trackValue.Member("pan")) {
      track.pan = static_cast<int>(std::lround(64 + reader.Number(*pan, "pan", -1, 1) * 63));
    }
    if (const Value* reverb = trackValue.Member("reverb")) track.reverb = reader.Whole(*reverb, "reverb", 0, 127);
    TrackSettings settings;
    settings.accent = pieceAccent;
    if (const Value* accent = trackValue.Member("accent")) settings.accent = reader.Whole(*accent, "accent", 0, 40);
    if (const Value* gate = trackValue.Member("gate")) settings.gate = reader.Number(*gate, "gate", 0.05, 1);
    if (const Value* velocity = trackValue.Member("velocity")) {
      const auto dynamic = Dynamic(velocity->scalar);
      if (!dynamic) reader.Fail(*velocity, "'velocity' must be a dynamic: ppp, pp, p, mp, mf, f, ff or fff");
      settings.velocity = *dynamic;
    }

    const Value& sections = reader.Required(trackValue, "sections", trackValue.line);
    if (!sections.IsMap()) reader.Fail(sections, "'sections' must map section names to bars");
    std::map<std::string, SectionNotes> read;
    for (const auto& [name, section] : sections.members) {
      const std::string where = "track " + track.name + ", section " + name;
      SectionNotes notes = ReadSection(reader, score, section, where, settings);
      const auto known = sectionLengths.find(name);
      if (known == sectionLengths.end()) {
        sectionLengths[name] = notes.length;
      } else if (known->second != notes.length) {
        reader.Fail(section, where + " lasts " + std::to_string(notes.length / score.barTicks) +
                                 " bars; the tracks before it make it " + std::to_string(known->second / score.barTicks));
      }
      read.emplace(name, std::move(notes));
    }
    std::int64_t offset = 0;
    for (const Value& entry : form.items) {
      const auto found = read.find(entry.scalar);
      if (found == read.end()) {
        reader.Fail(trackValue, "track " + track.name + " has no section '" + entry.scalar + "', which the form plays");
      }
      for (Note note : found->second.notes) {
        note.start += offset;
        track.notes.push_back(note);
      }
      offset += found->second.length;
    }
    if (!score.tracks.empty() && offset != score.lengthTicks) {
      reader.Fail(trackValue, "track " + track.name + " runs a different length from the tracks before it");
    }
    score.lengthTicks = offset;
    std::stable_sort(track.notes.begin(), track.notes.end(),
                     [](const Note& a, const Note& b) { return a.start < b.start; });
    score.tracks.push_back(std::move(track));
  }
  return score;
}

Score ReadScore(const std::filesystem::path& file) {
  std::ifstream stream(file, std::ios::binary);
  if (!stream) throw ScoreError(file.string() + ":1: cannot be read");
  std::ostringstream text;
  text << stream.rdbuf();
  return ParseScore(text.str(), file.string());
}

}  // namespace music
