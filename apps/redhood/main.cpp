// redhood: the game. Set up, run the frame loop, tear down.
//
// Headless runs (--headless) use fixed 1/30 s frames with no window or sound device and are
// what tests, scripts and the autoplay demo use. Without --headless the desktop front end runs
// when this build has one.
#include <chrono>
#include <cstdio>
#include <filesystem>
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

int RunScript(engine::Harness& harness, const std::string& file) {
  std::error_code error;
  if (std::filesystem::is_directory(file, error)) {
    std::fprintf(stderr, "redhood: cannot read the script '%s': it is a folder, not a file\n", file.c_str());
    return 2;
  }
  std::ifstream stream(file, std::ios::binary);
  if (!stream) {
    std::fprintf(stderr, "redhood: cannot read the script '%s'\n", file.c_str());
    return 2;
  }
  std::ostringstream text;
  // An empty file copies nothing, which sets failbit on `text`; only a failed read is an error.
  text << stream.rdbuf();
  if (stream.bad()) {
    std::fprintf(stderr, "redhood: cannot read the script '%s'\n", file.c_str());
    return 2;
  }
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
    if (redhood::GameCannotGoOn(harness)) return 1;
    const int finishResult = redhood::FinishHeadless(harness, options);
    return scriptResult != 0 ? scriptResult : finishResult;
  }
  if (options.autoplay) return redhood::Autoplay(harness, options);
  const std::optional<long long> frameLimit = options.frameLimit;
  // Without a limit the headless game runs in real time until stopped.
  constexpr auto kFrame = std::chrono::microseconds(33'333);
  auto next = std::chrono::steady_clock::now();
  for (long long frame = 0; !frameLimit || frame < *frameLimit; ++frame) {
    harness.Step();
    if (redhood::GameCannotGoOn(harness)) return 1;
    if (!frameLimit) {
      next += kFrame;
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
