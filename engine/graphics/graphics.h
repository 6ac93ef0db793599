// Graphics data: what the scene shows, as plain data that the render layer draws and that game
// code switches on and off. Mesh and sprite renderers, their materials, textures (sprites are
// textures) loaded from PNG files, the primitive meshes, mesh resources and the directional
// light.
//
// Every renderer owns its materials by value: changing one renderer's material changes that
// renderer only, while the texture pixels stay shared through the resource cache.
// Primitive meshes are generated here once, so the renderer and the tests see the same data.
// Their front faces wind counter-clockwise on screen through Camera's matrices (OpenGL's default
// front face); texture coordinates have (0, 0) at the bottom left of the picture, and texture
// pixel rows are stored bottom row first, ready for glTexImage2D.
//
// Mesh resources (resources/<path>.mesh, see mesh_format.h) are made at build time from the
// shape files in content/shapes by tools/shapes: smooth clay-like models with vertex colours and
// ambient occlusion. A renderer's material colour multiplies the vertex colour.
//
// Depends on engine/core, engine/scene (resources), engine/camera (bounds) and stb_image (inside
// graphics.cpp). Never draws and never touches a graphics API.
//
// Scene-file forms:
//   - type: MeshRenderer
//     mesh: sphere               # box, sphere, capsule, cylinder, cone, plane or quad, or a
//                                # mesh resource: Meshes/Girl/Body (resources/Meshes/Girl/Body.mesh)
//     castShadow: true
//     materials:                 # one per sub-mesh; primitives and mesh resources have one
//       - color: [0.8, 0.1, 0.1, 1]        # linear RGBA (or RGB); multiplies vertex colours
//         texture: Textures/Props/Cloth    # resources/Textures/Props/Cloth.png
//         textureOffset: [0, 0]
//         textureScale: [1, 1]
//   - type: SpriteRenderer
//     sprite: Sprites/Speaking   # resources/Sprites/Speaking.png
//     color: [1, 1, 1, 1]
//     size: [0.1, 0.1]           # world units (before the object's scale)
//     billboard: true            # always faces the camera
//   - type: Light
//     color: [1, 0.96, 0.9]      # linear RGB
//     intensity: 1.1             # shines along the object's forward axis
//
// Unit primitives (local space): box 1 x 1 x 1; sphere radius 0.5; capsule radius 0.5, height 2
// along Y; cylinder radius 0.5, height 2 along Y; cone base radius 0.5 at y = -0.5, tip at
// y = 0.5; plane 10 x 10 in XZ facing +Y; quad 1 x 1 in XY facing -Z (towards a camera that
// looks along +Z). All centred on the origin.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/type_precision.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include "engine/camera/geometry.h"
#include "engine/core/registry.h"

namespace engine {

class Engine;

// ---- textures ----

// A picture loaded from resources/<path>.png: 8-bit RGBA, rows bottom first.
struct Texture {
  std::string path;  // the resource path it was loaded by
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // width * height * 4 bytes

  // The RGBA of pixel (x, y), origin at the bottom left; asserts in range.
  glm::u8vec4 Pixel(int x, int y) const;
};
// Sprites are textures shown whole, on a SpriteRenderer or in the UI.
using Sprite = Texture;

// Reads and decodes a PNG (or any format stb_image knows). On failure logs an error naming the
// file and returns null. Resources::Load<Texture> calls this through the registered loader.
std::shared_ptr<Texture> LoadTextureFile(const std::string& file, std::string path);

// ---- materials ----

struct Material {
  Material() = default;
  explicit Material(glm::vec4 colour) : color(colour) {}

  glm::vec4 color{1.0f};               // linear RGBA, multiplies the texture
  std::shared_ptr<Texture> texture;    // none: plain colour
  glm::vec2 textureOffset{0.0f};       // added to the texture coordinates (not wrapped)
  glm::vec2 textureScale{1.0f};        // multiplies them, before the offset

  // The main texture answers to "_MainTex" and "_BaseMap"; other names are not properties of
  // this material: the setter then changes nothing and returns false.
  static bool IsMainTextureName(std::string_view property);
  bool SetTextureOffset(std::string_view property, glm::vec2 offset);
  glm::vec2 GetTextureOffset(std::string_view property) const;

  friend bool operator==(const Material&, const Material&) = default;
};

template <>
struct FieldTraits<Material> {
  static constexpr bool kIsReference = false;
  static std::string Name() { return "material"; }
  static bool Set(Material& field, const Value& value, FieldContext& context, std::string& error);
  static std::string Format(const Material& field);
};

// ---- meshes ----

enum class PrimitiveMesh { Box, Sphere, Capsule, Cylinder, Cone, Plane, Quad };

struct MeshData {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;   // unit, per vertex
  std::vector<glm::vec2> uvs;       // per vertex; empty for mesh resources
  // Per vertex: sRGB red, green, blue and ambient occlusion in alpha (255 open). Empty: white
  // and open (the primitives).
  std::vector<glm::u8vec4> colors;
  std::vector<std::uint32_t> indices;  // triangles, three per face
  Bounds bounds;                    // local box around the positions
};

// The shared, generated-once data of a primitive. The reference stays valid for the process.
const MeshData& PrimitiveMeshData(PrimitiveMesh mesh);

// A mesh resource: Resources::Load<Mesh>("Meshes/Girl/Body") reads
// resources/Meshes/Girl/Body.mesh once; renderers share it.
struct Mesh {
  std::string path;  // the resource path it was loaded by
  MeshData data;
};

// Reads a mesh file (mesh_format.h). On bad data returns none with `error` saying what is wrong
// ("truncated: 1200 bytes, the header asks for 4840"); the caller names the file.
std::optional<MeshData> ReadMeshFile(const std::filesystem::path& file, std::string& error);

// ---- renderers ----

// Anything drawn for an object. Switching a renderer off (SetEnabled(false)) hides what it
// draws and nothing else: the object's colliders, animators and behaviours go on.
class Renderer : public Component {
 public:
  // The world box around what it draws, from the object's current pose.
  virtual Bounds WorldBounds() const = 0;
};

class MeshRenderer : public Renderer {
 public:
  PrimitiveMesh mesh = PrimitiveMesh::Box;  // drawn when there is no mesh resource
  std::shared_ptr<Mesh> meshResource;       // drawn instead of the primitive when set
  std::vector<Material> materials{Material{}};
  bool castShadow = true;

  static void Describe(TypeBuilder<MeshRenderer>& type);

  // What it draws: the mesh resource's data, or the primitive's.
  const MeshData& Data() const;
  // True for flat primitives (planes and quads), which cast no blob shadow.
  bool IsFlat() const;

  // This renderer's own material at `index`, or nullptr when out of range.
  Material* GetMaterial(int index);
  const Material* GetMaterial(int index) const;
  Bounds WorldBounds() const override;
};

class SpriteRenderer : public Renderer {
 public:
  std::shared_ptr<Sprite> sprite;  // none: a plain coloured rectangle
  glm::vec4 color{1.0f};           // linear RGBA, multiplies the sprite
  glm::vec2 size{1.0f};            // world units before the object's scale, in its XY plane
  bool billboard = false;          // turned to face the camera when drawn

  static void Describe(TypeBuilder<SpriteRenderer>& type);
  Bounds WorldBounds() const override;
};

// ---- lights ----

enum class LightType { Directional };

class Light : public Component {
 public:
  LightType type = LightType::Directional;
  glm::vec3 color{1.0f};   // linear RGB
  float intensity = 1.0f;  // multiplies the colour

  static void Describe(TypeBuilder<Light>& type);
  // The direction the light travels in the world: its object's forward axis.
  glm::vec3 Direction() const;
};

// Registers the renderer and light types and the texture and mesh loaders. No frame system.
void InstallGraphics(Engine& engine);

}  // namespace engine
