#include "game/ar/ar_object_placement_manager.h"

#include <glm/geometric.hpp>

#include "engine/camera/camera.h"
#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/graphics/graphics.h"
#include "engine/physics/physics.h"
#include "engine/scene/scene.h"
#include "game/story/story_table.h"

namespace game {

namespace {

constexpr float kTapRayLength = 9999.0f;
constexpr const char* kIndicatorTag = "VirtualMarker";
// Where a diorama that runs on until placed waits, out of every view.
const glm::vec3 kFarAway{9999.0f, 9999.0f, 9999.0f};

// The rotation looking along `direction` with world up; identity for a zero direction.
glm::quat LookRotation(glm::vec3 direction) {
  if (glm::length(direction) < 1e-6f) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  return glm::quatLookAtLH(glm::normalize(direction), glm::vec3{0.0f, 1.0f, 0.0f});
}

}  // namespace

void ARObjectPlacementManager::Describe(engine::TypeBuilder<ARObjectPlacementManager>& type) {
  type.Field("PlacementIndicator", &ARObjectPlacementManager::PlacementIndicator)
      .Field("ObjectToPlace", &ARObjectPlacementManager::ObjectToPlace);
}

void ARObjectPlacementManager::OnStart() {
  raycastManager = engine::Ref<engine::PlaneRaycaster>(GetComponent<engine::PlaneRaycaster>());
  engine::Engine& engine = engine::Engine::Get();
  if (engine.IsEditor()) {
    objectPlaced = true;
  } else {
    // The session's world starts where the phone is.
    if (engine::Camera* camera = engine::Camera::Main()) {
      camera->GetTransform().SetPosition(glm::vec3{0.0f});
      camera->GetTransform().SetRotation(glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    }
    if (engine::SceneObject* diorama = ObjectToPlace.Get()) {
      if (StorySceneOrDefault(engine.Scenes().ActiveSceneName()).diorama.runsFarAwayUntilPlaced) {
        diorama->GetTransform().SetPosition(kFarAway);
      } else {
        diorama->SetActive(false);
      }
    }
  }
  if (auto* planes = GetComponent<engine::PlaneTracker>()) planes->SetEnabled(true);
  if (auto* points = GetComponent<engine::PointCloudTracker>()) points->SetEnabled(true);
  StartRoutine(CheckVisibility(), "CheckVisibility");
}

void ARObjectPlacementManager::OnUpdate() {
  if (objectPlaced) return;
  UpdatePlacementPose();
  UpdatePlacementIndicator();
  if (!placementPoseIsValid) return;

  // With touches, only the first one counts; without, the primary pointer.
  const auto& touches = engine::Input::Touches();
  const bool pressed = !touches.empty() ? touches.front().phase == engine::TouchPhase::Began
                                        : engine::Input::PointerDown();
  if (!pressed) return;
  engine::Camera* camera = engine::Camera::Main();
  if (camera == nullptr) return;
  const glm::vec2 point = !touches.empty() ? touches.front().position : engine::Input::PointerPosition();
  // The indicator has just moved; a query made earlier this frame would leave its collider
  // where it stood the frame before.
  engine::Physics::SyncTransforms();
  engine::RaycastHit hit;
  if (engine::Physics::Raycast(camera->ScreenPointToRay(point), hit, kTapRayLength) && hit.object != nullptr &&
      hit.object->CompareTag(kIndicatorTag)) {
    PlaceObject();
  }
}

void ARObjectPlacementManager::UpdatePlacementPose() {
  engine::Camera* camera = engine::Camera::Main();
  engine::PlaneRaycaster* raycaster = raycastManager.Get();
  std::vector<engine::ArRaycastHit> hits;
  if (camera != nullptr && raycaster != nullptr) {
    const glm::vec3 screenCenter = camera->ViewportToScreenPoint({0.5f, 0.5f, 0.0f});
    raycaster->Raycast({screenCenter.x, screenCenter.y}, hits);
  }
  placementPoseIsValid = !hits.empty();
  if (!placementPoseIsValid) return;
  placementPose = hits.front().pose;
  // Upright and facing the way the phone looks, level with the ground. Looking straight down
  // gives a zero direction, whose look rotation is the identity.
  const glm::vec3 forward = camera->GetTransform().Forward();
  placementPose.rotation = LookRotation({forward.x, 0.0f, forward.z});
}

void ARObjectPlacementManager::UpdatePlacementIndicator() {
  engine::SceneObject* indicator = PlacementIndicator.Get();
  if (indicator == nullptr) return;
  if (placementPoseIsValid) {
    indicator->SetActive(true);
    indicator->GetTransform().SetPosition(placementPose.position);
    indicator->GetTransform().SetRotation(placementPose.rotation);
  } else {
    indicator->SetActive(false);
  }
}

void ARObjectPlacementManager::PlaceObject() {
  engine::SceneObject* diorama = ObjectToPlace.Get();
  engine::SceneObject* indicator = PlacementIndicator.Get();
  if (diorama != nullptr) {
    diorama->GetTransform().SetPosition(placementPose.position);
    diorama->GetTransform().SetRotation(placementPose.rotation);
    if (indicator != nullptr) diorama->GetTransform().SetParent(indicator, true);
  }
  if (indicator != nullptr) {
    // The indicator's look and tap target go; the diorama, its last child, comes last in the search.
    if (auto* look = indicator->GetComponentInChildren<engine::Renderer>()) look->SetEnabled(false);
    if (auto* target = indicator->GetComponentInChildren<engine::Collider>()) target->SetEnabled(false);
  }
  if (diorama != nullptr) diorama->SetActive(true);
  objectPlaced = true;
  DisablePlanes();
  DisablePointCloud();
  Dispatch(VisibilityState::Visible);
}

void ARObjectPlacementManager::DisablePlanes() {
  if (auto* planes = GetComponent<engine::PlaneTracker>()) {
    planes->SetTrackablesActive(false);
    planes->SetEnabled(false);
  }
}

void ARObjectPlacementManager::DisablePointCloud() {
  if (auto* points = GetComponent<engine::PointCloudTracker>()) {
    points->SetTrackablesActive(false);
    points->SetEnabled(false);
  }
}

engine::Routine ARObjectPlacementManager::CheckVisibility() {
  while (true) {
    engine::SceneObject* diorama = ObjectToPlace.Get();
    engine::Camera* camera = engine::Camera::Main();
    if (objectPlaced && diorama != nullptr && camera != nullptr) {
      // The footprint: a flat box at the pivot's height, as wide and deep as the diorama's scale.
      const glm::vec3 scale = diorama->GetTransform().LocalScale();
      const engine::Bounds footprint =
          engine::Bounds::FromCenterSize(diorama->GetTransform().Position(), {scale.x, 0.0f, scale.z});
      const bool inView = engine::Camera::TestPlanesAABB(camera->FrustumPlanes(), footprint);
      Dispatch(inView ? VisibilityState::Visible : VisibilityState::None);
    }
    co_await engine::EndOfFrame{};
  }
}

}  // namespace game
