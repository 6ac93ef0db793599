// The shape mesher: models written as smooth blends of simple solids (content/shapes/*.yaml)
// become mesh resources at build time, one per part, for the engine's MeshRenderer.
//
// A shape file, one model per file (content/shapes/<Model>.yaml):
//
//   model: Girl                 # the file's stem
//   cell: 0.01                  # marching cell size in model units (metres); optional per part
//   triangles: 8000             # optional: most triangles of all parts together (default 8000)
//   occlusion: 0.04             # optional: how far ambient occlusion looks, metres (default a
//                               # tenth of the model's largest side; 0 switches it off)
//   parts:
//     - name: Body              # -> mesh resource "Meshes/Girl/Body"
//       pivot: [0, 0.55, 0]     # model-space point that becomes the mesh's origin (the joint)
//       blend: 0.03             # default smooth-union radius between this part's shapes
//       cell: 0.008             # optional: this part's own cell size
//       triangles: 2000         # optional budget: decimate to at most this many triangles
//       occludes: false         # optional: casts no ambient occlusion on the other parts (lids
//                               # and jaws that rest closed in the file but move when played)
//       shapes:                 # combined in order: union (smooth), or subtract
//         - {type: sphere,    center: [0, 0.9, 0], radius: 0.15, color: [0.98, 0.82, 0.7]}
//         - {type: ellipsoid, center: [..], radii: [x, y, z], rotation: [ex, ey, ez], color: [..]}
//         - {type: box,       center: [..], size: [x, y, z], round: 0.01, rotation: [..], color: [..]}
//         - {type: capsule,   a: [..], b: [..], radius: 0.04, color: [..]}   # radiusB: tapered
//         - {type: cone,      base: [..], tip: [..], radius: 0.2, tipRadius: 0.0, round: 0.005, color: [..]}
//         - {type: torus,     center: [..], radius: 0.1, thickness: 0.02, rotation: [..], color: [..]}
//         - {..., blend: 0.005}       # per-shape smooth radius with what came before
//         - {..., subtract: true}     # smooth subtraction (carves a mouth, a door)
//
// Coordinates are model space in metres, +Y up, the model faces -Z. Rotations are Euler angles in
// degrees applied Z, then X, then Y, as scene files give them. A torus lies in its local XZ
// plane: `radius` to the middle of the ring, `thickness` the radius of the tube. A box's `round`
// rounds its edges inside its size; a cone's `round` likewise.
// Colours are sRGB 0..1 as a colour picker shows them; blending happens in linear light.
// A subtracting shape's colour, when given, colours the surface it carves (a dark mouth);
// without one the carved surface keeps the colour of what it cuts. The first shape of a part
// may not subtract.
// Each part's mesh is stored relative to its pivot, so a child object placed at the pivot shows
// the part in place and turning that object turns the part about its joint.
//
// Meshing: the part's field is sampled on a grid of `cell`-sized cubes over the part's bounds;
// each cube is cut into six tetrahedra (no ambiguous cases, so the surface is always closed and
// manifold); vertices sit where the field crosses zero. Quadric-error decimation then brings the
// part within its budget (edges across colour borders go last), the vertices are pulled back
// onto the surface, and normals (the field's gradient), colours and ambient occlusion (the
// model's field sampled along the normal, the part itself and every part that occludes) are taken
// at the final vertices. Decimation sees the colours and the occlusion too, so it keeps vertices
// where either changes sharply and flattens where both are even.
//
// Depends on engine/camera (bounds, header), engine/graphics/mesh_format.h, GLM and yaml-cpp.
// Errors name file and line: "content/shapes/Girl.yaml:12: unknown shape type 'sphear'". A part
// is sampled at most 64 million times: a cell too fine for the part's size is an error that
// says the finest cell that fits.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_precision.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

namespace shapes {

enum class ShapeType { Sphere, Ellipsoid, Box, Capsule, Cone, Torus };

struct Shape {
  ShapeType type = ShapeType::Sphere;
  int line = 0;
  glm::vec3 center{0.0f};       // sphere, ellipsoid, box, torus
  glm::vec3 a{0.0f}, b{0.0f};   // capsule ends; cone base and tip
  glm::vec3 radii{0.0f};        // ellipsoid
  glm::vec3 size{0.0f};         // box, whole size
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};  // model from shape (ellipsoid, box, torus)
  float radius = 0.0f;          // sphere, capsule (at a), cone (at base), torus ring
  float radiusB = 0.0f;         // capsule at b; cone at the tip
  float thickness = 0.0f;       // torus tube radius
  float round = 0.0f;           // box, cone
  glm::vec3 color{1.0f};        // linear
  bool hasColor = false;
  bool subtract = false;
  std::optional<float> blend;   // none: the part's
  // A box around everything the shape fills (loose for rotated ones); set by the reader.
  glm::vec3 boundsMin{0.0f}, boundsMax{0.0f};
};

// Sets the shape's bounds from its other fields.
void SetShapeBounds(Shape& shape);

struct Part {
  std::string name;
  int line = 0;
  glm::vec3 pivot{0.0f};
  float blend = 0.0f;
  float cell = 0.01f;
  std::optional<int> triangles;
  bool occludes = true;  // casts ambient occlusion on the other parts
  std::vector<Shape> shapes;
};

struct Model {
  std::string name;
  std::string file;     // as given, for messages
  int triangles = 8000; // all parts together
  std::optional<float> occlusion;
  std::vector<Part> parts;
};

// Reads a shape file. On bad data returns none with `error` = "FILE:LINE: problem".
std::optional<Model> ReadModel(const std::filesystem::path& file, std::string& error);
std::optional<Model> ParseModel(const std::string& text, const std::string& file, std::string& error);

// ---- the field ----

struct FieldSample {
  float distance;   // signed: negative inside
  glm::vec3 color;  // linear
};

// The part's field at a model-space point.
FieldSample SamplePart(const Part& part, glm::vec3 point);
float PartDistance(const Part& part, glm::vec3 point);
// `part` and every other part that occludes, together (hard union): what ambient occlusion sees
// from `part`.
float OcclusionDistance(const Model& model, const Part& part, glm::vec3 point);

// ---- meshes ----

struct PartMesh {
  std::vector<glm::vec3> positions;  // relative to the pivot
  std::vector<glm::vec3> normals;
  std::vector<glm::u8vec4> colors;   // sRGB, ambient occlusion in alpha
  std::vector<std::uint32_t> indices;
  glm::vec3 boundsMin{0.0f}, boundsMax{0.0f};
  int trianglesBeforeDecimation = 0;

  int Triangles() const { return static_cast<int>(indices.size() / 3); }
};

struct MeshOptions {
  bool decimate = true;
  std::optional<int> triangles;  // overrides the part's budget
};

// Meshes one part of `model`. Empty when the part's shapes enclose nothing.
PartMesh MeshPart(const Model& model, const Part& part, const MeshOptions& options = {});
// Meshes every part (on a few threads), sharing the model's triangle budget between parts that
// have none of their own. Calls `progress` for each part, in order, once all are meshed.
std::vector<PartMesh> MeshModel(const Model& model,
                                const std::function<void(const Part&, const PartMesh&)>& progress = {});

// Writes a mesh resource file (engine/graphics/mesh_format.h). False with `error` when it cannot.
bool WriteMeshFile(const std::filesystem::path& file, const PartMesh& mesh, std::string& error);

// Decimates a closed triangle mesh in place to at most `targetTriangles` (continuing while an
// edge's error is under `tolerance`, metres), keeping it closed and manifold. `shades` (per
// vertex: linear RGB and ambient openness; may be empty) make edges across borders of colour or
// shading dearer and keep the borders' vertices. `project` pulls a point back onto the surface
// (may be empty). Exposed for tests.
void Decimate(std::vector<glm::vec3>& positions, std::vector<glm::vec4>& shades,
              std::vector<std::uint32_t>& indices, int targetTriangles, float tolerance,
              const std::function<glm::vec3(glm::vec3)>& project = {});

}  // namespace shapes
