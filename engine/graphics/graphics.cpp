// Renderer data, materials, texture loading and the primitive meshes.
//
// Sections: textures · materials · meshes · renderers and lights · installation.
#include "engine/graphics/graphics.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cctype>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <typeindex>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <stb_image.h>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/scene/scene.h"

namespace engine {

// Turns picture files, scene-file values and fixed shapes into the textures, materials and meshes
// that renderers hold, and works out those renderers' world boxes. InstallGraphics registers the
// component types and loaders through which scene values reach the setters and loaders here. A
// loader logs and returns null on failure, while a field setter returns false with an error text.
// Primitive shapes go through one builder, which joins grids of vertices and settles the winding,
// and then stay in a static table shared by reference. A mesh resource, when set, replaces the
// primitive in data, bounds and formatting alike.
std::shared_ptr<void> LoadMeshResource(std::string_view path);  // mesh_file.cpp

// ---- textures ----

glm::u8vec4 Texture::Pixel(int x, int y) const {
  // With NDEBUG this check is compiled out, so callers must stay in range themselves.
  assert(x >= 0 && y >= 0 && x < width && y < height && "Texture::Pixel: outside the picture");
  // The cast comes before the multiplication so that large pictures are not counted in int. In a
  // picture 4 wide, pixel (1, 2) starts at byte (2 * 4 + 1) * 4 = 36.
  const std::size_t at = (static_cast<std::size_t>(y) * width + x) * 4;
  return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
}

std::shared_ptr<Texture> LoadTextureFile(const std::string& file, std::string path) {
  int width = 0;
  int height = 0;
  int channels = 0;
  // The final 4 makes stb_image convert to RGBA whatever the file holds; `channels` receives the
  // file's own count, so the sizes below must use 4 and not it.
  stbi_uc* data = stbi_load(file.c_str(), &width, &height, &channels, 4);
  if (data == nullptr) {
    Log::Error("graphics: cannot read texture '{}' from {}: {}", path, file, stbi_failure_reason());
    return nullptr;
  }
  auto texture = std::make_shared<Texture>();
  texture->path = std::move(path);
  texture->width = width;
  texture->height = height;
  texture->pixels.resize(static_cast<std::size_t>(width) * height * 4);
  // Files store the top row first; the texture keeps the bottom row first.
  const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
  for (int row = 0; row < height; ++row) {
    // With height 3, file row 0 lands in row 2, row 1 stays and row 2 lands in row 0.
    std::memcpy(texture->pixels.data() + rowBytes * (height - 1 - row), data + rowBytes * row,
                rowBytes);
  }
  stbi_image_free(data);
  return texture;
}

namespace {

// The suffix is added only when absent, so "Props/Cloth" and "Props/Cloth.png" find the same file.
// The texture keeps the path as it was asked for, not the file name. The pointer is untyped for
// the registry, so it must be cast back to Texture and nothing else.
std::shared_ptr<void> LoadTextureResource(std::string_view path) {
  std::string relative(path);
  if (!relative.ends_with(".png")) relative += ".png";
  const auto file = ContentPaths::Find(std::filesystem::path("resources") / relative);
  if (!file) {
    Log::Error("graphics: no texture '{}' (looked for resources/{})", path, relative);
    return nullptr;
  }
  return LoadTextureFile(file->string(), std::string(path));
}

// What a scene shows for a picture that is missing or cannot be read: a magenta and white
// checkerboard of 8 by 8 squares, which no real picture looks like, so the fault is seen.
std::shared_ptr<void> MakeStandInTexture(std::string_view path) {
  auto texture = std::make_shared<Texture>();
  texture->path = std::string(path);
  texture->width = 64;
  texture->height = 64;
  texture->pixels.resize(64 * 64 * 4);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 64; ++x) {
      // Integer division numbers the squares: pixel (0, 0) gives 0 + 0, even and magenta; pixel
      // (8, 0) gives 1 + 0, odd and white. Only the green byte differs between the two.
      const bool magenta = ((x / 8) + (y / 8)) % 2 == 0;
      std::uint8_t* pixel = texture->pixels.data() + (static_cast<std::size_t>(y) * 64 + x) * 4;
      pixel[0] = 255;
      pixel[1] = magenta ? 0 : 255;
      pixel[2] = 255;
      pixel[3] = 255;
    }
  }
  return texture;
}

}  // namespace

// ---- materials ----

bool Material::IsMainTextureName(std::string_view property) {
  return property == "_MainTex" || property == "_BaseMap";
}

bool Material::SetTextureOffset(std::string_view property, glm::vec2 offset) {
  if (!IsMainTextureName(property)) return false;
  textureOffset = offset;
  return true;
}

// Any other name gives a zero offset, which looks the same as a real offset of zero;
// IsMainTextureName tells the two apart.
glm::vec2 Material::GetTextureOffset(std::string_view property) const {
  return IsMainTextureName(property) ? textureOffset : glm::vec2(0.0f);
}

// Reads into a fresh material and assigns it only once every key has been accepted. A failed value
// therefore leaves `field` as it was, and a key left out gets its default rather than the field's
// earlier value.
bool FieldTraits<Material>::Set(Material& field, const Value& value, FieldContext& context,
                                std::string& error) {
  if (!value.IsMap()) {
    error = "expected a material (color, texture, textureOffset, textureScale)";
    return false;
  }
  Material material;
  for (const auto& [key, member] : value.members) {
    bool ok = true;
    if (key == "color") {
      glm::vec3 rgb;
      // Three numbers are RGB and get alpha 1, so [0.8, 0.1, 0.1] becomes (0.8, 0.1, 0.1, 1).
      // Anything else goes to the vec4 reader, which reports its own errors.
      if (member.IsList() && member.items.size() == 3) {
        ok = FieldTraits<glm::vec3>::Set(rgb, member, context, error);
        material.color = glm::vec4(rgb, 1.0f);
      } else {
        ok = FieldTraits<glm::vec4>::Set(material.color, member, context, error);
      }
    } else if (key == "texture") {
      ok = FieldTraits<std::shared_ptr<Texture>>::Set(material.texture, member, context, error);
    } else if (key == "textureOffset") {
      ok = FieldTraits<glm::vec2>::Set(material.textureOffset, member, context, error);
    } else if (key == "textureScale") {
      ok = FieldTraits<glm::vec2>::Set(material.textureScale, member, context, error);
    } else {
      error = "unknown material key '" + key + "' (color, texture, textureOffset, textureScale)";
      return false;
    }
    if (!ok) {
      // The key goes in front because the nested reader does not know which member it was reading.
      error = key + ": " + error;
      return false;
    }
  }
  field = std::move(material);
  return true;
}

// Writes the same four keys that Set accepts, so a new material key has to be added in both
// places.
std::string FieldTraits<Material>::Format(const Material& field) {
  return "{color: " + FieldTraits<glm::vec4>::Format(field.color) +
         ", texture: " + FieldTraits<std::shared_ptr<Texture>>::Format(field.texture) +
         ", textureOffset: " + FieldTraits<glm::vec2>::Format(field.textureOffset) +
         ", textureScale: " + FieldTraits<glm::vec2>::Format(field.textureScale) + "}";
}

// ---- meshes ----

namespace {

// Builds meshes from grids of vertices. Every cell becomes two triangles wound so that their
// geometric normal points against the cell's vertex normals' direction in the right-handed
// sense, which is counter-clockwise on screen (see the banner); degenerate triangles (at the
// tips of spheres and cones) are left out.
class MeshBuilder {
 public:
  struct Vertex {
    glm::vec3 position;
    glm::vec3 normal;
    glm::vec2 uv;
  };

  // A grid of (rows + 1) x (columns + 1) vertices from `at(column, row)`.
  template <class At>
  void Grid(int columns, int rows, At&& at) {
    // Taken before any vertex is added, so that a second grid in the same builder indexes its own
    // vertices and not those of the first.
    const auto first = static_cast<std::uint32_t>(mesh_.positions.size());
    for (int row = 0; row <= rows; ++row) {
      for (int column = 0; column <= columns; ++column) Add(at(column, row));
    }
    // Rows are columns + 1 vertices long: with 32 columns, the vertex at column 0 of row 1 is
    // first + 33.
    const auto index = [&](int column, int row) {
      return first + static_cast<std::uint32_t>(row * (columns + 1) + column);
    };
    for (int row = 0; row < rows; ++row) {
      for (int column = 0; column < columns; ++column) {
        const std::uint32_t a = index(column, row);
        const std::uint32_t b = index(column + 1, row);
        const std::uint32_t c = index(column + 1, row + 1);
        const std::uint32_t d = index(column, row + 1);
        // The sum is not normalised, since Triangle uses only the sign of its dot product to tell
        // which side is outside.
        const glm::vec3 normal = mesh_.normals[a] + mesh_.normals[b] + mesh_.normals[c] +
                                 mesh_.normals[d];
        Triangle(a, b, c, normal);
        Triangle(a, c, d, normal);
      }
    }
  }

  // A surface of revolution about Y: `profile` runs from one end to the other as (radius, y)
  // with its outward normal in the (radius, y) plane; v of the texture runs along it.
  void Lathe(const std::vector<std::pair<glm::vec2, glm::vec2>>& profile, int segments) {
    const int rows = static_cast<int>(profile.size()) - 1;
    Grid(segments, rows, [&](int column, int row) {
      const float u = static_cast<float>(column) / static_cast<float>(segments);
      const float angle = u * glm::two_pi<float>();
      const float c = std::cos(angle);
      const float s = std::sin(angle);
      const auto& [point, normal] = profile[static_cast<std::size_t>(row)];
      return Vertex{{point.x * c, point.y, point.x * s},
                    glm::normalize(glm::vec3(normal.x * c, normal.y, normal.x * s)),
                    {u, static_cast<float>(row) / static_cast<float>(rows)}};
    });
  }

  // A flat rectangle centred on `center`, spanned by `right` and `up` (half sizes), cut into
  // cells; (right, up) is the picture's (u, v).
  void Rectangle(glm::vec3 center, glm::vec3 right, glm::vec3 up, int cells) {
    // The order is up x right, not right x up: for the front of the box, y x x gives -z, which
    // points outwards.
    const glm::vec3 normal = glm::normalize(glm::cross(up, right));
    Grid(cells, cells, [&](int column, int row) {
      const float u = static_cast<float>(column) / static_cast<float>(cells);
      const float v = static_cast<float>(row) / static_cast<float>(cells);
      // u and v run from 0 to 1 while the position runs from -1 to +1 half sizes, so u = 0 is the
      // left edge and u = 1 the right.
      return Vertex{center + right * (u * 2.0f - 1.0f) + up * (v * 2.0f - 1.0f), normal, {u, v}};
    });
  }

  // Moves the mesh out, so a builder is finished after one call. An empty mesh keeps its default
  // bounds, as front() needs at least one position.
  MeshData Finish() {
    if (!mesh_.positions.empty()) {
      glm::vec3 low = mesh_.positions.front();
      glm::vec3 high = low;
      for (const glm::vec3& p : mesh_.positions) {
        low = glm::min(low, p);
        high = glm::max(high, p);
      }
      mesh_.bounds = Bounds::FromMinMax(low, high);
    }
    return std::move(mesh_);
  }

 private:
  void Add(const Vertex& vertex) {
    mesh_.positions.push_back(vertex.position);
    mesh_.normals.push_back(vertex.normal);
    mesh_.uvs.push_back(vertex.uv);
  }

  void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c, glm::vec3 normal) {
    const glm::vec3 face =
        glm::cross(mesh_.positions[b] - mesh_.positions[a], mesh_.positions[c] - mesh_.positions[a]);
    // The squared length is compared with a small limit, not with zero, because the cosine of a
    // float half pi is not exactly 0 and a sphere's pole ring keeps a tiny radius. At a tip one
    // triangle of each cell collapses and the other stays.
    if (glm::dot(face, face) < 1e-14f) return;
    // Makes the winding independent of the direction in which a grid was laid out. A disc facing
    // up comes out of Lathe with its face along the normal and is swapped here; one facing down
    // already points against it and is kept.
    if (glm::dot(face, normal) > 0.0f) std::swap(b, c);
    mesh_.indices.insert(mesh_.indices.end(), {a, b, c});
  }

  MeshData mesh_;
};

using Profile = std::vector<std::pair<glm::vec2, glm::vec2>>;

constexpr int kSegments = 32;  // around the Y axis
constexpr int kArcRows = 12;   // per half sphere

// A half circle of `radius` about (0, centreY), from `from` to `to` (radians, 0 = equator,
// -pi/2 = bottom).
void AppendArc(Profile& profile, float radius, float centreY, float from, float to, int rows) {
  for (int i = 0; i <= rows; ++i) {
    const float angle = from + (to - from) * static_cast<float>(i) / static_cast<float>(rows);
    const glm::vec2 normal(std::cos(angle), std::sin(angle));
    profile.emplace_back(glm::vec2(radius * normal.x, centreY + radius * normal.y), normal);
  }
}

// Each face has its own four vertices, 24 in all, because a corner shared by three faces could
// hold only one normal and one uv.
MeshData MakeBox() {
  MeshBuilder builder;
  const glm::vec3 x(0.5f, 0.0f, 0.0f), y(0.0f, 0.5f, 0.0f), z(0.0f, 0.0f, 0.5f);
  // Each face seen from outside: (right, up) of its picture.
  builder.Rectangle(-z, x, y, 1);   // front, facing -Z
  builder.Rectangle(z, -x, y, 1);   // back
  builder.Rectangle(x, z, y, 1);    // right
  builder.Rectangle(-x, -z, y, 1);  // left
  builder.Rectangle(y, x, z, 1);    // top
  builder.Rectangle(-y, x, -z, 1);  // bottom
  return builder.Finish();
}

MeshData MakeSphere() {
  Profile profile;
  // Runs from bottom to top, so v = 0 is the south pole; twice the rows of a half sphere cover the
  // whole arc.
  AppendArc(profile, 0.5f, 0.0f, -glm::half_pi<float>(), glm::half_pi<float>(), 2 * kArcRows);
  MeshBuilder builder;
  builder.Lathe(profile, kSegments);
  return builder.Finish();
}

MeshData MakeCapsule() {
  Profile profile;
  AppendArc(profile, 0.5f, -0.5f, -glm::half_pi<float>(), 0.0f, kArcRows);
  // The first arc ends at (0.5, -0.5) and this one starts at (0.5, 0.5), both with normal (1, 0).
  // The grid row between those two points forms the straight side, so no separate cylinder is
  // needed.
  AppendArc(profile, 0.5f, 0.5f, 0.0f, glm::half_pi<float>(), kArcRows);
  MeshBuilder builder;
  builder.Lathe(profile, kSegments);
  return builder.Finish();
}

// A disc at height y facing up (+1) or down (-1), as a lathe from the centre to the rim.
void AppendDisc(MeshBuilder& builder, float radius, float y, float facing) {
  builder.Lathe({{{0.0f, y}, {0.0f, facing}}, {{radius, y}, {0.0f, facing}}}, kSegments);
}

MeshData MakeCylinder() {
  MeshBuilder builder;
  // The discs below repeat the rim positions with vertical normals, which keeps the edge sharp in
  // shading.
  builder.Lathe({{{0.5f, -1.0f}, {1.0f, 0.0f}}, {{0.5f, 1.0f}, {1.0f, 0.0f}}}, kSegments);
  AppendDisc(builder, 0.5f, 1.0f, 1.0f);
  AppendDisc(builder, 0.5f, -1.0f, -1.0f);
  return builder.Finish();
}

MeshData MakeCone() {
  MeshBuilder builder;
  // The side's normal is perpendicular to the slope from the rim (0.5, -0.5) to the tip (0, 0.5).
  const glm::vec2 side = glm::normalize(glm::vec2(1.0f, 0.5f));
  builder.Lathe({{{0.5f, -0.5f}, side}, {{0.0f, 0.5f}, side}}, kSegments);
  AppendDisc(builder, 0.5f, -0.5f, -1.0f);
  return builder.Finish();
}

MeshData MakePlane() {
  MeshBuilder builder;
  // Half sizes of 5 give 10 x 10 units, cut into 100 cells of one unit each.
  builder.Rectangle(glm::vec3(0.0f), {5.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 5.0f}, 10);
  return builder.Finish();
}

MeshData MakeQuad() {
  MeshBuilder builder;
  builder.Rectangle(glm::vec3(0.0f), {0.5f, 0.0f, 0.0f}, {0.0f, 0.5f, 0.0f}, 1);
  return builder.Finish();
}

}  // namespace

const MeshData& PrimitiveMeshData(PrimitiveMesh mesh) {
  // The order must match the PrimitiveMesh enum, which is used as the index. The first call builds
  // all seven, and the static's initialisation runs once even if several threads arrive together.
  static const std::array<MeshData, 7> meshes = {MakeBox(),  MakeSphere(), MakeCapsule(),
                                                 MakeCylinder(), MakeCone(), MakePlane(),
                                                 MakeQuad()};
  return meshes[static_cast<std::size_t>(mesh)];
}

// ---- renderers and lights ----

Material* MeshRenderer::GetMaterial(int index) {
  // The returned pointer points into `materials`, so it holds only until that vector reallocates
  // or drops the element.
  if (index < 0 || index >= static_cast<int>(materials.size())) return nullptr;
  return &materials[static_cast<std::size_t>(index)];
}

const Material* MeshRenderer::GetMaterial(int index) const {
  // The cast only reuses the lookup above, which changes nothing, and the result goes back to
  // being const.
  return const_cast<MeshRenderer*>(this)->GetMaterial(index);
}

const MeshData& MeshRenderer::Data() const {
  return meshResource ? meshResource->data : PrimitiveMeshData(mesh);
}

bool MeshRenderer::IsFlat() const {
  // A mesh resource counts as not flat even if `mesh` still says Plane, since `mesh` is then not
  // what is drawn.
  return !meshResource && (mesh == PrimitiveMesh::Plane || mesh == PrimitiveMesh::Quad);
}

Bounds MeshRenderer::WorldBounds() const { return Data().bounds.Transformed(GetTransform().LocalToWorld()); }

namespace {

// Indexed by PrimitiveMesh as well, so names and enum must keep the same order.
constexpr std::array<std::string_view, 7> kPrimitiveNames = {"box",      "sphere", "capsule", "cylinder",
                                                             "cone",     "plane",  "quad"};

// `mesh:` names a primitive (lower case or capitalised, or its number) or a mesh resource path.
bool SetMesh(MeshRenderer& renderer, const Value& value, FieldContext& context, std::string& error) {
  if (!value.IsScalar() || value.scalar.empty()) {
    error = "expected a primitive (box, sphere, capsule, cylinder, cone, plane, quad) or a mesh path";
    return false;
  }
  std::string lower = value.scalar;
  // Only the first letter is lowered: "Box" matches, but "BOX" goes on to be looked up as a path.
  lower[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(lower[0])));
  for (std::size_t index = 0; index < kPrimitiveNames.size(); ++index) {
    if (lower == kPrimitiveNames[index]) {
      renderer.mesh = static_cast<PrimitiveMesh>(index);
      // Without this a mesh resource set earlier would go on hiding the primitive.
      renderer.meshResource.reset();
      return true;
    }
  }
  if (auto number = value.AsNumber()) {
    // The range is tested before the casts to int, so a huge number is refused first. 5 means
    // plane; 7 and 2.5 are errors and are not tried as paths.
    if (*number < 0 || *number >= static_cast<double>(kPrimitiveNames.size()) ||
        *number != static_cast<double>(static_cast<int>(*number))) {
      error = "no primitive mesh number " + value.scalar;
      return false;
    }
    renderer.mesh = static_cast<PrimitiveMesh>(static_cast<int>(*number));
    renderer.meshResource.reset();
    return true;
  }
  auto loaded = context.LoadResource(std::type_index(typeid(Mesh)), value.scalar);
  if (!loaded) {
    error = "no mesh '" + value.scalar + "' (neither a primitive nor resources/" + value.scalar + ".mesh)";
    return false;
  }
  // The cast relies on the loader registered for typeid(Mesh) having made a Mesh. `mesh` keeps its
  // old value, unused while the resource is set.
  renderer.meshResource = std::static_pointer_cast<Mesh>(loaded);
  return true;
}

std::string FormatMesh(const MeshRenderer& renderer) {
  if (renderer.meshResource) return renderer.meshResource->path;
  return std::string(kPrimitiveNames[static_cast<std::size_t>(renderer.mesh)]);
}

}  // namespace

void MeshRenderer::Describe(TypeBuilder<MeshRenderer>& type) {
  type.CustomField("mesh", "mesh", SetMesh, FormatMesh)
      .Field("materials", &MeshRenderer::materials)
      .Field("castShadow", &MeshRenderer::castShadow);
}

Bounds SpriteRenderer::WorldBounds() const {
  const Transform& transform = GetTransform();
  if (billboard) {
    // It may face any way: the box of the sphere around the turned rectangle.
    const glm::vec3 scale = glm::abs(transform.LossyScale());
    // A size of (0.6, 0.8) has a half diagonal of 0.5; with a scale of (1, 2, 1) the reach is 1.
    // Taking the largest axis keeps the box big enough for any turn.
    const float reach = glm::length(size * 0.5f) * std::max({scale.x, scale.y, scale.z});
    return {transform.Position(), glm::vec3(reach)};
  }
  return Bounds{glm::vec3(0.0f), glm::vec3(size * 0.5f, 0.0f)}.Transformed(transform.LocalToWorld());
}

void SpriteRenderer::Describe(TypeBuilder<SpriteRenderer>& type) {
  type.Field("sprite", &SpriteRenderer::sprite)
      .Field("color", &SpriteRenderer::color)
      .Field("size", &SpriteRenderer::size)
      .Field("billboard", &SpriteRenderer::billboard);
}

glm::vec3 Light::Direction() const { return GetTransform().Forward(); }

void Light::Describe(TypeBuilder<Light>& type) {
  type.EnumField("type", &Light::type, {{"Directional", 0}, {"directional", 0}})
      .Field("color", &Light::color)
      .Field("intensity", &Light::intensity);
}

// ---- installation ----

void InstallGraphics(Engine&) {
  Registry::Register<MeshRenderer>("MeshRenderer");
  Registry::Register<SpriteRenderer>("SpriteRenderer");
  Registry::Register<Light>("Light");
  Registry::RegisterResourceLoader(std::type_index(typeid(Texture)), "texture", LoadTextureResource);
  Resources::RegisterStandIn(std::type_index(typeid(Texture)), MakeStandInTexture);
  Registry::RegisterResourceLoader(std::type_index(typeid(Mesh)), "mesh", LoadMeshResource);
}

}  // namespace engine
