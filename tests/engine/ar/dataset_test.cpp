// Marker dataset files: the game's eight shipped files, and what a damaged file reports.
//
// REDHOOD_WRITE_DATASETS=1 writes the shipped files afresh from the game's pictures (after a
// picture change), then checks them as usual.
#include <cstdlib>
#include <fstream>
#include <unistd.h>

#include <gtest/gtest.h>

#include "engine/ar/ar.h"
#include "engine/core/log.h"

namespace {

// REDHOOD_SOURCE_DIR is fixed at compile time, so the tests read the files in the source tree, and
// a run with REDHOOD_WRITE_DATASETS set writes into that same folder.
const std::filesystem::path kShipped = std::filesystem::path(REDHOOD_SOURCE_DIR) / "content/StreamingAssets/Vuforia";
const char* const kDatasets[] = {"PuzzleMarker", "PaidPuzzleMarker", "PuzzleBoxBG", "PuzzleBoxEN"};

// Creates its folder on construction and removes it with all its contents on destruction. The name
// depends only on the process id, so two instances alive at once would share one folder and the
// first to go would empty it for both; the loop below therefore makes one per case, each gone
// before the next begins.
class TempFolder {
 public:
  TempFolder() {
    path_ = std::filesystem::temp_directory_path() / ("redhood-ar-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  const std::filesystem::path& Path() const { return path_; }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path_ / name, std::ios::binary) << bytes;
  }

 private:
  std::filesystem::path path_;
};

// A file that cannot be opened gives an empty string, not an error, which is why the caller
// asserts that the text is not empty before building cases from it.
std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

TEST(MarkerDataset, ShippedFilesHoldTheGamesPicturesAndSizes) {
  // Writing comes before reading, so in that mode the checks below run against the files just
  // written. A failed write ends the test at once.
  if (std::getenv("REDHOOD_WRITE_DATASETS") != nullptr) {
    for (const char* name : kDatasets) ASSERT_TRUE(engine::WriteDataset(kShipped, engine::BuildGameDataset(name)));
  }
  for (const char* name : kDatasets) {
    SCOPED_TRACE(name);
    auto read = engine::ReadDataset(kShipped, name);
    ASSERT_TRUE(read.has_value());
    const engine::MarkerDataset expected = engine::BuildGameDataset(name);
    // Must stop the test on a mismatch, since the loop indexes both lists by the same position.
    ASSERT_EQ(read->targets.size(), expected.targets.size());
    for (std::size_t i = 0; i < expected.targets.size(); ++i) {
      EXPECT_EQ(read->targets[i].name, expected.targets[i].name);
      EXPECT_EQ(read->targets[i].size, expected.targets[i].size);
      EXPECT_TRUE(read->targets[i].picture == expected.targets[i].picture);
      EXPECT_EQ(read->targets[i].picture.width, 64);
    }
  }
}

TEST(MarkerDataset, TheTwoPuzzleBoxesShareNamesButNotPictures) {
  const auto english = engine::BuildGameDataset("PuzzleBoxEN");
  const auto bulgarian = engine::BuildGameDataset("PuzzleBoxBG");
  ASSERT_EQ(english.targets.size(), 6u);
  for (std::size_t i = 0; i < english.targets.size(); ++i) {
    EXPECT_EQ(english.targets[i].name, bulgarian.targets[i].name);
    EXPECT_FALSE(english.targets[i].picture == bulgarian.targets[i].picture);
    // Compares each picture with the ones before it, so every pair is checked once: 15 comparisons
    // for six targets.
    for (std::size_t j = 0; j < i; ++j) EXPECT_FALSE(english.targets[i].picture == english.targets[j].picture);
  }
}

struct BadDataset {
  const char* what;
  std::string xml;
  std::string datEdit;  // "" keeps the good .dat; "truncate" cuts it; otherwise replaces it
  const char* expected;
};

TEST(MarkerDataset, DamagedFilesNameTheFileAndLineOrByte) {
  const std::string goodXml = ReadBytes(kShipped / "PuzzleMarker.xml");
  const std::string goodDat = ReadBytes(kShipped / "PuzzleMarker.dat");
  ASSERT_FALSE(goodXml.empty());
  const BadDataset cases[] = {
      {"size missing", "<MarkerDataset version=\"1\">\n<ImageTarget name=\"PuzzleMarker\" />\n</MarkerDataset>\n", "",
       "PuzzleMarker.xml:2: <ImageTarget name=\"PuzzleMarker\"> needs a size"},
      {"size not positive", "<MarkerDataset version=\"1\">\n\n<ImageTarget name=\"PuzzleMarker\" size=\"0.2 -1\" />\n</MarkerDataset>", "",
       "PuzzleMarker.xml:3: size '0.2 -1'"},
      {"unknown tag", "<MarkerDataset version=\"1\">\n<Cube name=\"x\" />\n</MarkerDataset>", "", "PuzzleMarker.xml:2: unknown tag <Cube>"},
      {"no root end", "<MarkerDataset version=\"1\">\n", "", "no complete <MarkerDataset>"},
      {"unquoted", "<MarkerDataset version=1>", "", "PuzzleMarker.xml:1: attribute 'version'"},
      {"picture missing", "<MarkerDataset version=\"1\"><ImageTarget name=\"Other\" size=\"1 1\"/></MarkerDataset>", "",
       "no picture for target 'Other'"},
      {"truncated pictures", goodXml, "truncate", "PuzzleMarker.dat: byte "},
      {"not a picture file", goodXml, "GIF89a....", "PuzzleMarker.dat: byte 0: not a marker picture file"},
  };
  for (const BadDataset& bad : cases) {
    SCOPED_TRACE(bad.what);
    TempFolder folder;
    folder.Write("PuzzleMarker.xml", bad.xml);
    // "truncate" keeps the first half of the good bytes, so the start of the file is still valid
    // and the reader fails further in; its expected text therefore leaves the byte number open.
    folder.Write("PuzzleMarker.dat", bad.datEdit.empty() ? goodDat
                                     : bad.datEdit == "truncate" ? goodDat.substr(0, goodDat.size() / 2)
                                                                 : bad.datEdit);
    engine::LogCapture log;
    EXPECT_FALSE(engine::ReadDataset(folder.Path(), "PuzzleMarker").has_value());
    EXPECT_TRUE(log.Contains(bad.expected, engine::LogLevel::Error)) << log.Joined();
  }
}

TEST(MarkerDataset, ANameThatIsAPathIsRefused) {
  engine::LogCapture log;
  // The path leads back to the shipped PuzzleMarker files, which exist, so the failure comes from
  // the form of the name and not from a missing file.
  EXPECT_FALSE(engine::ReadDataset(kShipped, "../Vuforia/PuzzleMarker").has_value());
  EXPECT_TRUE(log.Contains("is not a dataset name", engine::LogLevel::Error));
}

}  // namespace
