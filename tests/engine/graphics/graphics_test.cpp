// Renderer data, materials, textures from PNG files and the primitive meshes.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include <glm/geometric.hpp>
#include <stb/stb_image_write.h>

#include "engine/camera/camera.h"
#include "engine/core/log.h"
#include "engine/graphics/graphics.h"
#include "engine/harness/harness.h"
#include "engine/scene/scene.h"

namespace {

using engine::Harness;
using engine::MeshRenderer;
using engine::PrimitiveMesh;
using engine::SpriteRenderer;

// A content root with one 2 x 2 picture: red, green on top; blue, white below.
class GraphicsContent : public ::testing::Test {
 protected:
  // The directory carries the test's name, so tests of this fixture do not write into or delete
  // each other's files. It has to exist before Options() hands it to a Harness.
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() /
            ("redhood-graphics-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
             "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(root_ / "resources/Textures");
    // PNG rows run from the top down, so the first eight bytes are the red and green row. The last
    // pixel has alpha 128 to show that alpha survives loading; the final 8 in the write call is
    // the row stride, 2 pixels of 4 bytes.
    const unsigned char pixels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 128};
    ASSERT_NE(stbi_write_png((root_ / "resources/Textures/Checker.png").c_str(), 2, 2, 4, pixels, 8), 0);
  }
  void TearDown() override {
    // Every test loads the same resource path from a different directory, so what was loaded is
    // dropped here before its files go.
    engine::Resources::Clear();
    std::filesystem::remove_all(root_);
  }
  engine::HarnessOptions Options() const {
    engine::HarnessOptions options;
    options.extraContentRoots = {root_};
    return options;
  }
  std::filesystem::path root_;
};

TEST_F(GraphicsContent, TexturesLoadBottomRowFirstAndAMissingOneNamesItsPath) {
  Harness harness(Options());
  auto texture = engine::Resources::Load<engine::Texture>("Textures/Checker");
  ASSERT_NE(texture, nullptr);
  // The path is kept as it was asked for, without the folder or the file extension.
  EXPECT_EQ(texture->path, "Textures/Checker");
  EXPECT_EQ(texture->width, 2);
  EXPECT_EQ(texture->height, 2);
  // Row 0 is the bottom of the picture, which is the second row in the file.
  EXPECT_EQ(texture->Pixel(0, 0), glm::u8vec4(0, 0, 255, 255));      // bottom left: blue
  EXPECT_EQ(texture->Pixel(1, 0), glm::u8vec4(255, 255, 255, 128));  // bottom right
  EXPECT_EQ(texture->Pixel(0, 1), glm::u8vec4(255, 0, 0, 255));      // top left: red
  // Sprites are the same resources.
  EXPECT_EQ(engine::Resources::Load<engine::Sprite>("Textures/Checker"), texture);

  engine::LogCapture capture;
  EXPECT_EQ(engine::Resources::Load<engine::Texture>("Textures/Nowhere"), nullptr);
  EXPECT_TRUE(capture.Contains("Textures/Nowhere", engine::LogLevel::Error)) << capture.Joined();
}

TEST_F(GraphicsContent, RenderersReadTheirSceneFormAndOwnTheirMaterials) {
  Harness harness(Options());
  ASSERT_TRUE(harness.LoadSceneText(R"(
scene: Renderers
objects:
  - name: River
    position: [0, 0, 4]
    scale: [2, 1, 3]
    components:
      - type: MeshRenderer
        mesh: plane
        castShadow: false
        materials:
          - {color: [0.2, 0.4, 0.9], texture: Textures/Checker, textureScale: [4, 4]}
          - {color: [1, 1, 1, 0.5]}
  - name: Pond
    components:
      - type: MeshRenderer
        mesh: plane
        materials:
          - {color: [0.2, 0.4, 0.9], texture: Textures/Checker, textureScale: [4, 4]}
  - name: Speaking
    position: [0, 1, 0]
    components:
      - {type: SpriteRenderer, sprite: Textures/Checker, size: [0.2, 0.1], billboard: true}
  - name: Sun
    rotation: [50, -30, 0]
    components: [{type: Light, color: [1, 0.9, 0.8], intensity: 1.2}]
)"));
  auto* river = harness.FindComponent<MeshRenderer>("River");
  auto* pond = harness.FindComponent<MeshRenderer>("Pond");
  ASSERT_NE(river, nullptr);
  EXPECT_EQ(river->mesh, PrimitiveMesh::Plane);
  EXPECT_FALSE(river->castShadow);
  ASSERT_EQ(river->materials.size(), 2u);
  // The scene gives three components; alpha is filled in as 1.
  EXPECT_EQ(river->materials[0].color, glm::vec4(0.2f, 0.4f, 0.9f, 1.0f));
  EXPECT_EQ(river->materials[0].textureScale, glm::vec2(4.0f));
  EXPECT_EQ(river->materials[1].color.a, 0.5f);
  ASSERT_NE(river->materials[0].texture, nullptr);
  // Compares pointers: both renderers hold the same texture object, while each has its own
  // material values around it.
  EXPECT_EQ(river->materials[0].texture, pond->materials[0].texture);  // pixels are shared

  // Offsetting one renderer's texture leaves the other's alone; unknown properties are no-ops.
  ASSERT_NE(river->GetMaterial(0), nullptr);
  // The result tells whether the property is known. An unknown name returns false, and the offset
  // read back next shows that the {9, 9} was not stored.
  EXPECT_TRUE(river->GetMaterial(0)->SetTextureOffset("_MainTex", {0.25f, 0.0f}));
  EXPECT_FALSE(river->GetMaterial(0)->SetTextureOffset("_BumpMap", {9.0f, 9.0f}));
  EXPECT_EQ(river->GetMaterial(0)->GetTextureOffset("_MainTex"), glm::vec2(0.25f, 0.0f));
  EXPECT_EQ(pond->materials[0].textureOffset, glm::vec2(0.0f));
  // The renderer has two materials, so index 2 is the first one out of range and gives null.
  EXPECT_EQ(river->GetMaterial(2), nullptr);

  // A 10 x 10 plane scaled by (2, 1, 3) and moved to z = 4.
  const engine::Bounds bounds = river->WorldBounds();
  EXPECT_NEAR(bounds.center.z, 4.0f, 1e-5f);
  // Extents are half sizes: the plane reaches 5 from its centre, so 5 * 2 = 10 along x and 5 * 3 =
  // 15 along z.
  EXPECT_NEAR(bounds.extents.x, 10.0f, 1e-4f);
  EXPECT_NEAR(bounds.extents.z, 15.0f, 1e-4f);

  auto* sprite = harness.FindComponent<SpriteRenderer>("Speaking");
  ASSERT_NE(sprite, nullptr);
  EXPECT_TRUE(sprite->billboard);
  EXPECT_EQ(sprite->sprite->width, 2);
  // The object is at y = 1 and the sprite is 0.1 tall, so this point lies half a height above the
  // object's position.
  EXPECT_TRUE(sprite->WorldBounds().Contains({0.0f, 1.05f, 0.0f}));

  auto* sun = harness.FindComponent<engine::Light>("Sun");
  ASSERT_NE(sun, nullptr);
  // The light shines along its object's forward axis, not against it.
  EXPECT_NEAR(glm::distance(sun->Direction(), harness.Find("Sun")->GetTransform().Forward()), 0.0f, 1e-6f);
  EXPECT_FLOAT_EQ(sun->intensity, 1.2f);
}

TEST_F(GraphicsContent, BadMaterialsNameTheFileAndLine) {
  Harness harness(Options());
  struct Case {
    const char* material;
    const char* says;
    bool loads;  // a missing picture is drawn as a stand-in: reported, and the scene still loads
  };
  const Case cases[] = {
      {"{colour: [1, 0, 0]}", "unknown material key 'colour'", false},
      {"{texture: Textures/Nowhere}", "Textures/Nowhere", true},
      {"{color: [1, 0]}", "color", false},
  };
  for (const Case& c : cases) {
    // A new capture for each case, so a message from an earlier case cannot satisfy a later check.
    engine::LogCapture capture;
    // The material must stay on the seventh line of this text, because the check below looks for
    // "bad.yaml:7". Counting: scene, objects, name, components, type, materials, then the material
    // itself.
    const std::string scene = std::string("scene: Bad\nobjects:\n  - name: Box\n    components:\n") +
                              "      - type: MeshRenderer\n        materials:\n          - " + c.material + "\n";
    EXPECT_EQ(harness.LoadSceneText(scene, "bad.yaml"), c.loads) << c.material;
    EXPECT_TRUE(capture.Contains("bad.yaml:7", engine::LogLevel::Error)) << capture.Joined();
    EXPECT_TRUE(capture.Contains(c.says, engine::LogLevel::Error)) << capture.Joined();
  }
}

TEST(PrimitiveMeshes, HaveTheDocumentedSizesAndOutwardFacingConsistentTriangles) {
  struct Case {
    PrimitiveMesh mesh;
    // Half sizes, as in Bounds: a capsule of {0.5, 1, 0.5} is 1 wide and 2 tall, and the plane is
    // 10 x 10 with no thickness.
    glm::vec3 extents;
  };
  const Case cases[] = {
      {PrimitiveMesh::Box, {0.5f, 0.5f, 0.5f}},      {PrimitiveMesh::Sphere, {0.5f, 0.5f, 0.5f}},
      {PrimitiveMesh::Capsule, {0.5f, 1.0f, 0.5f}},  {PrimitiveMesh::Cylinder, {0.5f, 1.0f, 0.5f}},
      {PrimitiveMesh::Cone, {0.5f, 0.5f, 0.5f}},     {PrimitiveMesh::Plane, {5.0f, 0.0f, 5.0f}},
      {PrimitiveMesh::Quad, {0.5f, 0.5f, 0.0f}},
  };
  for (const Case& c : cases) {
    const engine::MeshData& mesh = engine::PrimitiveMeshData(c.mesh);
    // Puts the number of the mesh into every failure message, since the loop shares its checks
    // among all shapes.
    SCOPED_TRACE(static_cast<int>(c.mesh));
    ASSERT_FALSE(mesh.indices.empty());
    ASSERT_EQ(mesh.indices.size() % 3, 0u);
    // These are fatal checks because the triangle loop indexes normals with the same indices as
    // positions.
    ASSERT_EQ(mesh.normals.size(), mesh.positions.size());
    ASSERT_EQ(mesh.uvs.size(), mesh.positions.size());
    EXPECT_NEAR(glm::distance(mesh.bounds.center, glm::vec3(0.0f)), 0.0f, 1e-5f);
    EXPECT_NEAR(glm::distance(mesh.bounds.extents, c.extents), 0.0f, 1e-4f);
    for (std::size_t i = 0; i < mesh.indices.size(); i += 3) {
      const std::uint32_t a = mesh.indices[i], b = mesh.indices[i + 1], k = mesh.indices[i + 2];
      // Stops before an index past the end is used to read the arrays.
      ASSERT_LT(std::max({a, b, k}), mesh.positions.size());
      const glm::vec3 face = glm::cross(mesh.positions[b] - mesh.positions[a], mesh.positions[k] - mesh.positions[a]);
      // Left unnormalized, as only the sign of the dot product counts. For a = (0,0,0), b =
      // (0,1,0), k = (1,0,0) the cross product is (0,0,-1); with normals along +z the dot is
      // negative and the triangle passes. The comparison is strict, so a triangle without area,
      // whose cross product is zero, fails too.
      const glm::vec3 normal = mesh.normals[a] + mesh.normals[b] + mesh.normals[k];
      // Counter-clockwise on screen is clockwise about the outward normal (see graphics.h).
      ASSERT_LT(glm::dot(face, normal), 0.0f) << "triangle " << i / 3;
    }
  }
}

// Ties the winding rule of the mesh data to what a camera really sees, by projecting each triangle
// that faces it and measuring its direction on screen.
TEST(PrimitiveMeshes, FacesTowardTheCameraWindCounterClockwiseOnScreen) {
  Harness harness;
  ASSERT_TRUE(harness.LoadSceneText(R"(
scene: Look
objects:
  - name: Camera
    tag: MainCamera
    position: [0.3, 0.8, -3]
    rotation: [12, -4, 0]
    components: [{type: Camera}]
)"));
  const engine::Camera& camera = *engine::Camera::Main();
  const glm::vec3 eye = camera.GetTransform().Position();
  for (PrimitiveMesh kind : {PrimitiveMesh::Box, PrimitiveMesh::Sphere, PrimitiveMesh::Cone}) {
    const engine::MeshData& mesh = engine::PrimitiveMeshData(kind);
    int facing = 0;
    for (std::size_t i = 0; i < mesh.indices.size(); i += 3) {
      // Mesh positions serve directly as world points, as if the shape stood unscaled at the
      // origin, in front of the camera at z = -3.
      const glm::vec3 a = mesh.positions[mesh.indices[i]];
      const glm::vec3 b = mesh.positions[mesh.indices[i + 1]];
      const glm::vec3 c = mesh.positions[mesh.indices[i + 2]];
      // The outward side of the triangle, by the mesh's winding rule.
      const glm::vec3 outward = -glm::cross(b - a, c - a);
      // Dividing both sides by the length of outward gives the eye's distance from the triangle's
      // plane, so anything within 1e-6 of edge-on is skipped as well. Such a triangle projects to
      // almost no area, and rounding could give it either sign.
      if (glm::dot(outward, eye - a) <= 1e-6f * glm::length(outward)) continue;  // faces away
      const glm::vec3 sa = camera.WorldToScreenPoint(a);
      const glm::vec3 sb = camera.WorldToScreenPoint(b);
      const glm::vec3 sc = camera.WorldToScreenPoint(c);
      // Twice the signed area of the projected triangle, positive when it runs counter-clockwise
      // with y up. For (0,0), (1,0), (0,1) it is 1 * 1 - 0 * 0 = 1; swapping the last two points
      // gives -1.
      const float area = (sb.x - sa.x) * (sc.y - sa.y) - (sc.x - sa.x) * (sb.y - sa.y);
      EXPECT_GT(area, 0.0f) << "mesh " << static_cast<int>(kind) << " triangle " << i / 3;
      ++facing;
    }
    // Without this, a mesh whose triangles were all skipped would pass with nothing checked.
    EXPECT_GT(facing, 0);
  }
}

}  // namespace
