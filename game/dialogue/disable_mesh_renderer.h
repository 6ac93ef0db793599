// DisableMeshRenderer: hides a tale character while its collider is inside a tiny sphere around
// this object, and shows it again when it leaves.
//
// Only objects tagged as one of the five characters are hidden, and never the dialogue markers
// or dialogue colliders, whatever their tag. Only rendering changes: the character's colliders,
// animators and behaviours go on, so it can still be tapped while hidden.
#pragma once

#include <array>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/registry.h"

namespace engine {
class Collider;
}

namespace game {

class DisableMeshRenderer : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<DisableMeshRenderer>& type);

  // Radius of the watched sphere, in world units.
  float overlapRadius = 0.011f;
  static constexpr std::array<std::string_view, 5> tags = {"RRH", "Wolf", "Mother", "Hunter",
                                                           "GrandMother"};
  static constexpr std::array<std::string_view, 2> dialogueComponentNames = {"DialogueMarker",
                                                                             "DialogueCollider"};

  // The colliders that were inside the sphere at the last check, in the order they entered.
  const std::vector<engine::Ref<engine::Collider>>& EnteredColliders() const {
    return enteredColliders;
  }

 protected:
  void OnUpdate() override;

 private:
  void TriggerEnter(engine::Collider& other);
  void TriggerExit(engine::Collider& other);
  static bool shouldDisableRenderersOnCollider(const engine::Collider& collider);
  static void SetRenderersEnabled(engine::Collider& collider, bool enabled);

  std::vector<engine::Ref<engine::Collider>> enteredColliders;
};

}  // namespace game
