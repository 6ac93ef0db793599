/*
 * Keeps a map from marker name to hidden or shown model and edits it from the image tracker's
 * notifications. OnStart fills the map, OnEnable and OnDisable hold the subscription, and
 * OnTrackedImagesChanged routes each picture to an update or a removal. A picture whose name has
 * no entry in the map changes nothing.
 */
#include "game/ar/ar_multi_prefab_manager.h"

#include <glm/geometric.hpp>

#include "engine/core/engine.h"
#include "engine/core/log.h"

namespace game {

void ARMultiPrefabManager::Describe(engine::TypeBuilder<ARMultiPrefabManager>& type) {
  type.Field("markerPrefabCombos", &ARMultiPrefabManager::markerPrefabCombos);
}

engine::SceneObject* ARMultiPrefabManager::ModelFor(const std::string& marker) const {
  // Uses find, so asking for an unknown marker adds no entry. Null means either no entry or a
  // model that no longer exists.
  auto entry = instantiatedMarkerPrefabCombos.find(marker);
  return entry == instantiatedMarkerPrefabCombos.end() ? nullptr : entry->second.Get();
}

void ARMultiPrefabManager::OnStart() {
  engine::Engine& engine = engine::Engine::Get();
  for (const MarkerPrefab& pair : markerPrefabCombos) {
    if (!pair.prefab) {
      engine::Log::Warning("ar: '{}': marker '{}' has no model template", Object().Name(), pair.marker);
      continue;
    }
    for (const engine::Ref<engine::SceneObject>& root : pair.prefab->assetRoots) {
      if (engine::SceneObject* asset = root.Get()) asset->SetActive(false);
    }
    // Built under a hidden holder, so the model's hooks wait until it is first shown.
    engine::SceneObject* holder = engine.CreateObject("ModelHolder");
    holder->SetActive(false);
    engine::SceneObject* model = pair.prefab->Instantiate(glm::vec3{0.0f}, glm::quat(1.0f, 0.0f, 0.0f, 0.0f), holder);
    if (model != nullptr) {
      // The order matters: the model is switched off itself before it leaves the hidden holder, or
      // it would become active on leaving, and it leaves before the holder is destroyed.
      model->SetActive(false);
      model->GetTransform().SetParent(nullptr, true);
      model->SetName(pair.marker);
      instantiatedMarkerPrefabCombos[pair.marker] = model->Self();
    }
    engine.Destroy(holder);
  }
}

void ARMultiPrefabManager::OnEnable() {
  m_TrackedImageManager = engine::Ref<engine::ImageTracker>(GetComponent<engine::ImageTracker>());
  // Zero means not subscribed, so enabling again cannot register the callback twice.
  if (engine::ImageTracker* tracker = m_TrackedImageManager.Get(); tracker != nullptr && subscription_ == 0) {
    subscription_ = tracker->Subscribe(
        [this](const engine::TrackedImagesChangedEventArgs& eventArgs) { OnTrackedImagesChanged(eventArgs); });
  }
}

void ARMultiPrefabManager::OnDisable() {
  if (engine::ImageTracker* tracker = m_TrackedImageManager.Get(); tracker != nullptr && subscription_ != 0) {
    tracker->Unsubscribe(subscription_);
  }
  // Cleared even if the tracker is gone, so the next OnEnable can subscribe again.
  subscription_ = 0;
}

void ARMultiPrefabManager::OnTrackedImagesChanged(const engine::TrackedImagesChangedEventArgs& eventArgs) {
  // Removals run last, so a picture that is both updated and removed in one notification ends up
  // removed.
  for (const engine::TrackedImage& image : eventArgs.added) UpdateObject(image);
  for (const engine::TrackedImage& image : eventArgs.updated) UpdateObject(image);
  for (const engine::TrackedImage& image : eventArgs.removed) RemoveInstantiatedObject(image);
}

void ARMultiPrefabManager::UpdateObject(const engine::TrackedImage& trackedImage) {
  // Comes first because a true result has already hidden this picture's own model.
  if (GameObjectInSamePosition(trackedImage)) return;
  engine::SceneObject* model = ModelFor(trackedImage.referenceName);
  if (model == nullptr) return;
  if (trackedImage.trackingState == engine::TrackingState::Tracking) {
    model->GetTransform().SetPosition(trackedImage.pose.position);
    model->GetTransform().SetRotation(trackedImage.pose.rotation);
    model->SetActive(true);
  } else {
    model->SetActive(false);
  }
}

bool ARMultiPrefabManager::GameObjectInSamePosition(const engine::TrackedImage& trackedImage) {
  for (const auto& [marker, entry] : instantiatedMarkerPrefabCombos) {
    const engine::SceneObject* other = entry.Get();
    // A model must not block itself, and hidden models block nobody. With another model shown at x
    // = 0, a picture at x = 0.10 is blocked (0.10 < 0.15), while one at x = 0.20 is not.
    if (marker == trackedImage.referenceName || other == nullptr || !other->ActiveSelf()) continue;
    if (glm::distance(other->GetTransform().Position(), trackedImage.pose.position) < MinDistance) {
      if (engine::SceneObject* own = ModelFor(trackedImage.referenceName)) own->SetActive(false);
      return true;
    }
  }
  return false;
}

void ARMultiPrefabManager::RemoveInstantiatedObject(const engine::TrackedImage& trackedImage) {
  auto entry = instantiatedMarkerPrefabCombos.find(trackedImage.referenceName);
  if (entry == instantiatedMarkerPrefabCombos.end()) return;
  if (engine::SceneObject* model = entry->second.Get()) engine::Engine::Get().Destroy(model);
  // With the entry gone, later notifications for this name find no model to show.
  instantiatedMarkerPrefabCombos.erase(entry);
}

}  // namespace game
