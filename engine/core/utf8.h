// UTF-8: telling valid text from bytes that only look like it. Header only, so the tools that
// read content (the voice build) share it without linking the engine.
#pragma once

#include <cstdint>
#include <string_view>

namespace engine {

// Length of the UTF-8 sequence at the start of `text` (1 to 4), or 0 when it is not valid
// UTF-8: a stray continuation byte, a cut-off sequence, an overlong form, a surrogate or a
// code point beyond U+10FFFF. `text` must not be empty.
inline int Utf8SequenceLength(std::string_view text) {
  const auto lead = static_cast<unsigned char>(text[0]);
  int length = 0;
  std::uint32_t minimum = 0;
  std::uint32_t codepoint = 0;
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    minimum = 0x80;
    codepoint = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    minimum = 0x800;
    codepoint = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    minimum = 0x10000;
    codepoint = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < static_cast<std::size_t>(length)) return 0;
  for (int i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[i]);
    if ((next & 0xC0) != 0x80) return 0;
    codepoint = (codepoint << 6) | (next & 0x3F);
  }
  if (codepoint < minimum || codepoint > 0x10FFFF || (codepoint >= 0xD800 && codepoint <= 0xDFFF)) return 0;
  return length;
}

}  // namespace engine
