#include "game/shell/locked_badge.h"

#include <cmath>

#include <glm/gtc/constants.hpp>

#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/scene_object.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"

namespace game {

void LockedBadge::Describe(engine::TypeBuilder<LockedBadge>& type) {
  type.Field("badge", &LockedBadge::badge)
      .Field("lockedSound", &LockedBadge::lockedSound)
      .Field("soundSource", &LockedBadge::soundSource);
}

bool LockedBadge::Locked() const {
  const engine::Button* button = GetComponent<engine::Button>();
  return button != nullptr && !button->IsInteractable();
}

void LockedBadge::Refresh() {
  engine::SceneObject* shown = badge.Get();
  if (shown == nullptr || GetComponent<engine::Button>() == nullptr) return;
  const bool locked = Locked();
  if (shown->ActiveSelf() != locked) shown->SetActive(locked);
}

// A press on the locked button: the UI hands it to no control (the button is not
// interactable), so the badge looks for itself at what the pointer hit.
void LockedBadge::OnUpdate() {
  if (!engine::Input::PointerDown() || !Locked()) return;
  const engine::UiSystem* ui = engine::UiSystem::Find();
  if (ui == nullptr) return;
  const glm::vec2 point = engine::Input::TouchCount() > 0 ? engine::Input::Touches().front().position
                                                          : engine::Input::PointerPosition();
  for (const engine::SceneObject* at = ui->Raycast(point); at != nullptr; at = at->Parent()) {
    if (at == &Object()) {
      SignalLocked();
      return;
    }
  }
}

void LockedBadge::SignalLocked() {
  engine::UiRect* rect = badge ? badge->GetComponent<engine::UiRect>() : nullptr;
  if (rect != nullptr) {
    if (!Wiggling()) restX_ = rect->anchoredPosition.x;
    wiggleStart_ = engine::Engine::Get().UnscaledTime();
  }
  if (lockedSound.empty()) return;
  engine::AudioSource* source = soundSource.Get();
  if (source == nullptr) return;
  // Looked up on each tap: the lookup logs a clip that is not there.
  if (auto clip = engine::Resources::Load<engine::AudioClip>(lockedSound)) {
    source->SetClip(std::move(clip));
    source->Play();
  }
}

void LockedBadge::OnLateUpdate() {
  Refresh();
  if (!Wiggling()) return;
  engine::UiRect* rect = badge ? badge->GetComponent<engine::UiRect>() : nullptr;
  const auto t = static_cast<float>(engine::Engine::Get().UnscaledTime() - wiggleStart_);
  if (rect == nullptr || t >= kWiggleSeconds) {
    EndWiggle();
    return;
  }
  // Swings that fade out, ending where the badge rests.
  const float progress = t / kWiggleSeconds;
  const float swing = std::sin(glm::two_pi<float>() * kWiggleSwings * progress);
  rect->anchoredPosition.x = restX_ + kWiggleAmplitude * swing * (1.0f - progress);
}

void LockedBadge::EndWiggle() {
  if (!Wiggling()) return;
  wiggleStart_ = -1.0;
  if (engine::UiRect* rect = badge ? badge->GetComponent<engine::UiRect>() : nullptr) {
    rect->anchoredPosition.x = restX_;
  }
}

}  // namespace game
