// The printable marker page shipped with the game: what the gate opens by default.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/platform/platform.h"
#include "game/shell/parental_gate.h"
#include "tests/game/shell/shell_test_support.h"

namespace {

// Built from the source directory, so the files are found whatever directory the tests run in.
const std::filesystem::path kStreamingAssets =
    std::filesystem::path(REDHOOD_SOURCE_DIR) / "content" / "StreamingAssets";

// Binary mode keeps each byte as stored, which the marker dataset needs. A missing file gives an
// empty string, which then fails the caller's checks on the content.
std::string ReadText(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(PrintPage, TheDefaultAddressIsTheShippedPageAndItGivesThePrintingAdvice) {
  auto harness = shell_test::MakeHarness();
  const std::string address = game::ParentalGate::PrintLinkAddress();
  EXPECT_TRUE(engine::IsOpenableUrl(address)) << address;
  ASSERT_TRUE(address.starts_with("file://")) << address;
  // The page is read from the source content rather than through the address, so the address and
  // the advice are checked separately.
  const std::string page = ReadText(kStreamingAssets / "print" / "marker.html");
  // The search is exact, byte for byte, so the English and Bulgarian phrases must stand in the
  // page with this spelling and case.
  for (const char* advice : {"100% scale", "matte paper", "white border", "мащаб 100%", "матова хартия",
                             "бялата рамка", "src=\"marker.svg\""}) {
    EXPECT_NE(page.find(advice), std::string::npos) << advice;
  }
}

// The printed picture must be the one the marker engine looks for.
TEST(PrintPage, TheMarkerPictureMatchesTheMarkerDataset) {
  const std::string dat = ReadText(kStreamingAssets / "Vuforia" / "PuzzleMarker.dat");
  ASSERT_GE(dat.size(), 24u);
  ASSERT_EQ(dat.substr(0, 4), "RHMD");
  // Plain char may be signed; without the cast, bytes from 0x80 up would turn negative and spoil
  // the shifts below.
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(dat[i]); };
  const std::size_t nameLength = byte(7);
  // The name starts at byte 8 and the sizes follow it: a name of 12 bytes puts the width at 20,
  // the height at 22 and the pixels at 24.
  const std::size_t at = 8 + nameLength;
  // Low byte first: 0x2c followed by 0x01 gives 300.
  const int width = byte(at) | byte(at + 1) << 8;
  const int height = byte(at + 2) | byte(at + 3) << 8;
  const std::size_t pixels = at + 4;
  // Four bytes for each pixel and nothing after them; this also keeps the pixel reads below inside
  // the data.
  ASSERT_EQ(dat.size(), pixels + static_cast<std::size_t>(width * height * 4));

  // The start value cannot equal a 24-bit colour, so a pixel that no rectangle covers fails the
  // comparison.
  std::vector<unsigned> drawn(static_cast<std::size_t>(width * height), 0xffffffffu);
  std::istringstream svg(ReadText(kStreamingAssets / "print" / "marker.svg"));
  std::string line;
  while (std::getline(svg, line)) {
    int x = 0, y = 0, w = 0, h = 0;
    unsigned color = 0;
    // Only lines that give all five values in this exact form are drawn; the others are skipped.
    if (std::sscanf(line.c_str(), "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"#%x\"/>", &x, &y,
                    &w, &h, &color) != 5) {
      continue;
    }
    for (int row = y; row < y + h; ++row) {
      for (int column = x; column < x + w; ++column) {
        ASSERT_TRUE(row < height && column < width) << line;
        // Later rectangles paint over earlier ones, as SVG does.
        drawn[static_cast<std::size_t>(row * width + column)] = color;
      }
    }
  }
  for (int row = 0; row < height; ++row) {
    // The dataset keeps its rows bottom first; the page draws top first.
    const std::size_t source = pixels + static_cast<std::size_t>(((height - 1 - row) * width) * 4);
    for (int column = 0; column < width; ++column) {
      const std::size_t p = source + static_cast<std::size_t>(column * 4);
      // Packed like the fill value: 0x12, 0x34, 0x56 give 0x123456. The fourth byte of the pixel
      // is not compared.
      const unsigned expected = byte(p) << 16 | byte(p + 1) << 8 | byte(p + 2);
      ASSERT_EQ(drawn[static_cast<std::size_t>(row * width + column)], expected)
          << "pixel " << column << "," << row;
    }
  }
}

}  // namespace
