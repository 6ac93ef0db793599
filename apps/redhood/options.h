// The game's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace redhood {

struct Options {
  bool headless = false;
  bool help = false;
  bool version = false;
  bool development = false;
  bool editor = false;
  bool autoplay = false;
  std::optional<long long> frames;
  std::optional<double> seconds;
  // The frame the run stops after: --frames, or --seconds in frames of kFrameSeconds, the
  // smaller when both are given; none when neither is.
  std::optional<long long> frameLimit;
  std::optional<std::uint64_t> seed;
  std::optional<std::string> scene;
  std::optional<std::string> dataDir;
  std::optional<std::string> script;
  std::optional<std::string> screenshot;
  // --screenshot-every SECONDS DIR: pictures along an autoplay run.
  std::optional<double> screenshotEvery;
  std::string screenshotDir;
  std::optional<std::string> language;
  std::optional<std::string> arAvailability;
  std::optional<std::string> arPlatform;
  std::optional<std::string> config;
  int width = 1280;
  int height = 720;
  bool fullscreen = false;
};

// The length of a headless frame, and of the frames --seconds counts.
inline constexpr double kFrameSeconds = 1.0 / 30.0;

struct ParseResult {
  std::optional<Options> options;
  std::string error;  // when no options: what was wrong
};

ParseResult ParseOptions(const std::vector<std::string>& arguments);
std::string UsageText();

}  // namespace redhood
