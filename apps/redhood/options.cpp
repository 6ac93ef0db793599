/*
 * Turns the argument list into an Options value, or into one message about the first thing wrong.
 * A single pass walks the arguments, and an option with a value takes the following argument and
 * moves the index past it. Small helpers check and convert that text before it is stored. Once the
 * pass is over, the rules between options are checked and the frame limit is worked out. Nothing
 * is printed or carried out here: help and version are only flags for the caller.
 */
#include "apps/redhood/options.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "engine/core/number.h"

namespace redhood {
namespace {

// Accepts text only when strtoll reads it to its last character: "12" gives 12, "12x" and "1.5"
// give nothing.
std::optional<long long> WholeNumber(const std::string& text, long long minimum) {
  // Without this, empty text would pass the end check below and count as 0.
  if (text.empty()) return std::nullopt;
  char* end = nullptr;
  // strtoll sets errno on overflow but does not clear it on success, so an older ERANGE would
  // otherwise reject a good number.
  errno = 0;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (end != text.c_str() + text.size() || errno == ERANGE || value < minimum) return std::nullopt;
  return value;
}

// Zero passes here; a caller that needs more than zero checks that itself.
std::optional<double> PositiveNumber(const std::string& text) {
  const auto value = engine::ParseNumber(text);
  if (!value || *value < 0) return std::nullopt;
  return value;
}

// The language a --language value names: its full name or its code, in any case.
std::optional<std::string> LanguageNamed(std::string text) {
  // Works on its own copy, so the caller can still quote the text as typed. The unsigned char
  // parameter matters: tolower is undefined for negative values other than EOF, which bytes of
  // non-ASCII text can be.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  if (text == "english" || text == "en") return "English";
  if (text == "bulgarian" || text == "bg") return "Bulgarian";
  return std::nullopt;
}

}  // namespace

// Written by hand apart from the parser, so a new option or a changed default or limit has to be
// entered in both.
std::string UsageText() {
  return R"(usage: redhood [options]

  --headless               run without a window or sound device, in fixed 1/30 s frames
  --frames N               stop after N frames
  --seconds S              stop after S seconds of frames
  --scene NAME             start in scene NAME instead of SplashScreen
  --script FILE            play the steps of a scenario file (with --headless)
  --autoplay               play as a child would (with --headless): the story from the
                           splash, or with --scene the one story scene
  --seed N                 seed the random generator, for a repeatable run
  --data-dir DIR           keep settings in DIR instead of $XDG_DATA_HOME/redhood
  --language NAME          English or Bulgarian (or en, bg), for this run
  --screenshot FILE.png    write the last frame to FILE.png
  --screenshot-every S DIR with --autoplay: a numbered picture every S seconds of game time
                           and at each scene's key moments, into DIR
  --ar-availability STATE  the simulated AR session's availability
  --ar-platform NAME       detect, plane, marker or marker-no-ground
  --config FILE            read further settings from FILE
  --width W, --height H    window size in pixels (default 1280x720)
  --fullscreen             start full screen (F11 toggles)
  --development            a development build: all scenes unlocked, debug log on screen
  --editor                 behave as the development editor
  --help                   show this text
  --version                show the version
)";
}

// A repeated option overwrites its earlier value, and the first error ends parsing with no options
// returned.
ParseResult ParseOptions(const std::vector<std::string>& arguments) {
  Options options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Fetches the option's value and steps past it. An argument starting with "--" is refused and
    // left in place, so "--frames --headless" reports a missing number. "-5" is taken, and the
    // number check then rejects it.
    auto value = [&](std::string& out) -> bool {
      if (i + 1 >= arguments.size() || arguments[i + 1].starts_with("--")) return false;
      out = arguments[++i];
      return true;
    };
    // The argument reference stays on the option's own name even after value() has advanced i, so
    // both messages name the option.
    auto missing = [&](const char* what) { return ParseResult{std::nullopt, argument + " needs " + what}; };
    auto bad = [&](const std::string& text, const char* what) {
      return ParseResult{std::nullopt, argument + ": '" + text + "' is not " + what};
    };
    std::string text;
    if (argument == "--headless") options.headless = true;
    else if (argument == "--help" || argument == "-h") options.help = true;
    else if (argument == "--version") options.version = true;
    else if (argument == "--development") options.development = true;
    else if (argument == "--editor") options.editor = true;
    else if (argument == "--autoplay") options.autoplay = true;
    else if (argument == "--fullscreen") options.fullscreen = true;
    else if (argument == "--frames") {
      if (!value(text)) return missing("a number of frames");
      auto n = WholeNumber(text, 0);
      if (!n) return bad(text, "a whole number of frames");
      options.frames = *n;
    } else if (argument == "--seconds") {
      if (!value(text)) return missing("a number of seconds");
      auto s = PositiveNumber(text);
      if (!s) return bad(text, "a number of seconds");
      // Refuses a length with no frame count in long long, which is what lets the limit below
      // dereference the same conversion unchecked.
      if (!engine::ToRounded<long long>(*s / kFrameSeconds)) return bad(text, "a number of seconds a run can count in frames");
      options.seconds = *s;
    } else if (argument == "--seed") {
      if (!value(text)) return missing("a number");
      auto n = WholeNumber(text, 0);
      if (!n) return bad(text, "a whole number");
      // The minimum of 0 keeps the cast from wrapping; seeds stop at the largest long long.
      options.seed = static_cast<std::uint64_t>(*n);
    } else if (argument == "--width" || argument == "--height") {
      if (!value(text)) return missing("a size in pixels");
      auto n = WholeNumber(text, 64);
      // The upper bound is tested before the narrowing to int.
      if (!n || *n > 16384) return bad(text, "a size from 64 to 16384 pixels");
      (argument == "--width" ? options.width : options.height) = static_cast<int>(*n);
    } else if (argument == "--scene") {
      if (!value(text)) return missing("a scene name");
      options.scene = text;
    } else if (argument == "--data-dir") {
      if (!value(text)) return missing("a folder");
      options.dataDir = text;
    } else if (argument == "--script") {
      if (!value(text)) return missing("a file");
      options.script = text;
    } else if (argument == "--screenshot") {
      if (!value(text)) return missing("a file");
      options.screenshot = text;
    } else if (argument == "--screenshot-every") {
      if (!value(text)) return missing("a number of seconds and a folder");
      auto s = PositiveNumber(text);
      if (!s || *s <= 0) return bad(text, "a number of seconds above 0");
      // A second call takes the second value, so "--screenshot-every 2 shots" uses up three
      // arguments.
      if (!value(options.screenshotDir)) return missing("a folder after the seconds");
      options.screenshotEvery = *s;
    } else if (argument == "--config") {
      if (!value(text)) return missing("a file");
      options.config = text;
    } else if (argument == "--language") {
      if (!value(text)) return missing("English or Bulgarian");
      auto language = LanguageNamed(text);
      if (!language) return bad(text, "English or Bulgarian (or en, bg)");
      options.language = *language;
    } else if (argument == "--ar-availability") {
      if (!value(text)) return missing("an availability state");
      options.arAvailability = text;
    } else if (argument == "--ar-platform") {
      if (!value(text)) return missing("detect, plane, marker or marker-no-ground");
      // Exact lower-case match, unlike the language names.
      if (text != "detect" && text != "plane" && text != "marker" && text != "marker-no-ground") {
        return bad(text, "detect, plane, marker or marker-no-ground");
      }
      options.arPlatform = text;
    } else {
      return {std::nullopt, "unknown option '" + argument + "'"};
    }
  }
  // Checked after the loop, so the options may come in any order.
  if (options.script && !options.headless) return {std::nullopt, "--script needs --headless"};
  if (options.autoplay && !options.headless) return {std::nullopt, "--autoplay needs --headless"};
  if (options.autoplay && options.script) return {std::nullopt, "--autoplay and --script cannot be combined"};
  if (options.screenshotEvery && !options.autoplay) return {std::nullopt, "--screenshot-every needs --autoplay"};
  if (options.frames) options.frameLimit = *options.frames;
  if (options.seconds) {
    const long long fromSeconds = *engine::ToRounded<long long>(*options.seconds / kFrameSeconds);
    // With --frames 100 --seconds 2, the seconds give 60 frames and the limit is 60. A limit of 0
    // is still a limit, distinct from none.
    options.frameLimit = options.frameLimit ? std::min(*options.frameLimit, fromSeconds) : fromSeconds;
  }
  return {options, ""};
}

}  // namespace redhood
