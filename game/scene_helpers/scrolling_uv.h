// ScrollingUV: scrolls a texture of its object's material at a constant rate (running water, a
// drifting sky).
//
// After every frame's updates the offset grows by `uvAnimationRate` x frame time, and the mesh
// renderer on the same object, when it is switched on, shows its material `materialIndex` with
// that offset on the texture `textureName`. The offset keeps growing while the renderer is off
// (switched on again, the texture jumps to where it would have got to) and is never wrapped.
// It changes this renderer's own material only, never the one other objects share.
// An object with no mesh renderer, a material index out of range or a texture name the
// material does not have is bad scene content: it is logged once, naming the object and the
// scene, and the offset goes on counting.
#pragma once

#include <cstdint>
#include <string>

#include <glm/vec2.hpp>

#include "engine/core/component.h"
#include "engine/core/registry.h"

namespace game {

class ScrollingUV : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<ScrollingUV>& type);

  // Which of the renderer's materials to scroll.
  std::int32_t materialIndex = 0;
  // Texture offset change per second of game time.
  glm::vec2 uvAnimationRate{1.0f, 0.0f};
  // The material's texture property to offset ("_MainTex": the main texture).
  std::string textureName = "_MainTex";
  // The offset so far.
  glm::vec2 uvOffset{0.0f, 0.0f};

 protected:
  void OnLateUpdate() override;

 private:
  bool reported_ = false;
};

}  // namespace game
