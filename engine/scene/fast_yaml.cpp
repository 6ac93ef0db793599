#include "engine/scene/fast_yaml.h"

#include <deque>
#include <string>
#include <vector>

namespace engine {
namespace {

struct Line {
  int number = 0;          // 1-based
  int indent = 0;          // columns before the content
  std::string_view text;   // content without indentation, comment or trailing blanks
};

// Thrown inside the reader when the text leaves the subset; caught at the top.
struct OutsideSubset {};

[[noreturn]] void GiveUp() { throw OutsideSubset{}; }

// Thrown when collections nest deeper than kMaxYamlNesting, with the line where they do.
struct TooDeep {
  int line;
};

// Counts one level of nesting for as long as it lives.
class NestingGuard {
 public:
  NestingGuard(int& depth, int line) : depth_(depth) {
    if (++depth_ > kMaxYamlNesting) throw TooDeep{line};
  }
  ~NestingGuard() { --depth_; }
  NestingGuard(const NestingGuard&) = delete;
  NestingGuard& operator=(const NestingGuard&) = delete;

 private:
  int& depth_;
};

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// Calls visit(index) for each character outside quoted scalars until it returns false. A quote
// opens a quoted scalar only at a scalar's start; elsewhere it is text. An open quote at the end
// leaves the subset.
template <class Visit>
void ScanUnquoted(std::string_view text, Visit&& visit) {
  char quote = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      if (c == '\\' && quote == '"') ++i;
      else if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      if (i == 0 || text[i - 1] == ' ' || text[i - 1] == '[' || text[i - 1] == '{' || text[i - 1] == ',') quote = c;
    } else if (!visit(i)) {
      return;
    }
  }
  if (quote != 0) GiveUp();
}

// Strips a comment (a '#' at the start or after a blank, outside quotes) and trailing blanks.
std::string_view StripComment(std::string_view text) {
  std::size_t end = text.size();
  ScanUnquoted(text, [&](std::size_t i) {
    if (text[i] != '#' || (i > 0 && !IsBlank(text[i - 1]))) return true;
    end = i;
    return false;
  });
  text = text.substr(0, end);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Whether yaml-cpp may read `raw` (one line, without its '\n') otherwise than this reader does:
// tabs (a tab before ':' is dropped from the key), control bytes (yaml-cpp drops some and
// refuses others) and a carriage return that does not end the line (a line break of its own).
bool HasDoubtfulBytes(std::string_view raw) {
  for (std::size_t i = 0; i < raw.size(); ++i) {
    const auto byte = static_cast<unsigned char>(raw[i]);
    if (byte == '\r' && i + 1 == raw.size()) continue;
    if (byte < 0x20 || byte == 0x7F) return true;
  }
  return false;
}

std::vector<Line> SplitLines(std::string_view text) {
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  // UTF-16 and UTF-32 text starts with a byte-order mark or a NUL: yaml-cpp decodes it.
  if (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF") || text.starts_with('\0')) GiveUp();
  std::vector<Line> lines;
  int number = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = text.substr(start, end - start);
    ++number;
    if (HasDoubtfulBytes(raw)) GiveUp();
    int indent = 0;
    while (indent < static_cast<int>(raw.size()) && raw[indent] == ' ') ++indent;
    if (indent < static_cast<int>(raw.size()) && raw[indent] == '\t') GiveUp();
    std::string_view content = StripComment(raw.substr(indent));
    if (!content.empty()) {
      if (content.starts_with("---") || content.starts_with("...") || content.front() == '%') GiveUp();
      lines.push_back({number, indent, content});
    }
    if (end == text.size()) break;
    start = end + 1;
  }
  return lines;
}

Value NullAt(int line) {
  Value value;
  value.line = line;
  return value;
}

bool IsNullWord(std::string_view text) { return text == "~" || text == "null" || text == "Null" || text == "NULL"; }

Value ScalarOrNull(std::string text, int line, bool quoted) {
  if (!quoted && IsNullWord(text)) return NullAt(line);
  return Value::Scalar(std::move(text), line);
}

std::string Unquote(std::string_view text) {
  const char quote = text.front();
  if (text.size() < 2 || text.back() != quote) GiveUp();
  std::string_view body = text.substr(1, text.size() - 2);
  std::string out;
  for (std::size_t i = 0; i < body.size(); ++i) {
    const char c = body[i];
    if (quote == '\'') {
      if (c == '\'') {
        if (i + 1 < body.size() && body[i + 1] == '\'') {
          out += '\'';
          ++i;
        } else {
          GiveUp();
        }
      } else {
        out += c;
      }
      continue;
    }
    if (c == '"') GiveUp();
    if (c != '\\') {
      out += c;
      continue;
    }
    if (++i >= body.size()) GiveUp();
    switch (body[i]) {
      case '\\': out += '\\'; break;
      case '"': out += '"'; break;
      case '/': out += '/'; break;
      case 'n': out += '\n'; break;
      case 't': out += '\t'; break;
      case '0': out += '\0'; break;
      default: GiveUp();
    }
  }
  return out;
}

// A scalar that stands alone as a value: quoted, or plain without YAML's special starts.
Value ReadScalar(std::string_view text, int line) {
  if (text.front() == '"' || text.front() == '\'') return Value::Scalar(Unquote(text), line);
  static constexpr std::string_view kSpecialStarts = "{}&*!|>%@`?:,]";
  if (kSpecialStarts.find(text.front()) != std::string_view::npos) GiveUp();
  if (text.starts_with("- ") || text == "-") GiveUp();
  if (text.find(": ") != std::string_view::npos || text.find(" #") != std::string_view::npos) GiveUp();
  if (text.back() == ':') GiveUp();
  return ScalarOrNull(std::string(text), line, false);
}

// Where each source line begins in a flow list joined from several lines: (offset, line).
using LineBreaks = std::vector<std::pair<std::size_t, int>>;

int LineAt(const LineBreaks& breaks, std::size_t offset, int line) {
  for (const auto& [start, number] : breaks) {
    if (offset >= start) line = number;
  }
  return line;
}

// Reads one-line (or joined) flow collections: [a, b] and {k: v}, nested, with plain or quoted
// scalars. `breaks` gives source lines for text joined from several.
class FlowReader {
 public:
  FlowReader(std::string_view text, int line, const LineBreaks& breaks, int& depth)
      : text_(text), line_(line), breaks_(breaks), depth_(depth) {}

  Value ReadAll() {
    Value value = Collection();
    Blanks();
    if (at_ != text_.size()) GiveUp();
    return value;
  }

 private:
  void Blanks() {
    while (at_ < text_.size() && text_[at_] == ' ') ++at_;
  }
  int Line() const { return LineAt(breaks_, at_, line_); }

  Value Collection() {
    Blanks();
    if (at_ >= text_.size()) GiveUp();
    const char open = text_[at_];
    if (open != '[' && open != '{') GiveUp();
    const char close = open == '[' ? ']' : '}';
    const NestingGuard nesting(depth_, Line());
    Value value;
    value.kind = open == '[' ? Value::Kind::List : Value::Kind::Map;
    value.line = Line();
    ++at_;
    Blanks();
    if (at_ < text_.size() && text_[at_] == close) {
      ++at_;
      return value;
    }
    for (;;) {
      if (open == '[') {
        value.items.push_back(Item());
      } else {
        Blanks();
        const std::size_t keyStart = at_;
        while (at_ < text_.size() && text_[at_] != ':') {
          if (std::string_view("[]{},\"'#&*!|>%@`?").find(text_[at_]) != std::string_view::npos) GiveUp();
          ++at_;
        }
        if (at_ + 1 >= text_.size() || text_[at_ + 1] != ' ') GiveUp();
        std::string key(text_.substr(keyStart, at_ - keyStart));
        while (!key.empty() && key.back() == ' ') key.pop_back();
        if (key.empty() || IsNullWord(key) || value.Member(key) != nullptr) GiveUp();
        at_ += 2;
        value.members.emplace_back(std::move(key), Item());
      }
      Blanks();
      if (at_ >= text_.size()) GiveUp();
      if (text_[at_] == close) {
        ++at_;
        return value;
      }
      if (text_[at_] != ',') GiveUp();
      ++at_;
    }
  }

  Value Item() {
    Blanks();
    if (at_ >= text_.size()) GiveUp();
    const char c = text_[at_];
    if (c == '[' || c == '{') return Collection();
    const int line = Line();
    const std::size_t start = at_;
    if (c == '"' || c == '\'') {
      ++at_;
      for (; at_ < text_.size(); ++at_) {
        if (c == '"' && text_[at_] == '\\') ++at_;
        else if (text_[at_] == c) {
          if (c == '\'' && at_ + 1 < text_.size() && text_[at_ + 1] == '\'') ++at_;
          else break;
        }
      }
      if (at_ >= text_.size()) GiveUp();
      ++at_;
      return Value::Scalar(Unquote(text_.substr(start, at_ - start)), line);
    }
    while (at_ < text_.size() && text_[at_] != ',' && text_[at_] != ']' && text_[at_] != '}') {
      // yaml-cpp refuses a '?' inside a flow scalar ([9?]) as an unknown token.
      if (text_[at_] == '[' || text_[at_] == '{' || text_[at_] == ':' || text_[at_] == '?') GiveUp();
      ++at_;
    }
    std::string_view item = text_.substr(start, at_ - start);
    while (!item.empty() && item.back() == ' ') item.remove_suffix(1);
    if (item.empty()) GiveUp();
    static constexpr std::string_view kSpecialStarts = "&*!|>%@`?-#";
    if (kSpecialStarts.find(item.front()) != std::string_view::npos &&
        !(item.front() == '-' && item.size() > 1 && item[1] != ' ')) {
      GiveUp();
    }
    return ScalarOrNull(std::string(item), line, false);
  }

  std::string_view text_;
  int line_;
  const LineBreaks& breaks_;
  int& depth_;
  std::size_t at_ = 0;
};

class Reader {
 public:
  explicit Reader(std::vector<Line> lines) : lines_(std::move(lines)) {}

  Value Document() {
    if (lines_.empty()) return NullAt(0);
    Value root = Node(lines_[0].indent);
    if (next_ != lines_.size()) GiveUp();
    return root;
  }

 private:
  static bool IsDash(std::string_view text) { return text == "-" || text.starts_with("- "); }

  // The key of a "key: value" or "key:" line, or none.
  static std::optional<std::size_t> KeyEnd(std::string_view text) {
    if (text.front() == '"' || text.front() == '\'' || text.front() == '?' || text.front() == '[' ||
        text.front() == '{') {
      return std::nullopt;
    }
    const std::size_t colon = text.find(": ");
    if (colon != std::string_view::npos) return colon;
    if (text.back() == ':') return text.size() - 1;
    return std::nullopt;
  }

  Value ReadFlow(std::string_view text, int line, const LineBreaks& breaks = {}) {
    return FlowReader(text, line, breaks, depth_).ReadAll();
  }

  // The node whose first line is the current one, at exactly `indent`.
  Value Node(int indent) {
    const Line& line = lines_[next_];
    if (line.indent != indent) GiveUp();
    const NestingGuard nesting(depth_, line.number);
    if (IsDash(line.text)) return Sequence(indent);
    if (KeyEnd(line.text)) return Map(indent);
    ++next_;
    if (line.text.front() == '[' || line.text.front() == '{') return ReadFlow(line.text, line.number);
    return ReadScalar(line.text, line.number);
  }

  Value Sequence(int indent) {
    Value list;
    list.kind = Value::Kind::List;
    list.line = lines_[next_].number;
    while (next_ < lines_.size() && lines_[next_].indent == indent && IsDash(lines_[next_].text)) {
      Line& line = lines_[next_];
      std::string_view rest = line.text.substr(1);
      int offset = 1;
      while (!rest.empty() && rest.front() == ' ') {
        rest.remove_prefix(1);
        ++offset;
      }
      if (rest.empty()) {
        ++next_;
        if (next_ < lines_.size() && lines_[next_].indent > indent) list.items.push_back(Node(lines_[next_].indent));
        else list.items.push_back(NullAt(line.number));
        continue;
      }
      // The item starts on the dash's line: read it as if it stood on a line of its own.
      line.indent += offset;
      line.text = rest;
      list.items.push_back(Node(line.indent));
    }
    if (next_ < lines_.size() && lines_[next_].indent > indent) GiveUp();
    return list;
  }

  Value Map(int indent) {
    Value map;
    map.kind = Value::Kind::Map;
    map.line = lines_[next_].number;
    while (next_ < lines_.size() && lines_[next_].indent == indent) {
      const Line& line = lines_[next_];
      if (IsDash(line.text)) GiveUp();
      const auto keyEnd = KeyEnd(line.text);
      if (!keyEnd) GiveUp();
      std::string key(line.text.substr(0, *keyEnd));
      if (key.empty() || key.find_first_of("#&*!|>'\"{}[],`@%") == 0) GiveUp();
      while (!key.empty() && key.back() == ' ') key.pop_back();
      // yaml-cpp reads a key of ~ or null as a null key, which has no text.
      if (IsNullWord(key) || map.Member(key) != nullptr) GiveUp();
      std::string_view rest = line.text.substr(*keyEnd + 1);
      while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
      const int number = line.number;
      ++next_;
      if (!rest.empty()) {
        LineBreaks breaks;
        const std::string_view value = JoinFlowLines(rest, indent, number, breaks);
        const bool flow = value.front() == '[' || value.front() == '{';
        map.members.emplace_back(std::move(key), flow ? ReadFlow(value, number, breaks) : ReadScalar(value, number));
        continue;
      }
      if (next_ < lines_.size() && lines_[next_].indent > indent) {
        map.members.emplace_back(std::move(key), Node(lines_[next_].indent));
      } else if (next_ < lines_.size() && lines_[next_].indent == indent && IsDash(lines_[next_].text)) {
        map.members.emplace_back(std::move(key), Sequence(indent));
      } else {
        map.members.emplace_back(std::move(key), NullAt(number));
      }
    }
    if (next_ < lines_.size() && lines_[next_].indent > indent) GiveUp();
    return map;
  }

  static int BracketDepth(std::string_view text) {
    int depth = 0;
    ScanUnquoted(text, [&](std::size_t i) {
      if (text[i] == '[' || text[i] == '{') ++depth;
      if (text[i] == ']' || text[i] == '}') --depth;
      return true;
    });
    return depth;
  }

  // A flow list may go on over the following, deeper lines; joins them into one text.
  std::string_view JoinFlowLines(std::string_view rest, int indent, int line, LineBreaks& breaks) {
    if ((rest.front() != '[' && rest.front() != '{') || BracketDepth(rest) <= 0) return rest;
    std::string joined(rest);
    breaks.emplace_back(0, line);
    while (BracketDepth(joined) > 0) {
      if (next_ >= lines_.size() || lines_[next_].indent <= indent) GiveUp();
      joined += ' ';
      breaks.emplace_back(joined.size(), lines_[next_].number);
      joined += lines_[next_++].text;
    }
    joined_.push_back(std::move(joined));
    return joined_.back();
  }

  std::vector<Line> lines_;
  std::size_t next_ = 0;
  int depth_ = 0;
  std::deque<std::string> joined_;
};

}  // namespace

std::optional<Value> ReadYamlSubset(std::string_view text, int* tooDeepLine) {
  try {
    return Reader(SplitLines(text)).Document();
  } catch (const OutsideSubset&) {
    return std::nullopt;
  } catch (const TooDeep& tooDeep) {
    if (tooDeepLine != nullptr) *tooDeepLine = tooDeep.line;
    return std::nullopt;
  }
}

}  // namespace engine
