#include "engine/render/text.h"

#include <stb_rect_pack.h>
#include <stb_truetype.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "engine/core/log.h"

namespace engine::render {

namespace {

// Every character the atlas holds: printable ASCII, Latin-1, Cyrillic (Bulgarian and Russian
// letters and their neighbours), and the dashes, quotes and ellipsis of typeset text.
struct CharacterRange {
  int first;
  int count;
};
constexpr CharacterRange kRanges[] = {
    {0x20, 0x7f - 0x20}, {0xa0, 0x100 - 0xa0}, {0x400, 0x460 - 0x400}, {0x2010, 0x2027 - 0x2010},
    {0x20ac, 1},         {0x2116, 1},          {0xfffd, 1},
};

int CharacterCount() {
  int count = 0;
  for (const auto& range : kRanges) count += range.count;
  return count;
}

}  // namespace

std::u32string DecodeUtf8(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int length = 0;
    char32_t code = 0;
    if (lead < 0x80) {
      length = 1;
      code = lead;
    } else if ((lead & 0xe0) == 0xc0) {
      length = 2;
      code = lead & 0x1f;
    } else if ((lead & 0xf0) == 0xe0) {
      length = 3;
      code = lead & 0x0f;
    } else if ((lead & 0xf8) == 0xf0) {
      length = 4;
      code = lead & 0x07;
    }
    bool valid = length > 0 && i + static_cast<std::size_t>(length) <= text.size();
    for (int k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
      if ((next & 0xc0) != 0x80) valid = false;
      code = (code << 6) | (next & 0x3f);
    }
    // Overlong forms, surrogates and values past U+10FFFF are malformed too.
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    if (valid && (code < kSmallest[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))) {
      valid = false;
    }
    if (!valid) {
      out.push_back(0xfffd);
      ++i;
      continue;
    }
    out.push_back(code);
    i += static_cast<std::size_t>(length);
  }
  return out;
}

const Glyph& GlyphAtlas::Find(char32_t character) const {
  if (auto it = glyphs.find(character); it != glyphs.end()) return it->second;
  return glyphs.at(U'?');
}

struct Font::Data {
  std::vector<unsigned char> bytes;
  stbtt_fontinfo info{};
};

Font::~Font() {
  for (auto& [size, atlas] : atlases_) {
    if (atlas.texture != 0) glDeleteTextures(1, &atlas.texture);
  }
}

std::unique_ptr<Font> Font::Load(const std::filesystem::path& file) {
  std::ifstream stream(file, std::ios::binary);
  if (!stream) {
    Log::Error("render: cannot read the font {}", file.string());
    return nullptr;
  }
  auto data = std::make_unique<Data>();
  // In one read: a font file is most of a megabyte, and a character-by-character copy shows in the
  // time the window waits for its first frame.
  stream.seekg(0, std::ios::end);
  const std::streamoff size = stream.tellg();
  stream.seekg(0, std::ios::beg);
  if (size > 0) {
    data->bytes.resize(static_cast<std::size_t>(size));
    if (!stream.read(reinterpret_cast<char*>(data->bytes.data()), size)) data->bytes.clear();
  }
  const int offset = stbtt_GetFontOffsetForIndex(data->bytes.data(), 0);
  if (data->bytes.empty() || offset < 0 || !stbtt_InitFont(&data->info, data->bytes.data(), offset)) {
    Log::Error("render: {} is not a TrueType font", file.string());
    return nullptr;
  }
  std::unique_ptr<Font> font(new Font());
  font->data_ = std::move(data);
  return font;
}

const GlyphAtlas& Font::Atlas(int pixelSize) {
  pixelSize = std::clamp(pixelSize, 6, 160);
  if (auto it = atlases_.find(pixelSize); it != atlases_.end()) return it->second;

  GlyphAtlas& atlas = atlases_[pixelSize];
  atlas.pixelSize = pixelSize;
  const float scale = stbtt_ScaleForPixelHeight(&data_->info, static_cast<float>(pixelSize));
  int ascent = 0;
  int descent = 0;
  int lineGap = 0;
  stbtt_GetFontVMetrics(&data_->info, &ascent, &descent, &lineGap);
  atlas.ascent = static_cast<float>(ascent) * scale;
  atlas.descent = static_cast<float>(-descent) * scale;
  atlas.lineHeight = static_cast<float>(ascent - descent + lineGap) * scale;

  // Small sizes get 2x horizontal oversampling, which keeps thin stems crisp at fractional pen
  // positions; large ones do not need it.
  const int oversample = pixelSize < 40 ? 2 : 1;
  const int count = CharacterCount();
  const double area = static_cast<double>(count) * (pixelSize * 1.25 + 2) * (pixelSize * 1.25 * oversample + 2);
  int side = 128;
  while (static_cast<double>(side) * side < area * 1.15 && side < 4096) side *= 2;
  int width = side;
  int height = side;
  if (static_cast<double>(side) * side / 2 >= area * 1.15) height = side / 2;

  std::vector<unsigned char> pixels;
  std::vector<stbtt_packedchar> packed(static_cast<std::size_t>(count));
  bool done = false;
  while (!done) {
    pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
    stbtt_pack_context context;
    if (!stbtt_PackBegin(&context, pixels.data(), width, height, 0, 1, nullptr)) break;
    stbtt_PackSetOversampling(&context, static_cast<unsigned>(oversample), 1);
    std::vector<stbtt_pack_range> ranges;
    int at = 0;
    for (const auto& range : kRanges) {
      stbtt_pack_range packRange{};
      packRange.font_size = static_cast<float>(pixelSize);
      packRange.first_unicode_codepoint_in_range = range.first;
      packRange.num_chars = range.count;
      packRange.chardata_for_range = packed.data() + at;
      ranges.push_back(packRange);
      at += range.count;
    }
    done = stbtt_PackFontRanges(&context, data_->bytes.data(), 0, ranges.data(),
                                static_cast<int>(ranges.size())) != 0;
    stbtt_PackEnd(&context);
    if (!done) {
      if (height < width) height *= 2;
      else if (width < 4096) width *= 2;
      else break;
    }
  }
  atlas.width = width;
  atlas.height = height;

  int index = 0;
  for (const auto& range : kRanges) {
    for (int k = 0; k < range.count; ++k, ++index) {
      const char32_t character = static_cast<char32_t>(range.first + k);
      float x = 0.0f;
      float y = 0.0f;
      stbtt_aligned_quad quad{};
      stbtt_GetPackedQuad(packed.data(), width, height, index, &x, &y, &quad, 0);
      Glyph glyph;
      // stb's quads run y down from the baseline; ours run y up. The atlas is uploaded with its
      // first row at v = 0, so v follows stb's rows directly.
      glyph.min = {quad.x0, -quad.y1};
      glyph.max = {quad.x1, -quad.y0};
      glyph.uvMin = {quad.s0, quad.t1};
      glyph.uvMax = {quad.s1, quad.t0};
      glyph.advance = x;
      atlas.glyphs[character] = glyph;
    }
  }

  glGenTextures(1, &atlas.texture);
  glBindTexture(GL_TEXTURE_2D, atlas.texture);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, width, height, 0, GL_RED, GL_UNSIGNED_BYTE, pixels.data());
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  return atlas;
}

std::vector<TextLine> Font::Layout(const GlyphAtlas& atlas, std::string_view text, float maxWidth) const {
  const std::u32string characters = DecodeUtf8(text);
  std::vector<TextLine> lines(1);
  // Where the current line could break: after the last space, with the width up to it.
  std::size_t breakGlyph = 0;
  bool haveBreak = false;
  float pen = 0.0f;
  for (char32_t character : characters) {
    if (character == U'\r') continue;
    if (character == U'\n') {
      lines.back().width = pen;
      lines.emplace_back();
      pen = 0.0f;
      haveBreak = false;
      continue;
    }
    if (character == U'\t') character = U' ';
    const Glyph& glyph = atlas.Find(character);
    if (maxWidth > 0.0f && character != U' ' && haveBreak && pen + glyph.advance > maxWidth) {
      // Move the word after the last space to a new line.
      TextLine& line = lines.back();
      TextLine next;
      // The word may start with this very character (the space was the last glyph placed).
      const float shift = breakGlyph < line.glyphs.size() ? line.glyphs[breakGlyph].x : pen;
      for (std::size_t k = breakGlyph; k < line.glyphs.size(); ++k) {
        next.glyphs.push_back({line.glyphs[k].glyph, line.glyphs[k].x - shift});
      }
      line.glyphs.resize(breakGlyph);
      // The line's width stops before its trailing spaces.
      float width = 0.0f;
      for (const auto& placed : line.glyphs) {
        if (placed.glyph != &atlas.Find(U' ')) width = placed.x + placed.glyph->advance;
      }
      line.width = width;
      pen -= shift;
      lines.push_back(std::move(next));
      haveBreak = false;
    }
    lines.back().glyphs.push_back({&glyph, pen});
    pen += glyph.advance;
    if (character == U' ') {
      breakGlyph = lines.back().glyphs.size();
      haveBreak = true;
    }
  }
  lines.back().width = pen;
  return lines;
}

}  // namespace engine::render
