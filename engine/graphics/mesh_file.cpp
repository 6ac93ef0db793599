// Mesh resources: reading the binary files the shape mesher writes (mesh_format.h).
#include <bit>
#include <cstring>
#include <fstream>

#include "engine/core/log.h"
#include "engine/graphics/graphics.h"
#include "engine/graphics/mesh_format.h"
#include "engine/scene/scene.h"

namespace engine {

// Reads a binary mesh file into MeshData and wraps it as a shared resource for the registry. The
// reader takes the whole file into memory, checks the header and the length, and only then copies
// the arrays out as raw bytes, which is why the byte order must match. It reports problems through
// `error`, and the resource loader adds the path and logs them.
static_assert(std::endian::native == std::endian::little, "mesh files are little-endian");

std::optional<MeshData> ReadMeshFile(const std::filesystem::path& file, std::string& error) {
  // Opened at the end so that tellg gives the size.
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) {
    error = "cannot open it";
    return std::nullopt;
  }
  const auto size = static_cast<std::size_t>(in.tellg());
  in.seekg(0);
  std::vector<char> bytes(size);
  if (!in.read(bytes.data(), static_cast<std::streamsize>(size))) {
    error = "cannot read it";
    return std::nullopt;
  }
  MeshFileHeader header{};
  // An empty file also ends here, as reading zero bytes succeeds.
  if (size < sizeof header) {
    error = "truncated: " + std::to_string(size) + " bytes, shorter than the header";
    return std::nullopt;
  }
  std::memcpy(&header, bytes.data(), sizeof header);
  if (std::memcmp(header.magic, kMeshFileMagic, sizeof header.magic) != 0) {
    error = "not a mesh file";
    return std::nullopt;
  }
  if (header.version != kMeshFileVersion) {
    error = "mesh file version " + std::to_string(header.version) + ", this build reads version " +
            std::to_string(kMeshFileVersion) + " (rebuild to remake it)";
    return std::nullopt;
  }
  const std::size_t expected = MeshFileSize(header.vertexCount, header.indexCount);
  // The copies below have no bounds check of their own and rely on this match.
  if (size != expected) {
    error = "wrong length: " + std::to_string(size) + " bytes, the header asks for " + std::to_string(expected);
    return std::nullopt;
  }
  if (header.indexCount % 3 != 0) {
    error = std::to_string(header.indexCount) + " indices is not a whole number of triangles";
    return std::nullopt;
  }
  MeshData mesh;
  const std::size_t vertices = header.vertexCount;
  const char* at = bytes.data() + sizeof header;
  // Each call moves `at` past what it copied, so the calls must keep the file's order. Ten
  // positions of 12 bytes move it by 120.
  const auto take = [&](auto& vector, std::size_t count) {
    vector.resize(count);
    const std::size_t length = count * sizeof(vector[0]);
    std::memcpy(vector.data(), at, length);
    at += length;
  };
  take(mesh.positions, vertices);
  take(mesh.normals, vertices);
  take(mesh.colors, vertices);
  take(mesh.indices, header.indexCount);
  for (const std::uint32_t index : mesh.indices) {
    // With 4 vertices the last valid index is 3, so 4 is refused; users of the mesh can then index
    // without checking.
    if (index >= vertices) {
      error = "index " + std::to_string(index) + " past the " + std::to_string(vertices) + " vertices";
      return std::nullopt;
    }
  }
  // The box comes from the header and is not recomputed from the positions.
  mesh.bounds = Bounds::FromMinMax({header.boundsMin[0], header.boundsMin[1], header.boundsMin[2]},
                                   {header.boundsMax[0], header.boundsMax[1], header.boundsMax[2]});
  return mesh;
}

// The suffix is added in every case, so the path must come without it.
std::shared_ptr<void> LoadMeshResource(std::string_view path) {
  const std::string relative = std::string(path) + ".mesh";
  const auto file = ContentPaths::Find(std::filesystem::path("resources") / relative);
  if (!file) {
    Log::Error("graphics: no mesh '{}' (looked for resources/{}; the build makes Meshes/<Model>/<Part> from "
               "content/shapes/<Model>.yaml)",
               path, relative);
    return nullptr;
  }
  std::string error;
  auto data = ReadMeshFile(*file, error);
  if (!data) {
    Log::Error("graphics: mesh '{}' ({}): {}", path, file->string(), error);
    return nullptr;
  }
  auto mesh = std::make_shared<Mesh>();
  mesh->path = std::string(path);
  mesh->data = std::move(*data);
  return mesh;
}

}  // namespace engine
