// ARObjectPlacementManager: places the diorama on a detected plane where the child taps the
// placement indicator, and tells level logic every frame whether the diorama is in view.
//
// Starts disabled; the ARManagerLoader beside it enables it. Until placement, a soft ring (the
// PlacementIndicator) sits on the plane under the screen centre, facing the way the phone
// looks; a tap on the indicator's "VirtualMarker" collider places the diorama there, switches
// off the plane and feature-point drawings and sends Visible. From then on, at the end of
// every frame, it sends Visible while the diorama's flat footprint meets the camera's view,
// else None. In the development editor the diorama stays where the scene put it and the events
// flow from the first frame.
#pragma once

#include "engine/ar/ar.h"
#include "engine/core/component.h"
#include "engine/core/registry.h"
#include "game/ar/i_ar_custom_event_dispatcher.h"

namespace game {

class ARObjectPlacementManager : public engine::Component, public IARCustomEventDispatcher {
 public:
  engine::Ref<engine::SceneObject> PlacementIndicator;  // its look (renderer) and its tap collider
  engine::Ref<engine::SceneObject> ObjectToPlace;       // the diorama root

  static void Describe(engine::TypeBuilder<ARObjectPlacementManager>& type);

  void AddEventListener(const VisibilityHandler& handler) override { trackedImagesChanged.Add(handler); }
  void RemoveEventListener(const VisibilityHandler& handler) override { trackedImagesChanged.Remove(handler); }
  void Dispatch(VisibilityState eventArgs) override { trackedImagesChanged.Invoke(eventArgs); }

  // For tests and tools: whether the diorama has been placed.
  bool ObjectPlaced() const { return objectPlaced; }

 protected:
  void OnStart() override;
  void OnUpdate() override;

 private:
  void UpdatePlacementPose();
  void UpdatePlacementIndicator();
  void PlaceObject();
  void DisablePlanes();
  void DisablePointCloud();
  engine::Routine CheckVisibility();

  engine::Ref<engine::PlaneRaycaster> raycastManager;
  engine::Pose placementPose;
  bool placementPoseIsValid = false;
  bool objectPlaced = false;
  VisibilityEvent trackedImagesChanged;
};

}  // namespace game
