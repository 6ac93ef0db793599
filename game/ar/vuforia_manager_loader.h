// VuforiaManagerLoader: the marker-engine set-up's loader and visibility dispatcher.
//
// Sits on the root of the marker-engine set-up. On creation, on a marker back-end, it hangs
// the diorama under the right anchor: the ground-plane stage (with ground-plane support; the
// plane finder then puts the stage where the child taps the floor) or the printed marker's
// image target (at twice its scene scale). It enables the AR camera, which runs the marker
// engine, and turns the chosen trackable's status reports into visibility events: Visible for
// detected, tracked and extended tracked; None for no pose and limited.
#pragma once

#include "engine/ar/ar.h"
#include "engine/core/component.h"
#include "engine/core/registry.h"
#include "game/ar/i_ar_custom_event_dispatcher.h"
#include "game/ar/i_ar_manager_loader.h"

namespace game {

class VuforiaManagerLoader : public engine::Component,
                             public engine::ITrackableStatusListener,
                             public IARManagerLoader,
                             public IARCustomEventDispatcher {
 public:
  engine::Ref<engine::SceneObject> VuforiaGroundPlaneStage;
  engine::Ref<engine::SceneObject> VuforiaPlaneFinder;
  engine::Ref<engine::SceneObject> VuforiaImageTarget;
  engine::Ref<engine::SceneObject> ARCamera;
  engine::Ref<engine::SceneObject> ObjectToPlace;

  static void Describe(engine::TypeBuilder<VuforiaManagerLoader>& type);

  void OnTrackableStateChanged(engine::TrackableStatus previousStatus, engine::TrackableStatus newStatus) override;

  IARCustomEventDispatcher* ActiveAREventDispatcher() const override {
    return const_cast<VuforiaManagerLoader*>(this);
  }
  bool Ready() const override { return ready_; }

  void AddEventListener(const VisibilityHandler& handler) override { trackedImagesChanged.Add(handler); }
  void RemoveEventListener(const VisibilityHandler& handler) override { trackedImagesChanged.Remove(handler); }
  void Dispatch(VisibilityState eventArgs) override { trackedImagesChanged.Invoke(eventArgs); }

  // Bound in the scene to the plane finder's placement notification.
  void OnGameObjectPlaced();

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void ConfigureARObjects();

  bool ready_ = false;
  engine::Ref<engine::Trackable> trackableBehaviour;
  VisibilityEvent trackedImagesChanged;
};

}  // namespace game
