// redhood: the game. Set up, run the frame loop, tear down.
//
// Headless runs (--headless) use fixed 1/30 s frames with no window or sound device and are
// what tests, scripts and the autoplay demo use. Without --headless the desktop front end runs
// when this build has one.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "apps/redhood/game_setup.h"
#include "apps/redhood/options.h"
#include "apps/redhood/script_expectations.h"
#include "engine/core/log.h"
#include "engine/harness/harness.h"
#include "engine/harness/script.h"
#include "game/register.h"

namespace {

constexpr double kFrameSeconds = 1.0 / 30.0;

int RunScript(engine::Harness& harness, const std::string& file) {
  std::ifstream stream(file, std::ios::binary);
  if (!stream) {
    std::fprintf(stderr, "redhood: cannot read the script '%s'\n", file.c_str());
    return 2;
  }
  std::ostringstream text;
  text << stream.rdbuf();
  redhood::RegisterScriptExpectations();
  std::vector<std::string> errors;
  auto script = engine::Script::Parse(text.str(), file, errors);
  if (!script) {
    for (const auto& error : errors) std::fprintf(stderr, "redhood: %s\n", error.c_str());
    return 2;
  }
  return script->Run(harness, std::cout) == 0 ? 0 : 1;
}

int RunHeadless(const redhood::Options& options) {
  engine::Harness harness(redhood::HarnessOptionsFor(options));
  redhood::PrepareHeadless(harness, options);
  if (!redhood::StartGame(harness, options)) return 1;
  if (options.script) {
    const int scriptResult = RunScript(harness, *options.script);
    const int finishResult = redhood::FinishHeadless(harness, options);
    return scriptResult != 0 ? scriptResult : finishResult;
  }
  if (options.autoplay) return redhood::Autoplay(harness, options);
  const bool limited = options.frames || options.seconds;
  long long frameLimit = -1;
  if (options.frames) frameLimit = *options.frames;
  if (options.seconds) {
    const auto fromSeconds = static_cast<long long>(*options.seconds / kFrameSeconds + 0.5);
    frameLimit = frameLimit < 0 ? fromSeconds : std::min(frameLimit, fromSeconds);
  }
  // Without a limit the headless game runs in real time until stopped.
  auto next = std::chrono::steady_clock::now();
  for (long long frame = 0; frameLimit < 0 || frame < frameLimit; ++frame) {
    harness.Step();
    if (!limited) {
      next += std::chrono::microseconds(static_cast<long long>(kFrameSeconds * 1e6));
      std::this_thread::sleep_until(next);
    }
  }
  return redhood::FinishHeadless(harness, options);
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  const redhood::ParseResult parsed = redhood::ParseOptions(arguments);
  if (!parsed.options) {
    std::fprintf(stderr, "redhood: %s\n(see redhood --help)\n", parsed.error.c_str());
    return 2;
  }
  const redhood::Options& options = *parsed.options;
  if (options.help) {
    std::fputs(redhood::UsageText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::printf("redhood %s\n", REDHOOD_VERSION);
    return 0;
  }
  if (!game::ValidateOptions(options.arAvailability, options.arPlatform, options.config)) {
    std::fprintf(stderr, "redhood: the AR settings above are not valid\n(see redhood --help)\n");
    return 2;
  }
  if (!options.headless) {
    std::string why;
    if (redhood::HasDesktop(why)) return redhood::RunDesktop(options);
    // Said once, so a player who expected a window knows why none came.
    std::fprintf(stderr, "redhood: %s: running headless, with no window or sound\n", why.c_str());
  }
  return RunHeadless(options);
}
