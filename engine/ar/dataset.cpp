// Marker dataset files: NAME.xml (the targets and their physical sizes) and NAME.dat (their
// pictures). The format is described in ar.h.
#include <cctype>
#include <charconv>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/ar/ar.h"
#include "engine/core/log.h"
#include "engine/platform/platform.h"

namespace engine {

namespace {

// Loads, writes and builds marker datasets, each a pair of files with one stem. Reading runs as a
// chain: the name is checked, the XML is split into flat tags, the tags are checked in order to
// build the targets, and then the binary picture table is read and joined to the targets by name.
// A problem at any stage is logged with its line or byte and ends the load with no dataset, so a
// caller never gets a half-filled one. Writing produces the same two layouts, so a change to
// either format has to be made on both sides.
constexpr char kDatMagic[4] = {'R', 'H', 'M', 'D'};
// Written after the magic and compared for equality on reading, so a file with another number is
// refused outright.
constexpr std::uint8_t kDatVersion = 1;
// Bounds each side before the byte count is computed: 4096 x 4096 x 4 is 67108864 bytes at most
// for one picture.
constexpr int kMaxPictureSide = 4096;

// A dataset name is a plain word: it becomes a file name, never a path.
bool IsDatasetName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  for (char c : name) {
    // The cast matters because isalnum is undefined for negative char values, which bytes above
    // 127 can be. A name such as "a.b" fails here on the dot.
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-') return false;
  }
  return true;
}

// One tag in file order, without nesting: the reader of the list keeps track of what is open. A
// self-closing tag has closing == false, like an opening one.
struct XmlTag {
  std::string name;
  std::map<std::string, std::string> attributes;
  bool closing = false;
  int line = 0;
};

// Splits the simple XML of a dataset into its tags; declarations and comments are skipped.
// Returns false with `error` and `errorLine` on malformed text.
bool ReadTags(const std::string& text, std::vector<XmlTag>& tags, std::string& error, int& errorLine) {
  // The line counter is only right for the position i, so each step moves through advance, which
  // counts the newlines it passes and never goes back.
  int line = 1;
  std::size_t i = 0;
  auto advance = [&](std::size_t to) {
    for (; i < to && i < text.size(); ++i) {
      if (text[i] == '\n') ++line;
    }
  };
  while (true) {
    const std::size_t open = text.find('<', i);
    // Only white space may stand between tags. On a stray character, i is moved up to it first so
    // that the reported line is the character's own.
    for (std::size_t k = i; k < (open == std::string::npos ? text.size() : open); ++k) {
      if (!std::isspace(static_cast<unsigned char>(text[k]))) {
        advance(k);
        error = "unexpected text outside a tag";
        errorLine = line;
        return false;
      }
    }
    if (open == std::string::npos) return true;
    advance(open);
    // Comments are handled before the search for '>', because a comment may hold whole tags and
    // would otherwise end at the first '>' inside it.
    if (text.compare(open, 4, "<!--") == 0) {
      const std::size_t end = text.find("-->", open);
      if (end == std::string::npos) {
        error = "unterminated comment";
        errorLine = line;
        return false;
      }
      advance(end + 3);
      continue;
    }
    const std::size_t close = text.find('>', open);
    if (close == std::string::npos) {
      error = "unterminated tag";
      errorLine = line;
      return false;
    }
    // Taken before advancing past the tag, so a tag spread over several lines is reported at the
    // line where it starts.
    const int tagLine = line;
    std::string body = text.substr(open + 1, close - open - 1);
    advance(close + 1);
    if (!body.empty() && body.front() == '?') continue;  // the XML declaration
    XmlTag tag;
    tag.line = tagLine;
    if (!body.empty() && body.front() == '/') {
      tag.closing = true;
      body.erase(0, 1);
    }
    // The slash of a self-closing tag is dropped so that it is not read as an attribute: "Item /"
    // becomes "Item ", and the remaining space is skipped below.
    if (!body.empty() && body.back() == '/') body.pop_back();
    std::size_t p = 0;
    auto skipSpace = [&] {
      while (p < body.size() && std::isspace(static_cast<unsigned char>(body[p]))) ++p;
    };
    skipSpace();
    while (p < body.size() && !std::isspace(static_cast<unsigned char>(body[p]))) tag.name += body[p++];
    if (tag.name.empty()) {
      error = "a tag without a name";
      errorLine = tagLine;
      return false;
    }
    // Each round reads key, '=', quoted value. Space is skipped before the first round and after
    // each one, so trailing space brings p to the end and stops the loop instead of starting an
    // empty key.
    for (skipSpace(); p < body.size(); skipSpace()) {
      std::string key;
      while (p < body.size() && body[p] != '=' && !std::isspace(static_cast<unsigned char>(body[p]))) key += body[p++];
      skipSpace();
      if (p >= body.size() || body[p] != '=') {
        error = "attribute '" + key + "' of <" + tag.name + "> has no value";
        errorLine = tagLine;
        return false;
      }
      ++p;
      skipSpace();
      if (p >= body.size() || (body[p] != '"' && body[p] != '\'')) {
        error = "attribute '" + key + "' of <" + tag.name + "> needs a quoted value";
        errorLine = tagLine;
        return false;
      }
      // The value ends at the same kind of quote that opened it, so the other kind may appear
      // inside.
      const char quote = body[p++];
      const std::size_t end = body.find(quote, p);
      if (end == std::string::npos) {
        error = "attribute '" + key + "' of <" + tag.name + "> has no closing quote";
        errorLine = tagLine;
        return false;
      }
      // The text is stored verbatim, with no entity decoding; a repeated key keeps its last value.
      tag.attributes[key] = body.substr(p, end - p);
      p = end + 1;
    }
    tags.push_back(std::move(tag));
  }
}

// Reads exactly two numbers: "0.2 0.1" gives {0.2, 0.1}, while "0.2" fails on the second axis and
// "0.2 0.1 m" fails on the leftover text. Spaces are skipped by hand because from_chars does not
// skip them.
std::optional<glm::vec2> ParseSize(std::string_view text) {
  glm::vec2 size{0.0f};
  const char* cursor = text.data();
  const char* end = text.data() + text.size();
  for (int axis = 0; axis < 2; ++axis) {
    while (cursor < end && *cursor == ' ') ++cursor;
    auto [next, error] = std::from_chars(cursor, end, size[axis]);
    // The range test is negated as a whole so that NaN, for which both comparisons are false, is
    // refused too.
    if (error != std::errc() || !(size[axis] > 0.0f && size[axis] < 100.0f)) return std::nullopt;
    cursor = next;
  }
  while (cursor < end && *cursor == ' ') ++cursor;
  if (cursor != end) return std::nullopt;
  return size;
}

std::optional<std::string> ReadText(const std::filesystem::path& file) {
  // Binary mode keeps the bytes unchanged, which the picture file needs since it is read through
  // here as well. An empty file gives an empty string, not nullopt.
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Reads NAME.dat into a name -> picture table.
bool ReadPictures(const std::filesystem::path& file, std::map<std::string, Picture>& pictures) {
  const auto bytes = ReadText(file);
  if (!bytes) {
    Log::Error("ar: {}: cannot read the dataset pictures", file.string());
    return false;
  }
  const std::string& data = *bytes;
  std::size_t at = 0;
  // Captures the read position by reference, so the logged byte is wherever reading had got to.
  auto fail = [&](std::string_view problem) {
    Log::Error("ar: {}: byte {}: {}", file.string(), at, problem);
    return false;
  };
  // The readers below do no bounds check of their own; a need call has to cover their bytes
  // beforehand.
  auto need = [&](std::size_t count) { return at + count <= data.size(); };
  // Through unsigned char, so a byte such as 0x90 reads as 144 and not as a negative number.
  auto u8 = [&] { return static_cast<std::uint8_t>(data[at++]); };
  auto u16 = [&] {
    // Low byte first: 0x2C then 0x01 gives 300. The two reads are separate statements because
    // operands of one expression have no fixed order.
    const int low = u8();
    const int high = u8();
    return static_cast<std::uint16_t>(low | (high << 8));
  };
  // Seven bytes are the whole header: four of magic, one of version, two of target count.
  if (!need(7) || std::memcmp(data.data(), kDatMagic, 4) != 0) return fail("not a marker picture file");
  at = 4;
  if (const int version = u8(); version != kDatVersion) return fail(fmt::format("unknown version {}", version));
  const int count = u16();
  for (int i = 0; i < count; ++i) {
    if (!need(1)) return fail("file ends inside a target");
    const int nameLength = u8();
    // The name plus the four bytes of width and height that follow it.
    if (!need(static_cast<std::size_t>(nameLength) + 4)) return fail("file ends inside a target");
    std::string name = data.substr(at, nameLength);
    at += nameLength;
    Picture picture;
    picture.width = u16();
    picture.height = u16();
    if (picture.width <= 0 || picture.height <= 0 || picture.width > kMaxPictureSide || picture.height > kMaxPictureSide) {
      return fail(fmt::format("picture of '{}' has a bad size {} x {}", name, picture.width, picture.height));
    }
    // Four bytes per pixel, rows without padding; size_t keeps the product out of int arithmetic.
    const std::size_t size = static_cast<std::size_t>(picture.width) * picture.height * 4;
    if (!need(size)) return fail(fmt::format("file ends inside the picture of '{}'", name));
    picture.pixels.assign(data.begin() + static_cast<std::ptrdiff_t>(at), data.begin() + static_cast<std::ptrdiff_t>(at + size));
    at += size;
    if (!pictures.emplace(name, std::move(picture)).second) return fail(fmt::format("target '{}' twice", name));
  }
  // The count and the file length must agree, so a count that is too small is caught here.
  if (at != data.size()) return fail("unexpected bytes after the last picture");
  return true;
}

}  // namespace

// A linear search that returns a pointer into targets, or null; changing that vector can leave the
// pointer dangling.
const DatasetTarget* MarkerDataset::Find(std::string_view target) const {
  for (const DatasetTarget& candidate : targets) {
    if (candidate.name == target) return &candidate;
  }
  return nullptr;
}

std::optional<MarkerDataset> ReadDataset(const std::filesystem::path& folder, std::string_view name) {
  if (!IsDatasetName(name)) {
    Log::Error("ar: '{}' is not a dataset name (letters, digits, '-' and '_' only)", name);
    return std::nullopt;
  }
  const std::filesystem::path xmlFile = folder / (std::string(name) + ".xml");
  const auto text = ReadText(xmlFile);
  if (!text) {
    Log::Error("ar: {}: cannot read the dataset", xmlFile.string());
    return std::nullopt;
  }
  std::vector<XmlTag> tags;
  std::string error;
  int errorLine = 0;
  if (!ReadTags(*text, tags, error, errorLine)) {
    Log::Error("ar: {}:{}: {}", xmlFile.string(), errorLine, error);
    return std::nullopt;
  }
  MarkerDataset dataset;
  dataset.name = std::string(name);
  // Together they allow one root element: before it, inside it, after it.
  bool inRoot = false, rootClosed = false;
  for (const XmlTag& tag : tags) {
    auto problem = [&](std::string_view what) {
      Log::Error("ar: {}:{}: {}", xmlFile.string(), tag.line, what);
      return std::nullopt;
    };
    if (tag.name == "MarkerDataset") {
      if (tag.closing) {
        if (!inRoot) return problem("</MarkerDataset> without its opening tag");
        inRoot = false;
        rootClosed = true;
        continue;
      }
      // Also refuses a root opened after the first has closed.
      if (inRoot || rootClosed) return problem("a second <MarkerDataset>");
      auto version = tag.attributes.find("version");
      if (version == tag.attributes.end() || version->second != "1") {
        return problem("<MarkerDataset> needs version=\"1\"");
      }
      inRoot = true;
    } else if (tag.name == "ImageTarget" && !tag.closing) {
      if (!inRoot) return problem("<ImageTarget> outside <MarkerDataset>");
      auto targetName = tag.attributes.find("name");
      auto size = tag.attributes.find("size");
      if (targetName == tag.attributes.end() || targetName->second.empty()) return problem("<ImageTarget> needs a name");
      if (size == tag.attributes.end()) return problem("<ImageTarget name=\"" + targetName->second + "\"> needs a size");
      auto parsed = ParseSize(size->second);
      if (!parsed) {
        return problem("size '" + size->second + "' of '" + targetName->second +
                       "' must be two positive numbers in metres, \"width height\"");
      }
      // Names must be unique because pictures are matched to targets by name alone.
      if (dataset.Find(targetName->second)) return problem("target '" + targetName->second + "' twice");
      dataset.targets.push_back({targetName->second, *parsed, {}});
    } else if (tag.name != "ImageTarget") {
      return problem("unknown tag <" + tag.name + ">");
    }
  }
  // Catches an empty file and a root that was opened but not closed, including a self-closed one.
  if (!rootClosed) {
    Log::Error("ar: {}: no complete <MarkerDataset> element", xmlFile.string());
    return std::nullopt;
  }
  const std::filesystem::path datFile = folder / (std::string(name) + ".dat");
  std::map<std::string, Picture> pictures;
  if (!ReadPictures(datFile, pictures)) return std::nullopt;
  // Every target needs a picture, but a picture without a target is ignored.
  for (DatasetTarget& target : dataset.targets) {
    auto picture = pictures.find(target.name);
    if (picture == pictures.end()) {
      Log::Error("ar: {}: no picture for target '{}'", datFile.string(), target.name);
      return std::nullopt;
    }
    // Moving is fine since target names are unique, so no entry is wanted twice.
    target.picture = std::move(picture->second);
  }
  return dataset;
}

bool WriteDataset(const std::filesystem::path& folder, const MarkerDataset& dataset) {
  if (!IsDatasetName(dataset.name)) {
    Log::Error("ar: '{}' is not a dataset name", dataset.name);
    return false;
  }
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<MarkerDataset version=\"1\">\n";
  // The length is given because the magic has no terminating zero.
  std::string dat(kDatMagic, 4);
  auto put16 = [&](int value) {
    dat += static_cast<char>(value & 0xff);
    dat += static_cast<char>((value >> 8) & 0xff);
  };
  dat += static_cast<char>(kDatVersion);
  put16(static_cast<int>(dataset.targets.size()));
  for (const DatasetTarget& target : dataset.targets) {
    // fmt prints the shortest text that reads back as the same float, so ParseSize recovers the
    // exact size.
    xml += fmt::format("  <ImageTarget name=\"{}\" size=\"{} {}\" />\n", target.name, target.size.x, target.size.y);
    dat += static_cast<char>(target.name.size());
    dat += target.name;
    put16(target.picture.width);
    put16(target.picture.height);
    dat.append(target.picture.pixels.begin(), target.picture.pixels.end());
  }
  xml += "</MarkerDataset>\n";
  auto& platform = PlatformServices::Current();
  // A view only, without a copy; xml and dat outlive the calls that use it.
  auto asBytes = [](const std::string& text) {
    return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  };
  return platform.WriteAllAtomically(folder / (dataset.name + ".xml"), asBytes(xml)) &&
         platform.WriteAllAtomically(folder / (dataset.name + ".dat"), asBytes(dat));
}

MarkerDataset BuildGameDataset(std::string_view name) {
  MarkerDataset dataset;
  dataset.name = std::string(name);
  // These two names get 0.2 m square targets, any other name 0.14 m ones.
  const bool marker = name == "PuzzleMarker" || name == "PaidPuzzleMarker";
  for (const std::string& target : DatasetTargetNames(name)) {
    // The printed marker is an A5-wide square; the puzzle-box pictures are 14 cm cards.
    dataset.targets.push_back({target, marker ? glm::vec2{0.2f, 0.2f} : glm::vec2{0.14f, 0.14f},
                               DrawTargetPicture(name, target)});
  }
  return dataset;
}

std::filesystem::path DatasetFolder(std::string_view name) {
  auto& platform = PlatformServices::Current();
  const std::filesystem::path copied = std::filesystem::path(platform.PersistentDataPath()) / "Vuforia";
  const std::string stem(name);
  // The copied folder counts only when it holds both files, so the XML and the pictures come from
  // the same place. The fallback is not checked here; ReadDataset logs a file it cannot read.
  if (platform.FileExists(copied / (stem + ".xml")) && platform.FileExists(copied / (stem + ".dat"))) return copied;
  return std::filesystem::path(platform.StreamingAssetsPath()) / "Vuforia";
}

}  // namespace engine
