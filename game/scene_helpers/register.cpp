/*
 * Enters the four scene helper components in the engine's registry, each under a string equal to
 * its class name.
 */
#include "game/scene_helpers/register.h"

#include "engine/core/registry.h"
#include "game/scene_helpers/camera_tracker.h"
#include "game/scene_helpers/i_tween_behaviors.h"
#include "game/scene_helpers/scrolling_uv.h"
#include "game/scene_helpers/smooth_look_at.h"

namespace game {

void RegisterSceneHelpersComponents() {
  // Renaming a class leaves its string as it was.
  engine::Registry::Register<CameraTracker>("CameraTracker");
  engine::Registry::Register<SmoothLookAt>("SmoothLookAt");
  engine::Registry::Register<ScrollingUV>("ScrollingUV");
  engine::Registry::Register<ITweenBehaviors>("ITweenBehaviors");
}

}  // namespace game
