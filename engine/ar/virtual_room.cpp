// The standard virtual room and the printed pictures. Contents:
//   1. picture drawing: a tiny rasteriser of discs, boxes and triangles
//   2. the pictures of each dataset
//   3. the room
#include "engine/ar/virtual_room.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/type_precision.hpp>

namespace engine {

namespace {

// ---- 1. picture drawing ----

constexpr int kPictureSize = 64;

using Rgb = glm::u8vec3;

class Canvas {
 public:
  explicit Canvas(Rgb background) {
    picture_.width = kPictureSize;
    picture_.height = kPictureSize;
    picture_.pixels.resize(kPictureSize * kPictureSize * 4);
    Box(0, 0, kPictureSize, kPictureSize, background);
  }
  // Coordinates in pixels, origin at the bottom left (the picture's row order).
  void Box(int x0, int y0, int x1, int y1, Rgb color) {
    for (int y = std::max(0, y0); y < std::min(kPictureSize, y1); ++y) {
      for (int x = std::max(0, x0); x < std::min(kPictureSize, x1); ++x) Put(x, y, color);
    }
  }
  void Disc(float cx, float cy, float radius, Rgb color) {
    ForEach([&](float x, float y) { return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius; },
            color);
  }
  void Triangle(glm::vec2 a, glm::vec2 b, glm::vec2 c, Rgb color) {
    auto edge = [](glm::vec2 p, glm::vec2 q, glm::vec2 r) {
      return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
    };
    const float area = edge(a, b, c);
    ForEach(
        [&](float x, float y) {
          const glm::vec2 p{x, y};
          const float w0 = edge(b, c, p), w1 = edge(c, a, p), w2 = edge(a, b, p);
          return area > 0 ? (w0 >= 0 && w1 >= 0 && w2 >= 0) : (w0 <= 0 && w1 <= 0 && w2 <= 0);
        },
        color);
  }
  // A frame `width` pixels wide around the whole picture.
  void Frame(int width, Rgb color) {
    Box(0, 0, kPictureSize, width, color);
    Box(0, kPictureSize - width, kPictureSize, kPictureSize, color);
    Box(0, 0, width, kPictureSize, color);
    Box(kPictureSize - width, 0, kPictureSize, kPictureSize, color);
  }
  Picture Take() { return std::move(picture_); }

 private:
  template <class Inside>
  void ForEach(Inside inside, Rgb color) {
    for (int y = 0; y < kPictureSize; ++y) {
      for (int x = 0; x < kPictureSize; ++x) {
        if (inside(x + 0.5f, y + 0.5f)) Put(x, y, color);
      }
    }
  }
  void Put(int x, int y, Rgb color) {
    std::uint8_t* pixel = &picture_.pixels[(y * kPictureSize + x) * 4];
    pixel[0] = color.r;
    pixel[1] = color.g;
    pixel[2] = color.b;
    pixel[3] = 255;
  }
  Picture picture_;
};

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{20, 20, 28};
constexpr Rgb kRed{214, 38, 46};
constexpr Rgb kSkin{250, 205, 170};
constexpr Rgb kGrey{120, 124, 134};
constexpr Rgb kDarkGreen{34, 110, 52};
constexpr Rgb kBrown{128, 78, 40};
constexpr Rgb kGold{236, 182, 40};

// ---- 2. the pictures ----

// The printed marker: a thick black frame with an asymmetric pattern (so its turn is known)
// around the girl's red hood. The paid edition has a gold inner frame.
Picture DrawMarker(bool paid) {
  Canvas canvas(kWhite);
  canvas.Frame(8, kBlack);
  if (paid) {
    canvas.Box(8, 8, 56, 12, kGold);
    canvas.Box(8, 52, 56, 56, kGold);
    canvas.Box(8, 8, 12, 56, kGold);
    canvas.Box(52, 8, 56, 56, kGold);
  }
  canvas.Box(14, 44, 22, 52, kBlack);  // the corner block that fixes the picture's turn
  canvas.Triangle({18, 14}, {46, 14}, {32, 44}, kRed);
  canvas.Disc(32, 36, 6, kSkin);
  canvas.Disc(32, 43, 4, kRed);
  return canvas.Take();
}

// The lettering band along the bottom of a puzzle-box card: the English box has a blue band with
// white stripes, the Bulgarian box the white, green and red of its flag.
void DrawLanguageBand(Canvas& canvas, bool bulgarian) {
  if (bulgarian) {
    canvas.Box(0, 8, 64, 12, kWhite);
    canvas.Box(0, 4, 64, 8, Rgb{0, 150, 110});
    canvas.Box(0, 0, 64, 4, kRed);
  } else {
    canvas.Box(0, 0, 64, 12, Rgb{30, 70, 160});
    for (int x = 4; x < 64; x += 12) canvas.Box(x, 5, x + 6, 7, kWhite);
  }
}

// The puzzle-box cards: each one's background and what is drawn on it.
struct CardDrawing {
  std::string_view name;
  Rgb background;
  void (*draw)(Canvas& canvas);
};

const CardDrawing kCardDrawings[] = {
    {"CardGirl", Rgb{255, 236, 150},
     [](Canvas& canvas) {
       canvas.Triangle({14, 14}, {50, 14}, {32, 52}, kRed);
       canvas.Disc(32, 40, 8, kSkin);
       canvas.Disc(29, 41, 1.5f, kBlack);
       canvas.Disc(35, 41, 1.5f, kBlack);
     }},
    {"CardWolf", Rgb{150, 210, 120},
     [](Canvas& canvas) {
       canvas.Triangle({18, 40}, {26, 58}, {30, 42}, kGrey);
       canvas.Triangle({34, 42}, {38, 58}, {46, 40}, kGrey);
       canvas.Disc(32, 34, 14, kGrey);
       canvas.Disc(32, 27, 6, Rgb{200, 200, 205});
       canvas.Disc(32, 30, 2.5f, kBlack);
       canvas.Disc(26, 38, 2, Rgb{250, 220, 60});
       canvas.Disc(38, 38, 2, Rgb{250, 220, 60});
     }},
    {"CardGrandma", Rgb{200, 170, 230},
     [](Canvas& canvas) {
       canvas.Disc(32, 36, 15, Rgb{240, 240, 245});
       canvas.Disc(32, 33, 10, kSkin);
       canvas.Disc(27, 35, 3, kBlack);
       canvas.Disc(37, 35, 3, kBlack);
       canvas.Disc(27, 35, 2, kSkin);
       canvas.Disc(37, 35, 2, kSkin);
     }},
    {"CardHunter", Rgb{235, 200, 150},
     [](Canvas& canvas) {
       canvas.Disc(32, 32, 11, kSkin);
       canvas.Box(18, 40, 46, 44, kDarkGreen);
       canvas.Triangle({22, 44}, {42, 44}, {32, 58}, kDarkGreen);
       canvas.Box(24, 20, 40, 26, kBrown);  // the beard
     }},
    {"CardMother", Rgb{250, 190, 210},
     [](Canvas& canvas) {
       canvas.Disc(32, 38, 13, Rgb{150, 90, 50});
       canvas.Disc(32, 36, 9, kSkin);
       canvas.Triangle({18, 14}, {46, 14}, {32, 30}, Rgb{70, 130, 220});
     }},
    {"CardCottage", Rgb{170, 220, 250},
     [](Canvas& canvas) {
       canvas.Box(18, 14, 46, 36, Rgb{240, 220, 170});
       canvas.Triangle({14, 36}, {50, 36}, {32, 54}, kRed);
       canvas.Box(28, 14, 36, 26, kBrown);
       canvas.Box(38, 26, 43, 31, Rgb{255, 250, 200});
     }},
};

std::optional<Picture> DrawPuzzleCard(std::string_view target, bool bulgarian) {
  for (const CardDrawing& card : kCardDrawings) {
    if (card.name != target) continue;
    Canvas canvas(card.background);
    card.draw(canvas);
    DrawLanguageBand(canvas, bulgarian);
    return canvas.Take();
  }
  return std::nullopt;
}

const std::vector<std::string>& PuzzleCardNames() {
  static const std::vector<std::string> names = {"CardGirl",   "CardWolf",   "CardGrandma",
                                                 "CardHunter", "CardMother", "CardCottage"};
  return names;
}

// ---- 3. the room ----

VirtualRoom BuildDefaultRoom() {
  VirtualRoom room;
  const float floor = room.floorHeight;
  const float tableTop = floor + 0.55f;
  const glm::vec3 tableCenter{0.0f, tableTop, 1.0f};
  const glm::vec2 tableSize{1.4f, 0.8f};

  room.surfaces.push_back({"Floor", {0.0f, floor, 1.0f}, {6.0f, 6.0f}, {0.78f, 0.62f, 0.42f, 1.0f}});
  room.surfaces.push_back({"TableTop", tableCenter, tableSize, {0.93f, 0.90f, 0.84f, 1.0f}});

  const glm::vec4 wall{0.86f, 0.90f, 0.80f, 1.0f};
  const float wallHeight = 2.6f;
  const float wallY = floor + wallHeight * 0.5f;
  room.boxes.push_back({"WallAhead", {0.0f, wallY, 4.05f}, {6.2f, wallHeight, 0.1f}, wall});
  room.boxes.push_back({"WallBehind", {0.0f, wallY, -2.05f}, {6.2f, wallHeight, 0.1f}, wall});
  room.boxes.push_back({"WallLeft", {-3.05f, wallY, 1.0f}, {0.1f, wallHeight, 6.2f}, wall});
  room.boxes.push_back({"WallRight", {3.05f, wallY, 1.0f}, {0.1f, wallHeight, 6.2f}, wall});
  const glm::vec4 wood{0.55f, 0.36f, 0.22f, 1.0f};
  // The slab's top lies a millimetre under the table-top surface, so the two never fight.
  room.boxes.push_back({"TableSlab", {tableCenter.x, tableTop - 0.026f, tableCenter.z},
                        {tableSize.x, 0.05f, tableSize.y}, wood});
  const float legHeight = 0.5f;
  for (float sx : {-1.0f, 1.0f}) {
    for (float sz : {-1.0f, 1.0f}) {
      room.boxes.push_back({"TableLeg",
                            {tableCenter.x + sx * (tableSize.x * 0.5f - 0.06f), floor + legHeight * 0.5f,
                             tableCenter.z + sz * (tableSize.y * 0.5f - 0.06f)},
                            {0.06f, legHeight, 0.06f},
                            wood});
    }
  }

  // The cards lie a millimetre above the table so they are drawn over it.
  const float cardY = tableTop + 0.001f;
  RoomCard marker;
  marker.name = "PuzzleMarker";
  marker.dataset = "PuzzleMarker";
  marker.center = {-0.38f, cardY, 1.0f};
  marker.size = {0.2f, 0.2f};
  marker.picture = DrawTargetPicture(marker.dataset, marker.name);
  room.cards.push_back(std::move(marker));

  const auto& names = PuzzleCardNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    RoomCard card;
    card.name = names[i];
    card.dataset = "PuzzleBoxEN";
    card.center = {0.08f + 0.22f * static_cast<float>(i % 3), cardY, i < 3 ? 1.18f : 0.82f};
    card.yawDegrees = i % 2 == 0 ? 0.0f : 12.0f;  // lying about as a child leaves them
    card.size = {0.14f, 0.14f};
    card.picture = DrawTargetPicture(card.dataset, card.name);
    room.cards.push_back(std::move(card));
  }
  return room;
}

VirtualRoom& CurrentRoomStorage() {
  static VirtualRoom room = DefaultVirtualRoom();
  return room;
}

}  // namespace

glm::quat RoomCard::Rotation() const {
  return glm::angleAxis(glm::radians(yawDegrees), glm::vec3{0.0f, 1.0f, 0.0f});
}

const RoomSurface* VirtualRoom::FindSurface(std::string_view name) const {
  for (const RoomSurface& surface : surfaces) {
    if (surface.name == name) return &surface;
  }
  return nullptr;
}

const RoomCard* VirtualRoom::FindCard(std::string_view name) const {
  for (const RoomCard& card : cards) {
    if (card.name == name) return &card;
  }
  return nullptr;
}

const VirtualRoom& DefaultVirtualRoom() {
  static const VirtualRoom room = BuildDefaultRoom();
  return room;
}

std::uint64_t& RoomGenerationStorage() {
  static std::uint64_t generation = 1;
  return generation;
}

const VirtualRoom& CurrentVirtualRoom() { return CurrentRoomStorage(); }
void SetVirtualRoom(VirtualRoom room) {
  CurrentRoomStorage() = std::move(room);
  ++RoomGenerationStorage();
}
void ResetVirtualRoom() { SetVirtualRoom(DefaultVirtualRoom()); }
std::uint64_t VirtualRoomGeneration() { return RoomGenerationStorage(); }

std::vector<std::string> DatasetTargetNames(std::string_view dataset) {
  if (dataset == "PuzzleMarker" || dataset == "PaidPuzzleMarker") return {std::string(dataset)};
  if (dataset == "PuzzleBoxEN" || dataset == "PuzzleBoxBG") return PuzzleCardNames();
  return {};
}

Picture DrawTargetPicture(std::string_view dataset, std::string_view target) {
  if ((dataset == "PuzzleMarker" || dataset == "PaidPuzzleMarker") && target == dataset) {
    return DrawMarker(dataset == "PaidPuzzleMarker");
  }
  if (dataset == "PuzzleBoxEN" || dataset == "PuzzleBoxBG") {
    if (auto picture = DrawPuzzleCard(target, dataset == "PuzzleBoxBG")) return std::move(*picture);
  }
  return {};
}

}  // namespace engine
