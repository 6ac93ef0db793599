// ARMultiPrefabManager: shows a model on each printed picture of the puzzle box.
//
// Sits with the platform session's ImageTracker. On its first frame it builds one hidden model
// per marker (named after the marker; a later pair with the same marker wins). Each change
// notification of the tracker then shows a model on its picture while the picture is tracked,
// hides it when tracking weakens or is lost, and hides a model whose picture lies within
// MinDistance of another marker's model that is already shown. A removed picture's model is
// destroyed.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "engine/ar/ar.h"
#include "engine/core/component.h"
#include "engine/core/registry.h"
#include "game/ar/marker_prefab.h"

namespace game {

class ARMultiPrefabManager : public engine::Component {
 public:
  // World units (metres in the AR view) below which a picture counts as lying on another
  // marker's shown model.
  static constexpr float MinDistance = 0.15f;

  std::vector<MarkerPrefab> markerPrefabCombos;

  static void Describe(engine::TypeBuilder<ARMultiPrefabManager>& type);

  void OnTrackedImagesChanged(const engine::TrackedImagesChangedEventArgs& eventArgs);
  // The model shown for `marker`, or nullptr (for tests and tools).
  engine::SceneObject* ModelFor(const std::string& marker) const;

 protected:
  void OnStart() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void UpdateObject(const engine::TrackedImage& trackedImage);
  void RemoveInstantiatedObject(const engine::TrackedImage& trackedImage);
  bool GameObjectInSamePosition(const engine::TrackedImage& trackedImage);

  engine::Ref<engine::ImageTracker> m_TrackedImageManager;
  std::uint64_t subscription_ = 0;
  std::map<std::string, engine::Ref<engine::SceneObject>> instantiatedMarkerPrefabCombos;
};

}  // namespace game
