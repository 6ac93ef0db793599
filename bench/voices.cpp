// The voices a child hears, measured over the clips the voice build makes: the game's phrase
// tables and a sample table in which every character speaks the same twenty story sentences
// (bench/voices/phrases). Not a timing benchmark; run it by hand:
//
//   build/dev/bench/bench_voices [--out DIR] [--jobs N] [--voices FILE] [--only NAME[,NAME...]]
//
// --voices measures another voice table than tools/voices/voices.csv (to try settings before
// changing it); --only runs the recogniser on those characters alone (the slow part), while every
// character's pitch is still measured, so a trial of one or two voices takes seconds. The voice
// build in --out redoes only the clips whose settings changed.
//
// Reports per character the word error rate of an offline recogniser on the English clips
// (pocketsphinx, fed 16 kHz mono 16-bit; reference: the phrase text, lower-cased, punctuation
// dropped) — goal at most 20% for every voice — and each character's median pitch per language
// (YIN over 10 ms frames) with every pair's distance in semitones — goal at least 2.
// The recogniser is looked for when it runs (packages pocketsphinx, pocketsphinx-en-us); without
// it the pitch is still reported.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/audio/audio.h"
#include "tools/voices/run_program.h"

namespace {

namespace fs = std::filesystem;

constexpr double kWerGoal = 0.20;
constexpr double kSemitoneGoal = 2.0;
// A folder, not a file. main checks that it exists before turning recognition on, then hands it to
// the recogniser as its -hmm argument.
const fs::path kModel = "/usr/share/pocketsphinx/model/en-us/en-us";

std::string ReadFile(const fs::path& file) {
  std::ifstream stream(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(stream), {});
}

// One row of the voice build's clip listing plus what is measured on it. main fills the
// descriptive fields, a single worker writes heard and pitches, and the reports read them only
// after all workers have been joined.
struct Clip {
  std::string name;  // "VoiceBench/English/Wolf3"
  std::string character;
  std::string language;
  std::string text;
  fs::path wav;
  bool sample = false;  // from the sample table, not the game's
  // Stays empty when recognition is skipped or fails. A clip that is still counted then scores
  // each of its reference words as a deletion.
  std::string heard;
  // In Hz, one value per voiced frame; empty when the clip cannot be decoded or holds no voiced
  // frame.
  std::vector<float> pitches;
};

// ---- word error rate ----

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::string word;
  for (char c : text) {
    // std::isalnum and std::tolower are undefined for negative values, which a plain char can hold
    // for bytes above 127.
    const unsigned char u = static_cast<unsigned char>(c);
    // An apostrophe belongs to the word, so "don't" is one word, while a hyphen separates:
    // "well-known" gives two. Reference and recognised text both pass through here, so they are
    // split alike.
    if (std::isalnum(u) || c == '\'') {
      word.push_back(static_cast<char>(std::tolower(u)));
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  // Text that ends without a separator still has its last word pending.
  if (!word.empty()) words.push_back(word);
  return words;
}

// Word-level edit distance (substitutions, insertions, deletions).
int EditDistance(const std::vector<std::string>& reference, const std::vector<std::string>& heard) {
  // One row of the distance table is enough. row[j] is the distance between the reference words
  // handled so far and the first j heard words; with no reference words yet, that is j insertions.
  std::vector<int> row(heard.size() + 1);
  for (std::size_t j = 0; j <= heard.size(); ++j) row[j] = static_cast<int>(j);
  for (std::size_t i = 1; i <= reference.size(); ++i) {
    // The update overwrites the row in place, so the previous row's value at j - 1 has to be kept
    // aside for the substitution case.
    int diagonal = row[0];
    row[0] = static_cast<int>(i);
    for (std::size_t j = 1; j <= heard.size(); ++j) {
      const int above = row[j];
      // The three choices are a missed word, an extra word, and a match or substitution. For
      // reference "the red hood" and heard "the hood" the row goes 0 1 2, then 1 0 1, then 2 1 1,
      // then 3 2 1: distance 1, for the missing "red".
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (reference[i - 1] == heard[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[heard.size()];
}

// ---- pitch ----

// The fundamental frequency of each voiced 10 ms frame (YIN: cumulative mean normalised
// difference, threshold 0.15, 60..500 Hz), on the clip decimated to about 11 kHz.
std::vector<float> Pitches(const engine::AudioClip& clip) {
  // Whole-number decimation: 44100 Hz gives factor 4 and exactly 11025 Hz, 48000 Hz also gives 4
  // and so 12000 Hz. The lower bound of 1 keeps very low sample rates from dividing by zero.
  const int factor = std::max(1, static_cast<int>(std::lround(clip.sampleRate / 11025.0)));
  const double rate = static_cast<double>(clip.sampleRate) / factor;
  std::vector<float> x;
  const std::int64_t frames = clip.FrameCount();
  // Each group of factor frames is averaged over all channels into one mono sample; an incomplete
  // group at the end is dropped.
  for (std::int64_t f = 0; f + factor <= frames; f += factor) {
    float sum = 0;
    for (int k = 0; k < factor; ++k) {
      for (int c = 0; c < clip.channels; ++c) sum += clip.samples[static_cast<std::size_t>((f + k) * clip.channels + c)];
    }
    x.push_back(sum / static_cast<float>(factor * clip.channels));
  }
  // At 11025 Hz this makes a window of 330 samples, lags from 22 to 183 and a hop of 110. Lags are
  // periods in samples, so the shortest lag belongs to the highest pitch.
  const int window = static_cast<int>(rate * 0.03);
  const int tauMin = static_cast<int>(rate / 500);
  const int tauMax = static_cast<int>(rate / 60);
  const int hop = static_cast<int>(rate * 0.01);
  std::vector<float> pitches;
  // Two more than tauMax, because the interpolation below reads the value one past the longest lag
  // searched.
  std::vector<double> d(static_cast<std::size_t>(tauMax) + 2);
  // The furthest sample read is t + window + tauMax, which this bound keeps inside x. A clip too
  // short for one window plus the longest lag gives no pitches.
  for (std::size_t t = 0; t + window + tauMax + 1 < x.size(); t += hop) {
    double energy = 0;
    for (int j = 0; j < window; ++j) energy += static_cast<double>(x[t + j]) * x[t + j];
    if (energy / window < 1e-4) continue;  // below -40 dB: a pause
    double running = 0;
    d[0] = 1;
    std::optional<double> tau;
    // Starts at 1 although the search starts at tauMin: the normalisation needs the running sum
    // over all shorter lags.
    for (int lag = 1; lag <= tauMax + 1; ++lag) {
      double sum = 0;
      for (int j = 0; j < window; ++j) {
        const double diff = x[t + j] - x[t + j + lag];
        sum += diff * diff;
      }
      running += sum;
      // The difference at this lag divided by the mean of the differences up to it: sums of 4 and
      // 2 give 2 * 2 / 6 = 0.67 at lag 2. A constant signal has a running sum of 0 and gets 1,
      // which counts as no dip.
      d[static_cast<std::size_t>(lag)] = running > 0 ? sum * lag / running : 1;
    }
    // The first dip under the threshold wins, not the deepest one. Multiples of the true period
    // dip too, and choosing one of them would report the pitch an octave or more too low.
    for (int lag = tauMin; lag <= tauMax; ++lag) {
      if (d[static_cast<std::size_t>(lag)] >= 0.15) continue;
      while (lag + 1 <= tauMax && d[static_cast<std::size_t>(lag + 1)] < d[static_cast<std::size_t>(lag)]) ++lag;
      // A parabola through the lowest point and its neighbours places the minimum between whole
      // lags. With a = 0.12, b = 0.05, c = 0.10 at lag 50, bend is 0.12 and the shift 0.083, so
      // 11025 Hz gives 220.1 Hz instead of 220.5.
      const double a = d[static_cast<std::size_t>(lag - 1)], b = d[static_cast<std::size_t>(lag)],
                   c = d[static_cast<std::size_t>(lag + 1)];
      const double bend = a - 2 * b + c;
      tau = lag + (bend > 0 ? 0.5 * (a - c) / bend : 0.0);
      break;
    }
    // A frame with no dip under the threshold is unvoiced and adds nothing.
    if (tau) pitches.push_back(static_cast<float>(rate / *tau));
  }
  return pitches;
}

// Takes a copy because nth_element reorders it. An even count yields the upper middle value: 100,
// 200, 300, 400 gives 300. An empty list gives 0.
float Median(std::vector<float> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

int Usage() {
  std::fprintf(stderr, "usage: bench_voices [--out DIR] [--jobs N] [--voices FILE] [--only NAME[,NAME...]]\n");
  return 2;
}

}  // namespace

// Runs the voice build, asks the same tool for its clip list, measures the clips on several
// threads, then prints both reports. Returns 2 for bad arguments and 1 when the tool fails; a
// missed goal is only printed and still returns 0.
int main(int argc, char** argv) {
  fs::path out = REDHOOD_BINARY_DIR "/bench-voices";
  fs::path table = REDHOOD_SOURCE_DIR "/tools/voices/voices.csv";
  std::vector<std::string> only;  // characters to recognise; empty: all
  // hardware_concurrency may return 0 when the count is unknown; the clamp turns that into one job
  // and caps large machines at four.
  int jobs = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
  // argc includes the program name, so an odd count means every option has a value. Otherwise the
  // loop is skipped and the usage text is printed.
  const bool paired = argc % 2 == 1;
  for (int i = 1; paired && i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--out") out = argv[i + 1];
    else if (option == "--jobs") jobs = std::max(1, std::atoi(argv[i + 1]));
    else if (option == "--voices") table = argv[i + 1];
    else if (option == "--only") {
      std::stringstream names(argv[i + 1]);
      for (std::string name; std::getline(names, name, ',');) {
        if (!name.empty()) only.push_back(name);
      }
    } else {
      return Usage();
    }
  }
  if (!paired) return Usage();
  if (!fs::is_regular_file(table)) {
    std::fprintf(stderr, "bench_voices: %s: no such voice table\n", table.string().c_str());
    return 2;
  }
  const fs::path tool = REDHOOD_VOICES_TOOL;
  const std::vector<std::string> build = {
      "--content", REDHOOD_SOURCE_DIR "/content", "--content", REDHOOD_SOURCE_DIR "/bench/voices",
      "--out", out.string(), "--voices", table.string(),
      "--stress", REDHOOD_SOURCE_DIR "/tools/voices/bg_stress.csv",
      "--english-words", REDHOOD_SOURCE_DIR "/tools/voices/en_words.csv", "--jobs", std::to_string(jobs)};
  if (!voices::RunProgram(tool, build, nullptr, voices::Errors::Shown)) {
    std::fprintf(stderr, "bench_voices: the voice build failed\n");
    return 1;
  }
  fs::create_directories(out / "bench-work");
  const fs::path listing = out / "bench-work" / "clips.tsv";
  // The same arguments as the build, so the listing is made from the same content and voice table.
  std::vector<std::string> list = build;
  list.push_back("--list");
  if (!voices::RunProgram(tool, list, &listing, voices::Errors::Hidden)) {
    std::fprintf(stderr, "bench_voices: the voice build cannot list its clips\n");
    return 1;
  }
  std::vector<Clip> clips;
  std::stringstream lines(ReadFile(listing));
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::stringstream row(line);
    std::string field;
    while (std::getline(row, field, '\t')) fields.push_back(field);
    // getline yields no field after a trailing tab, so a row whose last column, the text, is empty
    // has four fields and is skipped too.
    if (fields.size() != 5) continue;
    Clip clip;
    clip.name = fields[0];
    clip.character = fields[1];
    clip.language = fields[2];
    clip.text = fields[4];
    clip.wav = out / "resources" / "Voices" / (fields[0] + ".wav");
    clip.sample = fields[0].starts_with("VoiceBench/");
    clips.push_back(std::move(clip));
  }

  const auto recogniser = voices::LocateProgram("pocketsphinx_continuous");
  const auto sox = voices::LocateProgram("sox");
  const bool canRecognise = recogniser && sox && fs::exists(kModel);
  if (!canRecognise) {
    std::printf("bench_voices: %s: word error rate not measured\n",
                !recogniser ? "pocketsphinx_continuous not found (packages pocketsphinx, pocketsphinx-en-us)"
                : !sox      ? "sox not found (package sox)"
                            : "the recogniser's English model is missing (package pocketsphinx-en-us)");
  }
  std::printf("bench_voices: measuring %zu clips...\n", clips.size());
  std::fflush(stdout);
  // Workers claim clips through this counter. Each index is handed out once and the vector is not
  // resized meanwhile, so the clips need no lock.
  std::atomic<std::size_t> next = 0;
  auto worker = [&](int index) {
    // Scratch files are named per worker, so threads do not overwrite each other's; each clip
    // reuses its worker's pair.
    const fs::path wav16 = out / "bench-work" / ("16k-" + std::to_string(index) + ".wav");
    const fs::path heard = out / "bench-work" / ("heard-" + std::to_string(index) + ".txt");
    for (std::size_t i = next++; i < clips.size(); i = next++) {
      Clip& clip = clips[i];
      // Comes before the language and --only checks, so that pitch is measured for every clip.
      if (auto decoded = engine::AudioClip::Decode(clip.wav)) clip.pitches = Pitches(*decoded);
      if (!canRecognise || clip.language != "English") continue;
      if (!only.empty() && std::find(only.begin(), only.end(), clip.character) == only.end()) continue;
      const std::vector<std::string> convert = {clip.wav.string(), "-r", "16000", "-c", "1", "-b", "16", wav16.string()};
      const std::vector<std::string> recognise = {"-infile", wav16.string(), "-hmm", kModel.string(), "-logfn", "/dev/null"};
      // The recogniser runs only after a successful conversion; otherwise it would read the
      // previous clip's audio left in wav16.
      if (voices::RunProgram(*sox, convert, nullptr, voices::Errors::Hidden) &&
          voices::RunProgram(*recogniser, recognise, &heard, voices::Errors::Hidden)) {
        clip.heard = ReadFile(heard);
      }
    }
  };
  std::vector<std::thread> workers;
  for (int w = 0; w < jobs; ++w) workers.emplace_back(worker, w);
  // The reports and the removal of the scratch folder both need every worker to have finished.
  for (auto& w : workers) w.join();
  fs::remove_all(out / "bench-work");

  std::vector<std::string> characters;
  for (const Clip& clip : clips) {
    if (std::find(characters.begin(), characters.end(), clip.character) == characters.end()) {
      characters.push_back(clip.character);
    }
  }

  if (canRecognise) {
    std::printf("\nEnglish word error rate (pocketsphinx; goal at most %.0f%% per voice)\n", kWerGoal * 100);
    std::printf("  %-12s %7s %7s %8s %8s  %s\n", "character", "clips", "words", "game", "sample", "all");
    for (const std::string& character : characters) {
      // Index 0 holds the game's clips and 1 the sample table's, selected by clip.sample.
      int edits[2] = {0, 0}, words[2] = {0, 0}, count = 0;
      for (const Clip& clip : clips) {
        if (clip.character != character || clip.language != "English") continue;
        // The same filter as in the worker: clips left unrecognised on purpose must not count as
        // wholly misheard.
        if (!only.empty() && std::find(only.begin(), only.end(), character) == only.end()) continue;
        const auto reference = Words(clip.text);
        edits[clip.sample] += EditDistance(reference, Words(clip.heard));
        words[clip.sample] += static_cast<int>(reference.size());
        ++count;
      }
      if (count == 0) continue;
      auto rate = [](int e, int w) { return w ? std::to_string(static_cast<int>(std::lround(100.0 * e / w))) + "%" : std::string("-"); };
      // Edits and words are pooled before dividing, so longer material weighs more: 3 edits in 20
      // words and 10 in 80 give 13%, not the 13.75% average of the two rates.
      const double all = static_cast<double>(edits[0] + edits[1]) / std::max(1, words[0] + words[1]);
      std::printf("  %-12s %7d %7d %8s %8s  %.1f%%%s\n", character.c_str(), count, words[0] + words[1],
                  rate(edits[0], words[0]).c_str(), rate(edits[1], words[1]).c_str(), all * 100,
                  all <= kWerGoal ? "" : "  (goal missed)");
    }
  }

  std::printf("\nMedian pitch (YIN, voiced 10 ms frames of every clip)\n");
  std::map<std::string, std::map<std::string, float>> medians;  // language -> character -> Hz
  for (const std::string& language : {std::string("English"), std::string("Bulgarian")}) {
    for (const std::string& character : characters) {
      // Frames of all the character's clips in one language are pooled, so a long clip counts for
      // more than a short one.
      std::vector<float> all;
      for (const Clip& clip : clips) {
        if (clip.character == character && clip.language == language) all.insert(all.end(), clip.pitches.begin(), clip.pitches.end());
      }
      if (!all.empty()) medians[language][character] = Median(all);
    }
  }
  std::printf("  %-12s %10s %10s\n", "character", "English", "Bulgarian");
  for (const std::string& character : characters) {
    std::printf("  %-12s %7.0f Hz %7.0f Hz\n", character.c_str(), medians["English"][character],
                medians["Bulgarian"][character]);
  }
  bool pitchGoal = true;
  for (const auto& [language, byCharacter] : medians) {
    std::vector<std::pair<double, std::string>> pairs;
    for (auto a = byCharacter.begin(); a != byCharacter.end(); ++a) {
      // Starting after a visits each pair once and never compares a character with itself.
      for (auto b = std::next(a); b != byCharacter.end(); ++b) {
        // Twelve semitones make a doubling of frequency: 220 Hz against 200 Hz is 12 * log2(1.1) =
        // 1.65, which misses the goal. The absolute value makes the order of the two irrelevant.
        const double semitones = std::fabs(12.0 * std::log2(a->second / b->second));
        pairs.emplace_back(semitones, a->first + "-" + b->first);
      }
    }
    std::sort(pairs.begin(), pairs.end());
    std::printf("\n%s pairs, closest first (goal at least %.0f semitones)\n", language.c_str(), kSemitoneGoal);
    for (const auto& [semitones, pair] : pairs) {
      std::printf("  %-24s %5.1f%s\n", pair.c_str(), semitones, semitones >= kSemitoneGoal ? "" : "  (goal missed)");
      // One flag covers both languages, so a single close pair in either decides the closing line.
      pitchGoal = pitchGoal && semitones >= kSemitoneGoal;
    }
  }
  std::printf("\n%s\n", pitchGoal ? "every pair at least 2 semitones apart" : "some pairs are too close");
  return 0;
}
