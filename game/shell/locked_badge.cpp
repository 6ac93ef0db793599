#include "game/shell/locked_badge.h"

#include "engine/core/scene_object.h"
#include "engine/ui/ui.h"

namespace game {

void LockedBadge::Describe(engine::TypeBuilder<LockedBadge>& type) { type.Field("badge", &LockedBadge::badge); }

void LockedBadge::Refresh() {
  engine::SceneObject* shown = badge.Get();
  const engine::Button* button = GetComponent<engine::Button>();
  if (shown == nullptr || button == nullptr) return;
  const bool locked = !button->IsInteractable();
  if (shown->ActiveSelf() != locked) shown->SetActive(locked);
}

}  // namespace game
