/*
 * Turns a polled sphere overlap into enter and exit events that switch renderers off and on.
 * OnUpdate compares the colliders found now with the list remembered from earlier updates, reports
 * the newcomers, then drops and reports those that have left. Both events pass through the same
 * tag and name test, so a collider ignored on entry is ignored on exit too.
 */
#include "game/dialogue/disable_mesh_renderer.h"

#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/graphics/graphics.h"
#include "engine/physics/physics.h"

namespace game {

void DisableMeshRenderer::Describe(engine::TypeBuilder<DisableMeshRenderer>& type) {
  type.Field("overlapRadius", &DisableMeshRenderer::overlapRadius);
}

void DisableMeshRenderer::OnUpdate() {
  const std::vector<engine::Collider*> overlaps = engine::Physics::OverlapSphere(
      GetTransform().Position(), overlapRadius, engine::kAllLayers);
  for (engine::Collider* collider : overlaps) {
    const engine::Ref<engine::Collider> entered(collider);
    // Only a collider not yet remembered counts as entering, so its renderers are switched off
    // once and not again on later updates while it stays inside.
    if (std::find(enteredColliders.begin(), enteredColliders.end(), entered) == enteredColliders.end()) {
      enteredColliders.push_back(entered);
      TriggerEnter(*collider);
    }
  }
  // A collider destroyed while inside is simply forgotten: its renderers went with it, or
  // belong to an object that no longer has this collider.
  std::vector<engine::Ref<engine::Collider>> left;
  std::erase_if(enteredColliders, [&](const engine::Ref<engine::Collider>& entered) {
    engine::Collider* collider = entered.Get();
    if (collider == nullptr) return true;
    if (std::find(overlaps.begin(), overlaps.end(), collider) != overlaps.end()) return false;
    left.push_back(entered);
    return true;
  });
  // Exits are reported only after the list has been pruned, and the handle is resolved again here.
  for (const auto& collider : left) {
    if (engine::Collider* gone = collider.Get()) TriggerExit(*gone);
  }
}

void DisableMeshRenderer::TriggerEnter(engine::Collider& other) {
  if (shouldDisableRenderersOnCollider(other)) SetRenderersEnabled(other, false);
}

void DisableMeshRenderer::TriggerExit(engine::Collider& other) {
  if (shouldDisableRenderersOnCollider(other)) SetRenderersEnabled(other, true);
}

bool DisableMeshRenderer::shouldDisableRenderersOnCollider(const engine::Collider& collider) {
  const engine::SceneObject& object = collider.Object();
  const bool tagged = std::find(tags.begin(), tags.end(), object.Tag()) != tags.end();
  const bool dialoguePart = std::find(dialogueComponentNames.begin(), dialogueComponentNames.end(),
                                      object.Name()) != dialogueComponentNames.end();
  // The tag and name are those of the collider's own object: one tagged "Wolf" but named
  // "DialogueCollider" gives true and true, hence false, and is left alone.
  return tagged && !dialoguePart;
}

void DisableMeshRenderer::SetRenderersEnabled(engine::Collider& collider, bool enabled) {
  for (engine::Renderer* renderer :
       collider.Object().GetComponentsInChildren<engine::Renderer>(/*includeInactive=*/true)) {
    renderer->SetEnabled(enabled);
  }
}

}  // namespace game
