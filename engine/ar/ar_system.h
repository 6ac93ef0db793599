// The AR service's frame system and the simulated platform session (inside the service only).
#pragma once

#include <map>

#include "engine/ar/ar.h"
#include "engine/camera/geometry.h"
#include "engine/graphics/graphics.h"

namespace engine {

// The platform AR session, simulated over the virtual room.
class SimulatedSession : public ArSession {
 public:
  ArAvailability Availability() const override;
  Routine CheckAvailability() override;
  bool IsCheckRunning() const override { return checkRunning_; }

  std::vector<ArRaycastHit> Raycast(glm::vec2 screenPoint) const override;

  void SetPlaneDetection(bool enabled) override { planeDetection_ = enabled; }
  bool PlaneDetection() const override { return planeDetection_; }
  const std::vector<ArPlane>& Planes() const override { return planes_; }
  void SetPlanesActive(bool active) override;

  void SetPointCloud(bool enabled) override { pointCloud_ = enabled; }
  bool PointCloud() const override { return pointCloud_; }
  const std::vector<glm::vec3>& FeaturePoints() const override { return featurePoints_; }
  void SetFeaturePointsActive(bool active) override { featurePointsActive_ = active; }
  bool FeaturePointsActive() const override { return featurePointsActive_; }

  std::uint64_t AddImageTracking(std::vector<std::string> library, ImagesChangedListener listener) override;
  void RemoveImageTracking(std::uint64_t token) override;

  // One frame of the simulation: the availability check, plane detection, feature points and
  // tracked images. `seconds` of real time.
  void Update(float seconds);
  // A new scene brings a new session: what was found is forgotten (the availability stays).
  void ResetTracking();

 private:
  struct ImageTracking {
    std::uint64_t token = 0;
    std::vector<std::string> library;
    ImagesChangedListener listener;
    std::map<std::string, TrackingState> known;  // reported images and their last state
  };
  void EnsureInitialised() const;
  // Whether the session finds planes, feature points and pictures: not while the availability
  // check runs, never on a device without platform AR.
  bool Tracks() const;
  void DetectPlanes(float seconds);
  void UpdateFeaturePoints();
  void TrackImages(ImageTracking& tracking);

  mutable bool initialised_ = false;
  mutable ArAvailability state_ = ArAvailability::None;
  bool checkRunning_ = false;
  double checkEndsAt_ = 0.0;

  bool planeDetection_ = false;
  std::vector<ArPlane> planes_;
  std::map<std::string, float> lookSeconds_;  // per room surface, while not yet found
  int nextPlaneId_ = 1;

  bool pointCloud_ = false;
  bool featurePointsActive_ = true;
  std::vector<glm::vec3> featurePoints_;

  std::vector<ImageTracking> imageTrackings_;
  std::uint64_t nextToken_ = 1;
};

class ArSystem : public EngineSystem {
 public:
  void AfterUpdate() override;
  void BeforeSceneUnload() override { session.ResetTracking(); }

  SimulatedSession session;
  MarkerEngine markerEngine;
};

// Where the main camera's ray through `screenPoint` meets the horizontal plane at `height`,
// inside the rectangle centred at `center` with `size` along X and Z. None when it misses.
std::optional<float> RayHitsRectangle(const Ray& ray, glm::vec3 center, glm::vec2 size);

// How well a tracker sees a printed picture: within `trackedWidths` picture widths and
// `trackedMaxAngle` degrees of face-on it is seen well, within the looser pair weakly.
struct SightLimits {
  float trackedWidths = 10.0f;
  float limitedWidths = 18.0f;
  float trackedMaxAngle = 60.0f;
  float limitedMaxAngle = 82.0f;
};
enum class Sight { Lost, Weak, Good };
Sight SightOfCard(const RoomCard& card, const SightLimits& limits);

// A drawing of the session's (a detected plane, a feature point): an object of the active
// scene, so it goes with the scene, with one unshadowed mesh of `color`.
SceneObject* CreateDrawing(std::string name, PrimitiveMesh mesh, glm::vec4 color);

// The yaw-only rotation facing along the main camera's forward, level with the ground; identity
// when the camera looks straight down or up (or there is none).
glm::quat LevelRotationAlongView();

}  // namespace engine
