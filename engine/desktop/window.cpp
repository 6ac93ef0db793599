// The window, its GL context and the engine's display settings.
#include <SDL.h>

#include <chrono>

#include "engine/core/log.h"
#include "engine/desktop/desktop.h"

namespace engine {

namespace {

// Asks for a context: GLES 3.0 first (the phone's API), GL 3.3 core where ES is not available.
SDL_GLContext CreateContext(SDL_Window* window, bool es) {
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, es ? 0 : 3);
  return SDL_GL_CreateContext(window);
}

}  // namespace

bool InitDesktopVideo(std::string& error) {
  // Touches are touches: no mouse events made up from them, and no touches made up from the mouse.
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return true;  // DisplayAvailable found the display
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    error = SDL_GetError();
    return false;
  }
  return true;
}

bool DisplayAvailable(std::string* why) {
  const auto missing = [&](std::string reason) {
    if (why != nullptr) *why = std::move(reason);
    return false;
  };
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return true;
  // A desktop session names its display; without one there is nothing to probe (and SDL's
  // Wayland probe would only print an error about the runtime folder).
  const auto named = [](const char* variable) {
    const char* value = SDL_getenv(variable);
    return value != nullptr && *value != '\0';
  };
  if (!named("DISPLAY") && !named("WAYLAND_DISPLAY") && !named("SDL_VIDEODRIVER")) {
    return missing("no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    return missing(fmt::format("no display could be opened ({})", SDL_GetError()));
  }
  // With no display SDL falls back to its offscreen driver, which shows nothing: that is no
  // desktop, unless it was asked for by name (SDL_VIDEODRIVER=offscreen, as benchmarks do).
  const std::string_view driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
  const char* requested = SDL_getenv("SDL_VIDEODRIVER");
  const bool invisible = driver == "offscreen" || driver == "dummy";
  if (invisible && (requested == nullptr || driver != requested)) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return missing(fmt::format("no display could be opened (SDL offers only its invisible '{}' driver)", driver));
  }
  // A display found stays open for the window that follows (ShutdownDesktop closes it), which
  // spares the game connecting to it twice at start.
  return true;
}

void ShutdownDesktop() { SDL_Quit(); }

std::unique_ptr<DesktopWindow> DesktopWindow::Open(const WindowDef& def, std::string& error) {
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  // Soft edges on the round shapes, where the driver offers it.
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
  SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 4);

  std::unique_ptr<DesktopWindow> window(new DesktopWindow());
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (def.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window->window_ = SDL_CreateWindow(def.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, def.width,
                                     def.height, flags);
  if (window->window_ == nullptr) {
    // Without multisampling, then.
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
    window->window_ = SDL_CreateWindow(def.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, def.width,
                                       def.height, flags);
  }
  if (window->window_ == nullptr) {
    error = fmt::format("cannot open a window: {}", SDL_GetError());
    return nullptr;
  }
  SDL_SetWindowMinimumSize(window->window_, 320, 180);
  window->context_ = CreateContext(window->window_, true);
  if (window->context_ == nullptr) window->context_ = CreateContext(window->window_, false);
  if (window->context_ == nullptr) {
    error = fmt::format("no GLES 3.0 or GL 3.3 core context: {}", SDL_GetError());
    return nullptr;
  }
  if (SDL_GL_MakeCurrent(window->window_, window->context_) != 0) {
    error = fmt::format("cannot use the GL context: {}", SDL_GetError());
    return nullptr;
  }
  return window;
}

DesktopWindow::~DesktopWindow() {
  if (context_ != nullptr) {
    SDL_GL_MakeCurrent(window_, nullptr);
    SDL_GL_DeleteContext(context_);
  }
  if (window_ != nullptr) SDL_DestroyWindow(window_);
}

glm::ivec2 DesktopWindow::DrawableSize() const {
  int width = 0;
  int height = 0;
  SDL_GL_GetDrawableSize(window_, &width, &height);
  return {width, height};
}

glm::ivec2 DesktopWindow::WindowSize() const {
  int width = 0;
  int height = 0;
  SDL_GetWindowSize(window_, &width, &height);
  return {width, height};
}

void DesktopWindow::SetIcon(int width, int height, const std::vector<std::uint8_t>& pixels) {
  if (width <= 0 || height <= 0 || pixels.size() < static_cast<std::size_t>(width) * height * 4) return;
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(pixels.data()), width, height, 32,
                                                         width * 4, SDL_PIXELFORMAT_RGBA32);
  if (icon == nullptr) {
    Log::Warning("desktop: cannot make the window icon: {}", SDL_GetError());
    return;
  }
  SDL_SetWindowIcon(window_, icon);
  SDL_FreeSurface(icon);
}

bool DesktopWindow::IsFullscreen() const {
  return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void DesktopWindow::ToggleFullscreen() {
  const Uint32 mode = IsFullscreen() ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (SDL_SetWindowFullscreen(window_, mode) != 0) {
    Log::Warning("desktop: cannot switch fullscreen: {}", SDL_GetError());
  }
}

void DesktopWindow::Present() { SDL_GL_SwapWindow(window_); }

double DesktopWindow::ApplyDisplaySettings(const DisplaySettings& settings) {
  if (applied_ && applied_->targetFrameRate == settings.targetFrameRate &&
      applied_->vSyncCount == settings.vSyncCount && applied_->sleepTimeout == settings.sleepTimeout) {
    return frameSeconds_;
  }
  bool vsync = settings.vSyncCount > 0;
  if (SDL_GL_SetSwapInterval(vsync ? 1 : 0) != 0) {
    Log::Warning("desktop: cannot turn vertical sync {}: {}", vsync ? "on" : "off", SDL_GetError());
    vsync = false;
  }
  // With vertical sync the display paces the frames; without, the target rate does (the
  // platform default without either: 60 frames a second, so an idle menu does not spin a core).
  if (vsync) frameSeconds_ = 0.0;
  else if (settings.targetFrameRate > 0) frameSeconds_ = 1.0 / settings.targetFrameRate;
  else frameSeconds_ = 1.0 / 60.0;
  if (settings.sleepTimeout == -1) SDL_DisableScreenSaver();
  else SDL_EnableScreenSaver();
  applied_ = settings;
  return frameSeconds_;
}

std::string DesktopWindow::Description() const {
  const char* driver = SDL_GetCurrentVideoDriver();
  return fmt::format("SDL video '{}'", driver ? driver : "?");
}

}  // namespace engine
