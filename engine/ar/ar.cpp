/*
 * Steps the simulated session and then the marker engine once per frame, and makes the AR
 * components known to the registry by name.
 */
#include "engine/ar/ar.h"

#include "engine/ar/ar_system.h"

namespace engine {

void ArSystem::AfterUpdate() {
  Engine* engine = Engine::Current();
  session.Update(engine ? engine->UnscaledDeltaTime() : 0.0f);
  markerEngine.Update();
}

void InstallAr(Engine& engine) {
  Registry::Register<PlaneRaycaster>("PlaneRaycaster");
  Registry::Register<PlaneTracker>("PlaneTracker");
  Registry::Register<PointCloudTracker>("PointCloudTracker");
  Registry::Register<ImageTracker>("ImageTracker");
  Registry::Register<MarkerCamera>("MarkerCamera");
  Registry::Register<ImageTarget>("ImageTarget");
  Registry::Register<GroundPlaneStage>("GroundPlaneStage");
  Registry::Register<PlaneFinder>("PlaneFinder");
  // A repeated call keeps the existing system, with its session and marker engine state.
  if (engine.System<ArSystem>() == nullptr) engine.AddSystem<ArSystem>();
}

}  // namespace engine
