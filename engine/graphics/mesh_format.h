// The binary mesh resource: resources/<path>.mesh, written at build time by the shape mesher
// (tools/shapes) and read by the graphics service (Resources::Load<Mesh>).
//
// Little-endian, no padding, in this order:
//   MeshFileHeader (40 bytes)
//   positions  vertexCount x 3 float32   metres, relative to the part's pivot
//   normals    vertexCount x 3 float32   unit
//   colours    vertexCount x 4 uint8     sRGB red, green, blue; alpha is ambient occlusion
//                                        (255 open, 0 fully occluded), linear
//   indices    indexCount x uint32       triangles, three per face, wound as the primitives
//                                        are: cross(b - a, c - a) points into the mesh
// The file is exactly that long. A reader refuses any other magic or version: the build makes
// the files, so a stale one is remade, never guessed at.
//
// Header only: the mesher and the engine share it without linking each other.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

inline constexpr char kMeshFileMagic[4] = {'R', 'H', 'M', 'S'};
inline constexpr std::uint32_t kMeshFileVersion = 1;

struct MeshFileHeader {
  char magic[4];
  std::uint32_t version;
  std::uint32_t vertexCount;
  std::uint32_t indexCount;
  float boundsMin[3];
  float boundsMax[3];
};
static_assert(sizeof(MeshFileHeader) == 40);

// Bytes of a whole file with these counts.
constexpr std::size_t MeshFileSize(std::size_t vertexCount, std::size_t indexCount) {
  return sizeof(MeshFileHeader) + vertexCount * (6 * sizeof(float) + 4) + indexCount * sizeof(std::uint32_t);
}

}  // namespace engine
