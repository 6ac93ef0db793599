#include "engine/startup/startup.h"

#include <gtest/gtest.h>

#include "engine/audio/audio.h"
#include "engine/core/registry.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"

namespace {

// A service left out of start-up shows as scene files whose components are unknown, or as a
// frame in which its system never runs.
TEST(Startup, AnEngineStartedThisWayHasEveryServicesComponentsAndSystems) {
  engine::Engine engine;
  engine::InstallEngineServices(engine);
  for (const char* component : {"Camera", "BoxCollider", "MeshRenderer", "Animator", "AudioSource",
                                "Canvas", "LocalizedText", "PlaneTracker"}) {
    EXPECT_NE(engine::Registry::Find(component), nullptr) << component;
  }
  EXPECT_NE(engine.System<engine::TweenSystem>(), nullptr);
  EXPECT_NE(engine.System<engine::AudioSystem>(), nullptr);
  EXPECT_NE(engine.System<engine::UiSystem>(), nullptr);
}

}  // namespace
