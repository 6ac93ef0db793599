// The desktop front end of the game: a window with sound, mouse, touch and the hand-held camera;
// and, for headless runs, the offscreen renderer that takes a screenshot of the last frame.
//
// RunDesktop reads top to bottom: set up (SDL video, the window and its GL context, the engine
// with the renderer and the desktop services, the first scene), the frame loop, tear down (the
// engine before the GL context it draws with, then SDL).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "apps/redhood/game_setup.h"
#include "engine/ar/ar.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/desktop/desktop.h"
#include "engine/graphics/graphics.h"
#include "engine/scene/scene.h"
#include "engine/render/render.h"

namespace redhood {

namespace {

// A frame longer than this (a stall, a dragged window) counts as this long, so the story does
// not jump ahead.
constexpr double kLongestFrameSeconds = 0.1;

// Taken while the program starts, before main: how long the window stays empty is counted from
// here.
const auto kProgramStarted = std::chrono::steady_clock::now();

// The virtual room shows behind the scenes that look at it through an AR back-end; menus and
// story intros have their own backgrounds.
const engine::VirtualRoom* RoomBehindScene() {
  engine::Engine* engine = engine::Engine::Current();
  if (engine == nullptr) return nullptr;
  const bool tracking = engine->FindObjectOfType<engine::PlaneRaycaster>() != nullptr ||
                        engine->FindObjectOfType<engine::PlaneTracker>() != nullptr ||
                        engine->FindObjectOfType<engine::ImageTracker>() != nullptr ||
                        engine->FindObjectOfType<engine::MarkerCamera>() != nullptr;
  return tracking ? &engine::CurrentVirtualRoom() : nullptr;
}

engine::RenderSystemDef RenderDefinition(bool drawEveryFrame) {
  engine::RenderSystemDef def;
  def.room = RoomBehindScene;
  def.drawEveryFrame = drawEveryFrame;
  return def;
}

// The offscreen context of a headless screenshot run: made before the first frame, used for the
// picture after the last one, and never closed. The engine's renderer frees its GL objects when
// the run ends; the context itself goes with the process, so the GL driver is not unloaded
// under allocations it still holds (which the leak checker would report as ours).
engine::OffscreenContext*& HeadlessContext() {
  static engine::OffscreenContext* context = nullptr;
  return context;
}

bool WriteScreenshot(const std::string& file, int width, int height, const std::vector<std::uint8_t>& pixels) {
  if (!engine::WritePng(file, width, height, pixels)) {
    std::fprintf(stderr, "redhood: cannot write the screenshot '%s'\n", file.c_str());
    return false;
  }
  std::printf("screenshot: %s (%dx%d)\n", file.c_str(), width, height);
  return true;
}

}  // namespace

bool HasDesktop(std::string& why) { return engine::DisplayAvailable(&why); }

void PrepareHeadless(engine::Harness& harness, const Options& options) {
  if (!options.screenshot && !options.screenshotEvery) return;
  std::string error;
  // Four samples a pixel: the picture is drawn once, so smooth edges cost little.
  HeadlessContext() = engine::OffscreenContext::Create(options.width, options.height, error, 4).release();
  if (!HeadlessContext()) {
    std::fprintf(stderr, "redhood: no offscreen frames on this machine: %s\n", error.c_str());
    return;
  }
  // Only the frames asked for are drawn (the last one in FinishHeadless, the autoplay's
  // pictures in WriteHeadlessFrame): the run keeps its headless speed.
  if (engine::InstallRender(harness.GetEngine(), RenderDefinition(false)) == nullptr) {
    std::fprintf(stderr, "redhood: the renderer cannot work offscreen here\n");
  }
}

bool WriteHeadlessFrame(const std::string& file) {
  engine::RenderSystem* renderer = engine::RenderSystem::Find();
  engine::OffscreenContext* context = HeadlessContext();
  if (renderer == nullptr || context == nullptr) return false;
  renderer->DrawFrame();
  return engine::WritePng(file, context->Width(), context->Height(), context->ReadPixels());
}

int FinishHeadless(engine::Harness&, const Options& options) {
  if (!options.screenshot) return 0;
  engine::RenderSystem* renderer = engine::RenderSystem::Find();
  engine::OffscreenContext* context = HeadlessContext();
  if (renderer == nullptr || context == nullptr) {
    std::fprintf(stderr, "redhood: no screenshot: offscreen rendering is not available\n");
    return 2;
  }
  renderer->DrawFrame();
  return WriteScreenshot(*options.screenshot, context->Width(), context->Height(), context->ReadPixels()) ? 0 : 1;
}

int RunDesktop(const Options& options) {
  // ---- set up ----
  std::string error;
  if (!engine::InitDesktopVideo(error)) {
    std::fprintf(stderr, "redhood: no display: %s\n", error.c_str());
    return 1;
  }
  auto window = engine::DesktopWindow::Open({"Red Hood", options.width, options.height, options.fullscreen}, error);
  if (!window) {
    std::fprintf(stderr, "redhood: %s\n", error.c_str());
    engine::ShutdownDesktop();
    return 1;
  }
  auto harness = std::make_unique<engine::Harness>(HarnessOptionsFor(options));
  engine::Engine& engine = harness->GetEngine();
  glm::ivec2 size = window->DrawableSize();
  engine::Screen::SetSize(size.x, size.y);
  if (engine::InstallRender(engine, RenderDefinition(true)) == nullptr) {
    std::fprintf(stderr, "redhood: the renderer cannot work with this display's GL\n");
    harness.reset();
    window.reset();
    engine::ShutdownDesktop();
    return 1;
  }
  engine::InstallDesktop(engine);
  if (!StartGame(*harness, options)) {
    harness.reset();
    window.reset();
    engine::ShutdownDesktop();
    return 1;
  }
  if (auto icon = engine::Resources::Load<engine::Texture>("Icons/redhood")) {
    // Textures keep their rows bottom first; the window wants them top first.
    const std::size_t row = static_cast<std::size_t>(icon->width) * 4;
    std::vector<std::uint8_t> topFirst(icon->pixels.size());
    for (int y = 0; y < icon->height; ++y) {
      std::copy_n(icon->pixels.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(y)), row,
                  topFirst.begin() + static_cast<std::ptrdiff_t>(row * static_cast<std::size_t>(icon->height - 1 - y)));
    }
    window->SetIcon(icon->width, icon->height, topFirst);
  }
  engine::EventRouter events(*window);

  // ---- the frame loop ----
  using Clock = std::chrono::steady_clock;
  const long long frameLimit = options.frameLimit.value_or(-1);
  auto last = Clock::now();
  int exitCode = 0;
  for (long long frame = 0; frameLimit < 0 || frame < frameLimit; ++frame) {
    const auto frameStart = Clock::now();
    const engine::EventResult result = events.Poll();
    if (result.quit) break;
    if (result.resized) {
      size = window->DrawableSize();
      engine::Screen::SetSize(size.x, size.y);
    }
    const double pacing = window->ApplyDisplaySettings(engine.Display());
    const double dt = std::min(std::chrono::duration<double>(frameStart - last).count(), kLongestFrameSeconds);
    last = frameStart;
    engine.Step(frame == 0 ? 0.0 : dt);
    if (GameCannotGoOn(*harness)) {
      exitCode = 1;
      break;
    }
    if (options.screenshot && frame + 1 == frameLimit) {
      if (!WriteScreenshot(*options.screenshot, size.x, size.y, engine::ReadFramebuffer(size.x, size.y))) exitCode = 1;
    }
    window->Present();
    if (frame == 0) {
      const double waited = std::chrono::duration<double, std::milli>(Clock::now() - kProgramStarted).count();
      engine::Log::Info("desktop: first frame on screen {:.0f} ms after start", waited);
    }
    if (pacing > 0.0) {
      std::this_thread::sleep_until(frameStart + std::chrono::duration_cast<Clock::duration>(
                                                     std::chrono::duration<double>(pacing)));
    }
  }

  // ---- tear down ----
  harness.reset();  // the renderer frees its GL objects while the context lives
  window.reset();
  engine::ShutdownDesktop();
  return exitCode;
}

}  // namespace redhood
