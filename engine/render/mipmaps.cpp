/*
 * Shrinks a picture level by level on the CPU, making no GL calls. Each level is averaged from the
 * one just built, not from the full picture: bytes are decoded to linear light through one table,
 * summed with their alpha as weight, then encoded back through another. Both tables are filled on
 * first use and kept for later calls.
 */
#include "engine/render/mipmaps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

#include "engine/render/gl_util.h"

namespace engine::render {
namespace {

const std::array<float, 256>& SrgbToLinearTable() {
  static const std::array<float, 256> table = [] {
    std::array<float, 256> made{};
    for (std::size_t i = 0; i < made.size(); ++i) {
      const float c = static_cast<float>(i) / 255.0f;
      made[i] = c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
    }
    return made;
  }();
  return table;
}

// Linear light to an sRGB byte through a table fine enough to be off by one at most: the exact
// curve per channel would make a big picture's levels slow to build.
std::uint8_t EncodeSrgb(float linear) {
  // There is one entry more than there are steps, so that 1.0 lands on index 4096, still inside
  // the table. For example 0.5 rounds to entry 2048, which holds 188.
  constexpr int kSteps = 4096;
  static const std::array<std::uint8_t, kSteps + 1> table = [] {
    std::array<std::uint8_t, kSteps + 1> made{};
    for (int i = 0; i <= kSteps; ++i) {
      made[static_cast<std::size_t>(i)] =
          static_cast<std::uint8_t>(std::lround(LinearToSrgb(static_cast<float>(i) / kSteps) * 255.0f));
    }
    return made;
  }();
  return table[static_cast<std::size_t>(std::clamp(linear, 0.0f, 1.0f) * kSteps + 0.5f)];
}

// For alpha, which is stored without the sRGB curve: 0.5 becomes 128.
std::uint8_t ToByte(float unit) { return static_cast<std::uint8_t>(std::clamp(unit, 0.0f, 1.0f) * 255.0f + 0.5f); }

}  // namespace

std::vector<MipLevel> BuildMipChain(int width, int height, const std::uint8_t* pixels) {
  std::vector<MipLevel> chain;
  // A 1 x 1 picture gives an empty chain too, as the loop below never runs for it.
  if (width <= 0 || height <= 0 || pixels == nullptr) return chain;
  const auto& toLinear = SrgbToLinearTable();
  const std::uint8_t* above = pixels;
  int aboveWidth = width;
  int aboveHeight = height;
  while (aboveWidth > 1 || aboveHeight > 1) {
    MipLevel level;
    level.width = std::max(aboveWidth / 2, 1);
    level.height = std::max(aboveHeight / 2, 1);
    level.pixels.resize(static_cast<std::size_t>(level.width) * static_cast<std::size_t>(level.height) * 4);
    // The source span of each pixel: two columns and rows, three where an odd one is left over.
    const auto span = [](int index, int count, int aboveCount) {
      const int first = index * 2;
      // For 5 columns shrunk to 2, pixel 0 takes columns 0 to 1 and pixel 1 takes 2 to 4. When the
      // side above is already 1, first and last are both 0.
      const int last = index == count - 1 ? aboveCount - 1 : std::min(first + 1, aboveCount - 1);
      return std::pair{first, last};
    };
    for (int y = 0; y < level.height; ++y) {
      const auto [top, bottom] = span(y, level.height, aboveHeight);
      for (int x = 0; x < level.width; ++x) {
        const auto [left, right] = span(x, level.width, aboveWidth);
        float rgb[3] = {0.0f, 0.0f, 0.0f};
        float coverage = 0.0f;
        int taps = 0;
        for (int sy = top; sy <= bottom; ++sy) {
          for (int sx = left; sx <= right; ++sx) {
            const std::uint8_t* p =
                above + (static_cast<std::size_t>(sy) * static_cast<std::size_t>(aboveWidth) + static_cast<std::size_t>(sx)) * 4;
            const float alpha = static_cast<float>(p[3]) / 255.0f;
            for (int c = 0; c < 3; ++c) rgb[c] += toLinear[p[c]] * alpha;
            coverage += alpha;
            ++taps;
          }
        }
        std::uint8_t* out =
            &level.pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(level.width) + static_cast<std::size_t>(x)) * 4];
        // Dividing by the summed alpha undoes the weighting. One opaque pixel among three clear
        // ones keeps its full colour and gets alpha 64, a quarter. Where all are clear there is
        // nothing to divide by, so the colour is 0.
        for (int c = 0; c < 3; ++c) out[c] = coverage > 0.0f ? EncodeSrgb(rgb[c] / coverage) : 0;
        out[3] = ToByte(coverage / static_cast<float>(taps));
      }
    }
    chain.push_back(std::move(level));
    // Taken from the chain because `level` has given up its pixels. The next pass finishes reading
    // through this pointer before its own push_back can grow the chain.
    above = chain.back().pixels.data();
    aboveWidth = chain.back().width;
    aboveHeight = chain.back().height;
  }
  return chain;
}

}  // namespace engine::render
