// The shape mesher (tools/shapes) and the mesh resources it makes for the engine.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <glm/geometric.hpp>

#include "engine/core/log.h"
#include "engine/graphics/graphics.h"
#include "engine/harness/harness.h"
#include "engine/scene/scene.h"
#include "tools/shapes/shapes.h"

namespace {

// A parse error is recorded as a non-fatal failure and an empty model comes back, because gtest's
// ASSERT macros cannot be used in a function that returns a value. The default file name goes with
// texts that say "model: Test", since a model named differently from its file is refused.
shapes::Model Parse(const std::string& text, const std::string& file = "Test.yaml") {
  std::string error;
  auto model = shapes::ParseModel(text, file, error);
  EXPECT_TRUE(model.has_value()) << error;
  return model.value_or(shapes::Model{});
}

// Takes the name without its extension and builds the path from the source folder, so the result
// does not depend on the directory the tests are run from.
shapes::Model Fixture(const std::string& name) {
  std::string error;
  auto model = shapes::ReadModel(std::filesystem::path(REDHOOD_SOURCE_DIR) / "tests/content/shapes/good" / (name + ".yaml"), error);
  EXPECT_TRUE(model.has_value()) << error;
  return model.value_or(shapes::Model{});
}

// Every edge of a closed, consistently wound mesh is met once in each direction, and it is wound
// the way the renderer culls.
::testing::AssertionResult IsWatertight(const shapes::PartMesh& mesh) {
  // A mesh without triangles has no edges for the last loop to object to, so it has to be turned
  // away here.
  if (mesh.indices.empty()) return ::testing::AssertionFailure() << "no triangles";
  // The key is an edge as (from, to) vertex numbers. Triangle 0, 1, 2 adds (0,1), (1,2) and (2,0),
  // and the neighbour across the first must add (1,0). Corners are matched by number and not by
  // position, so two vertices at the same place count as an open seam.
  std::map<std::pair<std::uint32_t, std::uint32_t>, int> directed;
  for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
    for (int k = 0; k < 3; ++k) {
      const std::uint32_t a = mesh.indices[t + k];
      const std::uint32_t b = mesh.indices[t + (k + 1) % 3];
      if (a == b) return ::testing::AssertionFailure() << "a degenerate triangle at " << t / 3;
      ++directed[{a, b}];
    }
  }
  // Wound as the engine's primitives are (cross(b - a, c - a) points inside), which the camera
  // shows counter-clockwise: the signed volume comes out as the primitive sphere's does.
  const auto signedVolume = [](const std::vector<glm::vec3>& positions, const std::vector<std::uint32_t>& indices) {
    // Each term is six times the signed volume of the tetrahedron from the origin to the triangle.
    // The factor is left in because only the sign is used. For a closed mesh the sum does not
    // depend on where the origin lies, so meshes stored relative to a pivot need no shift.
    double volume = 0.0;
    for (std::size_t t = 0; t < indices.size(); t += 3) {
      volume += glm::dot(positions[indices[t]], glm::cross(positions[indices[t + 1]], positions[indices[t + 2]]));
    }
    return volume;
  };
  const engine::MeshData& sphere = engine::PrimitiveMeshData(engine::PrimitiveMesh::Sphere);
  if ((signedVolume(mesh.positions, mesh.indices) > 0.0) != (signedVolume(sphere.positions, sphere.indices) > 0.0)) {
    return ::testing::AssertionFailure() << "wound inside out";
  }
  for (const auto& [edge, count] : directed) {
    const auto reverse = directed.find({edge.second, edge.first});
    // The volume only tells the winding of the mesh as a whole; this finds a single flipped
    // triangle. It runs its edges the same way as its neighbours do, so an edge is met twice and
    // its reverse not at all. A hole shows as a missing reverse, and three triangles on one edge
    // as a count above one.
    if (count != 1 || reverse == directed.end() || reverse->second != 1) {
      return ::testing::AssertionFailure() << "edge " << edge.first << "-" << edge.second << " is met " << count
                                           << " times, its reverse "
                                           << (reverse == directed.end() ? 0 : reverse->second) << " times";
    }
  }
  return ::testing::AssertionSuccess();
}

// The largest angle (degrees) between the normals at the two ends of any edge.
float LargestNormalTurn(const shapes::PartMesh& mesh) {
  float largest = 0.0f;
  for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
    for (int k = 0; k < 3; ++k) {
      const glm::vec3 a = mesh.normals[mesh.indices[t + k]];
      const glm::vec3 b = mesh.normals[mesh.indices[t + (k + 1) % 3]];
      // Rounding can put the dot product of two unit normals just above 1, where acos gives NaN,
      // and std::max would then drop that edge without a word. Hence the clamp.
      largest = std::max(largest, glm::degrees(std::acos(std::clamp(glm::dot(a, b), -1.0f, 1.0f))));
    }
  }
  return largest;
}

// The centre less the pivot is (0, 0.3, 0), which is where the tests expect the ball in the
// finished mesh. The pivot is off zero on each axis, so a mesh left in model coordinates would
// miss.
constexpr const char* kSphere = R"(
model: Test
cell: 0.02
parts:
  - name: Ball
    pivot: [0.1, 0.2, 0.3]
    shapes:
      - {type: sphere, center: [0.1, 0.5, 0.3], radius: 0.25, color: [0.5, 0.5, 0.5]}
)";

TEST(ShapeMeshing, ASpheresMeshIsRoundToWithinACellBeforeAndAfterDecimation) {
  const shapes::Model model = Parse(kSphere);
  for (const bool decimate : {false, true}) {
    SCOPED_TRACE(decimate ? "decimated" : "as extracted");
    shapes::MeshOptions options;
    options.decimate = decimate;
    options.triangles = 400;
    const shapes::PartMesh mesh = shapes::MeshPart(model, model.parts[0], options);
    // The floor keeps the loops below from passing over an empty mesh, and also catches a
    // decimation that goes far below its budget of 400.
    ASSERT_GT(mesh.Triangles(), 100);
    if (decimate) {
      EXPECT_LE(mesh.Triangles(), 400);
    }
    // Stored relative to the pivot: the centre is 0.3 above it.
    const glm::vec3 centre(0.0f, 0.3f, 0.0f);
    for (const glm::vec3& p : mesh.positions) {
      // The tolerance is one cell of the model, so a vertex may lie between 0.23 and 0.27 from the
      // centre.
      ASSERT_NEAR(glm::distance(p, centre), 0.25f, 0.02f);
    }
    // Triangles' middles stay near the surface too (no flat cuts through the ball).
    for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
      // Corners can lie exactly on the ball while the triangle between them cuts through it. With
      // corners about 0.1 from the triangle's middle, that middle sinks to about sqrt(0.0625 -
      // 0.01) = 0.229, just past what is allowed.
      const glm::vec3 middle = (mesh.positions[mesh.indices[t]] + mesh.positions[mesh.indices[t + 1]] +
                                mesh.positions[mesh.indices[t + 2]]) / 3.0f;
      ASSERT_NEAR(glm::distance(middle, centre), 0.25f, 0.02f);
    }
    for (std::size_t v = 0; v < mesh.positions.size(); ++v) {
      // A dot product of 0.99 allows a tilt of about 8 degrees from the outward direction. An
      // inward normal would come out near -1.
      ASSERT_GT(glm::dot(mesh.normals[v], glm::normalize(mesh.positions[v] - centre)), 0.99f);
    }
    EXPECT_TRUE(IsWatertight(mesh));
    // In model coordinates the ball runs from y = 0.25 to 0.75; taking off the pivot's 0.2 gives
    // 0.05 and 0.55.
    EXPECT_NEAR(mesh.boundsMin.y, 0.05f, 0.02f);
    EXPECT_NEAR(mesh.boundsMax.y, 0.55f, 0.02f);
    // Colours are kept as typed (sRGB); an open ball is unoccluded.
    EXPECT_NEAR(mesh.colors[0].r, 128, 1);
    EXPECT_GT(mesh.colors[0].a, 250);
  }
}

// The two balls meet in a ring of radius 0.08 at x = 0. There the hard union's normals are (0.6,
// 0.8) on one side and (-0.6, 0.8) on the other, with a dot product of 0.28, a turn of about 74
// degrees. Along a plain ball of radius 0.1, an edge one cell long turns by only about 6 degrees.
// The limits of 30 and 15 lie between these.
TEST(ShapeMeshing, ASmoothUnionHasNoCreaseWhereAHardOneDoes) {
  // Only the blend text differs between the two models, so a difference in their normals can come
  // from nothing else.
  const auto twoBalls = [](const char* blend) {
    return Parse(std::string(R"(
model: Test
cell: 0.01
parts:
  - name: Pair
    blend: )") + blend + R"(
    shapes:
      - {type: sphere, center: [-0.06, 0, 0], radius: 0.1, color: [1, 0, 0]}
      - {type: sphere, center: [0.06, 0, 0], radius: 0.1, color: [0, 0, 1]}
)");
  };
  const shapes::Model smooth = twoBalls("0.05");
  const shapes::Model hard = twoBalls("0");
  shapes::MeshOptions asExtracted;
  // Decimation lengthens edges, and a longer edge on a curved surface turns further by itself. The
  // crease is therefore measured on the meshes as extracted, and the decimated one gets a wider
  // limit below.
  asExtracted.decimate = false;
  const shapes::PartMesh smoothMesh = shapes::MeshPart(smooth, smooth.parts[0], asExtracted);
  const shapes::PartMesh hardMesh = shapes::MeshPart(hard, hard.parts[0], asExtracted);
  EXPECT_LT(LargestNormalTurn(smoothMesh), 15.0f);
  EXPECT_GT(LargestNormalTurn(hardMesh), 30.0f);
  // Decimated, neighbouring normals still turn gently across the join.
  const shapes::PartMesh decimated = shapes::MeshPart(smooth, smooth.parts[0]);
  // Shows that the default options do decimate; otherwise the next check would only repeat the one
  // on the extracted mesh.
  EXPECT_LT(decimated.Triangles(), smoothMesh.Triangles());
  EXPECT_LT(LargestNormalTurn(decimated), 30.0f);
  // The colours blend across the join: the middle is purple, the far ends pure.
  int purple = 0;
  for (std::size_t v = 0; v < decimated.positions.size(); ++v) {
    const glm::u8vec4 c = decimated.colors[v];
    if (std::abs(decimated.positions[v].x) < 0.01f && c.r > 60 && c.b > 60) ++purple;
    // The pair reaches from x = -0.16 to 0.16, so this looks at the outermost 0.04 of the red
    // ball, away from the blend.
    if (decimated.positions[v].x < -0.12f) {
      EXPECT_LT(c.b, 10);
    }
  }
  EXPECT_GT(purple, 0);
}

// The order of the shapes matters. The box covers x from 0 to 0.3 and is wider than the ball, so
// adding it in blue and then carving it away empties the right half, and the last ball fills that
// half with blue.
TEST(ShapeMeshing, DecimationKeepsColourBordersSharpWhileFlatteningTheRest) {
  // A ball, its left half red and its right half blue, cut hard down the middle.
  const shapes::Model model = Parse(R"(
model: Test
cell: 0.01
parts:
  - name: Ball
    shapes:
      - {type: sphere, center: [0, 0, 0], radius: 0.2, color: [1, 0, 0]}
      - {type: box, center: [0.15, 0, 0], size: [0.3, 0.5, 0.5], color: [0, 0, 1]}
      - {type: box, center: [0.15, 0, 0], size: [0.3, 0.5, 0.5], subtract: true}
      - {type: sphere, center: [0, 0, 0], radius: 0.2, color: [0, 0, 1]}
)");
  shapes::MeshOptions options;
  // The ball has about 0.5 of surface, or some 5000 squares of one cell, so a budget of 600
  // triangles forces the decimator to merge heavily and choose where.
  options.triangles = 600;
  const shapes::PartMesh mesh = shapes::MeshPart(model, model.parts[0], options);
  ASSERT_LE(mesh.Triangles(), 600);
  // Where red meets blue (at x = 0) the colour changes within a cell or two: the edges that join
  // a red and a blue corner stay short across the border, though the border's line may be drawn
  // with long ones, and triangles where the colour is even grow much larger.
  float widestAcross = 0.0f;
  float longestWithin = 0.0f;
  for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
    for (int k = 0; k < 3; ++k) {
      const glm::vec3 a = mesh.positions[mesh.indices[t + k]];
      const glm::vec3 b = mesh.positions[mesh.indices[t + (k + 1) % 3]];
      const int redA = mesh.colors[mesh.indices[t + k]].r;
      const int redB = mesh.colors[mesh.indices[t + (k + 1) % 3]].r;
      // Red is 255 on one side and 0 on the other, so a difference of more than half marks an edge
      // that crosses the border.
      if (std::abs(redA - redB) > 128) {
        // The border is the plane x = 0, so only the distance along x counts as width. An edge
        // from red to blue may still run far along the border in y or z.
        widestAcross = std::max(widestAcross, std::abs(a.x - b.x));
      } else {
        longestWithin = std::max(longestWithin, glm::distance(a, b));
      }
    }
  }
  EXPECT_LT(widestAcross, 0.025f);
  EXPECT_GT(longestWithin, 0.05f);
}

TEST(ShapeMeshing, EveryPartOfTheToyIsWatertightBeforeAndAfterDecimation) {
  const shapes::Model model = Fixture("Toy");
  ASSERT_EQ(model.parts.size(), 3u);
  for (const shapes::Part& part : model.parts) {
    SCOPED_TRACE(part.name);
    shapes::MeshOptions asExtracted;
    asExtracted.decimate = false;
    EXPECT_TRUE(IsWatertight(shapes::MeshPart(model, part, asExtracted)));
    // Here "hard" is a tight budget, not an unblended union. A collapse that pinches the surface
    // or joins two sheets would show in the check below as an edge met more than once.
    shapes::MeshOptions hard;
    hard.triangles = 150;
    const shapes::PartMesh decimated = shapes::MeshPart(model, part, hard);
    EXPECT_TRUE(IsWatertight(decimated));
    EXPECT_LE(decimated.Triangles(), 150);
  }
}

TEST(ShapeMeshing, AModelStaysWithinItsTriangleBudgetAndCreasesAreOccluded) {
  const shapes::Model model = Fixture("Toy");
  const std::vector<shapes::PartMesh> meshes = shapes::MeshModel(model);
  int total = 0;
  for (const auto& mesh : meshes) total += mesh.Triangles();
  // The budget applies to the sum over the parts, not to each of them. The lower limit on the next
  // line rules out a model that meets it by losing its form.
  EXPECT_LE(total, 3000);
  EXPECT_GT(total, 600);
  // Where the arm meets the body it is darker than at the top of the head.
  const shapes::PartMesh& head = meshes[1];
  const shapes::PartMesh& arm = meshes[2];
  const auto topmost = std::max_element(head.positions.begin(), head.positions.end(),
                                        [](glm::vec3 a, glm::vec3 b) { return a.y < b.y; });
  // Positions and colours run in parallel, so the distance from the first position is also the
  // number of the vertex's colour.
  const int openTop = head.colors[static_cast<std::size_t>(topmost - head.positions.begin())].a;
  int darkest = 255;
  for (const glm::u8vec4& c : arm.colors) darkest = std::min<int>(darkest, c.a);
  EXPECT_GT(openTop, 240);
  EXPECT_LT(darkest, openTop - 40);
  // A part that does not occlude leaves the others open.
  shapes::Model armFree = model;  // the body no longer shades the arm
  // Changes a copy, so the readings taken from the original model above remain the ones to compare
  // with.
  armFree.parts[0].occludes = false;
  int darkestAlone = 255;
  // MeshPart takes the whole model as well as the part because the other parts shade this one. The
  // loop refers to a member of the returned mesh, which keeps that temporary alive until the loop
  // ends.
  for (const glm::u8vec4& c : shapes::MeshPart(armFree, armFree.parts[2]).colors) darkestAlone = std::min<int>(darkestAlone, c.a);
  EXPECT_GT(darkestAlone, darkest + 40);
  // The carved mouth takes the carving shape's dark colour.
  int mouth = 0;
  for (const glm::u8vec4& c : head.colors) {
    if (c.r < 120 && c.g < 40) ++mouth;
  }
  EXPECT_GT(mouth, 0);
}

TEST(ShapeFiles, ProblemsNameTheFileAndLine) {
  // The message is looked for as a substring, so an entry may stop early, as "name: letters,
  // digits" does.
  struct Case {
    const char* text;
    const char* message;
  };
  const Case cases[] = {
      {"model: Test\nparts:\n  - name: A\n    shapes:\n      - {type: sphear, center: [0, 0, 0], radius: 1}\n",
       "Test.yaml:5: unknown shape type 'sphear'"},
      {"model: Test\nparts:\n  - name: A\n    shapes:\n      - {type: sphere, center: [0, 0, 0], radius: 1}\n"
       "      - {type: box, center: [0, 0, 0], sise: [1, 1, 1]}\n",
       "Test.yaml:6: unknown key 'sise' for a box"},
      {"model: Test\nparts:\n  - name: A\n    shapes:\n      - {type: sphere, center: [0, 0], radius: 1}\n",
       "Test.yaml:5: center: expected a list of three numbers"},
      {"model: Test\nparts:\n  - name: A\n    shapes:\n      - {type: capsule, a: [0, 0, 0], radius: 1}\n",
       "Test.yaml:5: a capsule needs 'b'"},
      {"model: Test\nparts:\n  - name: A\n    shapes:\n      - {type: sphere, center: [0, 0, 0], radius: -1}\n",
       "Test.yaml:5: radius: must be above 0"},
      {"model: Test\nparts:\n  - name: A\n    shapes:\n      - {type: sphere, center: [0, 0, 0], radius: 1, subtract: true}\n",
       "Test.yaml:5: the first shape of a part has nothing to subtract from"},
      {"model: Test\nparts:\n  - name: A\n    shapes:\n      - {type: sphere, center: [0, 0, 0], radius: 1, color: [2, 0, 0]}\n",
       "Test.yaml:5: color: each channel runs from 0 to 1"},
      {"model: Test\nparts:\n  - name: ../A\n    shapes:\n      - {type: sphere, center: [0, 0, 0], radius: 1}\n",
       "Test.yaml:3: name: letters, digits"},
      {"model: Test\nparts:\n  - name: A\n    shapes: [{type: sphere, center: [0, 0, 0], radius: 1}]\n"
       "  - name: A\n    shapes: [{type: sphere, center: [0, 0, 0], radius: 1}]\n",
       "Test.yaml:5: a second part named 'A'"},
      {"model: Other\nparts: []\n", "Test.yaml:1: model 'Other' in a file named 'Test.yaml'"},
      {"model: Test\ncell: 0.0001\nparts:\n  - name: A\n    shapes: [{type: sphere, center: [0, 0, 0], radius: 1}]\n",
       "Test.yaml:4: part 'A': a cell of 0.0001 makes too fine a grid"},
      {"model: Test\ncolour: 3\n", "Test.yaml:2: unknown key 'colour'"},
      {"model: Test\nparts:\n  - name: A\n    shapes: [{type: sphere, center: [0, 0, 0], radius: 1}\n",
       "Test.yaml:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    EXPECT_FALSE(shapes::ParseModel(c.text, "Test.yaml", error).has_value());
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

// The meshes the mesher writes load through the engine's resources, whole and unchanged, and a
// damaged one is refused with its path named.
class MeshResources : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process number and the test's name keep tests that run side by side out of each other's
    // folders. Anything left under the same name by an earlier run is removed first.
    root_ = std::filesystem::temp_directory_path() /
            ("redhood-meshes-" + std::to_string(::getpid()) + "-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(root_);
  }
  void TearDown() override {
    // Loaded meshes are shared through the resource cache, and both tests use the path
    // Meshes/Test/Ball. Without this, one test could be handed the mesh of the other.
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

TEST_F(MeshResources, AWrittenMeshLoadsBackAsWrittenAndRenderersDrawIt) {
  const shapes::Model model = Parse(kSphere);
  const shapes::PartMesh mesh = shapes::MeshPart(model, model.parts[0]);
  std::string error;
  // A file at resources/Meshes/Test/Ball.mesh under a content root is loaded as Meshes/Test/Ball.
  // Nothing here makes the folders, so WriteMeshFile has to.
  ASSERT_TRUE(shapes::WriteMeshFile(root_ / "resources/Meshes/Test/Ball.mesh", mesh, error)) << error;

  // The options name root_ as a content root, so the harness has to be there before the mesh is
  // loaded.
  engine::Harness harness(Options());
  auto loaded = engine::Resources::Load<engine::Mesh>("Meshes/Test/Ball");
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->path, "Meshes/Test/Ball");
  EXPECT_EQ(loaded->data.positions, mesh.positions);
  EXPECT_EQ(loaded->data.normals, mesh.normals);
  EXPECT_EQ(loaded->data.colors, mesh.colors);
  EXPECT_EQ(loaded->data.indices, mesh.indices);
  for (int axis = 0; axis < 3; ++axis) {
    EXPECT_NEAR(loaded->data.bounds.Min()[axis], mesh.boundsMin[axis], 1e-6f);
    EXPECT_NEAR(loaded->data.bounds.Max()[axis], mesh.boundsMax[axis], 1e-6f);
  }

  ASSERT_TRUE(harness.LoadSceneText(R"(
scene: Meshes
objects:
  - name: Ball
    position: [1, 0, 0]
    components:
      - {type: MeshRenderer, mesh: Meshes/Test/Ball}
  - name: Primitive
    components:
      - {type: MeshRenderer, mesh: Sphere}
)"));
  auto* ball = harness.FindComponent<engine::MeshRenderer>("Ball");
  ASSERT_NE(ball, nullptr);
  EXPECT_EQ(ball->meshResource, loaded);  // shared, not read twice
  // The object stands at x = 1 and the mesh's own centre is 0.3 above its pivot, so the world
  // bounds combine the two.
  EXPECT_NEAR(ball->WorldBounds().center.x, 1.0f, 0.01f);
  EXPECT_NEAR(ball->WorldBounds().center.y, 0.3f, 0.02f);
  EXPECT_EQ(ball->materials[0].color, glm::vec4(1.0f));  // white: the vertex colours show as made
  auto* primitive = harness.FindComponent<engine::MeshRenderer>("Primitive");
  ASSERT_NE(primitive, nullptr);
  // A built-in name such as Sphere selects the enum value and leaves the resource pointer null; a
  // path fills the pointer instead.
  EXPECT_EQ(primitive->meshResource, nullptr);
  EXPECT_EQ(primitive->mesh, engine::PrimitiveMesh::Sphere);
}

TEST_F(MeshResources, AMissingOrDamagedMeshIsAClearError) {
  const shapes::Model model = Parse(kSphere);
  std::string error;
  ASSERT_TRUE(shapes::WriteMeshFile(root_ / "resources/Meshes/Test/Ball.mesh", shapes::MeshPart(model, model.parts[0]),
                                    error));
  // Cutting the file short leaves its beginning as written, so it is the length that gives the
  // damage away.
  std::filesystem::resize_file(root_ / "resources/Meshes/Test/Ball.mesh", 100);
  engine::Harness harness(Options());
  {
    engine::LogCapture capture;
    EXPECT_EQ(engine::Resources::Load<engine::Mesh>("Meshes/Test/Ball"), nullptr);
    EXPECT_TRUE(capture.Contains("Ball.mesh): wrong length: 100 bytes", engine::LogLevel::Error)) << capture.Joined();
  }
  engine::LogCapture capture;
  EXPECT_FALSE(harness.LoadSceneText(R"(
scene: Meshes
objects:
  - name: Ghost
    components:
      - type: MeshRenderer
        mesh: Meshes/Test/Gohst
)", "ghost.yaml"));
  EXPECT_TRUE(capture.Contains("ghost.yaml:7", engine::LogLevel::Error)) << capture.Joined();
  EXPECT_TRUE(capture.Contains("no mesh 'Meshes/Test/Gohst'", engine::LogLevel::Error)) << capture.Joined();
}

}  // namespace
