// The renderer on real frames: scenes drawn offscreen (EGL surfaceless, llvmpipe on a machine
// with no GPU) and read back. Skipped where EGL cannot give a context.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/camera/camera.h"
#include "engine/harness/harness.h"
#include "engine/scene/scene.h"
#include "tools/shapes/shapes.h"

#ifdef REDHOOD_HAS_RENDER
#include "engine/render/mipmaps.h"
#include "engine/render/render.h"
#include "engine/render/text.h"
#include "tests/engine/render/keep_gl_driver.h"

namespace engine {
namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 180;

// One offscreen context for the whole program: making one costs more than a test.
OffscreenContext* SharedContext() {
  static std::unique_ptr<OffscreenContext> context = [] {
    testing::KeepGlDriverLoaded();
    std::string error;
    auto made = OffscreenContext::Create(kWidth, kHeight, error);
    if (!made) std::fprintf(stderr, "render tests skipped: %s\n", error.c_str());
    return made;
  }();
  return context.get();
}

struct Rgb {
  int r, g, b;
};

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    context_ = SharedContext();
    if (context_ == nullptr) GTEST_SKIP() << "no EGL context on this machine";
    Start({});
  }

  // A fresh engine searching `contentRoots` before the game's content.
  void Start(std::vector<std::filesystem::path> contentRoots) {
    renderer_ = nullptr;
    harness_.reset();
    HarnessOptions options;
    options.screenWidth = kWidth;
    options.screenHeight = kHeight;
    options.extraContentRoots = std::move(contentRoots);
    harness_ = std::make_unique<Harness>(options);
    renderer_ = InstallRender(harness_->GetEngine(), RenderSystemDef{.fontFile = {}, .room = {}, .drawEveryFrame = false});
    ASSERT_NE(renderer_, nullptr);
  }

  void Load(const std::string& objects) {
    ASSERT_TRUE(harness_->LoadSceneText("scene: RenderTest\nobjects:\n" + objects));
    harness_->Step();
  }

  void Draw() {
    renderer_->DrawFrame();
    pixels_ = context_->ReadPixels();
    // RENDER_TEST_PICTURES=DIR keeps every test's frame for a look.
    if (const char* folder = std::getenv("RENDER_TEST_PICTURES")) {
      const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
      WritePng(std::filesystem::path(folder) / (std::string(test->name()) + ".png"), kWidth, kHeight, pixels_);
    }
  }

  // The pixel at screen point (x, y): origin bottom left, as the camera projects.
  Rgb At(int x, int y) const {
    const std::size_t row = static_cast<std::size_t>(kHeight - 1 - y);
    const std::size_t index = (row * kWidth + static_cast<std::size_t>(x)) * 4;
    return {pixels_[index], pixels_[index + 1], pixels_[index + 2]};
  }

  OffscreenContext* context_ = nullptr;
  std::unique_ptr<Harness> harness_;
  RenderSystem* renderer_ = nullptr;
  std::vector<std::uint8_t> pixels_;
};

constexpr const char* kCamera = R"(
  - name: Camera
    tag: MainCamera
    components:
      - type: Camera
        fieldOfView: 60
        nearClipPlane: 0.1
        farClipPlane: 50
        backgroundColor: [0.2, 0.3, 0.6, 1]
)";

TEST_F(RenderTest, RedCubeSitsWhereItsProjectionSaysOnAnSrgbBackground) {
  Load(std::string(kCamera) + R"(
  - name: Cube
    position: [0.6, -0.3, 4]
    rotation: [20, 30, 0]
    scale: 0.6
    components:
      - type: MeshRenderer
        mesh: box
        castShadow: false
        materials:
          - color: [0.9, 0.05, 0.05, 1]
)");
  Draw();
  const Camera* camera = Camera::Main();
  ASSERT_NE(camera, nullptr);
  const glm::vec3 center = camera->WorldToScreenPoint({0.6f, -0.3f, 4.0f});
  const Rgb cube = At(static_cast<int>(center.x), static_cast<int>(center.y));
  EXPECT_GT(cube.r, 150);
  EXPECT_GT(cube.r, cube.g + 80);
  EXPECT_GT(cube.r, cube.b + 80);

  // The far corner shows the background, encoded from linear to sRGB (0.2, 0.3, 0.6 gives
  // 124, 149, 203), not written as the raw numbers (51, 77, 153).
  const Rgb corner = At(5, kHeight - 5);
  EXPECT_NEAR(corner.r, 124, 2);
  EXPECT_NEAR(corner.g, 149, 2);
  EXPECT_NEAR(corner.b, 203, 2);

  // Mirrored about the screen centre there is no cube: the picture is not flipped.
  const Rgb mirrored = At(kWidth - 1 - static_cast<int>(center.x), kHeight - 1 - static_cast<int>(center.y));
  EXPECT_NEAR(mirrored.r, 124, 2);
}

TEST_F(RenderTest, ManyObjectsDrawInOneCallPerMeshAndTexture) {
  std::string objects = kCamera;
  const char* meshes[] = {"box", "sphere", "cylinder"};
  for (int i = 0; i < 150; ++i) {
    objects += "  - name: Prop" + std::to_string(i) + "\n    position: [" + std::to_string((i % 15) * 0.3 - 2.1) +
               ", " + std::to_string((i / 15) * 0.25 - 1.1) + ", 6]\n    scale: 0.2\n    components:\n" +
               "      - type: MeshRenderer\n        mesh: " + meshes[i % 3] + "\n        materials:\n" +
               "          - color: [" + std::to_string(0.2 + (i % 7) * 0.1) + ", 0.6, 0.7, 1]\n";
  }
  Load(objects);
  Draw();
  const RenderStats& stats = renderer_->LastFrameStats();
  EXPECT_EQ(stats.meshes, 150);
  // Three meshes in one texture (the colours ride along per instance), plus the blob shadows.
  EXPECT_LE(stats.drawCalls, 4);
  EXPECT_EQ(stats.shadows, 150);
}

TEST_F(RenderTest, CharacterCastsOneSoftShadowOnTheGround) {
  Load(std::string(kCamera) + R"(
  - name: Ground
    position: [0, -1, 4]
    components:
      - type: MeshRenderer
        mesh: plane
        materials:
          - color: [0.5, 0.5, 0.5, 1]
  - name: Wolf
    tag: Wolf
    position: [0, -0.4, 4]
    children:
      - name: Body
        scale: [0.4, 0.6, 0.4]
        components:
          - type: MeshRenderer
            mesh: capsule
            castShadow: false
            materials:
              - color: [0.5, 0.5, 0.55, 1]
      - name: Head
        position: [0, 0.7, 0]
        scale: 0.35
        components:
          - type: MeshRenderer
            mesh: sphere
            castShadow: false
)");
  Draw();
  EXPECT_EQ(renderer_->LastFrameStats().shadows, 1);
  // Just in front of the wolf's feet the ground is darker than far to the side.
  const Camera* camera = Camera::Main();
  const glm::vec3 underWolf = camera->WorldToScreenPoint({0.0f, -1.0f, 3.85f});
  const glm::vec3 aside = camera->WorldToScreenPoint({0.8f, -1.0f, 3.85f});
  const Rgb shadowed = At(static_cast<int>(underWolf.x), static_cast<int>(underWolf.y));
  const Rgb open = At(static_cast<int>(aside.x), static_cast<int>(aside.y));
  EXPECT_LT(shadowed.g + 15, open.g);
}

TEST_F(RenderTest, ModelledMeshesShowTheirVertexColoursTintedByTheMaterialInOneDrawPerMesh) {
  // A ball, red on the left and blue on the right, meshed as the build does.
  std::string error;
  const auto model = shapes::ParseModel(R"(
model: Ball
cell: 0.02
parts:
  - name: Ball
    shapes:
      - {type: sphere, center: [-0.15, 0, 0], radius: 0.3, color: [0.9, 0.1, 0.1]}
      - {type: sphere, center: [0.15, 0, 0], radius: 0.3, color: [0.1, 0.1, 0.9]}
)", "Ball.yaml", error);
  ASSERT_TRUE(model) << error;
  const std::filesystem::path root = std::filesystem::temp_directory_path() / ("redhood-render-meshes-" + std::to_string(::getpid()));
  ASSERT_TRUE(shapes::WriteMeshFile(root / "resources/Meshes/Ball/Ball.mesh", shapes::MeshPart(*model, model->parts[0]), error))
      << error;
  Start({root});
  Load(std::string(kCamera) + R"(
  - name: Plain
    position: [-0.8, 0, 4]
    components:
      - {type: MeshRenderer, mesh: Meshes/Ball/Ball}
  - name: Tinted
    position: [0.8, 0, 4]
    components:
      - type: MeshRenderer
        mesh: Meshes/Ball/Ball
        materials:
          - color: [0.3, 0.3, 0.3, 1]
  - name: Cube
    position: [0, -0.8, 4]
    scale: 0.3
    components:
      - {type: MeshRenderer, mesh: box}
)");
  Draw();
  const Camera* camera = Camera::Main();
  const auto pixel = [&](glm::vec3 world) {
    const glm::vec3 screen = camera->WorldToScreenPoint(world);
    return At(static_cast<int>(screen.x), static_cast<int>(screen.y));
  };
  const Rgb left = pixel({-1.05f, 0.0f, 3.7f});
  const Rgb right = pixel({-0.55f, 0.0f, 3.7f});
  EXPECT_GT(left.r, left.b + 60);
  EXPECT_GT(right.b, right.r + 60);
  const Rgb tinted = pixel({0.55f, 0.0f, 3.7f});
  EXPECT_GT(tinted.r + 40, tinted.b);
  EXPECT_LT(tinted.r, left.r - 40);
  // Both balls share one instanced draw; the cube has its own; one more for the blob shadows.
  const RenderStats& stats = renderer_->LastFrameStats();
  EXPECT_EQ(stats.meshes, 3);
  EXPECT_EQ(stats.drawCalls, 3);
  EXPECT_EQ(stats.shadows, 3);  // each modelled ball casts its blob shadow, as the cube does
  Start({});
  Resources::Clear();
  std::filesystem::remove_all(root);
}

TEST_F(RenderTest, UiTextIsDrawnInsideItsRectangleOverTheImage) {
  Load(R"(
  - name: Canvas
    components:
      - type: Canvas
    children:
      - name: Panel
        components:
          - type: Image
            color: [0, 0, 0, 1]
      - name: Greeting
        components:
          - type: UiRect
            anchorMin: [0, 0.5]
            anchorMax: [0.5, 1]
            sizeDelta: [0, 0]
          - type: Text
            text: "Здравей, Red Hood!"
            fontSize: 100
            color: [1, 1, 1, 1]
            alignment: MiddleCenter
)");
  Draw();
  int lit = 0;
  int litOutside = 0;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const bool bright = At(x, y).r > 128;
      const bool inside = x < kWidth / 2 && y >= kHeight / 2;
      if (bright && inside) ++lit;
      if (bright && !inside) ++litOutside;
    }
  }
  EXPECT_GT(lit, 150);
  EXPECT_EQ(litOutside, 0);
  // The black panel covers the screen; the camera-less frame shows no background.
  EXPECT_EQ(At(kWidth - 3, 3).r, 0);
}

TEST_F(RenderTest, SeeThroughUiBlendsOverAnOpaquePanelAndOpaqueUiCoversIt) {
  Load(R"(
  - name: Canvas
    components:
      - type: Canvas
    children:
      - name: Red
        components:
          - type: Image
            color: [1, 0, 0, 1]
      - name: Veil
        components:
          - type: UiRect
            anchorMin: [0.5, 0]
            anchorMax: [1, 0.5]
            sizeDelta: [0, 0]
          - type: Image
            color: [1, 1, 1, 0.5]
      - name: Cover
        components:
          - type: UiRect
            anchorMin: [0.5, 0.5]
            anchorMax: [1, 1]
            sizeDelta: [0, 0]
          - type: Image
            color: [1, 1, 1, 1]
)");
  Draw();
  const Rgb plain = At(kWidth / 4, kHeight / 2);
  const Rgb veiled = At(3 * kWidth / 4, kHeight / 4);
  const Rgb covered = At(3 * kWidth / 4, 3 * kHeight / 4);
  EXPECT_EQ(plain.g, 0);
  EXPECT_GT(plain.r, 250);
  EXPECT_GT(veiled.r, 250);
  EXPECT_GT(veiled.g, 60) << "the half-transparent white lets the red through, lightened";
  EXPECT_LT(veiled.g, 200);
  EXPECT_GT(covered.g, 250) << "an opaque picture hides what is under it";
}

// A full-screen fade that is fully opaque hides the world and the UI under it: the frame is
// its colour (a clear), and only what lies above it is drawn. Once it lets anything through,
// everything is drawn again.
TEST_F(RenderTest, OpaqueFullScreenFadeHidesWhatIsUnderItAndNothingElse) {
  struct Case {
    float fadeAlpha;
    bool worldShows;
  };
  for (const Case c : {Case{1.0f, false}, Case{0.5f, true}}) {
    SCOPED_TRACE(c.fadeAlpha);
    Load(std::string(kCamera) + R"(
  - name: Cube
    position: [0, 0, 4]
    scale: 1.5
    components:
      - type: MeshRenderer
        mesh: box
        castShadow: false
        materials:
          - color: [0.9, 0.05, 0.05, 1]
  - name: Canvas
    components:
      - type: Canvas
    children:
      - name: Panel
        components:
          - type: UiRect
            anchorMin: [0, 0]
            anchorMax: [0.2, 0.2]
            sizeDelta: [0, 0]
          - type: Image
            color: [0, 0, 0, 1]
      - name: Fade
        components:
          - type: Image
            color: [0, 0.5, 0, )" + std::to_string(c.fadeAlpha) + R"(]
      - name: Badge
        components:
          - type: UiRect
            anchorMin: [0.8, 0.8]
            anchorMax: [1, 1]
            sizeDelta: [0, 0]
          - type: Image
            color: [1, 1, 1, 1]
)");
    Draw();
    const RenderStats& stats = renderer_->LastFrameStats();
    const Rgb middle = At(kWidth / 2, kHeight / 2);
    const Rgb panel = At(kWidth / 20, kHeight / 20);
    const Rgb badge = At(kWidth - kWidth / 20, kHeight - kHeight / 20);
    EXPECT_GT(badge.b, 250) << "what lies above the fade is drawn";
    if (c.worldShows) {
      EXPECT_EQ(stats.meshes, 1);
      EXPECT_GT(middle.r, 60) << "the cube shows through the half fade";
      EXPECT_LT(panel.g, 200) << "so does the dark panel";
    } else {
      EXPECT_EQ(stats.meshes, 0) << "nothing under the fade is drawn";
      EXPECT_LT(middle.r, 3);
      EXPECT_NEAR(middle.g, 188, 2);  // linear 0.5 encoded to sRGB
      EXPECT_NEAR(panel.g, 188, 2);
    }
  }
}

TEST_F(RenderTest, WrappedLinesStayInsideTheWidthAndKeepEveryWord) {
  auto font = render::Font::Load(DefaultFontFile());
  ASSERT_NE(font, nullptr);
  const render::GlyphAtlas& atlas = font->Atlas(24);
  const std::string text = "Имало едно време едно малко момиче с червена шапчица, което живеело с майка си";
  const std::u32string characters = render::DecodeUtf8(text);
  const auto letters = std::count_if(characters.begin(), characters.end(), [](char32_t c) { return c != U' '; });
  // Every width from a few words a line down to one word a line, so a break falls on every
  // kind of place: inside a word, on a space, right after one.
  for (float width = 400.0f; width >= 150.0f; width -= 7.0f) {
    const auto lines = font->Layout(atlas, text, width);
    std::u32string joined;
    for (const auto& line : lines) {
      EXPECT_LE(line.width, width + 0.5f) << "at width " << width;
      float previous = -1.0f;
      for (const auto& placed : line.glyphs) {
        EXPECT_GE(placed.x, 0.0f);
        EXPECT_GT(placed.x, previous);
        previous = placed.x;
      }
      joined += static_cast<char32_t>(U'|');
      for (const auto& placed : line.glyphs) joined += placed.glyph == &atlas.Find(U' ') ? U' ' : U'x';
    }
    // As many letters as the text has, none lost or doubled in a move to the next line.
    EXPECT_EQ(std::count(joined.begin(), joined.end(), U'x'), letters);
  }
}

TEST(RenderText, Utf8DecodesCyrillicAndReplacesMalformedBytes) {
  EXPECT_EQ(render::DecodeUtf8("Аб"), std::u32string(U"Аб"));
  EXPECT_EQ(render::DecodeUtf8("a\xff" "b"), std::u32string(U"a\uFFFDb"));
  EXPECT_EQ(render::DecodeUtf8("\xd0"), std::u32string(U"\uFFFD"));          // cut short
  EXPECT_EQ(render::DecodeUtf8("\xc0\xaf"), std::u32string(U"\uFFFD\uFFFD"));  // overlong
}

// Smaller levels average in linear light and by coverage: a plain byte average would make a
// black-and-white check too dark (128 instead of 188) and sprite edges fringed with black.
TEST(RenderMipmaps, LevelsAverageInLinearLightWeightedByCoverage) {
  struct Case {
    const char* what;
    int width, height;
    std::vector<std::uint8_t> pixels;
    std::array<int, 4> smallest;  // the 1 x 1 level
  };
  const std::vector<Case> cases = {
      {"black and white", 2, 1, {0, 0, 0, 255, 255, 255, 255, 255}, {188, 188, 188, 255}},
      {"red beside see-through black", 2, 1, {255, 0, 0, 255, 0, 0, 0, 0}, {255, 0, 0, 128}},
      {"odd width folds the last column in", 3, 1, {255, 255, 255, 255, 0, 0, 0, 255, 0, 0, 0, 255},
       {156, 156, 156, 255}},
      {"all see-through", 2, 2, std::vector<std::uint8_t>(16, 0), {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto chain = render::BuildMipChain(c.width, c.height, c.pixels.data());
    ASSERT_FALSE(chain.empty());
    const render::MipLevel& last = chain.back();
    ASSERT_EQ(last.width, 1);
    ASSERT_EQ(last.height, 1);
    for (int channel = 0; channel < 4; ++channel) EXPECT_NEAR(last.pixels[channel], c.smallest[channel], 1) << channel;
  }
  // Each level halves the one above, rounding down, until 1 x 1.
  const std::vector<std::uint8_t> picture(5 * 3 * 4, 200);
  const auto chain = render::BuildMipChain(5, 3, picture.data());
  ASSERT_EQ(chain.size(), 2u);
  EXPECT_EQ(std::make_pair(chain[0].width, chain[0].height), std::make_pair(2, 1));
  EXPECT_EQ(std::make_pair(chain[1].width, chain[1].height), std::make_pair(1, 1));
  EXPECT_TRUE(render::BuildMipChain(1, 1, picture.data()).empty());
}

}  // namespace
}  // namespace engine
#endif
