// CameraTracker: makes its object trail the main camera's position smoothly.
//
// Each frame the object closes a share of the distance to the camera: frame time x 5 of it (at
// 60 frames a second about 8 %), and all of it on a frame of 0.2 s or more. Only the position
// follows; the rotation is left alone. The story scenes put it on "CameraTracker", whose audio
// source plays the voices, so the voices come from where the viewer stands.
#pragma once

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/registry.h"

namespace engine {
class Camera;
}

namespace game {

class CameraTracker : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<CameraTracker>& type);

  // How fast the object closes on the camera: this share of the distance per second.
  static constexpr float FOLLOW_RATE = 5.0f;

  // The main camera, taken on the first frame; taken again whenever it is gone (an AR set-up
  // that brings its camera up late, or replaces it).
  engine::Ref<engine::Camera> activeMainCamera;

 protected:
  void OnStart() override;
  void OnUpdate() override;
};

}  // namespace game
