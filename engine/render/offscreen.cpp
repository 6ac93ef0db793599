// Offscreen frames: an EGL context on Mesa's surfaceless platform drawing into a framebuffer
// object, and the PNG writer for screenshots.
#include <epoxy/egl.h>
#include <epoxy/gl.h>
#include <stb_image_write.h>

#include <algorithm>
#include <cstring>

#include "engine/core/log.h"
#include "engine/render/render.h"

namespace engine {

// The empty handles tell the destructor how far Create got, and so what there is to undo.
struct OffscreenContext::Egl {
  EGLDisplay display = EGL_NO_DISPLAY;
  EGLContext context = EGL_NO_CONTEXT;
};

namespace {

// Looks for a whole word in a space-separated list. A bare strstr would also accept a name that is
// only the beginning of a longer one. A null list, which EGL returns when the query fails, counts
// as having no extensions.
bool HasExtension(const char* list, const char* name) {
  if (list == nullptr) return false;
  const std::size_t length = std::strlen(name);
  for (const char* at = std::strstr(list, name); at != nullptr; at = std::strstr(at + 1, name)) {
    const bool startsWord = at == list || at[-1] == ' ';
    const bool endsWord = at[length] == ' ' || at[length] == '\0';
    if (startsWord && endsWord) return true;
  }
  return false;
}

// A context of the API bound with eglBindAPI: GLES 3.0 or GL 3.3 core.
EGLContext CreateContext(EGLDisplay display, EGLenum api) {
  // The bound API is what eglCreateContext goes by, so this has to come before it.
  if (eglBindAPI(api) != EGL_TRUE) return EGL_NO_CONTEXT;
  const EGLint renderable = api == EGL_OPENGL_ES_API ? EGL_OPENGL_ES3_BIT : EGL_OPENGL_BIT;
  const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, renderable, EGL_NONE};
  EGLConfig config = nullptr;
  EGLint found = 0;
  if (eglChooseConfig(display, configAttributes, &config, 1, &found) != EGL_TRUE || found == 0) {
    // Surfaceless contexts may do without a config.
    config = EGL_NO_CONFIG_KHR;
  }
  // Name and value pairs, closed by EGL_NONE. The version is 3.0 for ES and 3.3 for desktop GL,
  // and only the latter takes a profile.
  std::vector<EGLint> attributes = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION,
                                    api == EGL_OPENGL_ES_API ? 0 : 3};
  if (api == EGL_OPENGL_API) {
    attributes.insert(attributes.end(), {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT});
  }
  attributes.push_back(EGL_NONE);
  return eglCreateContext(display, config, EGL_NO_CONTEXT, attributes.data());
}

}  // namespace

// Goes from display to context to framebuffer, each step needing the one before. On an early
// return the half-built object is destroyed, and its destructor releases whatever had been made.
std::unique_ptr<OffscreenContext> OffscreenContext::Create(int width, int height, std::string& error, int samples) {
  // Asked without a display, EGL lists what the client library itself supports, which must be
  // known before choosing a platform.
  const char* clientExtensions = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
  if (!HasExtension(clientExtensions, "EGL_MESA_platform_surfaceless") ||
      !HasExtension(clientExtensions, "EGL_EXT_platform_base")) {
    error = "EGL has no surfaceless platform (EGL_MESA_platform_surfaceless)";
    return nullptr;
  }
  std::unique_ptr<OffscreenContext> offscreen(new OffscreenContext());
  // 0 stands for no multisampling throughout the class, so a request for 1 sample is treated the
  // same as none.
  offscreen->samples_ = samples > 1 ? samples : 0;
  offscreen->egl_ = std::make_unique<Egl>();
  Egl& egl = *offscreen->egl_;
  egl.display = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  EGLint major = 0;
  EGLint minor = 0;
  if (egl.display == EGL_NO_DISPLAY || eglInitialize(egl.display, &major, &minor) != EGL_TRUE) {
    error = fmt::format("eglInitialize failed (0x{:04x})", static_cast<unsigned>(eglGetError()));
    // Makes the destructor return at once, as there is no initialised display to terminate.
    egl.display = EGL_NO_DISPLAY;
    return nullptr;
  }
  if (!HasExtension(eglQueryString(egl.display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context")) {
    error = "EGL cannot make a context current without a surface (EGL_KHR_surfaceless_context)";
    return nullptr;
  }
  egl.context = CreateContext(egl.display, EGL_OPENGL_ES_API);
  // Desktop GL is tried only when ES fails, so the error code reported below comes from this
  // second attempt.
  if (egl.context == EGL_NO_CONTEXT) egl.context = CreateContext(egl.display, EGL_OPENGL_API);
  if (egl.context == EGL_NO_CONTEXT) {
    error = fmt::format("no GLES 3.0 or GL 3.3 core context (0x{:04x})", static_cast<unsigned>(eglGetError()));
    return nullptr;
  }
  // There is no framebuffer yet, so this only makes the context current, which the GL calls in
  // Resize depend on.
  if (!offscreen->MakeCurrent()) {
    error = fmt::format("eglMakeCurrent failed (0x{:04x})", static_cast<unsigned>(eglGetError()));
    return nullptr;
  }
  if (!offscreen->Resize(width, height)) {
    error = fmt::format("no {}x{} framebuffer", width, height);
    return nullptr;
  }
  return offscreen;
}

OffscreenContext::~OffscreenContext() {
  if (!egl_ || egl_->display == EGL_NO_DISPLAY) return;
  // GL names can only be deleted with their context current. If that fails they are left to go
  // with the context.
  if (egl_->context != EGL_NO_CONTEXT && MakeCurrent()) {
    for (unsigned framebuffer : {framebuffer_, resolved_}) {
      if (framebuffer != 0) glDeleteFramebuffers(1, &framebuffer);
    }
    for (unsigned renderbuffer : {color_, depth_, resolvedColor_}) {
      if (renderbuffer != 0) glDeleteRenderbuffers(1, &renderbuffer);
    }
  }
  // Released first, because EGL puts off destroying a context for as long as it is current.
  eglMakeCurrent(egl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  if (egl_->context != EGL_NO_CONTEXT) eglDestroyContext(egl_->display, egl_->context);
  eglTerminate(egl_->display);
  eglReleaseThread();
}

bool OffscreenContext::MakeCurrent() {
  if (eglMakeCurrent(egl_->display, EGL_NO_SURFACE, EGL_NO_SURFACE, egl_->context) != EGL_TRUE) return false;
  // Before the first Resize there is nothing of our own to bind.
  if (framebuffer_ != 0) glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  return true;
}

// Keeps the GL names from one call to the next and only gives them new storage, so the attachments
// can be resized any number of times. Needs the context current.
bool OffscreenContext::Resize(int width, int height) {
  if (width <= 0 || height <= 0) return false;
  if (framebuffer_ == 0) glGenFramebuffers(1, &framebuffer_);
  if (color_ == 0) glGenRenderbuffers(1, &color_);
  if (depth_ == 0) glGenRenderbuffers(1, &depth_);
  if (samples_ > 0) {
    GLint most = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &most);
    // The lowered count is kept: asking for 16 where the driver allows 4 leaves samples_ at 4 from
    // then on.
    samples_ = std::min(samples_, static_cast<int>(most));
  }
  glBindRenderbuffer(GL_RENDERBUFFER, color_);
  // With 0 samples this is the same as plain single-sampled storage, so one call serves both
  // cases. Colour and depth must have equal sample counts for the framebuffer to be complete.
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_RGBA8, width, height);
  glBindRenderbuffer(GL_RENDERBUFFER, depth_);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_DEPTH24_STENCIL8, width, height);
  if (samples_ > 0) {
    if (resolved_ == 0) glGenFramebuffers(1, &resolved_);
    if (resolvedColor_ == 0) glGenRenderbuffers(1, &resolvedColor_);
    glBindRenderbuffer(GL_RENDERBUFFER, resolvedColor_);
    // Has the same format and size as the multisampled colour, since ES 3.0 resolves only between
    // matching formats and equal rectangles. No depth is needed, as only colour is copied here.
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glBindFramebuffer(GL_FRAMEBUFFER, resolved_);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolvedColor_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
  }
  // Bound after the resolve target so that it is the one left bound for drawing.
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, depth_);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) return false;
  width_ = width;
  height_ = height;
  // A context first made current without a surface starts with an empty viewport, so it has to be
  // set here.
  glViewport(0, 0, width, height);
  return true;
}

std::vector<std::uint8_t> OffscreenContext::ReadPixels() {
  if (samples_ == 0) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    return ReadFramebuffer(width_, height_);
  }
  // glReadPixels cannot read a multisampled framebuffer, so the samples are first blended into the
  // single-sampled one and read from there.
  glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolved_);
  glBlitFramebuffer(0, 0, width_, height_, 0, 0, width_, height_, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  glBindFramebuffer(GL_FRAMEBUFFER, resolved_);
  auto pixels = ReadFramebuffer(width_, height_);
  // Puts the drawing target back, or the next frame would go into the resolve framebuffer.
  glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
  return pixels;
}

std::string OffscreenContext::Description() const {
  // glGetString gives null when no context is current, hence the "?" below.
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  const auto* renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  return fmt::format("{} ({})", version ? version : "?", renderer ? renderer : "?");
}

// GL returns the bottom row first, so the rows are copied in reverse: with a height of 3, output
// row 0 comes from row 2. The sizes must not be negative, and the bound framebuffer must be
// single-sampled.
std::vector<std::uint8_t> ReadFramebuffer(int width, int height) {
  const auto rowBytes = static_cast<std::size_t>(width) * 4;
  std::vector<std::uint8_t> bottomFirst(rowBytes * static_cast<std::size_t>(height));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, bottomFirst.data());
  std::vector<std::uint8_t> topFirst(bottomFirst.size());
  for (int row = 0; row < height; ++row) {
    std::memcpy(topFirst.data() + static_cast<std::size_t>(row) * rowBytes,
                bottomFirst.data() + static_cast<std::size_t>(height - 1 - row) * rowBytes, rowBytes);
  }
  return topFirst;
}

bool WritePng(const std::filesystem::path& file, int width, int height, const std::vector<std::uint8_t>& pixels) {
  // The size must match exactly, as the PNG writer is given only a pointer and trusts the
  // dimensions: 2 x 2 needs 16 bytes.
  if (width <= 0 || height <= 0 || pixels.size() != static_cast<std::size_t>(width) * height * 4) {
    Log::Error("render: cannot write {}: no picture to write", file.string());
    return false;
  }
  if (stbi_write_png(file.string().c_str(), width, height, 4, pixels.data(), width * 4) == 0) {
    Log::Error("render: cannot write {}", file.string());
    return false;
  }
  return true;
}

}  // namespace engine
