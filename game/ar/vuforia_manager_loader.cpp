/*
 * Picks the diorama's anchor once, in OnCreate, and from then on forwards that anchor's status as
 * visibility events. ConfigureARObjects stores the anchor's trackable, and OnEnable and OnDisable
 * register and unregister this object with it, so creation has to come before enabling. On a
 * platform without the marker engine, OnCreate returns early and the trackable stays unset, so
 * nothing is registered.
 */
#include "game/ar/vuforia_manager_loader.h"

#include "engine/core/scene_object.h"
#include "game/ar/ar_capabilities.h"

namespace game {

namespace {

constexpr float kImageTargetScale = 2.0f;

bool IsMarkerPlatform(ARPlatforms platform) {
  return platform == ARPlatforms::VUFORIA || platform == ARPlatforms::VUFORIA_NO_GROUND_PLANE;
}

// Without a capabilities instance the answer is NONE, which makes OnCreate leave the set-up alone.
ARPlatforms CurrentPlatform() {
  const ARCapabilities* capabilities = ARCapabilities::Instance();
  return capabilities ? capabilities->ARPlatform() : ARPlatforms::NONE;
}

}  // namespace

void VuforiaManagerLoader::Describe(engine::TypeBuilder<VuforiaManagerLoader>& type) {
  type.Field("VuforiaGroundPlaneStage", &VuforiaManagerLoader::VuforiaGroundPlaneStage)
      .Field("VuforiaPlaneFinder", &VuforiaManagerLoader::VuforiaPlaneFinder)
      .Field("VuforiaImageTarget", &VuforiaManagerLoader::VuforiaImageTarget)
      .Field("ARCamera", &VuforiaManagerLoader::ARCamera)
      .Field("ObjectToPlace", &VuforiaManagerLoader::ObjectToPlace)
      .Method("OnGameObjectPlaced", &VuforiaManagerLoader::OnGameObjectPlaced);
}

void VuforiaManagerLoader::OnCreate() {
  if (!IsMarkerPlatform(CurrentPlatform())) return;
  // All four references are required on either marker platform, even the anchor that platform does
  // not use, because ConfigureARObjects dereferences what it needs without checking.
  if (VuforiaGroundPlaneStage && VuforiaPlaneFinder && VuforiaImageTarget && ObjectToPlace) ConfigureARObjects();
  if (engine::SceneObject* camera = ARCamera.Get()) {
    if (auto* markerCamera = camera->GetComponent<engine::MarkerCamera>()) markerCamera->SetEnabled(true);
  }
  ready_ = true;
}

void VuforiaManagerLoader::ConfigureARObjects() {
  engine::SceneObject* diorama = ObjectToPlace.Get();
  switch (CurrentPlatform()) {
    case ARPlatforms::VUFORIA_NO_GROUND_PLANE: {
      engine::SceneObject* target = VuforiaImageTarget.Get();
      // Read before reparenting, which can change the local scale. A diorama with local scale 0.5
      // gets exactly 1.0 under the target.
      const glm::vec3 scale = diorama->GetTransform().LocalScale() * kImageTargetScale;
      diorama->GetTransform().SetParent(target, true);
      diorama->GetTransform().SetLocalScale(scale);
      target->SetActive(true);
      trackableBehaviour = engine::Ref<engine::Trackable>(target->GetComponent<engine::Trackable>());
      break;
    }
    case ARPlatforms::VUFORIA: {
      engine::SceneObject* stage = VuforiaGroundPlaneStage.Get();
      diorama->GetTransform().SetParent(stage, true);
      stage->SetActive(true);
      VuforiaPlaneFinder->SetActive(true);
      trackableBehaviour = engine::Ref<engine::Trackable>(stage->GetComponent<engine::Trackable>());
      break;
    }
    default:
      break;
  }
}

void VuforiaManagerLoader::OnEnable() {
  if (engine::Trackable* trackable = trackableBehaviour.Get()) trackable->RegisterListener(this);
}

void VuforiaManagerLoader::OnDisable() {
  if (engine::Trackable* trackable = trackableBehaviour.Get()) trackable->UnregisterListener(this);
}

void VuforiaManagerLoader::OnTrackableStateChanged(engine::TrackableStatus, engine::TrackableStatus newStatus) {
  // The previous status is ignored, so each report sends an event even if visibility is unchanged:
  // going from Tracked to ExtendedTracked sends Visible again.
  const bool seen = newStatus == engine::TrackableStatus::Detected || newStatus == engine::TrackableStatus::Tracked ||
                    newStatus == engine::TrackableStatus::ExtendedTracked;
  Dispatch(seen ? VisibilityState::Visible : VisibilityState::None);
}

void VuforiaManagerLoader::OnGameObjectPlaced() {
  // The finder is switched off before listeners hear of the placement. Visible is sent here
  // directly, without waiting for a status report from the trackable.
  if (engine::SceneObject* finder = VuforiaPlaneFinder.Get()) finder->SetActive(false);
  Dispatch(VisibilityState::Visible);
}

}  // namespace game
