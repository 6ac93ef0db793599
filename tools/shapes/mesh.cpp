// From field to mesh: the part's bounds, the grid, the tetrahedra, decimation, and the vertex
// attributes taken from the field at the final vertices; the mesh file writer.
//
// Sections: bounds · surface extraction · attributes · parts and models · writing.
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <thread>
#include <unordered_map>

#include <glm/geometric.hpp>

#include "engine/graphics/mesh_format.h"
#include "tools/shapes/shapes.h"

namespace shapes {
namespace {

// ---- bounds ----

struct Box {
  glm::vec3 min{1e9f};
  glm::vec3 max{-1e9f};
  void Add(glm::vec3 p, float reach) {
    min = glm::min(min, p - glm::vec3(reach));
    max = glm::max(max, p + glm::vec3(reach));
  }
  bool Empty() const { return min.x > max.x; }
};

Box PartBounds(const Part& part) {
  Box box;
  for (const Shape& shape : part.shapes) {
    // A smooth union can swell the join by a quarter of its radius.
    if (shape.subtract) continue;
    const float grow = shape.blend.value_or(part.blend) * 0.25f;
    box.Add(shape.boundsMin, grow);
    box.Add(shape.boundsMax, grow);
  }
  return box;
}

// ---- surface extraction ----

// The part's zero crossing on a grid of cubes, each cut into six tetrahedra around its main
// diagonal. Every cube is cut the same way, so neighbours agree on their shared faces' diagonals
// and the surface closes; a tetrahedron has no ambiguous case. Points exactly on zero count as
// outside.
struct Surface {
  std::vector<glm::vec3> positions;
  std::vector<std::uint32_t> indices;
};

Surface Extract(const Part& part, const Box& box, float cell) {
  // Two cells of margin beyond the bounds keep the grid's border outside the shape.
  const glm::vec3 origin = box.min - glm::vec3(2.0f * cell);
  const glm::ivec3 count = glm::ivec3(glm::ceil((box.max - box.min) / cell)) + glm::ivec3(5);
  const auto at = [&](int x, int y, int z) {
    return (static_cast<std::size_t>(z) * count.y + y) * count.x + x;
  };
  // The field is sampled in blocks; a block whose middle is further from the surface than the
  // block reaches (with a margin: the distances are close bounds, not exact everywhere) holds
  // no crossing and takes its middle's value throughout, which is all the extraction asks of it.
  constexpr int kBlock = 8;
  const glm::ivec3 blocks = (count - glm::ivec3(2)) / kBlock + glm::ivec3(1);
  const float reach = 1.25f * std::sqrt(3.0f) * 0.5f * kBlock * cell + 2.0f * cell;
  std::vector<float> field(static_cast<std::size_t>(count.x) * count.y * count.z, std::nanf(""));
  std::vector<std::pair<glm::ivec3, float>> farBlocks;
  for (int bz = 0; bz < blocks.z; ++bz) {
    for (int by = 0; by < blocks.y; ++by) {
      for (int bx = 0; bx < blocks.x; ++bx) {
        const glm::ivec3 low = glm::ivec3(bx, by, bz) * kBlock;
        const glm::ivec3 high = glm::min(low + glm::ivec3(kBlock), count - glm::ivec3(1));
        const float middle = PartDistance(part, origin + glm::vec3(low + high) * 0.5f * cell);
        if (std::abs(middle) > reach) {
          farBlocks.emplace_back(low, middle);
          continue;
        }
        for (int z = low.z; z <= high.z; ++z) {
          for (int y = low.y; y <= high.y; ++y) {
            for (int x = low.x; x <= high.x; ++x) {
              float& value = field[at(x, y, z)];
              if (std::isnan(value)) value = PartDistance(part, origin + glm::vec3(x, y, z) * cell);
            }
          }
        }
      }
    }
  }
  for (const auto& [low, middle] : farBlocks) {
    const glm::ivec3 high = glm::min(low + glm::ivec3(kBlock), count - glm::ivec3(1));
    for (int z = low.z; z <= high.z; ++z) {
      for (int y = low.y; y <= high.y; ++y) {
        for (int x = low.x; x <= high.x; ++x) {
          float& value = field[at(x, y, z)];
          if (std::isnan(value)) value = middle;
        }
      }
    }
  }
  // The grid's border stays outside, so the surface closes inside the grid.
  for (int z = 0; z < count.z; ++z) {
    for (int y = 0; y < count.y; ++y) {
      for (int x = 0; x < count.x; ++x) {
        if (x == 0 || y == 0 || z == 0 || x == count.x - 1 || y == count.y - 1 || z == count.z - 1) {
          float& value = field[at(x, y, z)];
          value = std::max(value, cell);
        }
      }
    }
  }

  Surface surface;
  std::unordered_map<std::uint64_t, std::uint32_t> edgeVertices;
  const auto point = [&](std::size_t index) {
    const std::size_t x = index % count.x;
    const std::size_t y = (index / count.x) % count.y;
    const std::size_t z = index / (static_cast<std::size_t>(count.x) * count.y);
    return origin + glm::vec3(x, y, z) * cell;
  };
  // The vertex where the field crosses zero between grid points i (inside) and o (outside).
  const auto crossing = [&](std::size_t i, std::size_t o) {
    const std::uint64_t key = (static_cast<std::uint64_t>(std::min(i, o)) << 32) | std::max(i, o);
    auto [it, added] = edgeVertices.try_emplace(key, static_cast<std::uint32_t>(surface.positions.size()));
    if (added) {
      const float fi = field[i];
      const float fo = field[o];
      const float t = std::clamp(fi / (fi - fo), 0.02f, 0.98f);
      surface.positions.push_back(glm::mix(point(i), point(o), t));
    }
    return it->second;
  };
  // Winds the triangle as the engine's meshes are: cross(b - a, c - a) points inside (from the
  // outside corners towards the inside ones), which the camera's left-handed frame shows
  // counter-clockwise on screen.
  const auto triangle = [&](std::uint32_t a, std::uint32_t b, std::uint32_t c, glm::vec3 outward) {
    const glm::vec3 normal = glm::cross(surface.positions[b] - surface.positions[a], surface.positions[c] - surface.positions[a]);
    if (glm::dot(normal, outward) > 0.0f) std::swap(b, c);
    surface.indices.insert(surface.indices.end(), {a, b, c});
  };
  // Corners of a cube by bit: x = 1, y = 2, z = 4; the six tetrahedra share corners 0 and 7.
  static constexpr int kTetrahedra[6][4] = {{0, 1, 3, 7}, {0, 1, 5, 7}, {0, 2, 3, 7},
                                            {0, 2, 6, 7}, {0, 4, 5, 7}, {0, 4, 6, 7}};
  for (int z = 0; z + 1 < count.z; ++z) {
    for (int y = 0; y + 1 < count.y; ++y) {
      for (int x = 0; x + 1 < count.x; ++x) {
        std::size_t corner[8];
        int inside = 0;
        for (int c = 0; c < 8; ++c) {
          corner[c] = at(x + (c & 1), y + ((c >> 1) & 1), z + ((c >> 2) & 1));
          if (field[corner[c]] < 0.0f) ++inside;
        }
        if (inside == 0 || inside == 8) continue;
        for (const auto& tetrahedron : kTetrahedra) {
          std::size_t in[4], out[4];
          int ins = 0, outs = 0;
          for (const int c : tetrahedron) {
            (field[corner[c]] < 0.0f ? in[ins++] : out[outs++]) = corner[c];
          }
          if (ins == 0 || outs == 0) continue;
          glm::vec3 inCentre(0.0f), outCentre(0.0f);
          for (int i = 0; i < ins; ++i) inCentre += point(in[i]) / static_cast<float>(ins);
          for (int o = 0; o < outs; ++o) outCentre += point(out[o]) / static_cast<float>(outs);
          const glm::vec3 outward = outCentre - inCentre;
          if (ins == 1) {
            triangle(crossing(in[0], out[0]), crossing(in[0], out[1]), crossing(in[0], out[2]), outward);
          } else if (outs == 1) {
            triangle(crossing(in[0], out[0]), crossing(in[1], out[0]), crossing(in[2], out[0]), outward);
          } else {
            // Two in, two out: a quad through the four crossing edges, in ring order.
            const std::uint32_t q0 = crossing(in[0], out[0]);
            const std::uint32_t q1 = crossing(in[0], out[1]);
            const std::uint32_t q2 = crossing(in[1], out[1]);
            const std::uint32_t q3 = crossing(in[1], out[0]);
            triangle(q0, q1, q2, outward);
            triangle(q0, q2, q3, outward);
          }
        }
      }
    }
  }
  return surface;
}

// ---- attributes ----

glm::vec3 Gradient(const Part& part, glm::vec3 p, float h) {
  const glm::vec3 dx(h, 0.0f, 0.0f), dy(0.0f, h, 0.0f), dz(0.0f, 0.0f, h);
  return glm::vec3(PartDistance(part, p + dx) - PartDistance(part, p - dx),
                   PartDistance(part, p + dy) - PartDistance(part, p - dy),
                   PartDistance(part, p + dz) - PartDistance(part, p - dz)) /
         (2.0f * h);
}

// A few Newton steps along the gradient onto the zero surface; stays put where the field is flat.
glm::vec3 Project(const Part& part, glm::vec3 p, float cell) {
  for (int step = 0; step < 3; ++step) {
    const float d = PartDistance(part, p);
    if (std::abs(d) < cell * 1e-3f) break;
    const glm::vec3 g = Gradient(part, p, cell * 0.25f);
    const float g2 = glm::dot(g, g);
    if (g2 < 1e-6f) break;
    const glm::vec3 move = g * (d / g2);
    if (glm::length(move) > cell) break;  // far from a clean crossing: keep what we have
    p -= move;
  }
  return p;
}

std::uint8_t ToByte(float value) { return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f)); }

float LinearToSrgb(float c) { return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1.0f / 2.4f) - 0.055f; }

// How open the surface is at p along n: the model's field sampled at a few distances out; where
// something is nearer than the distance walked, it shades.
float Occlusion(const Model& model, const Part& part, glm::vec3 p, glm::vec3 n, float reach) {
  if (reach <= 0.0f) return 1.0f;
  constexpr int kSteps = 5;
  float occlusion = 0.0f;
  float weight = 1.0f;
  float total = 0.0f;
  for (int step = 1; step <= kSteps; ++step) {
    const float distance = reach * static_cast<float>(step) / kSteps;
    const float free = OcclusionDistance(model, part, p + n * distance);
    occlusion += weight * std::clamp((distance - free) / distance, 0.0f, 1.0f);
    total += weight;
    weight *= 0.7f;
  }
  return std::clamp(1.0f - 1.2f * occlusion / total, 0.0f, 1.0f);
}

float DefaultReach(const Model& model) {
  Box all;
  for (const Part& part : model.parts) {
    const Box box = PartBounds(part);
    if (box.Empty()) continue;
    all.Add(box.min, 0.0f);
    all.Add(box.max, 0.0f);
  }
  if (all.Empty()) return 0.0f;
  const glm::vec3 size = all.max - all.min;
  return glm::max(size.x, glm::max(size.y, size.z)) * 0.1f;
}

}  // namespace

// ---- parts and models ----

PartMesh MeshPart(const Model& model, const Part& part, const MeshOptions& options) {
  PartMesh mesh;
  const Box box = PartBounds(part);
  if (box.Empty()) return mesh;
  const float cell = part.cell;
  Surface surface = Extract(part, box, cell);
  mesh.trianglesBeforeDecimation = static_cast<int>(surface.indices.size() / 3);
  if (surface.indices.empty()) return mesh;

  const auto project = [&](glm::vec3 p) { return Project(part, p, cell); };
  const float reach = model.occlusion.value_or(DefaultReach(model));
  // The surface's look at p: its normal, colour and openness.
  struct Look {
    glm::vec3 normal;
    glm::vec3 color;
    float open;
  };
  const auto look = [&](glm::vec3 p) {
    glm::vec3 normal = Gradient(part, p, cell * 0.25f);
    normal = glm::dot(normal, normal) > 1e-12f ? glm::normalize(normal) : glm::vec3(0.0f, 1.0f, 0.0f);
    return Look{normal, SamplePart(part, p).color, Occlusion(model, part, p + normal * (cell * 0.1f), normal, reach)};
  };
  if (options.decimate) {
    std::vector<glm::vec4> shades(surface.positions.size());
    for (std::size_t v = 0; v < shades.size(); ++v) {
      const Look seen = look(surface.positions[v]);
      shades[v] = glm::vec4(seen.color, seen.open);
    }
    const int target = options.triangles.value_or(part.triangles.value_or(std::numeric_limits<int>::max()));
    Decimate(surface.positions, shades, surface.indices, target, cell * 0.05f, project);
  }

  const std::size_t vertices = surface.positions.size();
  mesh.positions.resize(vertices);
  mesh.normals.resize(vertices);
  mesh.colors.resize(vertices);
  for (std::size_t v = 0; v < vertices; ++v) {
    const glm::vec3 p = project(surface.positions[v]);
    const Look seen = look(p);
    const glm::vec3 normal = seen.normal;
    const glm::vec3 color = seen.color;
    const float open = seen.open;
    mesh.positions[v] = p - part.pivot;
    mesh.normals[v] = normal;
    mesh.colors[v] = {ToByte(LinearToSrgb(color.r)), ToByte(LinearToSrgb(color.g)), ToByte(LinearToSrgb(color.b)),
                      ToByte(open)};
  }
  mesh.indices = std::move(surface.indices);
  mesh.boundsMin = mesh.boundsMax = mesh.positions.front();
  for (const glm::vec3& p : mesh.positions) {
    mesh.boundsMin = glm::min(mesh.boundsMin, p);
    mesh.boundsMax = glm::max(mesh.boundsMax, p);
  }
  return mesh;
}

namespace {

// Runs `mesh(i)` for every i below `count` on a few threads; each part is meshed on its own, so
// the results do not depend on the threads.
void ForEachPart(std::size_t count, const std::function<void(std::size_t)>& mesh) {
  const std::size_t threads = std::min<std::size_t>(count, std::max(1u, std::thread::hardware_concurrency()));
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> workers;
  for (std::size_t t = 0; t + 1 < threads; ++t) {
    workers.emplace_back([&] {
      for (std::size_t i; (i = next++) < count;) mesh(i);
    });
  }
  for (std::size_t i; (i = next++) < count;) mesh(i);
  for (std::thread& worker : workers) worker.join();
}

}  // namespace

std::vector<PartMesh> MeshModel(const Model& model, const std::function<void(const Part&, const PartMesh&)>& progress) {
  // Parts with a budget of their own keep it. The others are meshed first to the fine tolerance
  // alone; when together they come to more than the model's budget leaves, each is meshed again
  // to its share of what is left, in proportion to its size.
  std::vector<PartMesh> meshes(model.parts.size());
  ForEachPart(model.parts.size(), [&](std::size_t i) { meshes[i] = MeshPart(model, model.parts[i]); });
  int fixed = 0;
  std::vector<std::size_t> open;
  int openTriangles = 0;
  for (std::size_t i = 0; i < model.parts.size(); ++i) {
    if (model.parts[i].triangles) {
      fixed += *model.parts[i].triangles;
    } else {
      open.push_back(i);
      openTriangles += meshes[i].Triangles();
    }
  }
  const int left = std::max(model.triangles - fixed, static_cast<int>(open.size()) * 4);
  if (openTriangles > left) {
    ForEachPart(open.size(), [&](std::size_t k) {
      const std::size_t i = open[k];
      const double share = static_cast<double>(meshes[i].Triangles()) / openTriangles;
      MeshOptions options;
      options.triangles = std::max(4, static_cast<int>(share * left));
      const int before = meshes[i].trianglesBeforeDecimation;
      meshes[i] = MeshPart(model, model.parts[i], options);
      meshes[i].trianglesBeforeDecimation = before;
    });
  }
  if (progress) {
    for (std::size_t i = 0; i < model.parts.size(); ++i) progress(model.parts[i], meshes[i]);
  }
  return meshes;
}

// ---- writing ----

static_assert(std::endian::native == std::endian::little, "mesh files are little-endian");

bool WriteMeshFile(const std::filesystem::path& file, const PartMesh& mesh, std::string& error) {
  engine::MeshFileHeader header{};
  std::memcpy(header.magic, engine::kMeshFileMagic, sizeof header.magic);
  header.version = engine::kMeshFileVersion;
  header.vertexCount = static_cast<std::uint32_t>(mesh.positions.size());
  header.indexCount = static_cast<std::uint32_t>(mesh.indices.size());
  for (int i = 0; i < 3; ++i) {
    header.boundsMin[i] = mesh.boundsMin[i];
    header.boundsMax[i] = mesh.boundsMax[i];
  }
  std::error_code code;
  std::filesystem::create_directories(file.parent_path(), code);
  // Written beside and renamed into place, so a reader never sees half a file.
  const std::filesystem::path partial = file.string() + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    const auto write = [&](const void* data, std::size_t bytes) {
      out.write(static_cast<const char*>(data), static_cast<std::streamsize>(bytes));
    };
    write(&header, sizeof header);
    write(mesh.positions.data(), mesh.positions.size() * sizeof(glm::vec3));
    write(mesh.normals.data(), mesh.normals.size() * sizeof(glm::vec3));
    write(mesh.colors.data(), mesh.colors.size() * sizeof(glm::u8vec4));
    write(mesh.indices.data(), mesh.indices.size() * sizeof(std::uint32_t));
    if (!out.flush()) {
      error = partial.string() + ": cannot write it";
      return false;
    }
  }
  std::filesystem::rename(partial, file, code);
  if (code) {
    error = file.string() + ": " + code.message();
    return false;
  }
  return true;
}

}  // namespace shapes
