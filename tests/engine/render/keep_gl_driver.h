// Keeps Mesa's software driver loaded for the life of a test program, so the leak checker does
// not report what the driver leaves allocated when EGL or SDL unloads it.
#pragma once

#include <dlfcn.h>

namespace engine::testing {

inline void KeepGlDriverLoaded() {
  static const bool loaded = [] {
    for (const char* driver : {"/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", "/usr/lib/aarch64-linux-gnu/dri/swrast_dri.so",
                               "/usr/lib/x86_64-linux-gnu/libEGL_mesa.so.0", "/usr/lib/aarch64-linux-gnu/libEGL_mesa.so.0"}) {
      dlopen(driver, RTLD_NOW | RTLD_NODELETE);
    }
    return true;
  }();
  (void)loaded;
}

}  // namespace engine::testing
