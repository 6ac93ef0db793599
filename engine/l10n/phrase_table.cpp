// Phrase tables: the CSV reader (RFC 4180) and the rows it yields.
//
// Sections: the CSV reader (records of fields with their positions, syntax errors with the
// record skipped); the phrase layer (header, kinds, keys, entries); audio entries and voice
// paths. Uses nothing of the engine but the log, so the voice build compiles it too.
#include <algorithm>
#include <fstream>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/log.h"
#include "engine/core/utf8.h"
#include "engine/l10n/l10n.h"

namespace engine {
namespace {

// ---- the CSV reader ----

struct CsvField {
  std::string text;
  int line = 0;
  // Counted from 1 in characters, not bytes, so a Cyrillic letter moves it by one. For a quoted
  // field it is the position of the opening quote.
  int column = 0;
};

struct CsvRecord {
  int line = 0;
  int endColumn = 0;  // the position just after the last field
  std::vector<CsvField> fields;
};

class CsvReader {
 public:
  // Keeps a view of the text and a reference to the error list, so both must outlive the reader. A
  // UTF-8 byte order mark is dropped; left in, it would become part of the first header name and
  // "key" would not be recognised.
  CsvReader(std::string_view text, std::vector<TableError>& errors) : text_(text), errors_(errors) {
    if (text_.starts_with("\xEF\xBB\xBF")) text_.remove_prefix(3);
  }

  // The next record; none at the end of the text. Records with a syntax error are reported and
  // skipped.
  std::optional<CsvRecord> Next() {
    // ReadRecord() returns nothing for a blank line as well as for a bad record, so only AtEnd()
    // ends the loop. It finishes because each failed read still moves at least one line forward.
    while (!AtEnd()) {
      if (auto record = ReadRecord()) return record;
    }
    return std::nullopt;
  }

 private:
  bool AtEnd() const { return pos_ >= text_.size(); }
  // Gives '\0' past the end, but a NUL byte in the text looks the same. Loops therefore test
  // AtEnd() and do not take '\0' as the end.
  char Peek(std::size_t ahead = 0) const {
    return pos_ + ahead < text_.size() ? text_[pos_ + ahead] : '\0';
  }
  bool AtLineBreak() const { return Peek() == '\n' || Peek() == '\r'; }

  // Consumes a line break (CRLF, LF or a lone CR).
  void ConsumeLineBreak() {
    // CRLF takes two steps but counts as one line. Call this only at a line break, since it moves
    // on without checking.
    if (Peek() == '\r' && Peek(1) == '\n') ++pos_;
    ++pos_;
    ++line_;
    column_ = 1;
  }

  // Consumes one character into `out`; false (with the error reported) when it is not UTF-8.
  bool ConsumeCharacter(std::string* out) {
    // A length of 0 means a malformed sequence. The position is left on the bad byte, so the
    // caller must skip ahead or it would meet the same byte again.
    const int length = Utf8SequenceLength(text_.substr(pos_));
    if (length == 0) {
      Error(line_, column_, "not valid UTF-8 text (save the table as UTF-8)");
      return false;
    }
    if (out != nullptr) out->append(text_.substr(pos_, length));
    pos_ += length;
    ++column_;
    return true;
  }

  void Error(int line, int column, std::string message) {
    // Going on after a bad quoted field reads its later lines again, and may meet the same
    // fault. Remembered in a hash set: a table of many bad rows is reported in linear time.
    std::string key = std::to_string(line) + ":" + std::to_string(column) + ":" + message;
    if (!reported_.insert(std::move(key)).second) return;
    errors_.push_back({line, column, std::move(message)});
  }

  // Abandons the current record: skips to the start of the next physical line.
  void SkipRestOfLine() {
    while (!AtEnd() && !AtLineBreak()) {
      // At least one byte is passed even where the text is not valid UTF-8; with a step of 0 this
      // loop would not end.
      const int length = std::max(1, Utf8SequenceLength(text_.substr(pos_)));
      pos_ += length;
      ++column_;
    }
    if (!AtEnd()) ConsumeLineBreak();
  }

  // Reads fields until one is followed by something other than a comma. The comma is consumed
  // before the next field is read, so "a," yields two fields, the second empty. When a field
  // fails, its reader has already moved to the line where reading goes on, so nothing is skipped
  // here.
  std::optional<CsvRecord> ReadRecord() {
    CsvRecord record;
    record.line = line_;
    while (true) {
      CsvField field;
      field.line = line_;
      field.column = column_;
      if (Peek() == '"') {
        if (!ReadQuoted(field)) return std::nullopt;
      } else if (!ReadUnquoted(field)) {
        return std::nullopt;
      }
      record.fields.push_back(std::move(field));
      if (Peek() == ',' && !AtEnd()) {
        ++pos_;
        ++column_;
        continue;
      }
      record.endColumn = column_;
      if (!AtEnd()) ConsumeLineBreak();
      break;
    }
    // A blank line is no record.
    if (record.fields.size() == 1 && record.fields[0].text.empty() &&
        record.fields[0].column == record.endColumn) {
      // Comparing columns tells an empty line from a line holding just "": the first starts and
      // ends at column 1, the second starts at 1 and ends at 3 and is kept as a record with one
      // empty field.
      return std::nullopt;
    }
    return record;
  }

  bool ReadUnquoted(CsvField& field) {
    while (!AtEnd() && Peek() != ',' && !AtLineBreak()) {
      // A field counts as quoted only if the quote is its very first character. A space between
      // the comma and the quote makes it unquoted, and the quote is then reported here.
      if (Peek() == '"') {
        Error(line_, column_, "a quote inside an unquoted field (put the whole field in quotes and double the quote)");
        SkipRestOfLine();
        return false;
      }
      if (!ConsumeCharacter(&field.text)) {
        SkipRestOfLine();
        return false;
      }
    }
    return true;
  }

  // Drops the outer quotes, turns each doubled quote into one and keeps commas and line breaks as
  // text: "a ""b"", c" becomes a "b", c. The opening position is saved for the error message and
  // for starting again after a failure.
  bool ReadQuoted(CsvField& field) {
    const std::size_t openedAt = pos_;
    const int openLine = line_;
    const int openColumn = column_;
    ++pos_;
    ++column_;
    while (true) {
      if (AtEnd()) {
        Error(openLine, openColumn, "this quoted field is never closed");
        // Go on from the line after the opening quote: the quote was most likely a slip, and
        // the rows after it are meant as rows.
        RestartAfterLine(openedAt, openLine);
        return false;
      }
      if (Peek() == '"') {
        if (Peek(1) == '"') {
          field.text.push_back('"');
          pos_ += 2;
          column_ += 2;
          continue;
        }
        ++pos_;
        ++column_;
        break;
      }
      if (AtLineBreak()) {
        // CRLF, LF and CR all become '\n', so the text does not depend on how the table was saved.
        field.text.push_back('\n');
        ConsumeLineBreak();
        continue;
      }
      if (!ConsumeCharacter(&field.text)) {
        // The field may already span many lines, and a missing closing quote could be the reason.
        // Reading resumes after the opening line so that the rows swallowed since then get their
        // own chance.
        RestartAfterLine(openedAt, openLine);
        return false;
      }
    }
    // A closed field must be followed by a comma, a line break or the end. Here the quotes did
    // match, so only the rest of the current line is dropped, not the lines since the opening
    // quote.
    if (!AtEnd() && Peek() != ',' && !AtLineBreak()) {
      Error(line_, column_, "unexpected text after a closing quote (a quote inside a quoted field is written \"\")");
      SkipRestOfLine();
      return false;
    }
    return true;
  }

  void RestartAfterLine(std::size_t from, int line) {
    pos_ = from;
    line_ = line;
    while (!AtEnd() && !AtLineBreak()) ++pos_;
    if (AtEnd()) return;
    ConsumeLineBreak();
  }

  std::string_view text_;
  std::vector<TableError>& errors_;
  std::unordered_set<std::string> reported_;  // "line:column:message" of each error reported here
  std::size_t pos_ = 0;
  int line_ = 1;
  int column_ = 1;
};

// ---- the phrase layer ----

std::string Trimmed(std::string_view text) {
  // Strips spaces and tabs only; a line break inside a quoted field stays, and KeyProblem() then
  // refuses it in a key.
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

std::string Lowered(std::string_view text) {
  std::string lowered(text);
  // Changes ASCII letters only and leaves the bytes of other UTF-8 characters intact, whatever the
  // C locale is.
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

std::optional<PhraseKind> KindFromName(std::string_view name) {
  const std::string lowered = Lowered(name);
  if (lowered == "text") return PhraseKind::Text;
  if (lowered == "audio") return PhraseKind::Audio;
  if (lowered == "image") return PhraseKind::Image;
  return std::nullopt;
}

// Why `key` cannot be a key, or "".
std::string KeyProblem(std::string_view key) {
  if (key.empty()) return "the key is empty";
  for (char c : key) {
    // Where char is signed, bytes from 0x80 up are negative and would pass for control characters
    // below. The cast keeps keys in Cyrillic usable.
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7F) return "the key '" + std::string(key) + "' holds a space or control character";
    // A key becomes the last part of the path in VoiceClipPath(), where a slash would add a folder
    // level.
    if (c == '/' || c == '\\') return "the key '" + std::string(key) + "' holds a slash";
  }
  return {};
}

// Why a resource path cannot be used, or "".
std::string PathProblem(std::string_view path) {
  const std::filesystem::path relative(path);
  if (relative.is_absolute()) return "the resource path '" + std::string(path) + "' must be relative to resources/";
  // Compares whole path parts, so "a..b/c" passes while "a/../b" is refused, even though it would
  // end up inside. The disk is not consulted: a path to a file that does not exist passes.
  for (const auto& part : relative) {
    if (part == "..") return "the resource path '" + std::string(path) + "' must stay inside resources/";
  }
  return {};
}

struct Columns {
  int key = -1;
  int kind = -1;
  int voice = -1;
  std::vector<int> languages;  // per language; -1 when missing
  std::size_t count = 0;
  std::size_t required = 0;  // fields a row needs: up to the last required column
};

std::optional<Columns> ReadHeader(const CsvRecord& header, std::vector<TableError>& errors) {
  const auto& languages = Localization::Languages();
  Columns columns;
  columns.languages.assign(languages.size(), -1);
  columns.count = header.fields.size();
  bool ok = true;
  // Takes a column slot for the first header field of that name. A repeat is reported and leaves
  // the slot unchanged; the loop goes on, so that one reading reports all the header's faults.
  auto claim = [&](int& slot, int index, const CsvField& field) {
    if (slot >= 0) {
      errors.push_back({field.line, field.column, "the column '" + Trimmed(field.text) + "' appears twice"});
      ok = false;
      return;
    }
    slot = index;
  };
  for (std::size_t i = 0; i < header.fields.size(); ++i) {
    const CsvField& field = header.fields[i];
    const std::string name = Lowered(Trimmed(field.text));
    const int index = static_cast<int>(i);
    if (name == "key") {
      claim(columns.key, index, field);
    } else if (name == "kind") {
      claim(columns.kind, index, field);
    } else if (name == "voice") {
      claim(columns.voice, index, field);
    } else {
      for (std::size_t l = 0; l < languages.size(); ++l) {
        // Both sides are lowered, so "ENGLISH" or " english " in the header names the language
        // English.
        if (name == Lowered(languages[l])) claim(columns.languages[l], index, field);
      }
      // Any other column (notes for translators) is left alone.
    }
  }
  std::vector<std::string> missing;
  if (columns.key < 0) missing.push_back("key");
  if (columns.kind < 0) missing.push_back("kind");
  for (std::size_t l = 0; l < languages.size(); ++l) {
    if (columns.languages[l] < 0) missing.push_back(languages[l]);
  }
  if (!missing.empty()) {
    std::string list;
    for (const auto& name : missing) list += (list.empty() ? "'" : ", '") + name + "'";
    errors.push_back({header.line, 1, "the header row lacks the column" + std::string(missing.size() > 1 ? "s " : " ") +
                                          list + " (expected key,kind,English,Bulgarian[,voice])"});
    ok = false;
  }
  if (!ok) return std::nullopt;
  int last = std::max(columns.key, columns.kind);
  for (int language : columns.languages) last = std::max(last, language);
  // For key,kind,English,Bulgarian,voice the last required index is 3, so a row needs 4 fields and
  // may leave out the voice. With voice placed before English, a row needs all 5.
  columns.required = static_cast<std::size_t>(last) + 1;
  return columns;
}

std::optional<Phrase> ReadRow(const CsvRecord& record, const Columns& columns, std::vector<TableError>& errors) {
  // Usually an unquoted comma in a text: under a header of 4 columns, K,text,Hello, friend,X
  // splits into 5 fields. The error points at the first field beyond the header.
  if (record.fields.size() > columns.count) {
    const CsvField& extra = record.fields[columns.count];
    errors.push_back({extra.line, extra.column,
                      "this row has " + std::to_string(record.fields.size()) + " fields, but the header names " +
                          std::to_string(columns.count) + " (is a comma missing its quotes?)"});
    return std::nullopt;
  }
  // Past this check the key, kind and language columns can be indexed without further tests. The
  // voice column is not covered and has its own test below.
  if (record.fields.size() < columns.required) {
    const CsvField& last = record.fields.back();
    errors.push_back({last.line, record.endColumn,
                      "this row has " + std::to_string(record.fields.size()) + " fields, but the header names " +
                          std::to_string(columns.count)});
    return std::nullopt;
  }
  Phrase phrase;
  phrase.line = record.line;
  const CsvField& key = record.fields[columns.key];
  phrase.key = Trimmed(key.text);
  if (std::string problem = KeyProblem(phrase.key); !problem.empty()) {
    errors.push_back({key.line, key.column, problem});
    return std::nullopt;
  }
  phrase.keyColumn = key.column;
  const CsvField& kind = record.fields[columns.kind];
  const auto parsedKind = KindFromName(Trimmed(kind.text));
  if (!parsedKind) {
    errors.push_back({kind.line, kind.column,
                      "unknown kind '" + Trimmed(kind.text) + "' (expected text, audio or image)"});
    return std::nullopt;
  }
  phrase.kind = *parsedKind;
  const auto& languages = Localization::Languages();
  // Fills entries and entryColumns side by side, one element per language in the order of
  // Languages(). Lookups by language index and the check of spoken keys both depend on that.
  for (std::size_t l = 0; l < languages.size(); ++l) {
    const CsvField& entry = record.fields[columns.languages[l]];
    // Spaces at the ends of a text may be meant, so they are kept; in paths and spoken entries
    // they are trimmed. An empty entry is accepted for each kind and acts later as a missing
    // translation.
    std::string text = phrase.kind == PhraseKind::Text ? entry.text : Trimmed(entry.text);
    std::string problem;
    if (phrase.kind == PhraseKind::Image && !text.empty()) {
      problem = PathProblem(text);
    } else if (phrase.kind == PhraseKind::Audio && !text.empty()) {
      const AudioEntry audio = ParseAudioEntry(text);
      if (audio.form == AudioEntry::Form::Clip) problem = PathProblem(audio.value);
      if (audio.form == AudioEntry::Form::SpeakText && audio.value.empty()) problem = "nothing to say after 'say:'";
      if (audio.form == AudioEntry::Form::SpeakKey && audio.value.empty()) problem = "no text key after '='";
    }
    if (!problem.empty()) {
      errors.push_back({entry.line, entry.column, languages[l] + " entry: " + problem});
      // One bad entry rejects the whole row, so a phrase in the table has an entry for each
      // language, even if empty.
      return std::nullopt;
    }
    phrase.entries.push_back(std::move(text));
    phrase.entryColumns.push_back(entry.column);
  }
  if (columns.voice >= 0 && static_cast<std::size_t>(columns.voice) < record.fields.size()) {
    const CsvField& voice = record.fields[columns.voice];
    phrase.voice = Trimmed(voice.text);
    phrase.voiceColumn = voice.column;
  }
  return phrase;
}

}  // namespace

std::string_view PhraseKindName(PhraseKind kind) {
  switch (kind) {
    case PhraseKind::Text: return "text";
    case PhraseKind::Audio: return "audio";
    case PhraseKind::Image: return "image";
  }
  return "text";
}

// The order matters: it is the index into each phrase's entries, and the first name is the
// fallback when there is no table. ReadHeader() requires a column for each name listed.
const std::vector<std::string>& Localization::Languages() {
  static const std::vector<std::string> languages = {"English", "Bulgarian"};
  return languages;
}

// Compares exactly, unlike the header row: "english" is not accepted here.
bool Localization::IsLanguage(std::string_view name) {
  const auto& languages = Languages();
  return std::find(languages.begin(), languages.end(), name) != languages.end();
}

// Scans the rows in order, so the cost grows with the table. The pointer leads into `phrases` and
// stays good only while that list is unchanged.
const Phrase* PhraseTable::Find(std::string_view key) const {
  for (const Phrase& phrase : phrases) {
    if (phrase.key == key) return &phrase;
  }
  return nullptr;
}

// Does not fail as a whole: problems are collected in table.errors, and the rows that passed are
// returned beside them. Without a usable header there are no rows, as nothing tells which column
// is which.
PhraseTable ParsePhraseTable(std::string_view text, std::string file, std::string source) {
  PhraseTable table;
  table.file = std::move(file);
  table.source = std::move(source);
  CsvReader reader(text, table.errors);
  const auto header = reader.Next();
  if (!header) {
    // Added only if nothing else was reported. A text whose records all had syntax errors also
    // yields no header, but its own errors explain that better.
    if (table.errors.empty()) table.errors.push_back({1, 1, "the table is empty (expected a header row key,kind,English,Bulgarian)"});
    return table;
  }
  const auto columns = ReadHeader(*header, table.errors);
  if (!columns) return table;

  std::unordered_map<std::string, int> firstLine;
  while (auto record = reader.Next()) {
    auto phrase = ReadRow(*record, *columns, table.errors);
    if (!phrase) continue;
    // The first good row with a key wins and later ones are reported with its line number. A row
    // that ReadRow() refused does not reserve its key, so a correct row further down can still use
    // it.
    auto [it, inserted] = firstLine.emplace(phrase->key, phrase->line);
    if (!inserted) {
      table.errors.push_back({phrase->line, phrase->keyColumn,
                              "the key '" + phrase->key + "' is already on line " + std::to_string(it->second)});
      continue;
    }
    table.phrases.push_back(std::move(*phrase));
  }

  // A spoken entry "=KEY" must name a text row of this table.
  std::unordered_map<std::string, PhraseKind> kinds;
  // Built after all rows are read, so "=KEY" may name a row further down. The map holds copies of
  // the keys because erase_if moves phrases about while the check below uses it.
  for (const Phrase& phrase : table.phrases) kinds.emplace(phrase.key, phrase.kind);
  // Only audio rows are removed and only text rows may be spoken, so no removal here can break a
  // reference already checked. A text row rejected earlier is absent from the map, and the audio
  // rows that speak it go too.
  std::erase_if(table.phrases, [&](const Phrase& phrase) {
    if (phrase.kind != PhraseKind::Audio) return false;
    for (std::size_t l = 0; l < phrase.entries.size(); ++l) {
      const AudioEntry audio = ParseAudioEntry(phrase.entries[l]);
      if (audio.form != AudioEntry::Form::SpeakKey) continue;
      const auto it = kinds.find(audio.value);
      std::string problem;
      if (it == kinds.end()) problem = "no text row '" + audio.value + "' in this table to speak";
      else if (it->second != PhraseKind::Text) problem = "the row '" + audio.value + "' to speak is not a text";
      if (!problem.empty()) {
        table.errors.push_back({phrase.line, phrase.entryColumns[l],
                                Localization::Languages()[l] + " entry: " + problem});
        return true;
      }
    }
    return false;
  });
  // The check of spoken keys adds its errors after all the reading errors. Sorting by line, then
  // column, lets the log follow the table from top to bottom.
  std::sort(table.errors.begin(), table.errors.end(), [](const TableError& a, const TableError& b) {
    return a.line != b.line ? a.line < b.line : a.column < b.column;
  });
  return table;
}

// Returns nothing only when the file cannot be opened. A table with errors is logged line by line
// and still returned, so one faulty row does not cost the scene its other phrases.
std::optional<PhraseTable> ReadPhraseTable(const std::filesystem::path& file, std::string source) {
  // Opened in binary so that line breaks reach the reader unchanged; it handles CRLF itself.
  std::ifstream stream(file, std::ios::binary);
  if (!stream) {
    Log::Error("l10n: {}: cannot read the phrase table", file.string());
    return std::nullopt;
  }
  std::ostringstream text;
  text << stream.rdbuf();
  PhraseTable table = ParsePhraseTable(text.str(), file.string(), std::move(source));
  for (const TableError& error : table.errors) {
    Log::Error("l10n: {}:{}:{}: {}", table.file, error.line, error.column, error.message);
  }
  return table;
}

// "=GREET" gives SpeakKey with GREET, "say: Hello" gives SpeakText with Hello, and "sounds/bell"
// gives Clip with the text unchanged. The prefixes are matched exactly, so "Say: Hello" is taken
// as a clip path. A bare "=" or "say:" gives an empty value, which ReadRow() rejects.
AudioEntry ParseAudioEntry(std::string_view entry) {
  if (entry.empty()) return {};
  if (entry.starts_with("=")) return {AudioEntry::Form::SpeakKey, Trimmed(entry.substr(1))};
  if (entry.starts_with("say:")) return {AudioEntry::Form::SpeakText, Trimmed(entry.substr(4))};
  return {AudioEntry::Form::Clip, std::string(entry)};
}

// "phrases/town/market.csv", "English" and "GREET" give "Voices/town/market/English/GREET". The
// result has no file extension. Whatever writes the voice files must use this same rule, or the
// game will not find them.
std::string VoiceClipPath(std::string_view tableSource, std::string_view language, std::string_view key) {
  std::filesystem::path table(tableSource);
  table.replace_extension();
  std::string stem = table.generic_string();
  // Removes the 8 characters of "phrases/". A table from another folder keeps its full path, so
  // tables of the same name in different folders do not share voices.
  if (stem.starts_with("phrases/")) stem.erase(0, 8);
  return "Voices/" + stem + "/" + std::string(language) + "/" + std::string(key);
}

}  // namespace engine
