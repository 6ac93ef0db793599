// redhood_voices: speaks the phrase tables' spoken audio entries in each character's voice.
//
//   redhood_voices --content DIR [--content DIR ...] --out DIR --voices FILE [--stress FILE]
//                  [--english-words FILE] [--jobs N] [--list] [--festival PATH] [--hts-engine PATH] [--hts-voices DIR]
//                  [--flite PATH] [--rubberband PATH] [--sox PATH] [--espeak PATH]
//
// For every table under DIR/phrases/ and every audio row whose entry in a language is "=KEY"
// (the text row KEY in that language) or "say:TEXT", writes
// OUT/resources/Voices/<table>/<Language>/<key>.wav in the voice of the row's character (its
// `voice` column; the narrator when empty). The voice table (FILE, described in its own header)
// says which engine speaks each character in each language, with which settings, and which
// espeak-ng settings stand in when a program of that engine is missing. --list prints what would
// be spoken (clip, character, language, voice, spoken text; tab-separated) and makes nothing.
//
// Sections: files and tables · the voice table · spoken text · programs · one clip · main.
//
// One clip is made in a work folder of its own (OUT/voices-work/...): the engine writes a WAV at
// its own rate; rubberband shifts its pitch when the voice asks for it (at 44.1 kHz); sox
// resamples it to 22,050 Hz mono; then it is levelled here with libsndfile to -20 dB RMS, the
// gain capped so that the peak stays at or below -1 dBFS, and written as 16-bit PCM. Without sox
// the clip keeps the engine's rate (the game's mixer resamples).
//
// Text reaches every engine through a file and every program is started directly with its
// arguments (never through a shell), so no phrase can change what runs; festival's text sits in a
// Scheme string with `\` and `"` escaped. Bulgarian text is spoken with the stress table applied
// (whole words replaced by espeak-ng phonemes), English text with the word table (whole words
// respelled where festival and flite would spell them out); the shown text is never touched.
//
// Only what changed is spoken again: beside each clip a stamp file holds the engine, settings,
// word-table entries and text it was made from. Clips that no table asks for any more are removed.
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/l10n/l10n.h"
#include "tools/voices/run_program.h"

namespace {

namespace fs = std::filesystem;

// What every clip is made to: the level the voices, music and effects share, and the rate.
constexpr double kTargetRmsDb = -20.0;
constexpr double kPeakCeilingDb = -1.0;
constexpr int kClipRate = 22050;
// Changes whenever the way a clip is made after its engine changes, so every clip is made again.
constexpr const char* kPipeline = "shift at 44100 Hz; level -20 dB RMS, peak <= -1 dBFS, 22050 Hz mono 16-bit";

// ---- files and tables ----

std::optional<std::string> ReadFile(const fs::path& file) {
  std::ifstream stream(file, std::ios::binary);
  if (!stream) return std::nullopt;
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}

bool WriteFile(const fs::path& file, const std::string& text) {
  std::ofstream stream(file, std::ios::binary | std::ios::trunc);
  stream << text;
  return static_cast<bool>(stream);
}

std::vector<std::string> SplitCommas(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream stream(line);
  std::string field;
  while (std::getline(stream, field, ',')) fields.push_back(field);
  if (!line.empty() && line.back() == ',') fields.emplace_back();
  return fields;
}

std::vector<std::string> SplitSpaces(const std::string& text) {
  std::vector<std::string> words;
  std::stringstream stream(text);
  std::string word;
  while (stream >> word) words.push_back(word);
  return words;
}

// Calls `row(line number, fields)` for each data row of a small comma-separated table: lines
// that are empty or start with '#' are skipped, and so is the first other line, the header.
template <typename Row>
bool ReadRows(const fs::path& file, const char* what, Row row) {
  const auto text = ReadFile(file);
  if (!text) {
    std::fprintf(stderr, "voices: %s: cannot read the %s\n", file.c_str(), what);
    return false;
  }
  std::stringstream lines(*text);
  std::string line;
  int number = 0;
  bool header = true;
  bool ok = true;
  while (std::getline(lines, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.starts_with('#')) continue;
    if (header) {
      header = false;
      continue;
    }
    ok = row(number, SplitCommas(line)) && ok;
  }
  return ok;
}

// ---- the voice table ----

enum class Engine { Hts, Flite, Espeak };

const char* EngineName(Engine engine) {
  switch (engine) {
    case Engine::Hts: return "hts";
    case Engine::Flite: return "flite";
    case Engine::Espeak: return "espeak";
  }
  return "?";
}

struct Voice {
  Engine engine = Engine::Espeak;
  std::map<std::string, std::string> settings;  // checked for the engine when read

  std::string Setting(const std::string& key) const {
    auto it = settings.find(key);
    return it == settings.end() ? std::string() : it->second;
  }
  // "hts fm=2 a=0.47 voice=cmu_us_slt_arctic_hts": what the voice is, for stamps and messages.
  std::string Describe() const {
    std::string text = EngineName(engine);
    for (const auto& [key, value] : settings) text += " " + key + "=" + value;
    return text;
  }
};

struct CharacterVoice {
  Voice voice;
  std::optional<Voice> fallback;  // espeak-ng, when a program of the voice's engine is missing
};

// character -> language -> voice
using VoiceTable = std::map<std::string, std::map<std::string, CharacterVoice>>;

bool IsNumber(const std::string& text, double low, double high) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() && value >= low && value <= high;
}

// Names that go into a program's arguments or festival's Scheme code: letters, digits, _ + -.
bool IsName(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '+' || c == '-';
  });
}

// Parses "key=value key=value" for `engine`; on a problem returns none and says what in `error`.
std::optional<Voice> ParseVoice(Engine engine, const std::string& text, std::string& error) {
  struct Key {
    const char* name;
    double low, high;  // a number in [low, high]; low > high: a name
  };
  static const std::map<Engine, std::vector<Key>> kKeys = {
      {Engine::Hts, {{"voice", 1, 0}, {"fm", -24, 24}, {"a", 0, 0.99}, {"r", 0.25, 4}, {"shift", -12, 12}}},
      {Engine::Flite, {{"voice", 1, 0}, {"stretch", 0.25, 4}, {"shift", -12, 12}}},
      {Engine::Espeak, {{"voice", 1, 0}, {"pitch", 0, 99}, {"speed", 80, 450}, {"shift", -12, 12}}},
  };
  Voice voice;
  voice.engine = engine;
  for (const std::string& pair : SplitSpaces(text)) {
    const auto equals = pair.find('=');
    const std::string key = pair.substr(0, equals);
    const std::string value = equals == std::string::npos ? std::string() : pair.substr(equals + 1);
    const auto& keys = kKeys.at(engine);
    auto known = std::find_if(keys.begin(), keys.end(), [&](const Key& k) { return key == k.name; });
    if (known == keys.end()) {
      error = "unknown " + std::string(EngineName(engine)) + " setting '" + key + "'";
      return std::nullopt;
    }
    const bool name = known->low > known->high;
    if (name ? !IsName(value) : !IsNumber(value, known->low, known->high)) {
      error = "bad value '" + value + "' for " + key;
      return std::nullopt;
    }
    voice.settings[key] = value;
  }
  if (voice.Setting("voice").empty()) {
    error = "no voice=NAME";
    return std::nullopt;
  }
  return voice;
}

std::optional<VoiceTable> ReadVoiceTable(const fs::path& file) {
  VoiceTable table;
  const bool ok = ReadRows(file, "voice table", [&](int line, const std::vector<std::string>& fields) {
    auto fail = [&](const std::string& problem) {
      std::fprintf(stderr, "voices: %s:%d: %s\n", file.c_str(), line, problem.c_str());
      return false;
    };
    if (fields.size() != 5) return fail("expected character,language,engine,settings,fallback");
    if (!engine::Localization::IsLanguage(fields[1])) return fail("unknown language '" + fields[1] + "'");
    std::optional<Engine> engine;
    for (Engine e : {Engine::Hts, Engine::Flite, Engine::Espeak}) {
      if (fields[2] == EngineName(e)) engine = e;
    }
    if (!engine) return fail("unknown engine '" + fields[2] + "' (hts, flite or espeak)");
    std::string error;
    CharacterVoice entry;
    auto voice = ParseVoice(*engine, fields[3], error);
    if (!voice) return fail(error);
    entry.voice = *voice;
    if (!fields[4].empty()) {
      entry.fallback = ParseVoice(Engine::Espeak, fields[4], error);
      if (!entry.fallback) return fail("fallback: " + error);
    }
    if (table[fields[0]].contains(fields[1])) return fail("a second row for " + fields[0] + " in " + fields[1]);
    table[fields[0]][fields[1]] = std::move(entry);
    return true;
  });
  if (!ok) return std::nullopt;
  return table;
}

// ---- spoken text ----

// Decodes UTF-8 into code points (a bad byte becomes U+FFFD) and back.
std::u32string DecodeUtf8(const std::string& text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const int length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (length == 0 || i + length > text.size()) {
      out.push_back(0xFFFD);
      ++i;
      continue;
    }
    char32_t point = length == 1 ? c : c & (0x7F >> length);
    for (int k = 1; k < length; ++k) point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
    out.push_back(point);
    i += length;
  }
  return out;
}

std::string EncodeUtf8(const std::u32string& text) {
  std::string out;
  for (char32_t c : text) {
    if (c < 0x80) {
      out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (c >> 6)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (c >> 12)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (c >> 18)));
      out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  return out;
}

// Letters of a word: Latin and Cyrillic letters, and the combining stress mark a writer may add.
bool IsWordLetter(char32_t c) {
  return (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= 0x400 && c <= 0x4FF) || c == 0x301;
}

char32_t LowerCase(char32_t c) {
  if (c >= U'A' && c <= U'Z') return c + 0x20;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;  // А..Я
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;  // Ѐ..Џ, among them Ѝ
  return c;
}

std::u32string LowerCase(std::u32string word) {
  std::transform(word.begin(), word.end(), word.begin(), [](char32_t c) { return LowerCase(c); });
  return word;
}

// Words said otherwise than written: lower-case word -> what the engine is given instead.
// Bulgarian rows hold espeak-ng phonemes, given as [[phonemes]]; English rows hold a respelling.
struct WordTable {
  std::map<std::u32string, std::string> words;
  bool phonemes = false;
};

std::optional<WordTable> ReadWordTable(const fs::path& file, bool phonemes) {
  WordTable table;
  table.phonemes = phonemes;
  const char* what = phonemes ? "stress table" : "word table";
  const bool ok = ReadRows(file, what, [&](int line, const std::vector<std::string>& fields) {
    auto fail = [&](const std::string& problem) {
      std::fprintf(stderr, "voices: %s:%d: %s\n", file.c_str(), line, problem.c_str());
      return false;
    };
    if (fields.size() != 2) return fail(phonemes ? "expected word,phonemes" : "expected word,says");
    const std::u32string word = LowerCase(DecodeUtf8(fields[0]));
    if (word.empty() || !std::all_of(word.begin(), word.end(), IsWordLetter)) {
      return fail("'" + fields[0] + "' is not one word");
    }
    const std::string& says = fields[1];
    const bool plain = std::all_of(says.begin(), says.end(), [&](char c) {
      return c >= ' ' && c < 0x7F && c != '[' && c != ']' && (c != ' ' || !phonemes);
    });
    if (says.empty() || !plain) {
      return fail(std::string(phonemes ? "phonemes" : "respelling") + " '" + says + "' must be printable ASCII without [ ]");
    }
    if (!table.words.emplace(word, says).second) return fail("'" + fields[0] + "' is in the table twice");
    return true;
  });
  if (!ok) return std::nullopt;
  return table;
}

// Replaces each whole word found in `table` (any case) by what it says, leaving everything
// between words as it is. Adds each entry used to `used` ("word=says").
std::string ReplaceWords(const std::string& text, const WordTable& table, std::set<std::string>& used) {
  const std::u32string points = DecodeUtf8(text);
  std::string out;
  std::size_t i = 0;
  while (i < points.size()) {
    std::size_t end = i;
    const bool letters = IsWordLetter(points[i]);
    while (end < points.size() && IsWordLetter(points[end]) == letters) ++end;
    const std::u32string piece = points.substr(i, end - i);
    auto entry = letters ? table.words.find(LowerCase(piece)) : table.words.end();
    if (entry == table.words.end()) {
      out += EncodeUtf8(piece);
    } else {
      out += table.phonemes ? "[[" + entry->second + "]]" : entry->second;
      used.insert(EncodeUtf8(entry->first) + "=" + entry->second);
    }
    i = end;
  }
  return out;
}

// What festival and flite can read: "…" as three dots (festival reads the character as noise),
// typographic quotes as plain ones, lines joined.
std::string PlainPunctuation(std::string text) {
  static const std::pair<const char*, const char*> kReplacements[] = {
      {"\u2026", "..."}, {"\u2019", "'"}, {"\u2018", "'"}, {"\u201C", "\""}, {"\u201D", "\""},
      {"\u2013", "-"},   {"\u2014", "-"}, {"\n", " "},     {"\r", " "},
  };
  for (const auto& [from, to] : kReplacements) {
    const std::string needle = from;
    for (std::size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + std::strlen(to))) {
      text.replace(at, needle.size(), to);
    }
  }
  return text;
}

// `text` as a Scheme string literal, quotes included.
std::string SchemeString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out.push_back('\\');
    out.push_back(c);
  }
  return out + "\"";
}

// ---- programs ----

struct Programs {
  std::map<std::string, fs::path> found;  // program name -> where it is; absent when missing
  fs::path htsVoices = "/usr/share/festival/voices";

  const fs::path* Find(const std::string& name) const {
    auto it = found.find(name);
    return it == found.end() ? nullptr : &it->second;
  }
  // The .htsvoice file of a festival HTS voice, e.g. .../us/cmu_us_slt_arctic_hts/hts/cmu_us_slt_arctic_hts.htsvoice.
  std::optional<fs::path> HtsVoiceFile(const std::string& voice) const {
    std::error_code error;
    for (const auto& language : fs::directory_iterator(htsVoices, error)) {
      const fs::path file = language.path() / voice / "hts" / (voice + ".htsvoice");
      if (fs::is_regular_file(file, error)) return file;
    }
    return std::nullopt;
  }
  // What is missing for `voice` to speak; empty when it can.
  std::string Missing(const Voice& voice) const {
    std::vector<std::string> missing;
    auto need = [&](const char* program) {
      if (!Find(program)) missing.push_back(program);
    };
    switch (voice.engine) {
      case Engine::Hts:
        need("festival");
        need("hts_engine");
        if (!HtsVoiceFile(voice.Setting("voice"))) missing.push_back("the voice " + voice.Setting("voice"));
        break;
      case Engine::Flite: need("flite"); break;
      case Engine::Espeak: need("espeak-ng"); break;
    }
    if (!voice.Setting("shift").empty()) need("rubberband");
    std::string text;
    for (const auto& m : missing) text += (text.empty() ? "" : ", ") + m;
    return text;
  }
};

// ---- one clip ----

struct Job {
  std::string name;  // "LevelTransitionScene/English/SPEAKER_SCENEONE", for progress and messages
  std::string character;
  std::string language;
  fs::path wav;
  fs::path stamp;
  Voice voice;        // the voice that speaks it (the fallback when the engine is missing)
  std::string text;   // what the engine is given
  std::string stampText;
};

// Levels `in` to the shared level and writes it as 16-bit mono PCM to `out`. On a problem
// returns false and says what in `error`.
bool Level(const fs::path& in, const fs::path& out, std::string& error) {
  SF_INFO info{};
  SNDFILE* file = sf_open(in.c_str(), SFM_READ, &info);
  if (!file) {
    error = "cannot read " + in.string() + ": " + sf_strerror(nullptr);
    return false;
  }
  std::vector<float> frames(static_cast<std::size_t>(info.frames) * static_cast<std::size_t>(info.channels));
  const sf_count_t read = sf_readf_float(file, frames.data(), info.frames);
  sf_close(file);
  std::vector<float> mono(static_cast<std::size_t>(read));
  for (sf_count_t f = 0; f < read; ++f) {
    float sum = 0;
    for (int c = 0; c < info.channels; ++c) sum += frames[static_cast<std::size_t>(f * info.channels + c)];
    mono[static_cast<std::size_t>(f)] = sum / static_cast<float>(info.channels);
  }
  double squares = 0;
  double peak = 0;
  for (float sample : mono) {
    squares += static_cast<double>(sample) * sample;
    peak = std::max(peak, static_cast<double>(std::fabs(sample)));
  }
  if (mono.empty() || peak <= 0) {
    error = "the engine made silence";
    return false;
  }
  const double rmsDb = 10.0 * std::log10(squares / static_cast<double>(mono.size()));
  const double peakDb = 20.0 * std::log10(peak);
  const double gainDb = std::min(kTargetRmsDb - rmsDb, kPeakCeilingDb - peakDb);
  const float gain = static_cast<float>(std::pow(10.0, gainDb / 20.0));
  for (float& sample : mono) sample *= gain;

  SF_INFO outInfo{};
  outInfo.samplerate = info.samplerate;
  outInfo.channels = 1;
  outInfo.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* output = sf_open(out.c_str(), SFM_WRITE, &outInfo);
  if (!output) {
    error = "cannot write " + out.string() + ": " + sf_strerror(nullptr);
    return false;
  }
  sf_command(output, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  const sf_count_t written = sf_writef_float(output, mono.data(), static_cast<sf_count_t>(mono.size()));
  sf_close(output);
  if (written != static_cast<sf_count_t>(mono.size())) {
    error = "cannot write " + out.string();
    return false;
  }
  return true;
}

// Speaks one clip in `work` (an empty folder of its own) and moves it into place with its stamp.
bool Make(const Job& job, const Programs& programs, const fs::path& work, std::string& error) {
  const fs::path log = work / "log.txt";
  const fs::path textFile = work / "text.txt";
  const fs::path raw = work / "raw.wav";
  auto run = [&](const char* program, const std::vector<std::string>& arguments) {
    if (voices::RunProgram(*programs.Find(program), arguments, &log, voices::Errors::WithOutput)) return true;
    error = std::string(program) + " failed";
    return false;
  };
  if (!WriteFile(textFile, job.text)) {
    error = "cannot write " + textFile.string();
    return false;
  }
  const Voice& voice = job.voice;
  switch (voice.engine) {
    case Engine::Hts: {
      // festival writes the utterance's labels and stops there; hts_engine vocodes them, which,
      // unlike festival's own HTS, applies the pitch and vocal-tract settings.
      const fs::path script = work / "utterance.scm";
      const fs::path labels = work / "utterance.lab";
      const std::string code = "(voice_" + voice.Setting("voice") + ")\n" +
                               "(Parameter.set 'Synth_Method (lambda (utt) utt))\n" +
                               "(set! redhood_utterance (utt.synth (Utterance Text " + SchemeString(job.text) + ")))\n" +
                               "(hts_dump_feats redhood_utterance hts_feats_list " + SchemeString(labels.string()) + ")\n";
      if (!WriteFile(script, code)) {
        error = "cannot write " + script.string();
        return false;
      }
      if (!run("festival", {"-b", script.string()})) return false;
      std::vector<std::string> arguments = {"-m", programs.HtsVoiceFile(voice.Setting("voice"))->string()};
      for (const char* key : {"fm", "a", "r"}) {
        if (!voice.Setting(key).empty()) arguments.insert(arguments.end(), {std::string("-") + key, voice.Setting(key)});
      }
      arguments.insert(arguments.end(), {"-ow", raw.string(), labels.string()});
      if (!run("hts_engine", arguments)) return false;
      break;
    }
    case Engine::Flite: {
      std::vector<std::string> arguments = {"-voice", voice.Setting("voice")};
      if (!voice.Setting("stretch").empty()) arguments.insert(arguments.end(), {"--setf", "duration_stretch=" + voice.Setting("stretch")});
      arguments.insert(arguments.end(), {"-f", textFile.string(), "-o", raw.string()});
      if (!run("flite", arguments)) return false;
      break;
    }
    case Engine::Espeak: {
      std::vector<std::string> arguments = {"-v", voice.Setting("voice")};
      if (!voice.Setting("pitch").empty()) arguments.insert(arguments.end(), {"-p", voice.Setting("pitch")});
      if (!voice.Setting("speed").empty()) arguments.insert(arguments.end(), {"-s", voice.Setting("speed")});
      arguments.insert(arguments.end(), {"-w", raw.string(), "-f", textFile.string()});
      if (!run("espeak-ng", arguments)) return false;
      break;
    }
  }
  fs::path current = raw;
  if (!voice.Setting("shift").empty()) {
    // rubberband keeps the formants far better at 44.1 kHz than at flite's 16 kHz (the
    // recogniser's word error rate on the shifted wolf drops by about 4 points).
    if (programs.Find("sox")) {
      const fs::path wide = work / "wide.wav";
      if (!run("sox", {current.string(), "-e", "floating-point", "-b", "32", wide.string(), "rate", "-v", "44100"})) return false;
      current = wide;
    }
    const fs::path shifted = work / "shifted.wav";
    if (!run("rubberband", {"-q", "--fine", "-F", "-p", voice.Setting("shift"), current.string(), shifted.string()})) return false;
    current = shifted;
  }
  if (programs.Find("sox")) {
    const fs::path resampled = work / "resampled.wav";
    if (!run("sox", {current.string(), "-e", "floating-point", "-b", "32", resampled.string(), "channels", "1", "rate",
                     "-v", std::to_string(kClipRate)})) {
      return false;
    }
    current = resampled;
  }
  const fs::path levelled = work / "levelled.wav";
  if (!Level(current, levelled, error)) return false;

  std::error_code fsError;
  fs::create_directories(job.wav.parent_path(), fsError);
  fs::rename(levelled, job.wav, fsError);
  if (fsError || !WriteFile(job.stamp, job.stampText)) {
    error = "cannot write " + job.wav.string();
    return false;
  }
  return true;
}

// The end of the failed program's output, for the message about it.
std::string LogTail(const fs::path& log) {
  const std::string text = ReadFile(log).value_or("");
  return text.size() > 600 ? "..." + text.substr(text.size() - 600) : text;
}

// Makes the clips, `parallel` at a time, printing each as it is done. True when all worked.
bool MakeAll(const std::vector<const Job*>& jobs, const Programs& programs, const fs::path& workRoot, int parallel) {
  std::atomic<std::size_t> next = 0;
  std::atomic<std::size_t> done = 0;
  std::atomic<bool> ok = true;
  std::mutex printing;
  auto worker = [&](int index) {
    const fs::path work = workRoot / std::to_string(index);
    for (std::size_t i = next++; i < jobs.size(); i = next++) {
      const Job& job = *jobs[i];
      std::error_code error;
      fs::remove_all(work, error);
      fs::create_directories(work, error);
      std::string problem;
      const bool made = Make(job, programs, work, problem);
      const std::lock_guard lock(printing);
      const std::size_t count = ++done;
      if (made) {
        std::printf("voices: %zu/%zu %s (%s)\n", count, jobs.size(), job.name.c_str(), EngineName(job.voice.engine));
      } else {
        ok = false;
        std::fprintf(stderr, "voices: %zu/%zu %s: %s\n%s\n", count, jobs.size(), job.name.c_str(), problem.c_str(),
                     LogTail(work / "log.txt").c_str());
      }
      std::fflush(stdout);
    }
    std::error_code error;
    fs::remove_all(work, error);
  };
  std::vector<std::thread> workers;
  for (int w = 0; w < std::min<int>(parallel, static_cast<int>(jobs.size())); ++w) workers.emplace_back(worker, w);
  for (auto& w : workers) w.join();
  std::error_code error;
  fs::remove_all(workRoot, error);
  return ok;
}

// ---- main ----

struct Options {
  std::vector<fs::path> contentRoots;
  fs::path out;
  fs::path voices;
  fs::path stress;
  fs::path englishWords;
  int jobs = 0;
  bool list = false;
  std::map<std::string, std::string> programs = {{"festival", "festival"}, {"hts_engine", "hts_engine"},
                                                 {"flite", "flite"},       {"rubberband", "rubberband"},
                                                 {"sox", "sox"},           {"espeak-ng", "espeak-ng"}};
  std::optional<fs::path> htsVoices;
};

std::optional<Options> ParseOptions(int argc, char** argv) {
  static const std::map<std::string, std::string> kProgramOptions = {
      {"--festival", "festival"}, {"--hts-engine", "hts_engine"}, {"--flite", "flite"},
      {"--rubberband", "rubberband"}, {"--sox", "sox"}, {"--espeak", "espeak-ng"}};
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (argument == "--list") {
      options.list = true;
      continue;
    }
    if (i + 1 >= argc) {
      std::fprintf(stderr, "voices: %s needs a value\n", argument.c_str());
      return std::nullopt;
    }
    const std::string value = argv[++i];
    if (argument == "--content") options.contentRoots.emplace_back(value);
    else if (argument == "--out") options.out = value;
    else if (argument == "--voices") options.voices = value;
    else if (argument == "--stress") options.stress = value;
    else if (argument == "--english-words") options.englishWords = value;
    else if (argument == "--hts-voices") options.htsVoices = value;
    else if (argument == "--jobs") options.jobs = std::atoi(value.c_str());
    else if (kProgramOptions.contains(argument)) options.programs[kProgramOptions.at(argument)] = value;
    else {
      std::fprintf(stderr, "voices: unknown option %s\n", argument.c_str());
      return std::nullopt;
    }
  }
  if (options.contentRoots.empty() || options.out.empty() || options.voices.empty()) {
    std::fprintf(stderr,
                 "usage: redhood_voices --content DIR --out DIR --voices FILE [--stress FILE] [--english-words FILE]\n"
                 "                      [--jobs N] [--list]\n"
                 "                      [--festival PATH] [--hts-engine PATH] [--hts-voices DIR] [--flite PATH]\n"
                 "                      [--rubberband PATH] [--sox PATH] [--espeak PATH]\n");
    return std::nullopt;
  }
  if (options.jobs <= 0) options.jobs = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
  return options;
}

struct Context {
  const VoiceTable& voices;
  const WordTable& stress;
  const WordTable& english;
  const Programs& programs;
  fs::path out;
  std::set<std::string> warned;  // "character/language" whose fallback was announced
};

// The jobs for one table; reports its row errors and unknown voices.
void CollectJobs(const engine::PhraseTable& table, Context& context, std::vector<Job>& jobs) {
  for (const auto& error : table.errors) {
    std::fprintf(stderr, "voices: %s:%d:%d: %s\n", table.file.c_str(), error.line, error.column, error.message.c_str());
  }
  const auto& languages = engine::Localization::Languages();
  for (const engine::Phrase& phrase : table.phrases) {
    if (phrase.kind != engine::PhraseKind::Audio) continue;
    std::string character = phrase.voice.empty() ? "Narrator" : phrase.voice;
    if (!context.voices.contains(character)) {
      std::fprintf(stderr, "voices: %s:%d:%d: unknown voice '%s'; the narrator speaks it\n", table.file.c_str(),
                   phrase.line, phrase.voiceColumn, character.c_str());
      character = "Narrator";
    }
    for (std::size_t l = 0; l < languages.size(); ++l) {
      const engine::AudioEntry entry = engine::ParseAudioEntry(phrase.entries[l]);
      std::string text;
      if (entry.form == engine::AudioEntry::Form::SpeakText) {
        text = entry.value;
      } else if (entry.form == engine::AudioEntry::Form::SpeakKey) {
        if (const engine::Phrase* spoken = table.Find(entry.value)) text = spoken->entries[l];
      } else {
        continue;
      }
      if (text.empty()) {
        std::fprintf(stderr, "voices: %s:%d:%d: no %s text to speak for '%s'\n", table.file.c_str(), phrase.line,
                     phrase.entryColumns[l], languages[l].c_str(), phrase.key.c_str());
        continue;
      }
      const auto& byLanguage = context.voices.at(character);
      auto voice = byLanguage.find(languages[l]);
      if (voice == byLanguage.end()) {
        std::fprintf(stderr, "voices: no %s voice for %s\n", languages[l].c_str(), character.c_str());
        continue;
      }
      Job job;
      const std::string clip = engine::VoiceClipPath(table.source, languages[l], phrase.key);
      job.name = clip.substr(clip.find('/') + 1);
      job.character = character;
      job.language = languages[l];
      job.wav = context.out / "resources" / (clip + ".wav");
      job.stamp = job.wav;
      job.stamp += ".stamp";
      job.voice = voice->second.voice;
      if (const std::string missing = context.programs.Missing(job.voice); !missing.empty()) {
        const std::string who = character + "/" + languages[l];
        const auto& fallback = voice->second.fallback;
        const bool first = context.warned.insert(who).second;
        if (!fallback || !context.programs.Missing(*fallback).empty()) {
          if (first) {
            std::fprintf(stderr, "voices: %s: %s missing and no espeak-ng to stand in: no voice made "
                         "(tools/setup-deps.sh installs them)\n", who.c_str(), missing.c_str());
          }
          continue;
        }
        if (first) {
          std::fprintf(stderr, "voices: %s: %s missing; espeak-ng speaks instead (%s)\n", who.c_str(), missing.c_str(),
                       fallback->Describe().c_str());
        }
        job.voice = *fallback;
      }
      std::set<std::string> used;
      job.text = PlainPunctuation(text);
      if (job.voice.engine == Engine::Espeak && languages[l] == "Bulgarian") {
        job.text = ReplaceWords(job.text, context.stress, used);
      } else if (languages[l] == "English") {
        job.text = ReplaceWords(job.text, context.english, used);
      }
      job.stampText = std::string(kPipeline) + "\n" + job.voice.Describe() + "\n";
      for (const auto& entry : used) job.stampText += "says " + entry + "\n";
      job.stampText += job.text;
      jobs.push_back(std::move(job));
    }
  }
}

bool UpToDate(const Job& job) {
  if (!fs::exists(job.wav)) return false;
  const auto stamp = ReadFile(job.stamp);
  return stamp && *stamp == job.stampText;
}

void RemoveStale(const fs::path& voicesDir, const std::set<fs::path>& wanted) {
  std::error_code error;
  if (!fs::is_directory(voicesDir, error)) return;
  std::vector<fs::path> stale;
  for (const auto& entry : fs::recursive_directory_iterator(voicesDir, error)) {
    if (!entry.is_regular_file()) continue;
    fs::path clip = entry.path();
    if (clip.extension() == ".stamp") clip.replace_extension();
    if (!wanted.contains(clip)) stale.push_back(entry.path());
  }
  for (const auto& file : stale) fs::remove(file, error);
}

}  // namespace

int main(int argc, char** argv) {
  const auto options = ParseOptions(argc, argv);
  if (!options) return 2;
  const auto voices = ReadVoiceTable(options->voices);
  if (!voices) return 2;
  if (!voices->contains("Narrator")) {
    std::fprintf(stderr, "voices: %s has no Narrator voice\n", options->voices.c_str());
    return 2;
  }
  WordTable stress{{}, true};
  if (!options->stress.empty()) {
    auto read = ReadWordTable(options->stress, true);
    if (!read) return 2;
    stress = std::move(*read);
  }
  WordTable english;
  if (!options->englishWords.empty()) {
    auto read = ReadWordTable(options->englishWords, false);
    if (!read) return 2;
    english = std::move(*read);
  }
  Programs programs;
  for (const auto& [name, given] : options->programs) {
    if (auto found = voices::LocateProgram(given)) programs.found[name] = *found;
  }
  if (options->htsVoices) programs.htsVoices = *options->htsVoices;

  std::vector<engine::PhraseTable> tables;
  for (const fs::path& root : options->contentRoots) {
    std::error_code error;
    const fs::path phrases = root / "phrases";
    if (!fs::is_directory(phrases, error)) continue;
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(phrases, error)) {
      if (entry.is_regular_file() && entry.path().extension() == ".csv") files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files) {
      const auto text = ReadFile(file);
      if (!text) {
        std::fprintf(stderr, "voices: %s: cannot read\n", file.c_str());
        continue;
      }
      tables.push_back(engine::ParsePhraseTable(*text, file.string(), fs::relative(file, root).generic_string()));
    }
  }

  Context context{*voices, stress, english, programs, options->out, {}};
  std::vector<Job> jobs;
  for (const auto& table : tables) CollectJobs(table, context, jobs);
  if (options->list) {
    for (const Job& job : jobs) {
      std::printf("%s\t%s\t%s\t%s\t%s\n", job.name.c_str(), job.character.c_str(), job.language.c_str(),
                  job.voice.Describe().c_str(), job.text.c_str());
    }
    return 0;
  }
  std::set<fs::path> wanted;
  std::vector<const Job*> pending;
  for (const Job& job : jobs) {
    wanted.insert(job.wav);
    if (!UpToDate(job)) pending.push_back(&job);
  }
  if (!programs.Find("sox") && !pending.empty()) {
    std::fprintf(stderr, "voices: sox is not installed: clips keep their engine's sample rate\n");
  }
  const bool ok = MakeAll(pending, programs, options->out / "voices-work", options->jobs);
  RemoveStale(options->out / "resources" / "Voices", wanted);
  if (!pending.empty()) std::printf("voices: spoke %zu of %zu clips\n", pending.size(), jobs.size());
  return ok ? 0 : 1;
}
