/*
 * Turns scenario text into checked steps and plays them on a Harness. Parse splits each line with
 * Tokenize and passes the words to Check, and only a script without errors comes back. Run and
 * Evaluate therefore dereference the parsed numbers without testing them again, so a new or
 * changed step needs matching edits in Check and in the code that executes it. Expectations the
 * game adds live in one shared table, which Check reads for the word count and Evaluate for the
 * function; they must be registered before Parse is called.
 */
#include "engine/harness/script.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <ostream>

#include "engine/audio/audio.h"
#include "engine/camera/camera.h"
#include "engine/core/number.h"
#include "engine/core/registry.h"
#include "engine/storage/storage.h"
#include "engine/ui/ui.h"

namespace engine {
namespace {

struct Registered {
  // Words after the expectation's name, not counting "expect" or the name itself.
  int arity;
  Script::Expectation expectation;
};

std::map<std::string, Registered, std::less<>>& Expectations() {
  // Built on the first call, so registering from another file's static initialiser works whatever
  // the initialisation order.
  static std::map<std::string, Registered, std::less<>> expectations;
  return expectations;
}

// Splits a line into words; "double quoted" words may hold spaces and \" escapes.
bool Tokenize(std::string_view line, std::vector<std::string>& words, std::string& error) {
  std::size_t i = 0;
  while (i < line.size()) {
    // Counting '\r' as a blank lets files with Windows line endings parse the same way.
    if (line[i] == ' ' || line[i] == '\t' || line[i] == '\r') {
      ++i;
      continue;
    }
    // Reached only at the start of a word, so a '#' inside one is kept: "a#b" is a single word,
    // while "a #b" is "a" and a comment.
    if (line[i] == '#') break;
    std::string word;
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        if (line[i] == '\\' && i + 1 < line.size()) {
          const char next = line[i + 1];
          // \n becomes a line break, and any other escaped character stands for itself, which
          // covers \" and \\.
          word += next == 'n' ? '\n' : next;
          i += 2;
        } else if (line[i] == '"') {
          closed = true;
          ++i;
          break;
        } else {
          word += line[i++];
        }
      }
      if (!closed) {
        error = "a quoted text is not closed";
        return false;
      }
    } else {
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') word += line[i++];
    }
    // Quoted words are added even when empty, so "" can be passed as an argument, for example to
    // expect an empty text.
    words.push_back(std::move(word));
  }
  return true;
}

std::optional<double> Number(const std::string& word) { return ParseNumber(word); }

// The longest a wait or an until-scene limit may be: eleven days of game time, far beyond any
// scenario, and a frame count that fits every counter on the way.
constexpr double kLongestSeconds = 1e6;

// The upper bound keeps Harness::RunFor's int frame count in range: 1e6 s at 1/30 s a frame is 30
// million frames.
bool IsSeconds(const std::string& word, bool zeroAllowed) {
  const auto seconds = Number(word);
  return seconds && (zeroAllowed ? *seconds >= 0 : *seconds > 0) && *seconds <= kLongestSeconds;
}

bool IsFloat(const std::string& word) {
  const auto number = Number(word);
  return number && ToFloat(*number);
}

// Needs a whole value within int, so both 2.5 and 3000000000 are refused.
bool IsInt(const std::string& word) {
  const auto number = Number(word);
  return number && ToWhole<int>(*number);
}

bool IsFlag(const std::string& word) { return word == "true" || word == "false"; }

// Checks a step's shape; returns the problem, or "" when it is well formed.
std::string Check(const std::vector<std::string>& w) {
  // Needs at least one word; Parse skips blank and comment lines before calling.
  const std::string& verb = w[0];
  const std::size_t n = w.size();
  auto needs = [&](std::size_t count, const char* shape) -> std::string {
    return n == count ? "" : std::string("expected: ") + shape;
  };
  if (verb == "wait") {
    // Two tests for two messages: a wrong shape is reported first, then a well-formed number that
    // is too large.
    if (n != 2 || !Number(w[1]) || *Number(w[1]) < 0) return "expected: wait SECONDS (a number, 0 or more)";
    if (!IsSeconds(w[1], true)) return "expected: wait SECONDS (at most 1000000)";
    return "";
  }
  if (verb == "frames") {
    // floor leaves only whole numbers unchanged, so 2.5 stops here, while 3000000000 passes and is
    // caught by the int test below.
    if (n != 2 || !Number(w[1]) || *Number(w[1]) < 0 || std::floor(*Number(w[1])) != *Number(w[1])) {
      return "expected: frames N (a whole number)";
    }
    if (!IsInt(w[1])) return "expected: frames N (at most 2147483647)";
    return "";
  }
  if (verb == "until-scene") {
    if (n < 2 || n > 3 || (n == 3 && !IsSeconds(w[2], false))) {
      return "expected: until-scene NAME [LIMIT SECONDS] (a limit above 0, up to 1000000)";
    }
    return "";
  }
  if (verb == "tap") return needs(2, "tap NAME");
  if (verb == "tap-at") {
    if (n != 3 || !IsFloat(w[1]) || !IsFloat(w[2])) return "expected: tap-at X Y";
    return "";
  }
  if (verb == "press") {
    if (n < 2 || n > 3 || (n == 3 && !IsFloat(w[2]))) return "expected: press NAME [VALUE]";
    return "";
  }
  if (verb == "aim") {
    // Starts as the word-count test, so the loop looks at the numbers only when the count is
    // right: 3 words for the angles alone, 6 with a position.
    bool numbers = n == 3 || n == 6;
    for (std::size_t i = 1; numbers && i < n; ++i) numbers = IsFloat(w[i]);
    return numbers ? "" : "expected: aim PITCH YAW [X Y Z] (degrees down and right, metres)";
  }
  if (verb != "expect") return "unknown step '" + verb + "'";
  if (n < 2) return "expected: expect WHAT ...";
  const std::string& what = w[1];
  if (what == "scene") return needs(3, "expect scene NAME");
  if (what == "active") return n == 4 && IsFlag(w[3]) ? "" : "expected: expect active NAME true|false";
  if (what == "enabled") return n == 5 && IsFlag(w[4]) ? "" : "expected: expect enabled OBJECT COMPONENT true|false";
  if (what == "text") return needs(4, "expect text NAME \"...\"");
  if (what == "timescale") return n == 3 && Number(w[2]) ? "" : "expected: expect timescale N";
  if (what == "setting") return n == 4 && IsInt(w[3]) ? "" : "expected: expect setting KEY N (a whole number)";
  if (what == "playing") return n == 4 && IsFlag(w[3]) ? "" : "expected: expect playing NAME true|false";
  if (what == "field") return needs(6, "expect field OBJECT COMPONENT FIELD VALUE");
  // Looked up after the built-in names, so an expectation registered as "text" or "scene" would
  // never be reached.
  const auto& registered = Expectations();
  if (auto it = registered.find(what); it != registered.end()) {
    // n includes "expect" and the name: "expect next-level NAME" has 3 words and so matches an
    // arity of 1.
    if (static_cast<int>(n) - 2 != it->second.arity) {
      return "expect " + what + " takes " + std::to_string(it->second.arity) + " word(s)";
    }
    return "";
  }
  return "unknown expectation '" + what + "'";
}

std::string Flag(bool value) { return value ? "true" : "false"; }

ExpectationResult Compare(std::string expected, std::string got) {
  // Braced initialisers run left to right, so the comparison is done before either string is moved
  // from.
  return {expected == got, std::move(expected), std::move(got)};
}

// Expects words that Check has accepted. A missing object or component is returned as a failed
// result, so the run reports it and goes on.
ExpectationResult Evaluate(Harness& harness, const std::vector<std::string>& w) {
  const std::string& what = w[1];
  if (what == "scene") return Compare(w[2], harness.ActiveSceneName());
  if (what == "active") {
    SceneObject* object = harness.Find(w[2]);
    if (object == nullptr) return {false, "object '" + w[2] + "' active " + w[3], "no such object"};
    return Compare(w[3], Flag(object->ActiveSelf()));
  }
  if (what == "enabled") {
    SceneObject* object = harness.Find(w[2]);
    if (object == nullptr) return {false, "object '" + w[2] + "'", "no such object"};
    Component* component = object->GetComponentByTypeName(w[3]);
    if (component == nullptr) return {false, "a " + w[3] + " on '" + w[2] + "'", "none"};
    return Compare(w[4], Flag(component->Enabled()));
  }
  if (what == "timescale") {
    const double expected = *Number(w[2]);
    const double got = harness.GetEngine().TimeScale();
    // A small tolerance, since a time scale that went through arithmetic may not equal the written
    // decimal exactly.
    return {std::fabs(expected - got) < 1e-6, w[2], FormatNumber(got)};
  }
  if (what == "field") {
    SceneObject* object = harness.Find(w[2]);
    if (object == nullptr) return {false, "object '" + w[2] + "'", "no such object"};
    Component* component = object->GetComponentByTypeName(w[3]);
    if (component == nullptr) return {false, "a " + w[3] + " on '" + w[2] + "'", "none"};
    const FieldInfo* field = Registry::Of(*component)->FindField(w[4]);
    if (field == nullptr) return {false, "a field '" + w[4] + "' of " + w[3], "none"};
    // Compared as text, so the script must write the value just as the field's format function
    // prints it.
    return Compare(w[5], field->format(*component));
  }
  if (what == "text") {
    SceneObject* object = harness.Find(w[2]);
    if (object == nullptr) return {false, "\"" + w[3] + "\"", "no object '" + w[2] + "'"};
    // The added quotes make an empty text or stray spaces visible in the failure message.
    return Compare("\"" + w[3] + "\"", "\"" + ui::TextOf(*object) + "\"");
  }
  if (what == "playing") {
    AudioSource* source = harness.FindComponent<AudioSource>(w[2]);
    if (source == nullptr) return {false, "an audio source on '" + w[2] + "'", "none"};
    return Compare(w[3], Flag(source->IsPlaying()));
  }
  if (what == "setting") {
    const int expected = *ToWhole<int>(*Number(w[3]));
    const int got = Settings::GetInt(w[2], 0);
    // GetInt returns 0 here for a missing key, so HasKey is needed as well: without it "expect
    // setting KEY 0" would pass on a key that was never stored.
    return {expected == got && Settings::HasKey(w[2]), w[2] + " = " + w[3],
            Settings::HasKey(w[2]) ? std::to_string(got) : "no such key"};
  }
  const auto& registered = Expectations();
  auto it = registered.find(what);
  // The lookup is not tested because Check found the name during Parse and entries are never
  // removed. The function receives only the words after the name.
  return it->second.expectation(harness, std::vector<std::string>(w.begin() + 2, w.end()));
}

}  // namespace

void Script::RegisterExpectation(std::string name, int arity, Expectation expectation) {
  // Registering a name again replaces the earlier entry.
  Expectations()[std::move(name)] = {arity, std::move(expectation)};
}

std::optional<Script> Script::Parse(std::string_view text, const std::string& file,
                                    std::vector<std::string>& errors) {
  Script script;
  int lineNumber = 0;
  std::size_t start = 0;
  // With <=, a text that ends in a line break gives one more, empty line, which adds no step. min
  // turns "no line break found" into the end of the text, where the loop stops.
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const std::string_view line = text.substr(start, end - start);
    ++lineNumber;
    ScriptStep step;
    // Counted from 1 over every line, blank and comment lines included, so it matches what an
    // editor shows.
    step.line = lineNumber;
    step.text = std::string(line);
    std::string problem;
    if (!Tokenize(line, step.words, problem)) {
      errors.push_back(file + ":" + std::to_string(lineNumber) + ": " + problem);
    } else if (!step.words.empty()) {
      problem = Check(step.words);
      if (!problem.empty()) errors.push_back(file + ":" + std::to_string(lineNumber) + ": " + problem);
      else script.steps_.push_back(std::move(step));
    }
    if (end == text.size()) break;
    start = end + 1;
  }
  // Tests the caller's whole list, so errors must be empty on entry; an old message in it would
  // make a good script fail.
  if (!errors.empty()) return std::nullopt;
  // A run that checks nothing would report success for a script that proves nothing (an
  // empty file, a comment-only one, or one whose expectations were forgotten).
  const bool expects = std::any_of(script.steps_.begin(), script.steps_.end(),
                                   [](const ScriptStep& step) { return step.words[0] == "expect"; });
  if (!expects) {
    errors.push_back(file + ": the script has no expectation (an 'expect' step), so it would prove nothing");
    return std::nullopt;
  }
  return script;
}

// Plays on after a failure, so one run reports them all. Only expect steps add to passed, but
// until-scene, tap, aim and press can also add to failed, so a result of 0 means that no step
// failed.
int Script::Run(Harness& harness, std::ostream& out) const {
  int passed = 0;
  int failed = 0;
  for (const ScriptStep& step : steps_) {
    const auto& w = step.words;
    const std::string& verb = w[0];
    auto fail = [&](const std::string& expected, const std::string& got) {
      out << "FAIL line " << step.line << ": expected " << expected << ", got " << got << "\n";
      ++failed;
    };
    if (verb == "wait") {
      harness.RunFor(*Number(w[1]));
    } else if (verb == "frames") {
      harness.Step(*ToWhole<int>(*Number(w[1])));
    } else if (verb == "until-scene") {
      // Without a limit the scene gets 60 s of game time, which is 1800 frames at 1/30 s.
      const double limit = w.size() == 3 ? *Number(w[2]) : 60.0;
      if (!harness.RunUntilScene(w[1], limit)) {
        fail("scene " + w[1] + " within " + FormatNumber(limit) + " s", harness.ActiveSceneName());
      }
    } else if (verb == "tap") {
      if (!harness.TapObject(w[1])) fail("a tappable object '" + w[1] + "'", "none in view");
    } else if (verb == "tap-at") {
      harness.PressAt({*ToFloat(*Number(w[1])), *ToFloat(*Number(w[2]))});
    } else if (verb == "aim") {
      // The phone held as a child holds it: turned down and right, and moved when asked.
      if (Camera* camera = Camera::Main()) {
        Transform& transform = camera->GetTransform();
        if (w.size() == 6) transform.SetPosition({*ToFloat(*Number(w[3])), *ToFloat(*Number(w[4])), *ToFloat(*Number(w[5]))});
        // Roll is set to 0, so any tilt the camera had is lost. No frame is stepped here; a later
        // step has to run one.
        transform.SetLocalEulerAngles({*ToFloat(*Number(w[1])), *ToFloat(*Number(w[2])), 0.0f});
      } else {
        fail("a main camera to aim", "none");
      }
    } else if (verb == "press") {
      const bool ok = w.size() == 3 ? harness.SetSlider(w[1], *ToFloat(*Number(w[2])))
                                    : harness.PressButton(w[1]);
      if (!ok) fail("a usable control '" + w[1] + "'", "none");
      else harness.Step();
    } else {
      // Only expect steps get here, since Check refuses unknown verbs.
      const ExpectationResult result = Evaluate(harness, w);
      if (result.passed) ++passed;
      else fail(result.expected, result.got);
    }
  }
  out << passed << " passed, " << failed << " failed\n";
  return failed;
}

}  // namespace engine
