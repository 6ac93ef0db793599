// Render: draws what the graphics, camera and UI services hold, with OpenGL ES 3.0 (or GL 3.3
// core where ES is not to be had), through libepoxy.
//
// One frame is: the camera's background, the virtual room behind the diorama (when the front end
// asks for it), the opaque meshes batched by mesh and texture (one instanced draw per batch; a
// mesh resource's instances share a draw just as the primitives' do) with their vertex colours
// and ambient occlusion, soft blob shadows under characters and shadow casters, transparent
// meshes and sprites back to front, then the UI canvas and the debug overlay on top. Light is one
// soft directional light and a sky/ground ambient; colours are linear in the content (vertex
// colours come sRGB-encoded and are decoded) and encoded to sRGB on output, so the picture has
// the same colours on a window and in a screenshot. Text is rasterised from Andika
// with stb_truetype into one glyph atlas per pixel size, UTF-8 with Latin and Cyrillic.
//
// Depends on engine/core, engine/graphics, engine/camera, engine/ui, the room's plain data
// (engine/ar/virtual_room.h, header only), libepoxy, EGL (offscreen frames) and stb (truetype,
// image_write). Needs a current GL context on the calling thread for everything but WritePng;
// never opens a window, never reads input, never changes the scene.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.h"

namespace engine {

struct VirtualRoom;

// What one frame cost.
struct RenderStats {
  int drawCalls = 0;
  int triangles = 0;
  int meshes = 0;    // mesh renderers drawn (after culling)
  int sprites = 0;
  int shadows = 0;
  int uiQuads = 0;
};

struct RenderSystemDef {
  // The font for all text; the system's Andika when empty.
  std::filesystem::path fontFile;
  // Called once a frame: the room to draw behind the scene, or nullptr for none.
  std::function<const VirtualRoom*()> room;
  // Draws the frame in Render() (step 7 of every frame). Off: only DrawFrame() draws, which is
  // what a headless screenshot run wants: one frame at the end, not one every step.
  bool drawEveryFrame = true;
};

// The default font: Andika from fonts-sil-andika.
std::filesystem::path DefaultFontFile();

class RenderSystem final : public EngineSystem {
 public:
  // Needs a current GL ES 3.0 / GL 3.3 core context; creates every GL object at once.
  explicit RenderSystem(RenderSystemDef def = {});
  RenderSystem(RenderSystem&& other) noexcept;
  ~RenderSystem() override;

  // The current engine's renderer, or nullptr when it has none.
  static RenderSystem* Find();

  // False when the context lacks what the renderer needs (shaders failed); the reason is logged.
  bool IsValid() const;

  // Draws the current state of the engine into the bound framebuffer, Screen-sized.
  void DrawFrame();
  void Render() override;
  const RenderStats& LastFrameStats() const;

  void SetDrawEveryFrame(bool draw);

  // A yardstick for the renderer's own overhead (benchmarks only): clears and redraws every
  // triangle the last DrawFrame submitted (room, meshes, blob shadows, sprites, then the UI's
  // quads and glyphs in screen space) with one flat colour, no texture, light or blending: the
  // frame's instances in one instanced draw per batch, positions and matrices only, and one
  // draw for the whole UI.
  void DrawFlatReference();

  struct State;

 private:
  std::unique_ptr<State> state_;
};

// Adds a RenderSystem to `engine` (once; a second call returns the first). Needs a current GL
// context. Returns nullptr, with a log line, when the renderer cannot work in it.
RenderSystem* InstallRender(Engine& engine, RenderSystemDef def = {});

// ---- offscreen frames ----

// A GL context with no display, on EGL's surfaceless platform (Mesa's llvmpipe on a machine
// with no GPU), drawing into a framebuffer object of its own.
class OffscreenContext {
 public:
  // Makes the context current with its framebuffer bound. Null, with the reason in `error`,
  // when EGL or a context cannot be had. With `samples` above 1 the frame is drawn multisampled
  // (smooth edges, for screenshots) and resolved when read; 0 draws straight into the picture.
  static std::unique_ptr<OffscreenContext> Create(int width, int height, std::string& error, int samples = 0);
  ~OffscreenContext();
  OffscreenContext(const OffscreenContext&) = delete;
  OffscreenContext& operator=(const OffscreenContext&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Re-creates the framebuffer at another size (and binds it).
  bool Resize(int width, int height);
  bool MakeCurrent();
  // Waits for the frame to finish and reads it: RGBA, rows top first.
  std::vector<std::uint8_t> ReadPixels();
  // "OpenGL ES 3.2 Mesa ... (llvmpipe ...)".
  std::string Description() const;

 private:
  OffscreenContext() = default;
  struct Egl;
  std::unique_ptr<Egl> egl_;
  unsigned framebuffer_ = 0;  // what the renderer draws into
  unsigned color_ = 0;
  unsigned depth_ = 0;
  unsigned resolved_ = 0;     // multisampled frames are resolved into this one to be read
  unsigned resolvedColor_ = 0;
  int samples_ = 0;
  int width_ = 0;
  int height_ = 0;
};

// Reads the bound framebuffer: RGBA, rows top first.
std::vector<std::uint8_t> ReadFramebuffer(int width, int height);

// Writes RGBA pixels (rows top first) as a PNG. False, with a log line, when it cannot.
bool WritePng(const std::filesystem::path& file, int width, int height,
              const std::vector<std::uint8_t>& pixels);

}  // namespace engine
