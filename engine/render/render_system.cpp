// The renderer. Sections: shaders; GPU meshes and textures; gathering the frame (meshes,
// sprites, shadows, the room); drawing batches; the UI and debug overlay; the flat yardstick.
#include <epoxy/gl.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include <glm/gtc/matrix_inverse.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/ar/virtual_room.h"
#include "engine/camera/camera.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/graphics/graphics.h"
#include "engine/render/gl_util.h"
#include "engine/render/mipmaps.h"
#include "engine/render/render.h"
#include "engine/render/text.h"
#include "engine/ui/ui.h"

namespace engine {

using render::BuildProgram;
using render::CheckGl;

namespace {

// ---- shaders ----

// Attribute locations shared by the world programs: the mesh's vertex data, then one instance's
// model matrix, normal matrix, colour and texture transform, then the vertex colour.
enum Attribute : GLuint {
  kPosition = 0,
  kNormal = 1,
  kUv = 2,
  kModel = 3,        // 3..6
  kNormalMatrix = 7, // 7..9
  kColor = 10,
  kUvTransform = 11,
  kVertexColor = 12,
};

// Soft light: the diffuse term wraps past the terminator so shapes read as round and gentle,
// over a sky/ground ambient. With one directional light and no highlights the light is the
// same whether worked out per vertex or per pixel on these smooth primitives (and flat faces
// have one normal), so it is worked out per vertex: a software rasteriser spends its time on
// pixels. The light is folded into the colour before it is interpolated, and untextured
// batches use a variant with no texture coordinates at all: every value carried from vertex to
// pixel costs a software rasteriser on every pixel.
// Vertex colours come sRGB-encoded with ambient occlusion in alpha (white and open for the
// primitives); the occlusion darkens the sky light fully and the sun partly, which is what makes
// a modelled figure's creases read as soft clay.
constexpr const char* kWorldVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
layout(location = 7) in vec3 iNormal0;
layout(location = 8) in vec3 iNormal1;
layout(location = 9) in vec3 iNormal2;
layout(location = 10) in vec4 iColor;
layout(location = 11) in vec4 iUvTransform;
layout(location = 12) in vec4 aColor;
uniform vec3 uToLight;
uniform vec3 uLightColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform float uLit;
out vec4 vColor;
#ifdef TEXTURED
out vec2 vUv;
#endif
void main() {
  vec3 n = normalize(mat3(iNormal0, iNormal1, iNormal2) * aNormal);
  float wrap = 0.6;
  float diffuse = clamp((dot(n, uToLight) + wrap) / (1.0 + wrap), 0.0, 1.0);
  float open = aColor.a;
  vec3 ambient = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5) * open;
  vec3 light = mix(vec3(1.0), ambient + uLightColor * (diffuse * (0.35 + 0.65 * open)), uLit);
  // sRGB to linear: a close polynomial (within 0.2%), three multiply-adds instead of pow's
  // exp and log per channel.
  vec3 c = aColor.rgb;
  vec3 albedo = c * (c * (c * 0.305306011 + 0.682171111) + 0.012522878);
  vColor = vec4(iColor.rgb * albedo * light, iColor.a);
#ifdef TEXTURED
  vUv = aUv * iUvTransform.xy + iUvTransform.zw;
#endif
  gl_Position = mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPosition, 1.0);
}
)";

constexpr const char* kWorldFragment = R"(
in vec4 vColor;
#ifdef TEXTURED
in vec2 vUv;
uniform sampler2D uTexture;
#endif
out vec4 fragColor;
void main() {
  vec4 color = vColor;
#ifdef TEXTURED
  color *= texture(uTexture, vUv);
#endif
  fragColor = vec4(EncodeSrgb(color.rgb), color.a);
}
)";

// Blob shadows: a soft round darkening, strongest in the middle. Their one colour comes
// already encoded to sRGB.
constexpr const char* kShadowFragment = R"(
in vec4 vColor;
in vec2 vUv;
out vec4 fragColor;
void main() {
  float d = length(vUv * 2.0 - 1.0);
  fragColor = vec4(vColor.rgb, (1.0 - smoothstep(0.25, 1.0, d)) * vColor.a);
}
)";

// The yardstick's world: the same instances as the frame, positions only.
constexpr const char* kFlatVertex = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 3) in vec4 iModel0;
layout(location = 4) in vec4 iModel1;
layout(location = 5) in vec4 iModel2;
layout(location = 6) in vec4 iModel3;
void main() { gl_Position = mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPosition, 1.0); }
)";
// The yardstick's UI: the same pixel positions as the UI's quads, nothing else.
constexpr const char* kFlatUiVertex = R"(
layout(location = 0) in vec2 aPosition;
uniform vec2 uScreen;
void main() { gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0); }
)";
constexpr const char* kFlatFragment = R"(
uniform vec4 uColor;
out vec4 fragColor;
void main() { fragColor = uColor; }
)";

// The UI: pixel positions, a texture or the glyph atlas, or a rounded box drawn from its
// distance field (plain panels, the debug overlay). Text and boxes have one colour a quad, which
// comes already encoded to sRGB; only pictures are multiplied and encoded per pixel.
constexpr const char* kUiVertex = R"(
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec4 aShape;
uniform vec2 uScreen;
out vec2 vUv;
out vec4 vColor;
out vec4 vShape;
void main() {
  vUv = aUv;
  vColor = aColor;
  vShape = aShape;
  gl_Position = vec4(aPosition / uScreen * 2.0 - 1.0, 0.0, 1.0);
}
)";
// One small program per kind of quad: a branch between them would make a software rasteriser
// run every kind on every pixel.
constexpr const char* kUiImageFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
  vec4 color = vColor * texture(uTexture, vUv);
  fragColor = vec4(EncodeSrgb(color.rgb), color.a);
}
)";
constexpr const char* kUiTextFragment = R"(
in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = vec4(vColor.rgb, vColor.a * texture(uTexture, vUv).r); }
)";
constexpr const char* kUiFlatFragment = R"(
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";
constexpr const char* kUiBoxFragment = R"(
in vec2 vUv;
in vec4 vColor;
in vec4 vShape;
out vec4 fragColor;
void main() {
  vec2 q = abs(vUv) - vShape.yz + vShape.w;
  float distance = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - vShape.w;
  fragColor = vec4(vColor.rgb, vColor.a * clamp(0.5 - distance, 0.0, 1.0));
}
)";

constexpr std::array<std::string_view, 5> kCharacterTags = {"RRH", "Mother", "Wolf", "GrandMother", "Hunter"};

bool IsCharacterTag(std::string_view tag) {
  return std::find(kCharacterTags.begin(), kCharacterTags.end(), tag) != kCharacterTags.end();
}

// ---- per-instance data ----

// The model matrix goes to the GPU already multiplied by the camera's view-projection: one
// matrix product a vertex instead of two.
struct Instance {
  float model[16];  // model, then model-view-projection once the frame is planned
  float normal[9];
  float color[4];
  float uvTransform[4];
};
static_assert(sizeof(Instance) == 33 * sizeof(float));

Instance MakeInstance(const glm::mat4& model, glm::vec4 color, glm::vec2 uvScale = glm::vec2(1.0f),
                      glm::vec2 uvOffset = glm::vec2(0.0f)) {
  Instance instance{};
  std::memcpy(instance.model, glm::value_ptr(model), sizeof(instance.model));
  const glm::mat3 normal = glm::inverseTranspose(glm::mat3(model));
  std::memcpy(instance.normal, glm::value_ptr(normal), sizeof(instance.normal));
  std::memcpy(instance.color, glm::value_ptr(color), sizeof(instance.color));
  instance.uvTransform[0] = uvScale.x;
  instance.uvTransform[1] = uvScale.y;
  instance.uvTransform[2] = uvOffset.x;
  instance.uvTransform[3] = uvOffset.y;
  return instance;
}

// A mesh on the GPU: interleaved position, normal, texture coordinate and vertex colour.
struct GpuMesh {
  GLuint vao = 0;      // with the instance attributes, for the world programs
  GLuint flatVao = 0;  // positions only
  GLuint vertices = 0;
  GLuint indices = 0;
  GLsizei indexCount = 0;
  std::uint32_t order = 0;  // creation order: batches sort by it, so frames are repeatable
  bool plane = false;       // drawn after the other opaque meshes
};

// A mesh resource's GPU copy; dropped once the resource is gone.
struct GpuResourceMesh {
  std::weak_ptr<const Mesh> source;
  GpuMesh mesh;
};

struct GpuTexture {
  std::weak_ptr<const Texture> source;
  GLuint name = 0;
  bool translucent = false;  // pixels clearly see-through (alpha under 250)
  bool opaque = true;        // every pixel fully opaque
  bool mipmapped = false;
};

// One thing drawn in the world: which mesh, which texture, and how.
struct WorldItem {
  const GpuMesh* mesh;
  GLuint texture;
  bool lit;
  float depth;  // distance along the view axis, for sorting the transparent ones
  Instance instance;
};

// A run of instances drawn in one call: a range of the frame's instance buffer.
struct Batch {
  const GpuMesh* mesh;
  GLuint texture;
  bool lit;
  std::size_t first;
  std::size_t count;
};

// A run of UI vertices drawn with one program and texture.
struct UiBatch {
  std::size_t kind;  // which of the UI programs
  GLuint texture;
  bool blend;
  std::size_t first;
  std::size_t count;
};

struct UiVertex {
  float position[2];
  float uv[2];
  float color[4];
  float shape[4];
};

// A shader program built the first time it is used: a first screen needs one or two of them,
// and each costs a software driver milliseconds to compile.
struct LazyProgram {
  std::string name;
  std::string vertex;
  std::string fragment;
  GLuint id = 0;
  bool tried = false;

  // The program, or 0 when it does not build (logged once).
  GLuint Get() {
    if (!tried) {
      tried = true;
      id = BuildProgram(name, vertex, fragment);
    }
    return id;
  }
  void Destroy() {
    if (id != 0) glDeleteProgram(id);
    id = 0;
    tried = false;
  }
};

}  // namespace

// ---- state ----

struct RenderSystem::State {
  RenderSystemDef def;
  bool valid = false;
  bool drawEveryFrame = true;
  RenderStats stats;

  LazyProgram worldProgram;  // untextured
  LazyProgram texturedWorldProgram;
  LazyProgram shadowProgram;
  LazyProgram flatProgram;
  LazyProgram flatUiProgram;
  std::array<LazyProgram, 4> uiPrograms;  // by quad kind: image, text, rounded corner, flat
  glm::vec3 toLight{0.0f, 1.0f, 0.0f};  // this frame's light
  glm::vec3 lightColor{1.0f};
  std::unordered_map<std::string, GLint> uniforms;  // "program:name" -> location

  std::array<GpuMesh, 7> meshes{};  // the primitives
  std::unordered_map<const Mesh*, GpuResourceMesh> resourceMeshes;
  std::uint32_t nextMeshOrder = 0;
  GLuint instanceBuffer = 0;
  GLuint whiteTexture = 0;
  std::unordered_map<const Texture*, GpuTexture> textures;
  std::unordered_map<std::string, GLuint> cardTextures;  // room cards by name

  GLuint uiVao = 0;
  GLuint flatUiVao = 0;  // the UI's vertex buffer, positions only
  GLuint uiBuffer = 0;
  std::vector<UiVertex> uiVertices;
  std::vector<UiBatch> uiBatches;

  std::unique_ptr<render::Font> regular;
  std::unique_ptr<render::Font> bold;

  std::vector<WorldItem> opaque;
  std::vector<WorldItem> transparent;
  std::vector<Instance> shadows;
  // Every instance of the frame goes up in one buffer upload: re-filling a buffer between
  // draws would make a software rasteriser finish the earlier draws first.
  std::vector<Instance> uploads;
  std::vector<Batch> opaqueBatches;
  std::vector<Batch> transparentBatches;
  std::size_t shadowFirst = 0;  // where the blob shadows start in `uploads`

  GLint Uniform(GLuint program, const char* name) {
    const std::string key = std::to_string(program) + ":" + name;
    auto it = uniforms.find(key);
    if (it != uniforms.end()) return it->second;
    const GLint location = glGetUniformLocation(program, name);
    uniforms.emplace(key, location);
    return location;
  }

  bool Create();
  void Destroy();
  void CreateMeshes();
  GpuMesh Upload(const MeshData& data);
  // The GPU mesh a renderer draws, uploaded on first use.
  const GpuMesh* MeshFor(const MeshRenderer& renderer);
  // The GL texture of a picture, uploaded on first use. The world asks for mipmaps (pictures
  // seen small and at a slant); the UI draws pictures near their own size and does without,
  // which keeps a big first screen quick to show. `translucent`: some pixels clearly
  // see-through; `opaque`: every pixel fully opaque.
  GLuint TextureFor(const std::shared_ptr<Texture>& texture, bool mipmaps, bool* translucent,
                    bool* opaque = nullptr);
  GLuint CardTexture(const RoomCard& card);

  void Gather(const Camera& camera);
  void GatherRoom(const VirtualRoom& room);
  void DrawWorld(const Camera& camera);
  void PlanBatches(std::vector<WorldItem>& items, bool sortByKey, std::vector<Batch>& batches);
  void DrawBatches(const std::vector<Batch>& batches);
  // One instanced draw of `count` instances from `first` in the frame's instance buffer; `flat`
  // feeds positions and model matrices only (the yardstick).
  void DrawInstances(const GpuMesh& mesh, std::size_t first, std::size_t count, bool flat = false);
  // The topmost UI item that hides the whole screen: a fade or a backdrop. Nothing drawn
  // before it shows, so the frame starts at it; a plain colour is a clear, not a quad.
  struct Backdrop {
    std::optional<std::size_t> index;
    bool plain = false;
    glm::vec4 clearColor{};  // sRGB-encoded, for a plain one
  };
  Backdrop FindBackdrop();
  void DrawUi(std::size_t first);
  // `translucentTexture`: the picture has see-through pixels (pictures only).
  void UiQuad(const ScreenRect& rect, glm::vec2 uvMin, glm::vec2 uvMax, glm::vec4 color, float mode,
              GLuint texture, bool translucentTexture = false);
  void UiRoundedBox(const ScreenRect& rect, float radius, glm::vec4 color);
  void UiText(const UiDrawItem& item);
  void DrawUiBatches();
};

bool RenderSystem::State::Create() {
  const std::string textured = "#define TEXTURED\n";
  const std::string srgb = render::kSrgbGlsl;
  worldProgram = {"world", kWorldVertex, srgb + kWorldFragment};
  texturedWorldProgram = {"textured world", textured + kWorldVertex, textured + srgb + kWorldFragment};
  shadowProgram = {"shadow", textured + kWorldVertex, srgb + kShadowFragment};
  flatProgram = {"flat", kFlatVertex, kFlatFragment};
  flatUiProgram = {"flat ui", kFlatUiVertex, kFlatFragment};
  uiPrograms[0] = {"ui image", kUiVertex, srgb + kUiImageFragment};
  uiPrograms[1] = {"ui text", kUiVertex, kUiTextFragment};
  uiPrograms[2] = {"ui box", kUiVertex, kUiBoxFragment};
  uiPrograms[3] = {"ui flat", kUiVertex, kUiFlatFragment};
  // The others are built when first drawn with; this one, which nearly every screen uses, tells
  // at once whether the context speaks our shading language.
  if (uiPrograms[0].Get() == 0) return false;

  glGenBuffers(1, &instanceBuffer);
  CreateMeshes();

  const std::uint8_t white[4] = {255, 255, 255, 255};
  glGenTextures(1, &whiteTexture);
  glBindTexture(GL_TEXTURE_2D, whiteTexture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

  glGenVertexArrays(1, &uiVao);
  glGenBuffers(1, &uiBuffer);
  glBindVertexArray(uiVao);
  glBindBuffer(GL_ARRAY_BUFFER, uiBuffer);
  const auto stride = static_cast<GLsizei>(sizeof(UiVertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, uv)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, color)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, shape)));
  glGenVertexArrays(1, &flatUiVao);
  glBindVertexArray(flatUiVao);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(UiVertex, position)));
  glBindVertexArray(0);

  const std::filesystem::path fontFile = def.fontFile.empty() ? DefaultFontFile() : def.fontFile;
  regular = render::Font::Load(fontFile);
  if (!regular) return false;
  const std::filesystem::path boldFile = fontFile.parent_path() / "Andika-Bold.ttf";
  if (def.fontFile.empty() && std::filesystem::exists(boldFile)) bold = render::Font::Load(boldFile);
  return CheckGl("creating the renderer");
}

GpuMesh RenderSystem::State::Upload(const MeshData& data) {
  GpuMesh mesh;
  mesh.order = nextMeshOrder++;
  struct Vertex {
    float position[3];
    float normal[3];
    float uv[2];
    std::uint8_t color[4];
  };
  static_assert(sizeof(Vertex) == 36);
  std::vector<Vertex> interleaved(data.positions.size());
  for (std::size_t v = 0; v < data.positions.size(); ++v) {
    const glm::vec3 p = data.positions[v];
    const glm::vec3 n = v < data.normals.size() ? data.normals[v] : glm::vec3(0, 1, 0);
    const glm::vec2 uv = v < data.uvs.size() ? data.uvs[v] : glm::vec2(0.0f);
    const glm::u8vec4 c = v < data.colors.size() ? data.colors[v] : glm::u8vec4(255);
    interleaved[v] = {{p.x, p.y, p.z}, {n.x, n.y, n.z}, {uv.x, uv.y}, {c.r, c.g, c.b, c.a}};
  }
  glGenVertexArrays(1, &mesh.vao);
  glGenBuffers(1, &mesh.vertices);
  glGenBuffers(1, &mesh.indices);
  glBindVertexArray(mesh.vao);
  glBindBuffer(GL_ARRAY_BUFFER, mesh.vertices);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(interleaved.size() * sizeof(Vertex)), interleaved.data(),
               GL_STATIC_DRAW);
  const GLsizei stride = sizeof(Vertex);
  const auto offset = [](std::size_t bytes) { return reinterpret_cast<void*>(bytes); };
  glEnableVertexAttribArray(kPosition);
  glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, stride, offset(offsetof(Vertex, position)));
  glEnableVertexAttribArray(kNormal);
  glVertexAttribPointer(kNormal, 3, GL_FLOAT, GL_FALSE, stride, offset(offsetof(Vertex, normal)));
  glEnableVertexAttribArray(kUv);
  glVertexAttribPointer(kUv, 2, GL_FLOAT, GL_FALSE, stride, offset(offsetof(Vertex, uv)));
  glEnableVertexAttribArray(kVertexColor);
  glVertexAttribPointer(kVertexColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, offset(offsetof(Vertex, color)));
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indices);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(std::uint32_t)),
               data.indices.data(), GL_STATIC_DRAW);
  mesh.indexCount = static_cast<GLsizei>(data.indices.size());
  // The per-instance attributes read the shared instance buffer; their offsets are set for
  // each batch.
  for (GLuint attribute = kModel; attribute <= kUvTransform; ++attribute) {
    glEnableVertexAttribArray(attribute);
    glVertexAttribDivisor(attribute, 1);
  }
  glBindVertexArray(0);

  glGenVertexArrays(1, &mesh.flatVao);
  glBindVertexArray(mesh.flatVao);
  glBindBuffer(GL_ARRAY_BUFFER, mesh.vertices);
  glEnableVertexAttribArray(kPosition);
  glVertexAttribPointer(kPosition, 3, GL_FLOAT, GL_FALSE, stride, offset(offsetof(Vertex, position)));
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, mesh.indices);
  for (GLuint attribute = kModel; attribute < kModel + 4; ++attribute) {
    glEnableVertexAttribArray(attribute);
    glVertexAttribDivisor(attribute, 1);
  }
  glBindVertexArray(0);
  return mesh;
}

void RenderSystem::State::CreateMeshes() {
  for (int index = 0; index < static_cast<int>(meshes.size()); ++index) {
    meshes[static_cast<std::size_t>(index)] = Upload(PrimitiveMeshData(static_cast<PrimitiveMesh>(index)));
  }
  meshes[static_cast<std::size_t>(PrimitiveMesh::Plane)].plane = true;
}

namespace {

void DeleteMesh(GpuMesh& mesh) {
  if (mesh.vao != 0) glDeleteVertexArrays(1, &mesh.vao);
  if (mesh.flatVao != 0) glDeleteVertexArrays(1, &mesh.flatVao);
  if (mesh.vertices != 0) glDeleteBuffers(1, &mesh.vertices);
  if (mesh.indices != 0) glDeleteBuffers(1, &mesh.indices);
  mesh = {};
}

}  // namespace

const GpuMesh* RenderSystem::State::MeshFor(const MeshRenderer& renderer) {
  if (!renderer.meshResource) return &meshes[static_cast<std::size_t>(renderer.mesh)];
  const std::shared_ptr<const Mesh> resource = renderer.meshResource;
  auto it = resourceMeshes.find(resource.get());
  // A mesh freed and another allocated at the same address must not reuse the old buffers.
  if (it != resourceMeshes.end() && it->second.source.lock() != resource) {
    DeleteMesh(it->second.mesh);
    resourceMeshes.erase(it);
    it = resourceMeshes.end();
  }
  if (it == resourceMeshes.end()) {
    // Meshes whose resources are gone (a scene change cleared the cache) go with this upload.
    for (auto stale = resourceMeshes.begin(); stale != resourceMeshes.end();) {
      if (stale->second.source.expired()) {
        DeleteMesh(stale->second.mesh);
        stale = resourceMeshes.erase(stale);
      } else {
        ++stale;
      }
    }
    it = resourceMeshes.emplace(resource.get(), GpuResourceMesh{resource, Upload(resource->data)}).first;
  }
  return &it->second.mesh;
}

void RenderSystem::State::Destroy() {
  for (auto& mesh : meshes) DeleteMesh(mesh);
  for (auto& [key, mesh] : resourceMeshes) DeleteMesh(mesh.mesh);
  resourceMeshes.clear();
  for (auto& [key, texture] : textures) glDeleteTextures(1, &texture.name);
  for (auto& [key, texture] : cardTextures) glDeleteTextures(1, &texture);
  if (whiteTexture != 0) glDeleteTextures(1, &whiteTexture);
  if (instanceBuffer != 0) glDeleteBuffers(1, &instanceBuffer);
  if (uiBuffer != 0) glDeleteBuffers(1, &uiBuffer);
  if (uiVao != 0) glDeleteVertexArrays(1, &uiVao);
  if (flatUiVao != 0) glDeleteVertexArrays(1, &flatUiVao);
  for (LazyProgram* program : {&worldProgram, &texturedWorldProgram, &shadowProgram, &flatProgram, &flatUiProgram}) {
    program->Destroy();
  }
  for (LazyProgram& program : uiPrograms) program.Destroy();
  regular.reset();
  bold.reset();
}

// ---- textures ----

namespace {

// Uploads the picture's smaller levels (see mipmaps.h for why they are not the driver's).
void AddMipmaps(GLuint name, int width, int height, const std::uint8_t* pixels) {
  glBindTexture(GL_TEXTURE_2D, name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  GLint level = 0;
  for (const render::MipLevel& mip : render::BuildMipChain(width, height, pixels)) {
    glTexImage2D(GL_TEXTURE_2D, ++level, GL_SRGB8_ALPHA8, mip.width, mip.height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 mip.pixels.data());
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, level);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
}

GLuint UploadRgba(int width, int height, const std::uint8_t* pixels, bool repeat, bool mipmaps) {
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Pictures are authored in sRGB; sampling decodes them to linear for lighting and blending.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_SRGB8_ALPHA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  if (mipmaps) AddMipmaps(name, width, height, pixels);
  const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
  return name;
}

}  // namespace

GLuint RenderSystem::State::TextureFor(const std::shared_ptr<Texture>& texture, bool mipmaps, bool* translucent,
                                       bool* opaque) {
  if (!texture || texture->width <= 0 || texture->height <= 0 ||
      texture->pixels.size() < static_cast<std::size_t>(texture->width) * texture->height * 4) {
    if (translucent) *translucent = false;
    if (opaque) *opaque = true;
    return whiteTexture;
  }
  auto it = textures.find(texture.get());
  // A texture freed and another allocated at the same address must not reuse the old pixels.
  if (it != textures.end() && it->second.source.lock() != texture) {
    glDeleteTextures(1, &it->second.name);
    textures.erase(it);
    it = textures.end();
  }
  if (it == textures.end()) {
    GpuTexture gpu;
    gpu.source = texture;
    gpu.name = UploadRgba(texture->width, texture->height, texture->pixels.data(), true, mipmaps);
    gpu.mipmapped = mipmaps;
    for (std::size_t i = 3; i < texture->pixels.size(); i += 4) {
      if (texture->pixels[i] < 255) gpu.opaque = false;
      if (texture->pixels[i] < 250) {
        gpu.translucent = true;
        break;
      }
    }
    it = textures.emplace(texture.get(), gpu).first;
  }
  if (mipmaps && !it->second.mipmapped) {
    AddMipmaps(it->second.name, texture->width, texture->height, texture->pixels.data());
    it->second.mipmapped = true;
  }
  if (translucent) *translucent = it->second.translucent;
  if (opaque) *opaque = it->second.opaque;
  return it->second.name;
}

GLuint RenderSystem::State::CardTexture(const RoomCard& card) {
  auto it = cardTextures.find(card.name);
  if (it != cardTextures.end()) return it->second;
  const Picture& picture = card.picture;
  GLuint name = whiteTexture;
  if (picture.width > 0 && picture.height > 0 &&
      picture.pixels.size() >= static_cast<std::size_t>(picture.width) * picture.height * 4) {
    name = UploadRgba(picture.width, picture.height, picture.pixels.data(), false, true);
  }
  cardTextures.emplace(card.name, name);
  return name;
}

// ---- gathering the frame ----

void RenderSystem::State::GatherRoom(const VirtualRoom& room) {
  for (const RoomSurface& surface : room.surfaces) {
    // The plane primitive is 10 x 10. The face sits a hair above the surface's height, which is
    // also the top of the furniture under it, so the two do not fight over the same depth.
    const glm::vec3 center = surface.center + glm::vec3(0.0f, 0.002f, 0.0f);
    const glm::mat4 model = glm::scale(glm::translate(glm::mat4(1.0f), center),
                                       glm::vec3(surface.size.x / 10.0f, 1.0f, surface.size.y / 10.0f));
    opaque.push_back({&meshes[static_cast<std::size_t>(PrimitiveMesh::Plane)], whiteTexture, true, 0.0f, MakeInstance(model, surface.color)});
  }
  for (const RoomBox& box : room.boxes) {
    const glm::mat4 model = glm::scale(glm::translate(glm::mat4(1.0f), box.center), box.size);
    opaque.push_back({&meshes[static_cast<std::size_t>(PrimitiveMesh::Box)], whiteTexture, true, 0.0f, MakeInstance(model, box.color)});
  }
  for (const RoomCard& card : room.cards) {
    // A quad faces -Z in its XY plane: turned so its face looks up, lifted a hair off the table.
    glm::mat4 model = glm::translate(glm::mat4(1.0f), card.center + glm::vec3(0.0f, 0.0015f, 0.0f));
    model = glm::rotate(model, glm::radians(card.yawDegrees), glm::vec3(0.0f, 1.0f, 0.0f));
    model = glm::rotate(model, glm::radians(90.0f), glm::vec3(1.0f, 0.0f, 0.0f));
    model = glm::scale(model, glm::vec3(card.size.x, card.size.y, 1.0f));
    opaque.push_back({&meshes[static_cast<std::size_t>(PrimitiveMesh::Quad)], CardTexture(card), true, 0.0f, MakeInstance(model, glm::vec4(1.0f))});
  }
}

void RenderSystem::State::Gather(const Camera& camera) {
  opaque.clear();
  transparent.clear();
  shadows.clear();
  Engine& engine = Engine::Get();
  const auto planes = camera.FrustumPlanes();
  const glm::mat4 view = camera.ViewMatrix();
  const glm::quat cameraRotation = camera.GetTransform().Rotation();

  if (def.room) {
    if (const VirtualRoom* room = def.room()) GatherRoom(*room);
  }

  // Shadow footprints: one per character (its whole visible body), one per other caster.
  struct Footprint {
    Bounds bounds;
    bool any = false;
  };
  std::unordered_map<const SceneObject*, Footprint> characters;
  const auto characterOf = [](const SceneObject& object) -> const SceneObject* {
    for (const SceneObject* at = &object; at != nullptr; at = at->Parent()) {
      if (IsCharacterTag(at->Tag())) return at;
    }
    return nullptr;
  };
  const auto addShadow = [&](const Bounds& bounds) {
    const glm::vec3 min = bounds.Min();
    const float radiusX = std::max(bounds.extents.x, 0.01f) * 1.4f;
    const float radiusZ = std::max(bounds.extents.z, 0.01f) * 1.4f;
    if (radiusX > 1.5f || radiusZ > 1.5f) return;  // floors and walls cast no blob
    const glm::vec3 center(bounds.center.x, min.y + 0.002f, bounds.center.z);
    glm::mat4 model = glm::translate(glm::mat4(1.0f), center);
    model = glm::rotate(model, glm::radians(90.0f), glm::vec3(1.0f, 0.0f, 0.0f));
    model = glm::scale(model, glm::vec3(radiusX * 2.0f, radiusZ * 2.0f, 1.0f));
    shadows.push_back(MakeInstance(model, render::LinearToSrgb(glm::vec4(0.10f, 0.08f, 0.12f, 0.45f))));
  };

  for (const auto& owned : engine.AllObjects()) {
    const SceneObject& object = *owned;
    if (object.IsAsset() || object.IsDestroyed() || !object.ActiveInHierarchy()) continue;
    for (const auto& component : object.Components()) {
      if (!component->Enabled()) continue;
      if (const auto* renderer = dynamic_cast<const MeshRenderer*>(component.get())) {
        const Bounds bounds = renderer->WorldBounds();
        const SceneObject* character = characterOf(object);
        if (character != nullptr) {
          Footprint& footprint = characters[character];
          if (footprint.any) footprint.bounds.Encapsulate(bounds);
          else footprint.bounds = bounds;
          footprint.any = true;
        } else if (renderer->castShadow && !renderer->IsFlat()) {
          addShadow(bounds);
        }
        if (!Camera::TestPlanesAABB(planes, bounds)) continue;
        const Material* material = renderer->GetMaterial(0);
        const Material fallback;
        if (material == nullptr) material = &fallback;
        bool translucentTexture = false;
        const GLuint texture = TextureFor(material->texture, true, &translucentTexture);
        const glm::mat4 model = object.GetTransform().LocalToWorld();
        WorldItem item{MeshFor(*renderer), texture, true, -(view * glm::vec4(bounds.center, 1.0f)).z,
                       MakeInstance(model, material->color, material->textureScale, material->textureOffset)};
        (material->color.a < 0.999f || translucentTexture ? transparent : opaque).push_back(item);
        ++stats.meshes;
      } else if (const auto* sprite = dynamic_cast<const SpriteRenderer*>(component.get())) {
        const Bounds bounds = sprite->WorldBounds();
        if (!Camera::TestPlanesAABB(planes, bounds)) continue;
        const Transform& transform = object.GetTransform();
        glm::mat4 model;
        if (sprite->billboard) {
          const glm::vec3 scale = transform.LossyScale();
          model = glm::translate(glm::mat4(1.0f), transform.Position()) * glm::mat4_cast(cameraRotation);
          model = glm::scale(model, glm::vec3(sprite->size.x * scale.x, sprite->size.y * scale.y, 1.0f));
        } else {
          model = glm::scale(transform.LocalToWorld(), glm::vec3(sprite->size, 1.0f));
        }
        const GLuint texture = TextureFor(sprite->sprite, true, nullptr);
        transparent.push_back({&meshes[static_cast<std::size_t>(PrimitiveMesh::Quad)], texture, false,
                               -(view * glm::vec4(transform.Position(), 1.0f)).z, MakeInstance(model, sprite->color)});
        ++stats.sprites;
      }
    }
  }
  for (const auto& [character, footprint] : characters) {
    if (footprint.any) addShadow(footprint.bounds);
  }
  stats.shadows = static_cast<int>(shadows.size());
}

// ---- drawing batches ----

void RenderSystem::State::DrawInstances(const GpuMesh& mesh, std::size_t first, std::size_t count, bool flat) {
  if (count == 0) return;
  glBindVertexArray(flat ? mesh.flatVao : mesh.vao);
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
  const auto stride = static_cast<GLsizei>(sizeof(Instance));
  const std::size_t base = first * sizeof(Instance);
  const auto at = [&](std::size_t offset) { return reinterpret_cast<void*>(base + offset); };
  for (GLuint column = 0; column < 4; ++column) {
    glVertexAttribPointer(kModel + column, 4, GL_FLOAT, GL_FALSE, stride,
                          at(offsetof(Instance, model) + column * 4 * sizeof(float)));
  }
  for (GLuint column = 0; column < 3; ++column) {
    glVertexAttribPointer(kNormalMatrix + column, 3, GL_FLOAT, GL_FALSE, stride,
                          at(offsetof(Instance, normal) + column * 3 * sizeof(float)));
  }
  glVertexAttribPointer(kColor, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, color)));
  glVertexAttribPointer(kUvTransform, 4, GL_FLOAT, GL_FALSE, stride, at(offsetof(Instance, uvTransform)));
  glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr, static_cast<GLsizei>(count));
  ++stats.drawCalls;
  stats.triangles += mesh.indexCount / 3 * static_cast<int>(count);
}

void RenderSystem::State::PlanBatches(std::vector<WorldItem>& items, bool sortByKey, std::vector<Batch>& batches) {
  batches.clear();
  // Planes (floors, table tops, walls) go last: they cover the most pixels and hide nothing that
  // stands on them, so the depth test spares the shading of what the things on them cover.
  const auto key = [](const WorldItem& item) {
    return std::make_tuple(item.mesh->plane, item.lit, item.texture, item.mesh->order);
  };
  if (sortByKey) {
    // Within a batch near things go first, so the depth test spares the shading of what they hide.
    std::stable_sort(items.begin(), items.end(), [&](const WorldItem& a, const WorldItem& b) {
      return key(a) < key(b) || (key(a) == key(b) && a.depth < b.depth);
    });
  } else {
    // Far to near, so see-through things blend over what is behind them; neighbours that share
    // a key still go in one call.
    std::stable_sort(items.begin(), items.end(), [](const WorldItem& a, const WorldItem& b) { return a.depth > b.depth; });
  }
  for (const WorldItem& item : items) {
    const bool joins = !batches.empty() && batches.back().mesh == item.mesh && batches.back().texture == item.texture &&
                       batches.back().lit == item.lit;
    if (joins) {
      ++batches.back().count;
    } else {
      batches.push_back({item.mesh, item.texture, item.lit, uploads.size(), 1});
    }
    uploads.push_back(item.instance);
  }
}

void RenderSystem::State::DrawBatches(const std::vector<Batch>& batches) {
  GLuint current = 0;
  for (const Batch& batch : batches) {
    const GLuint program = (batch.texture == whiteTexture ? worldProgram : texturedWorldProgram).Get();
    if (program == 0) continue;
    if (program != current) {
      glUseProgram(current = program);
      glUniform1i(Uniform(program, "uTexture"), 0);
      glUniform3fv(Uniform(program, "uToLight"), 1, glm::value_ptr(toLight));
      glUniform3fv(Uniform(program, "uLightColor"), 1, glm::value_ptr(lightColor));
      glUniform3f(Uniform(program, "uSkyAmbient"), 0.42f, 0.43f, 0.47f);
      glUniform3f(Uniform(program, "uGroundAmbient"), 0.30f, 0.28f, 0.27f);
    }
    glUniform1f(Uniform(program, "uLit"), batch.lit ? 1.0f : 0.0f);
    glBindTexture(GL_TEXTURE_2D, batch.texture);
    DrawInstances(*batch.mesh, batch.first, batch.count);
  }
}

void RenderSystem::State::DrawWorld(const Camera& camera) {
  const glm::mat4 viewProjection = camera.ViewProjectionMatrix();

  toLight = glm::normalize(glm::vec3(-0.35f, 0.85f, -0.4f));
  lightColor = glm::vec3(0.60f, 0.57f, 0.52f);
  if (const Light* light = Engine::Get().FindObjectOfType<Light>(); light != nullptr && light->Enabled()) {
    const glm::vec3 direction = light->Direction();
    if (glm::length(direction) > 1e-4f) toLight = -glm::normalize(direction);
    lightColor = light->color * light->intensity * 0.6f;
  }

  glActiveTexture(GL_TEXTURE0);

  uploads.clear();
  PlanBatches(opaque, true, opaqueBatches);
  shadowFirst = uploads.size();
  uploads.insert(uploads.end(), shadows.begin(), shadows.end());
  PlanBatches(transparent, false, transparentBatches);
  for (Instance& instance : uploads) {
    const glm::mat4 clip = viewProjection * glm::make_mat4(instance.model);
    std::memcpy(instance.model, glm::value_ptr(clip), sizeof(instance.model));
  }
  glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uploads.size() * sizeof(Instance)), uploads.data(),
               GL_STREAM_DRAW);

  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  DrawBatches(opaqueBatches);

  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDepthMask(GL_FALSE);
  if (const GLuint shadow = shadows.empty() ? 0 : shadowProgram.Get(); shadow != 0) {
    glUseProgram(shadow);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(-1.0f, -4.0f);
    glDisable(GL_CULL_FACE);
    DrawInstances(meshes[static_cast<std::size_t>(PrimitiveMesh::Quad)], shadowFirst, shadows.size());
    glDisable(GL_POLYGON_OFFSET_FILL);
  }
  // Sprites and see-through meshes show from both sides.
  glDisable(GL_CULL_FACE);
  DrawBatches(transparentBatches);
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
}

// ---- the UI ----

void RenderSystem::State::DrawUiBatches() {
  if (uiVertices.empty()) return;
  glBindBuffer(GL_ARRAY_BUFFER, uiBuffer);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(uiVertices.size() * sizeof(UiVertex)), uiVertices.data(),
               GL_STREAM_DRAW);
  GLuint current = 0;
  bool blending = true;
  for (const UiBatch& batch : uiBatches) {
    const GLuint program = uiPrograms[batch.kind].Get();
    if (program == 0) continue;
    if (program != current) {
      glUseProgram(current = program);
      glUniform2f(Uniform(program, "uScreen"), static_cast<float>(std::max(Screen::Width(), 1)),
                  static_cast<float>(std::max(Screen::Height(), 1)));
      glUniform1i(Uniform(program, "uTexture"), 0);
    }
    // Blending reads back every pixel it writes; quads that hide what is under them skip it.
    if (batch.blend != blending) {
      if ((blending = batch.blend)) glEnable(GL_BLEND);
      else glDisable(GL_BLEND);
    }
    glBindTexture(GL_TEXTURE_2D, batch.texture);
    glDrawArrays(GL_TRIANGLES, static_cast<GLint>(batch.first), static_cast<GLsizei>(batch.count));
    ++stats.drawCalls;
    stats.triangles += static_cast<int>(batch.count / 3);
  }
}

void RenderSystem::State::UiQuad(const ScreenRect& rect, glm::vec2 uvMin, glm::vec2 uvMax, glm::vec4 color,
                                 float mode, GLuint texture, bool translucentTexture) {
  const auto kind = static_cast<std::size_t>(std::lround(mode));
  // Glyphs and rounded corners fade out at their edges; pictures and flat quads cover their
  // rectangle unless they or their colour are see-through.
  const bool blend = kind == 1 || kind == 2 || translucentTexture || color.a < 0.999f;
  if (uiBatches.empty() || kind != uiBatches.back().kind || texture != uiBatches.back().texture ||
      blend != uiBatches.back().blend) {
    uiBatches.push_back({kind, texture, blend, uiVertices.size(), 0});
  }
  uiBatches.back().count += 6;
  if (mode > 0.5f) color = render::LinearToSrgb(color);
  const float x0 = rect.x;
  const float y0 = rect.y;
  const float x1 = rect.x + rect.width;
  const float y1 = rect.y + rect.height;
  const UiVertex corners[4] = {
      {{x0, y0}, {uvMin.x, uvMin.y}, {color.r, color.g, color.b, color.a}, {mode, 0, 0, 0}},
      {{x1, y0}, {uvMax.x, uvMin.y}, {color.r, color.g, color.b, color.a}, {mode, 0, 0, 0}},
      {{x1, y1}, {uvMax.x, uvMax.y}, {color.r, color.g, color.b, color.a}, {mode, 0, 0, 0}},
      {{x0, y1}, {uvMin.x, uvMax.y}, {color.r, color.g, color.b, color.a}, {mode, 0, 0, 0}},
  };
  for (int index : {0, 1, 2, 0, 2, 3}) uiVertices.push_back(corners[index]);
  ++stats.uiQuads;
}

void RenderSystem::State::UiRoundedBox(const ScreenRect& rect, float radius, glm::vec4 color) {
  const float halfWidth = rect.width * 0.5f;
  const float halfHeight = rect.height * 0.5f;
  radius = std::min({radius, halfWidth, halfHeight});
  if (radius < 1.0f) {
    UiQuad(rect, {0.0f, 0.0f}, {0.0f, 0.0f}, color, 3.0f, whiteTexture);
    return;
  }
  // Only the four corners need the distance field; the cross between them is one flat colour.
  const float x0 = rect.x;
  const float y0 = rect.y;
  const float x1 = rect.x + rect.width;
  const float y1 = rect.y + rect.height;
  UiQuad({x0, y0 + radius, rect.width, rect.height - 2.0f * radius}, {}, {}, color, 3.0f, whiteTexture);
  UiQuad({x0 + radius, y0, rect.width - 2.0f * radius, radius}, {}, {}, color, 3.0f, whiteTexture);
  UiQuad({x0 + radius, y1 - radius, rect.width - 2.0f * radius, radius}, {}, {}, color, 3.0f, whiteTexture);
  const glm::vec2 center = rect.Center();
  for (const glm::vec2 corner : {glm::vec2(x0, y0), glm::vec2(x1 - radius, y0), glm::vec2(x0, y1 - radius),
                                 glm::vec2(x1 - radius, y1 - radius)}) {
    const std::size_t first = uiVertices.size();
    // Texture coordinates carry the pixel's place relative to the box's centre.
    UiQuad({corner.x, corner.y, radius, radius}, corner - center, corner + glm::vec2(radius) - center, color, 2.0f,
           whiteTexture);
    for (std::size_t i = first; i < uiVertices.size(); ++i) {
      uiVertices[i].shape[1] = halfWidth;
      uiVertices[i].shape[2] = halfHeight;
      uiVertices[i].shape[3] = radius;
    }
  }
}

void RenderSystem::State::UiText(const UiDrawItem& item) {
  if (item.text.empty() || item.fontSize <= 0.0f) return;
  render::Font& font = item.bold && bold ? *bold : *regular;
  const int wanted = static_cast<int>(std::lround(item.fontSize));
  const render::GlyphAtlas& atlas = font.Atlas(wanted);
  // Sizes beyond the atlases' range are drawn from the nearest atlas, scaled.
  const float scale = atlas.pixelSize == wanted ? 1.0f : item.fontSize / static_cast<float>(atlas.pixelSize);
  const auto lines = font.Layout(atlas, item.text, item.wrap ? item.rect.width / scale : 0.0f);
  const float lineHeight = atlas.lineHeight * scale;
  const float ascent = atlas.ascent * scale;
  const float blockHeight = lineHeight * static_cast<float>(lines.size() - 1) + ascent + atlas.descent * scale;
  const int column = static_cast<int>(item.alignment) % 3;  // 0 left, 1 centre, 2 right
  const int row = static_cast<int>(item.alignment) / 3;     // 0 upper, 1 middle, 2 lower
  const ScreenRect& rect = item.rect;
  float top = rect.y + rect.height;
  if (row == 1) top = rect.y + (rect.height + blockHeight) * 0.5f;
  if (row == 2) top = rect.y + blockHeight;
  float baseline = top - ascent;
  for (const auto& line : lines) {
    const float width = line.width * scale;
    float x = rect.x;
    if (column == 1) x = rect.x + (rect.width - width) * 0.5f;
    if (column == 2) x = rect.x + rect.width - width;
    // Whole pixels keep the glyphs sharp.
    const float penX = std::round(x);
    const float penY = std::round(baseline);
    for (const auto& placed : line.glyphs) {
      const render::Glyph& glyph = *placed.glyph;
      if (glyph.max.x <= glyph.min.x || glyph.max.y <= glyph.min.y) continue;
      const ScreenRect quad{penX + (placed.x + glyph.min.x) * scale, penY + glyph.min.y * scale,
                            (glyph.max.x - glyph.min.x) * scale, (glyph.max.y - glyph.min.y) * scale};
      UiQuad(quad, glyph.uvMin, glyph.uvMax, item.color, 1.0f, atlas.texture);
    }
    baseline -= lineHeight;
  }
}

namespace {

// True when the rectangle covers the whole screen.
bool CoversScreen(const ScreenRect& rect) {
  const auto width = static_cast<float>(Screen::Width());
  const auto height = static_cast<float>(Screen::Height());
  return rect.x <= 0.5f && rect.y <= 0.5f && rect.x + rect.width >= width - 0.5f && rect.y + rect.height >= height - 0.5f;
}

// True when the rectangle spans the whole width or height of the screen.
bool CoversScreenSide(const ScreenRect& rect) {
  const auto width = static_cast<float>(Screen::Width());
  const auto height = static_cast<float>(Screen::Height());
  return (rect.x <= 0.5f && rect.x + rect.width >= width - 0.5f) ||
         (rect.y <= 0.5f && rect.y + rect.height >= height - 0.5f);
}

}  // namespace

RenderSystem::State::Backdrop RenderSystem::State::FindBackdrop() {
  Backdrop backdrop;
  const UiSystem* ui = UiSystem::Find();
  if (ui == nullptr) return backdrop;
  const UiDrawList& items = ui->DrawList();
  for (std::size_t index = items.size(); index-- > 0;) {
    const UiDrawItem& item = items[index];
    if (item.kind != UiDrawItem::Kind::Image || item.debug || item.color.a < 0.999f || !CoversScreen(item.rect)) continue;
    if (!item.sprite) return {index, true, render::LinearToSrgb(item.color)};
    bool opaque = false;
    TextureFor(item.sprite, false, nullptr, &opaque);
    // A picture kept to its aspect may leave bands at the sides.
    const bool fills = !item.preserveAspect || (item.sprite->width * static_cast<long long>(Screen::Height()) ==
                                                 item.sprite->height * static_cast<long long>(Screen::Width()));
    if (opaque && fills) return {index, false, {}};
  }
  return backdrop;
}

void RenderSystem::State::DrawUi(std::size_t first) {
  const UiSystem* ui = UiSystem::Find();
  if (ui == nullptr || ui->DrawList().size() <= first) return;
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(uiVao);
  uiVertices.clear();
  uiBatches.clear();
  const UiDrawList& items = ui->DrawList();
  for (std::size_t index = first; index < items.size(); ++index) {
    const UiDrawItem& item = items[index];
    if (item.color.a <= 0.0f) continue;
    if (item.kind == UiDrawItem::Kind::Text) {
      UiText(item);
      continue;
    }
    if (item.debug) {
      UiRoundedBox(item.rect, 6.0f, item.color);
      continue;
    }
    if (!item.sprite && !CoversScreenSide(item.rect)) {
      // Plain panels and buttons get soft corners; a full-screen fade or backdrop stays square.
      UiRoundedBox(item.rect, std::min(std::min(item.rect.width, item.rect.height) * 0.12f, 18.0f), item.color);
      continue;
    }
    ScreenRect rect = item.rect;
    bool opaque = true;
    const GLuint texture = TextureFor(item.sprite, false, nullptr, &opaque);
    if (item.preserveAspect && item.sprite && item.sprite->width > 0 && item.sprite->height > 0) {
      const float aspect = static_cast<float>(item.sprite->width) / static_cast<float>(item.sprite->height);
      if (rect.width / std::max(rect.height, 1e-3f) > aspect) {
        const float width = rect.height * aspect;
        rect.x += (rect.width - width) * 0.5f;
        rect.width = width;
      } else {
        const float height = rect.width / aspect;
        rect.y += (rect.height - height) * 0.5f;
        rect.height = height;
      }
    }
    UiQuad(rect, {0.0f, 0.0f}, {1.0f, 1.0f}, item.color, 0.0f, texture, !opaque);
  }
  DrawUiBatches();
  glBindVertexArray(0);
  glDisable(GL_BLEND);
}

// ---- the system ----

std::filesystem::path DefaultFontFile() { return "/usr/share/fonts/truetype/andika/Andika-Regular.ttf"; }

RenderSystem::RenderSystem(RenderSystemDef def) : state_(std::make_unique<State>()) {
  state_->def = std::move(def);
  state_->drawEveryFrame = state_->def.drawEveryFrame;
  state_->valid = state_->Create();
  if (!state_->valid) Log::Error("render: the renderer cannot work in this GL context");
}

RenderSystem::RenderSystem(RenderSystem&& other) noexcept = default;

RenderSystem::~RenderSystem() {
  if (state_) state_->Destroy();
}

RenderSystem* RenderSystem::Find() {
  Engine* engine = Engine::Current();
  return engine ? engine->System<RenderSystem>() : nullptr;
}

bool RenderSystem::IsValid() const { return state_->valid; }
const RenderStats& RenderSystem::LastFrameStats() const { return state_->stats; }
void RenderSystem::SetDrawEveryFrame(bool draw) { state_->drawEveryFrame = draw; }

void RenderSystem::Render() {
  if (state_->drawEveryFrame) DrawFrame();
}

void RenderSystem::DrawFrame() {
  State& state = *state_;
  state.stats = {};
  if (!state.valid) return;
  const int width = std::max(Screen::Width(), 1);
  const int height = std::max(Screen::Height(), 1);
  glViewport(0, 0, width, height);
  const Camera* camera = Camera::Main();
  const State::Backdrop backdrop = state.FindBackdrop();
  glm::vec4 background = render::LinearToSrgb(camera ? camera->backgroundColor : glm::vec4(0, 0, 0, 1));
  if (backdrop.plain) background = backdrop.clearColor;
  glClearColor(background.r, background.g, background.b, 1.0f);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // What this frame submits is kept until the next one (the flat yardstick redraws it).
  state.uploads.clear();
  state.opaqueBatches.clear();
  state.shadows.clear();
  state.transparentBatches.clear();
  state.shadowFirst = 0;
  state.uiVertices.clear();
  state.uiBatches.clear();
  if (camera != nullptr && !backdrop.index) {
    state.Gather(*camera);
    state.DrawWorld(*camera);
  }
  state.DrawUi(backdrop.index ? *backdrop.index + (backdrop.plain ? 1 : 0) : 0);
  CheckGl("drawing a frame");
}

void RenderSystem::DrawFlatReference() {
  State& state = *state_;
  state.stats = {};
  if (!state.valid) return;
  const int width = std::max(Screen::Width(), 1);
  const int height = std::max(Screen::Height(), 1);
  glViewport(0, 0, width, height);
  glClearColor(0.5f, 0.6f, 0.8f, 1.0f);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_BLEND);
  const GLuint flat = state.flatProgram.Get();
  const GLuint flatUi = state.flatUiProgram.Get();
  if (flat == 0 || flatUi == 0) return;
  glUseProgram(flat);
  glUniform4f(state.Uniform(flat, "uColor"), 0.8f, 0.5f, 0.5f, 1.0f);
  // The last frame's instances, as drawn: one instanced draw per batch.
  const GpuMesh& quad = state.meshes[static_cast<std::size_t>(PrimitiveMesh::Quad)];
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glEnable(GL_CULL_FACE);
  for (const Batch& batch : state.opaqueBatches) state.DrawInstances(*batch.mesh, batch.first, batch.count, true);
  // Shadows and sprites: depth-tested, both sides, no depth written, as in the frame.
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  state.DrawInstances(quad, state.shadowFirst, state.shadows.size(), true);
  for (const Batch& batch : state.transparentBatches) state.DrawInstances(*batch.mesh, batch.first, batch.count, true);
  glDepthMask(GL_TRUE);
  // The UI's triangles (pictures, panels, corners, glyphs) in screen space, in one draw.
  if (!state.uiVertices.empty()) {
    glDisable(GL_DEPTH_TEST);
    glUseProgram(flatUi);
    glUniform2f(state.Uniform(flatUi, "uScreen"), static_cast<float>(width), static_cast<float>(height));
    glUniform4f(state.Uniform(flatUi, "uColor"), 0.8f, 0.5f, 0.5f, 1.0f);
    glBindVertexArray(state.flatUiVao);
    glDrawArrays(GL_TRIANGLES, 0, static_cast<GLsizei>(state.uiVertices.size()));
    ++state.stats.drawCalls;
    state.stats.triangles += static_cast<int>(state.uiVertices.size() / 3);
  }
  glBindVertexArray(0);
}

RenderSystem* InstallRender(Engine& engine, RenderSystemDef def) {
  if (RenderSystem* existing = engine.System<RenderSystem>()) return existing;
  RenderSystem probe(std::move(def));
  if (!probe.IsValid()) return nullptr;
  // AddSystem constructs in place: the built renderer moves in rather than being built twice.
  return engine.AddSystem<RenderSystem>(std::move(probe));
}

}  // namespace engine
