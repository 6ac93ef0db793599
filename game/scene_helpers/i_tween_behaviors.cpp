/*
 * Starts two independent looping tweens on the object, one for position and one for rotation, and
 * then leaves all the motion to the tween service.
 */
#include "game/scene_helpers/i_tween_behaviors.h"

#include <string>

#include "engine/core/scene_object.h"
#include "engine/tween/tween.h"

namespace game {

void ITweenBehaviors::Describe(engine::TypeBuilder<ITweenBehaviors>& type) {
  type.Field("MoveBy", &ITweenBehaviors::MoveBy).Field("RotateBy", &ITweenBehaviors::RotateBy);
}

// The two fields are read only here, so changing them later does not alter tweens already running.
void ITweenBehaviors::OnStart() {
  // The bob is asked for even when off, as a move by nothing: it leaves the object where it is.
  engine::Tween::MoveBy(Object(), engine::TweenParams::FromNamed({
                                      {"y", static_cast<double>(MoveBy ? BOB_HEIGHT : 0.0f)},
                                      {"easeType", std::string("easeInOutSine")},
                                      {"loopType", std::string("pingPong")},
                                      {"time", static_cast<double>(BOB_SECONDS)},
                                  }));
  // Linear easing keeps the speed the same across the seam between loops, where an eased curve
  // would slow down each time. With RotateBy at 1 the object turns 120 degrees a second.
  engine::Tween::RotateBy(Object(), engine::TweenParams::FromNamed({
                                        {"y", static_cast<double>(RotateBy)},
                                        {"easeType", std::string("linear")},
                                        {"loopType", std::string("Loop")},
                                        {"time", static_cast<double>(SPIN_SECONDS)},
                                    }));
}

}  // namespace game
