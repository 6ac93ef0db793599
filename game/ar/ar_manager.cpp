/*
 * Switches a scene to one of two AR set-ups and keeps hold of the matching loader. Everything
 * happens once, in the creation hook, which takes the back-end as it stands without checking that
 * it is final, so a later change of choice does not reach this scene.
 */
#include "game/ar/ar_manager.h"

#include "engine/core/scene_object.h"
#include "game/ar/ar_capabilities.h"
#include "game/ar/ar_manager_loader.h"
#include "game/ar/vuforia_manager_loader.h"

namespace game {

namespace {

void SetActiveIfSet(const engine::Ref<engine::SceneObject>& root, bool active) {
  if (engine::SceneObject* object = root.Get()) object->SetActive(active);
}

}  // namespace

void ARManager::Describe(engine::TypeBuilder<ARManager>& type) {
  type.Field("ARFoundationSetup", &ARManager::ARFoundationSetup).Field("VuforiaSetup", &ARManager::VuforiaSetup);
}

IARManagerLoader* ARManager::ActiveManagerLoader() const {
  // The two loader types are stored as a plain Component, so the interface is recovered by a cast,
  // which turns null into null.
  return dynamic_cast<IARManagerLoader*>(activeManagerLoader_.Get());
}

void ARManager::OnCreate() {
  const ARCapabilities* capabilities = ARCapabilities::Instance();
  const ARPlatforms platform = capabilities ? capabilities->ARPlatform() : ARPlatforms::NONE;
  switch (platform) {
    case ARPlatforms::AR_FOUNDATION:
      SetActiveIfSet(VuforiaSetup, false);
      SetActiveIfSet(ARFoundationSetup, true);
      if (engine::SceneObject* root = ARFoundationSetup.Get()) {
        activeManagerLoader_ = engine::Ref<engine::Component>(root->GetComponentInChildren<ARManagerLoader>());
      }
      break;
    case ARPlatforms::VUFORIA:
    case ARPlatforms::VUFORIA_NO_GROUND_PLANE:
      SetActiveIfSet(ARFoundationSetup, false);
      SetActiveIfSet(VuforiaSetup, true);
      if (engine::SceneObject* root = VuforiaSetup.Get()) {
        // Looks on the root alone, whereas the plane branch also searches its children.
        activeManagerLoader_ = engine::Ref<engine::Component>(root->GetComponent<VuforiaManagerLoader>());
      }
      break;
    default:
      break;
  }
  // Set even when no loader was found, so callers must still check ActiveManagerLoader() for
  // nullptr.
  ready_ = true;
}

}  // namespace game
