// The virtual room: the place the simulated AR back-ends pretend the phone is in.
//
// Plain data, in the AR session's world space: the session starts with the phone at the origin
// looking along +Z, level, held about 1.2 m above the floor (so the floor lies at y = -1.2). The
// room holds a floor, four walls, a table with its top, the printed marker card and the
// puzzle-box picture cards lying on the table. The simulated session detects the floor and the
// table top as planes, the simulated marker engine finds the printed marker card, and the
// simulated tracked-image component finds the puzzle-box cards. The desktop front end draws the
// room behind the scene from this same data, so what the child sees is what is tracked.
//
// Depends on glm only. Never draws, never reads files, never touches scene objects.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace engine {

// An RGBA picture, 8 bits a channel, rows stored bottom row first (the layout of
// engine::Texture, so it can be uploaded as it is).
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4 bytes

  friend bool operator==(const Picture&, const Picture&) = default;
};

// A flat, upward-facing rectangle the session can detect as a plane (the floor, the table top).
struct RoomSurface {
  std::string name;            // "Floor", "TableTop"
  glm::vec3 center{0.0f};      // world centre of the rectangle; the surface is at center.y
  glm::vec2 size{1.0f};        // extent along world X and Z, metres
  glm::vec4 color{1.0f};       // linear RGBA, for drawing
};

// A solid box of the room that is drawn but not tracked (walls, the table's slab and legs).
struct RoomBox {
  std::string name;
  glm::vec3 center{0.0f};
  glm::vec3 size{1.0f};        // metres along world X, Y, Z (the boxes are axis-aligned)
  glm::vec4 color{1.0f};
};

// A printed picture lying flat on a surface, face up: the marker card or a puzzle-box card.
struct RoomCard {
  std::string name;            // the picture's target name in its dataset ("PuzzleMarker", ...)
  std::string dataset;         // the dataset that holds its picture ("PuzzleMarker", "PuzzleBoxEN", ...)
  glm::vec3 center{0.0f};      // world centre of the card's face
  float yawDegrees = 0.0f;     // turn about world up; 0: the picture's top edge points to +Z
  glm::vec2 size{0.1f};        // width (local X) and height (local Z), metres
  Picture picture;             // what is printed on it

  // The card's world rotation: local +Y is the face normal (world up), local +Z the picture's
  // top edge.
  glm::quat Rotation() const;
};

struct VirtualRoom {
  float floorHeight = -1.2f;   // world y of the floor
  std::vector<RoomSurface> surfaces;  // detectable planes, the floor first
  std::vector<RoomBox> boxes;         // walls and furniture, drawn only
  std::vector<RoomCard> cards;        // pictures the trackers can find

  const RoomSurface* FindSurface(std::string_view name) const;
  const RoomCard* FindCard(std::string_view name) const;
};

// The standard room: a 6 m x 6 m play room, a low table 1 m ahead of the phone (its top 0.55 m
// above the floor) with the printed marker card and the puzzle-box cards on it.
const VirtualRoom& DefaultVirtualRoom();

// The room the simulated back-ends use in this process: the standard room unless a test or the
// desktop front end has set another. The reference stays valid until the next SetVirtualRoom.
const VirtualRoom& CurrentVirtualRoom();
void SetVirtualRoom(VirtualRoom room);
void ResetVirtualRoom();
// Counts the changes of the current room, so what was found in it can be kept until it changes.
std::uint64_t VirtualRoomGeneration();

// The names of the pictures this game prints, by dataset. The printed marker datasets hold one
// target each; the two puzzle-box datasets (Bulgarian and English box) hold the same six picture
// names, with pictures that differ in their lettering band.
std::vector<std::string> DatasetTargetNames(std::string_view dataset);
// The picture printed for `target` of `dataset`, drawn from shapes: bold, high-contrast and
// distinct, so the trackers (and a child) can tell them apart. An empty picture for an unknown
// name. Deterministic: the dataset files hold exactly these pixels.
Picture DrawTargetPicture(std::string_view dataset, std::string_view target);

}  // namespace engine
