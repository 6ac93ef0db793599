// Mipmap chains for sRGB pictures, built on the CPU.
//
// The renderer uploads every level itself instead of asking the driver for them: on Mesa's
// software rasteriser a driver-made chain (glGenerateMipmap) makes each later draw that samples
// the texture far dearer on the submitting thread, while uploaded levels cost nothing extra.
#pragma once

#include <cstdint>
#include <vector>

namespace engine::render {

struct MipLevel {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // RGBA, 8 bits a channel, colour sRGB-encoded
};

// Levels 1 and down of an RGBA picture of `width` x `height` (level 0 is the picture itself),
// each half the size of the one above (rounded down, at least 1), ending at 1 x 1. Each pixel
// averages the 2 x 2 above it in linear light; colour is weighted by alpha, so see-through
// pixels do not darken the edges of what they surround. An odd last row or column folds into
// the pixel beside it.
std::vector<MipLevel> BuildMipChain(int width, int height, const std::uint8_t* pixels);

}  // namespace engine::render
