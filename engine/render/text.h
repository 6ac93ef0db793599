// Text for the renderer: UTF-8 decoding, the font, glyph atlases (one per pixel size, built once
// with every Latin and Cyrillic letter a page of this game can show) and line layout.
#pragma once

#include <epoxy/gl.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <glm/vec2.hpp>

namespace engine::render {

// Decodes UTF-8; a malformed sequence gives U+FFFD and decoding goes on at the next byte.
std::u32string DecodeUtf8(std::string_view text);

struct Glyph {
  glm::vec2 min{0.0f};      // quad corners relative to the pen on the baseline, pixels, y up
  glm::vec2 max{0.0f};
  glm::vec2 uvMin{0.0f};    // atlas coordinates of min and max
  glm::vec2 uvMax{0.0f};
  float advance = 0.0f;     // pixels
};

// The glyphs of one pixel size, in one single-channel texture.
struct GlyphAtlas {
  int pixelSize = 0;
  GLuint texture = 0;
  int width = 0;
  int height = 0;
  float ascent = 0.0f;      // pixels above the baseline
  float descent = 0.0f;     // pixels below it (positive)
  float lineHeight = 0.0f;  // baseline to baseline
  std::unordered_map<char32_t, Glyph> glyphs;
  // The glyph for a character, '?' for one the atlas lacks.
  const Glyph& Find(char32_t character) const;
};

// One laid-out line: the glyphs with their pen positions from the line's left end.
struct TextLine {
  struct Placed {
    const Glyph* glyph;
    float x;
  };
  std::vector<Placed> glyphs;
  float width = 0.0f;
};

class Font {
 public:
  // Reads the font file; null (with the reason logged) when it cannot be read or parsed.
  static std::unique_ptr<Font> Load(const std::filesystem::path& file);
  ~Font();

  // The atlas of this size (clamped to 6..160 px), built on first use.
  const GlyphAtlas& Atlas(int pixelSize);
  // Lines of `text` at the atlas's size; words wrap at `maxWidth` pixels when it is positive,
  // and "\n" always breaks.
  std::vector<TextLine> Layout(const GlyphAtlas& atlas, std::string_view text, float maxWidth) const;
  std::size_t AtlasCount() const { return atlases_.size(); }

 private:
  Font() = default;
  struct Data;
  std::unique_ptr<Data> data_;
  std::map<int, GlyphAtlas> atlases_;
};

}  // namespace engine::render
