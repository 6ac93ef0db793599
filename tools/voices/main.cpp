// redhood_voices: speaks the phrase tables' spoken audio entries with espeak-ng.
//
//   redhood_voices --content DIR [--content DIR ...] --out DIR --voices FILE
//                  [--espeak PATH] [--jobs N]
//
// For every table under DIR/phrases/ and every audio row whose entry in a language is "=KEY"
// (the text row KEY in that language) or "say:TEXT", writes
// OUT/resources/Voices/<table>/<Language>/<key>.wav in the voice of the row's character (its
// `voice` column; the narrator when empty). The voice table (FILE: character,language,voice,
// pitch,speed) says how espeak-ng speaks each character in each language.
//
// Only what changed is spoken again: beside each clip a stamp file holds the voice and text it
// was made from. Clips that no table asks for any more are removed. espeak-ng is started
// directly with its arguments (never through a shell), and the text goes through a file, so no
// phrase can change what runs.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/l10n/l10n.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct Voice {
  std::string espeakVoice;
  std::string pitch;
  std::string speed;
};

struct Options {
  std::vector<fs::path> contentRoots;
  fs::path out;
  fs::path voices;
  std::string espeak = "espeak-ng";
  int jobs = 0;
};

struct Job {
  fs::path wav;
  fs::path stamp;
  std::string stampText;
  std::string text;
  Voice voice;
};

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

// character -> language -> voice
using VoiceTable = std::map<std::string, std::map<std::string, Voice>>;

std::optional<VoiceTable> ReadVoiceTable(const fs::path& file) {
  const auto text = ReadFile(file);
  if (!text) {
    std::fprintf(stderr, "voices: %s: cannot read the voice table\n", file.c_str());
    return std::nullopt;
  }
  VoiceTable table;
  std::stringstream lines(*text);
  std::string line;
  int number = 0;
  bool ok = true;
  while (std::getline(lines, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.starts_with('#') || number == 1) continue;
    const auto fields = SplitCommas(line);
    if (fields.size() != 5) {
      std::fprintf(stderr, "voices: %s:%d: expected character,language,voice,pitch,speed\n", file.c_str(), number);
      ok = false;
      continue;
    }
    table[fields[0]][fields[1]] = Voice{fields[2], fields[3], fields[4]};
  }
  if (!ok) return std::nullopt;
  return table;
}

std::optional<Options> ParseOptions(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    if (i + 1 >= argc) {
      std::fprintf(stderr, "voices: %s needs a value\n", argument.c_str());
      return std::nullopt;
    }
    const std::string value = argv[++i];
    if (argument == "--content") options.contentRoots.emplace_back(value);
    else if (argument == "--out") options.out = value;
    else if (argument == "--voices") options.voices = value;
    else if (argument == "--espeak") options.espeak = value;
    else if (argument == "--jobs") options.jobs = std::atoi(value.c_str());
    else {
      std::fprintf(stderr, "voices: unknown option %s\n", argument.c_str());
      return std::nullopt;
    }
  }
  if (options.contentRoots.empty() || options.out.empty() || options.voices.empty()) {
    std::fprintf(stderr, "usage: redhood_voices --content DIR --out DIR --voices FILE [--espeak PATH] [--jobs N]\n");
    return std::nullopt;
  }
  if (options.jobs <= 0) options.jobs = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 4u));
  return options;
}

// The jobs for one table; reports its row errors and unknown voices.
void CollectJobs(const engine::PhraseTable& table, const VoiceTable& voices, const fs::path& out,
                 std::vector<Job>& jobs) {
  for (const auto& error : table.errors) {
    std::fprintf(stderr, "voices: %s:%d:%d: %s\n", table.file.c_str(), error.line, error.column, error.message.c_str());
  }
  const auto& languages = engine::Localization::Languages();
  for (const engine::Phrase& phrase : table.phrases) {
    if (phrase.kind != engine::PhraseKind::Audio) continue;
    std::string character = phrase.voice.empty() ? "Narrator" : phrase.voice;
    if (!voices.contains(character)) {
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
      const auto& byLanguage = voices.at(character);
      auto voice = byLanguage.find(languages[l]);
      if (voice == byLanguage.end()) {
        std::fprintf(stderr, "voices: no %s voice for %s\n", languages[l].c_str(), character.c_str());
        continue;
      }
      Job job;
      job.wav = out / "resources" / (engine::VoiceClipPath(table.source, languages[l], phrase.key) + ".wav");
      job.stamp = job.wav;
      job.stamp += ".stamp";
      job.voice = voice->second;
      job.text = text;
      job.stampText = "espeak-ng " + job.voice.espeakVoice + " p" + job.voice.pitch + " s" + job.voice.speed + "\n" + text;
      jobs.push_back(std::move(job));
    }
  }
}

bool UpToDate(const Job& job) {
  if (!fs::exists(job.wav)) return false;
  const auto stamp = ReadFile(job.stamp);
  return stamp && *stamp == job.stampText;
}

struct Running {
  pid_t pid = 0;
  const Job* job = nullptr;
  fs::path textFile;
  fs::path partial;
};

std::optional<Running> Start(const Job& job, const std::string& espeak) {
  std::error_code error;
  fs::create_directories(job.wav.parent_path(), error);
  Running running;
  running.job = &job;
  running.textFile = job.wav;
  running.textFile += ".txt";
  running.partial = job.wav;
  running.partial += ".partial";
  if (!WriteFile(running.textFile, job.text)) {
    std::fprintf(stderr, "voices: cannot write %s\n", running.textFile.c_str());
    return std::nullopt;
  }
  std::vector<std::string> arguments = {espeak, "-v", job.voice.espeakVoice, "-p", job.voice.pitch,
                                        "-s", job.voice.speed, "-w", running.partial.string(),
                                        "-f", running.textFile.string()};
  std::vector<char*> argv;
  for (auto& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  if (posix_spawnp(&running.pid, espeak.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "voices: cannot start %s\n", espeak.c_str());
    return std::nullopt;
  }
  return running;
}

bool Finish(const Running& running, int status) {
  std::error_code error;
  fs::remove(running.textFile, error);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !fs::exists(running.partial)) {
    std::fprintf(stderr, "voices: espeak-ng failed for %s\n", running.job->wav.c_str());
    fs::remove(running.partial, error);
    return false;
  }
  fs::rename(running.partial, running.job->wav, error);
  if (error || !WriteFile(running.job->stamp, running.job->stampText)) {
    std::fprintf(stderr, "voices: cannot write %s\n", running.job->wav.c_str());
    return false;
  }
  return true;
}

// Speaks the jobs, `parallel` at a time. Returns whether every one worked.
bool Speak(const std::vector<const Job*>& jobs, const std::string& espeak, int parallel) {
  bool ok = true;
  std::vector<Running> running;
  std::size_t next = 0;
  while (next < jobs.size() || !running.empty()) {
    while (next < jobs.size() && static_cast<int>(running.size()) < parallel) {
      if (auto started = Start(*jobs[next], espeak)) running.push_back(*started);
      else ok = false;
      ++next;
    }
    if (running.empty()) continue;
    int status = 0;
    const pid_t done = waitpid(-1, &status, 0);
    if (done < 0) break;
    auto it = std::find_if(running.begin(), running.end(), [&](const Running& r) { return r.pid == done; });
    if (it == running.end()) continue;
    ok = Finish(*it, status) && ok;
    running.erase(it);
  }
  return ok;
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

  std::vector<Job> jobs;
  for (const auto& table : tables) CollectJobs(table, *voices, options->out, jobs);
  std::set<fs::path> wanted;
  std::vector<const Job*> pending;
  for (const Job& job : jobs) {
    wanted.insert(job.wav);
    if (!UpToDate(job)) pending.push_back(&job);
  }
  const bool ok = Speak(pending, options->espeak, options->jobs);
  RemoveStale(options->out / "resources" / "Voices", wanted);
  if (!pending.empty()) std::printf("voices: spoke %zu of %zu clips\n", pending.size(), jobs.size());
  return ok ? 0 : 1;
}
