// The desktop front end of a build without one: headless runs only.
#include <cstdio>

#include "apps/redhood/game_setup.h"

namespace redhood {

void PrepareHeadless(engine::Harness&, const Options&) {}

int FinishHeadless(engine::Harness&, const Options& options) {
  if (options.screenshot) {
    std::fprintf(stderr, "redhood: this build has no renderer; --screenshot is not available\n");
    return 2;
  }
  return 0;
}

bool WriteHeadlessFrame(const std::string&) { return false; }

bool HasDesktop(std::string& why) {
  why = "this build has no window (built with REDHOOD_DESKTOP=OFF)";
  return false;
}
int RunDesktop(const Options&) { return 1; }

}  // namespace redhood
