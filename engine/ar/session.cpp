// The simulated platform AR session and its scene components. Contents:
//   1. seeing the room through the main camera
//   2. availability and its check
//   3. plane detection, raycasts, feature points
//   4. tracked images
//   5. components: PlaneRaycaster, PlaneTracker, PointCloudTracker, ImageTracker
#include <algorithm>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/ar/ar_system.h"
#include "engine/camera/camera.h"
#include "engine/graphics/graphics.h"

namespace engine {

namespace {

// How far the phone sees a surface well enough to map it, metres.
constexpr float kSurfaceMappingRange = 4.0f;
// The session's image tracker sees pictures a little further than the marker engine.
constexpr SightLimits kImageTrackerSight{10.0f, 18.0f, 60.0f, 82.0f};
// UpdateFeaturePoints tries four times this many candidates on each surface, 96 in all, and keeps
// those in view and near.
constexpr int kFeaturePointsPerSurface = 24;
// A limit for the whole room, not per surface: surfaces early in the room's list use it up first.
constexpr std::size_t kMostFeaturePoints = 64;

// Planes and cards lie flat in their own space, so rotating this vector by a pose gives the
// surface normal.
const glm::vec3 kUp{0.0f, 1.0f, 0.0f};

// Looked up on each call and not cached, since the system belongs to the current engine; null when
// there is none.
ArSystem* System() {
  Engine* engine = Engine::Current();
  return engine ? engine->System<ArSystem>() : nullptr;
}

}  // namespace

// ---- 1. seeing the room ----

std::optional<float> RayHitsRectangle(const Ray& ray, glm::vec3 center, glm::vec2 size) {
  // A ray this close to level has no usable crossing, and the division below would blow up.
  if (std::abs(ray.direction.y) < 1e-6f) return std::nullopt;
  // Solves origin.y + t * direction.y = center.y. From 1.5 above the floor with direction.y =
  // -0.6, t is -1.5 / -0.6 = 2.5.
  const float distance = (center.y - ray.origin.y) / ray.direction.y;
  if (distance <= 0.0f) return std::nullopt;
  const glm::vec3 point = ray.GetPoint(distance);
  // The second component of size is the extent along Z. A hit exactly on the edge counts.
  if (std::abs(point.x - center.x) > size.x * 0.5f || std::abs(point.z - center.z) > size.y * 0.5f) {
    return std::nullopt;
  }
  return distance;
}

glm::quat LevelRotationAlongView() {
  Camera* camera = Camera::Main();
  // GLM takes w first, so this is the identity.
  if (camera == nullptr) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  const glm::vec3 forward = camera->GetTransform().Forward();
  // Dropping Y leaves the heading only. When next to nothing is left the view is vertical, and
  // normalising it would give NaN.
  const glm::vec3 level{forward.x, 0.0f, forward.z};
  if (glm::length(level) < 1e-6f) return glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
  return glm::quatLookAtLH(glm::normalize(level), kUp);
}

// Distances scale with the card's longer side. A 0.14 m card under limits of 10 and 18 widths is
// Good up to 1.4 m and Weak up to 2.52 m. Distance and angle must both fit a level: at 1 m but 70
// degrees, with angle limits of 60 and 82, it is Weak.
Sight SightOfCard(const RoomCard& card, const SightLimits& limits) {
  const CardView view = ViewOfRectangle({card.center, card.Rotation()});
  const float width = std::max(card.size.x, card.size.y);
  if (!view.inView) return Sight::Lost;
  if (view.distance <= width * limits.trackedWidths && view.angleDegrees <= limits.trackedMaxAngle) return Sight::Good;
  if (view.distance <= width * limits.limitedWidths && view.angleDegrees <= limits.limitedMaxAngle) return Sight::Weak;
  return Sight::Lost;
}

// Callers keep the object through Self() in a Ref and test it before use, because the scene may
// destroy it. Relies on a new MeshRenderer having at least one material.
SceneObject* CreateDrawing(std::string name, PrimitiveMesh mesh, glm::vec4 color) {
  SceneObject* object = Engine::Get().CreateObject(std::move(name));
  auto* renderer = object->AddComponent<MeshRenderer>();
  renderer->mesh = mesh;
  renderer->castShadow = false;
  renderer->materials.front().color = color;
  return object;
}

// Only the centre is projected, so a card counts as in view while its middle is on screen, even if
// its edges are cut off. Nothing here tests whether another object stands in between.
CardView ViewOfRectangle(const Pose& pose) {
  CardView view;
  Camera* camera = Camera::Main();
  if (camera == nullptr) return view;
  const glm::vec3 eye = camera->GetTransform().Position();
  const glm::vec3 viewport = camera->WorldToViewportPoint(pose.position);
  view.distance = glm::length(pose.position - eye);
  view.inView = viewport.z > camera->nearClipPlane && viewport.z < camera->farClipPlane && viewport.x >= 0.0f &&
                viewport.x <= 1.0f && viewport.y >= 0.0f && viewport.y <= 1.0f;
  // With the eye at the centre there is no direction to measure, so the angle keeps its default.
  if (view.distance > 1e-6f) {
    const glm::vec3 normal = pose.rotation * kUp;
    // The cosine between the normal and the direction to the eye: 0 degrees is face-on, 90
    // edge-on, and more means seen from behind.
    const float facing = glm::dot(normal, (eye - pose.position) / view.distance);
    // Rounding can push the dot product just past 1, where acos returns NaN.
    view.angleDegrees = glm::degrees(std::acos(std::clamp(facing, -1.0f, 1.0f)));
  }
  return view;
}

// Points into the engine's own system, so fetch it again when needed and do not hold it beyond the
// engine.
ArSession* ArSession::Current() {
  ArSystem* system = System();
  return system ? &system->session : nullptr;
}

// ---- 2. availability ----

void SimulatedSession::EnsureInitialised() const {
  // The configuration is read on first use, not at construction. The flag is never cleared, so
  // later calls leave the state alone.
  if (initialised_) return;
  initialised_ = true;
  const ArConfig& config = CurrentArConfig();
  state_ = config.availabilityKnownAtStart ? config.availability : ArAvailability::None;
}

ArAvailability SimulatedSession::Availability() const {
  EnsureInitialised();
  return state_;
}

// State None passes: until a check is asked for, the session does track.
bool SimulatedSession::Tracks() const {
  EnsureInitialised();
  // A device answering its availability check does not track yet: on one without platform AR
  // nothing may be found (and then shown) before the answer "unsupported" arrives.
  return !checkRunning_ && state_ != ArAvailability::Unsupported;
}

Routine SimulatedSession::CheckAvailability() {
  EnsureInitialised();
  // A call during a running check joins its wait without restarting the clock. A call after it has
  // finished starts a new check.
  if (!checkRunning_) {
    const ArConfig& config = CurrentArConfig();
    // With no delay the answer is set at once and the wait below finds nothing running.
    if (config.checkSeconds <= 0.0) {
      state_ = config.availability;
    } else {
      checkRunning_ = true;
      state_ = ArAvailability::CheckingAvailability;
      Engine* engine = Engine::Current();
      checkEndsAt_ = (engine ? engine->UnscaledTime() : 0.0) + config.checkSeconds;
    }
  }
  // The wait reads the flag through the system of the engine it runs in, so it never touches a
  // session that has gone with its engine.
  co_await While{[] {
    ArSystem* system = System();
    return system != nullptr && system->session.IsCheckRunning();
  }};
}

// ---- 3. planes, raycasts, feature points ----

void SimulatedSession::Update(float seconds) {
  EnsureInitialised();
  if (checkRunning_) {
    Engine* engine = Engine::Current();
    // The small tolerance keeps a rounding error from costing one more frame. Without an engine
    // there is no clock, so the check ends now.
    if (engine == nullptr || engine->UnscaledTime() + 1e-9 >= checkEndsAt_) {
      checkRunning_ = false;
      state_ = CurrentArConfig().availability;
    }
  }
  // Comes after the check has been settled, so the frame that brings the answer already acts on
  // it.
  if (planeDetection_ && Tracks()) DetectPlanes(seconds);
  if (pointCloud_ && Tracks()) UpdateFeaturePoints();
  // By index, with the size read each round, because a listener may add or remove registrations
  // and so invalidate iterators.
  for (std::size_t i = 0; i < imageTrackings_.size(); ++i) TrackImages(imageTrackings_[i]);
}

namespace {

// Whether the camera sees some of the surface within mapping range: a 3 x 3 grid of rays
// across the view.
bool CameraSeesSurface(const Camera& camera, const RoomSurface& surface) {
  // One ray within range is enough. Each surface is tested alone, so a table does not hide the
  // floor under it, while a small surface that falls between the nine rays is not seen.
  for (float vx : {0.1f, 0.5f, 0.9f}) {
    for (float vy : {0.1f, 0.5f, 0.9f}) {
      const Ray ray = camera.ViewportPointToRay({vx, vy});
      if (auto distance = RayHitsRectangle(ray, surface.center, surface.size)) {
        if (*distance <= kSurfaceMappingRange) return true;
      }
    }
  }
  return false;
}

// Corners are world positions, which is what Raycast compares its hit points with. Centre (0, 0,
// 2) and size 2 x 4 span X from -1 to 1 and Z from 0 to 4.
std::vector<glm::vec3> RectangleBoundary(const RoomSurface& surface) {
  const glm::vec3 c = surface.center;
  const float hx = surface.size.x * 0.5f, hz = surface.size.y * 0.5f;
  // Anticlockwise seen from above (+Y), looking down at X right and Z up the page.
  return {{c.x - hx, c.y, c.z - hz}, {c.x + hx, c.y, c.z - hz}, {c.x + hx, c.y, c.z + hz}, {c.x - hx, c.y, c.z + hz}};
}

// Even-odd rule in X and Z: counts the edges crossed by a line from the point towards +X, so the
// winding does not matter. For a square from -1 to 1 and the point (0, 0), the edge at x = 1 is
// crossed and the one at x = -1 is not: one crossing, inside. An empty polygon skips the loop and
// contains nothing.
bool InsidePolygon(const std::vector<glm::vec3>& polygon, glm::vec3 point) {
  bool inside = false;
  for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const glm::vec3& a = polygon[i];
    const glm::vec3& b = polygon[j];
    // The first test passes only if the ends lie on different sides in Z, which also keeps the
    // divisor from being zero. Its one-sided comparison counts a corner shared by two edges
    // consistently.
    if ((a.z > point.z) != (b.z > point.z) && point.x < (b.x - a.x) * (point.z - a.z) / (b.z - a.z) + a.x) {
      inside = !inside;
    }
  }
  return inside;
}

}  // namespace

void SimulatedSession::DetectPlanes(float seconds) {
  Camera* camera = Camera::Main();
  if (camera == nullptr) return;
  const VirtualRoom& room = CurrentVirtualRoom();
  for (const RoomSurface& surface : room.surfaces) {
    // Surfaces are told apart by name, so each name yields at most one plane.
    const bool found = std::any_of(planes_.begin(), planes_.end(),
                                   [&](const ArPlane& plane) { return plane.surface == surface.name; });
    if (found || !CameraSeesSurface(*camera, surface)) continue;
    // A new entry starts at zero. Time adds up over separate looks: with a threshold of 1 s, 0.6 s
    // now and 0.4 s later find the surface.
    float& looked = lookSeconds_[surface.name];
    looked += seconds;
    // The tolerance absorbs the error of summing many small frame times.
    if (looked + 1e-6f < CurrentArConfig().planeDetectSeconds) continue;
    ArPlane plane;
    // The counter is not reset with the tracking, so an id is not used again in a later scene.
    plane.id = nextPlaneId_++;
    plane.surface = surface.name;
    plane.pose.position = surface.center;
    plane.boundary = RectangleBoundary(surface);
    planes_.push_back(std::move(plane));
  }
}

// Forgets results but keeps the detection switches and the image registrations, which their
// components turn off themselves.
void SimulatedSession::ResetTracking() {
  planes_.clear();
  // Without this, a surface half looked at in the old scene would be found early in the new one.
  lookSeconds_.clear();
  featurePoints_.clear();
  featurePointsActive_ = true;
}

// Touches the planes found so far; one found afterwards starts with the default of ArPlane.
void SimulatedSession::SetPlanesActive(bool active) {
  for (ArPlane& plane : planes_) plane.active = active;
}

// Tests all found planes, including those set inactive: the active flag plays no part here.
std::vector<ArRaycastHit> SimulatedSession::Raycast(glm::vec2 screenPoint) const {
  std::vector<ArRaycastHit> hits;
  Camera* camera = Camera::Main();
  if (camera == nullptr) return hits;
  const Ray ray = camera->ScreenPointToRay(screenPoint);
  for (const ArPlane& plane : planes_) {
    const glm::vec3 normal = plane.pose.rotation * kUp;
    const float along = glm::dot(ray.direction, normal);
    // The ray runs along the plane, and the division below needs a divisor away from zero.
    if (std::abs(along) < 1e-6f) continue;
    // The general form of the crossing, using the plane's own normal instead of assuming a level
    // surface.
    const float distance = glm::dot(plane.pose.position - ray.origin, normal) / along;
    if (distance <= 0.0f) continue;
    const glm::vec3 point = ray.GetPoint(distance);
    if (!InsidePolygon(plane.boundary, point)) continue;
    hits.push_back({{point, plane.pose.rotation}, distance, plane.id});
  }
  // Nearest first, so the front element is the surface the user sees on top.
  std::sort(hits.begin(), hits.end(), [](const ArRaycastHit& a, const ArRaycastHit& b) { return a.distance < b.distance; });
  return hits;
}

void SimulatedSession::UpdateFeaturePoints() {
  // Rebuilt from nothing each frame, so without a camera the list ends up empty.
  featurePoints_.clear();
  Camera* camera = Camera::Main();
  if (camera == nullptr) return;
  // One projection for all candidates: this runs every frame while the child aims.
  const glm::mat4 viewProjection = camera->ViewProjectionMatrix();
  const glm::vec3 eye = camera->GetTransform().Position();
  for (const RoomSurface& surface : CurrentVirtualRoom().surfaces) {
    // Fixed speckles of each surface (a lattice with a golden-ratio shuffle), kept while in view
    // and near, as a session keeps the feature points it sees.
    for (int i = 0; i < kFeaturePointsPerSurface * 4; ++i) {
      // Depends on the index alone, so a speckle keeps its place from frame to frame. Both factors
      // run from -0.5 to 0.5 of the size: i = 0 gives u = 0 and i = 1 gives 1.118 - 1 - 0.5 =
      // -0.382, while v climbs evenly.
      const float u = std::fmod(0.5f + i * 0.618034f, 1.0f) - 0.5f;
      const float v = (static_cast<float>(i) + 0.5f) / (kFeaturePointsPerSurface * 4) - 0.5f;
      const glm::vec3 point = surface.center + glm::vec3{u * surface.size.x, 0.002f, v * surface.size.y};
      if (glm::distance(point, eye) > kSurfaceMappingRange) continue;
      const glm::vec4 clip = viewProjection * glm::vec4(point, 1.0f);
      if (clip.w <= camera->nearClipPlane) continue;
      // Comparing with w is the screen-edge test from -1 to 1 without the division.
      if (std::abs(clip.x) > clip.w || std::abs(clip.y) > clip.w) continue;
      featurePoints_.push_back(point);
      // Leaves the whole function, not just this surface.
      if (featurePoints_.size() >= kMostFeaturePoints) return;
    }
  }
}

// ---- 4. tracked images ----

std::uint64_t SimulatedSession::AddImageTracking(std::vector<std::string> library, ImagesChangedListener listener) {
  // Tokens start at 1, which lets ImageTracker use 0 for "not registered".
  const std::uint64_t token = nextToken_++;
  // The empty table means that every image seen first under this registration is reported as
  // added.
  imageTrackings_.push_back({token, std::move(library), std::move(listener), {}});
  return token;
}

void SimulatedSession::RemoveImageTracking(std::uint64_t token) {
  std::erase_if(imageTrackings_, [token](const ImageTracking& tracking) { return tracking.token == token; });
}

void SimulatedSession::TrackImages(ImageTracking& tracking) {
  // While the marker backend is in use nothing is reported, and the known states stay as they
  // were.
  if (!Tracks() || MarkerBackendInUse()) return;
  ArSystem* system = System();
  if (system == nullptr) return;
  // The reference images by name, each with the room card that shows one of its pictures.
  std::vector<std::pair<const DatasetTarget*, const RoomCard*>> images;
  for (const std::string& name : tracking.library) {
    const MarkerDataset* dataset = system->markerEngine.Dataset(name);
    if (dataset == nullptr) continue;
    for (const DatasetTarget& target : dataset->targets) {
      auto same = std::find_if(images.begin(), images.end(),
                               [&](const auto& image) { return image.first->name == target.name; });
      // With sameName set, the card must carry the target's name as well as its picture; the
      // marker engine asks by picture alone.
      const RoomCard* card = system->markerEngine.CardShowing(name, target, true);
      // Several datasets may hold a target of the same name. The first one stands for the image,
      // and a later one only supplies a card if none was found yet.
      if (same == images.end()) {
        images.emplace_back(&target, card);
      } else if (same->second == nullptr) {
        same->second = card;
      }
    }
  }
  TrackedImagesChangedEventArgs args;
  for (const auto& [target, card] : images) {
    auto known = tracking.known.find(target->name);
    // No card shows the picture any more. Erasing the entry makes this a single report and lets
    // the image be added again later.
    if (card == nullptr) {
      if (known != tracking.known.end()) {
        args.removed.push_back({target->name, TrackingState::None, {}, target->size});
        tracking.known.erase(known);
      }
      continue;
    }
    // The pose and size are the card's own, even when the image is out of sight.
    TrackedImage image{target->name, TrackingState::None, {card->center, card->Rotation()}, card->size};
    switch (SightOfCard(*card, kImageTrackerSight)) {
      case Sight::Good: image.trackingState = TrackingState::Tracking; break;
      case Sight::Weak: image.trackingState = TrackingState::Limited; break;
      case Sight::Lost: break;
    }
    // An image is added on its first sighting and updated after that. Seen, seen, lost, lost, seen
    // gives added, updated, updated with None, nothing, updated: a loss is told once, and a return
    // is not a second "added".
    if (known == tracking.known.end()) {
      if (image.trackingState == TrackingState::None) continue;
      tracking.known.emplace(target->name, image.trackingState);
      args.added.push_back(image);
    } else if (image.trackingState != TrackingState::None || known->second != TrackingState::None) {
      known->second = image.trackingState;
      args.updated.push_back(image);
    }
  }
  if (args.added.empty() && args.updated.empty() && args.removed.empty()) return;
  // Copy the listener: it may remove its own registration.
  const ImagesChangedListener listener = tracking.listener;
  // Has to stay the last step: the listener may change the registrations, after which the tracking
  // reference may no longer be valid.
  listener(args);
}

// ---- 5. components ----

void PlaneRaycaster::Describe(TypeBuilder<PlaneRaycaster>&) {}

// Replaces what hits held before, also with an empty list when there is no session.
bool PlaneRaycaster::Raycast(glm::vec2 screenPoint, std::vector<ArRaycastHit>& hits) const {
  ArSession* session = ArSession::Current();
  hits = session ? session->Raycast(screenPoint) : std::vector<ArRaycastHit>{};
  return !hits.empty();
}

void PlaneTracker::Describe(TypeBuilder<PlaneTracker>& type) { type.Field("color", &PlaneTracker::color); }

void PlaneTracker::OnEnable() {
  if (ArSession* session = ArSession::Current()) session->SetPlaneDetection(true);
}

void PlaneTracker::OnDisable() {
  // The session has one switch and no count, so disabling any tracker stops detection for all.
  // Planes already found remain.
  if (ArSession* session = ArSession::Current()) session->SetPlaneDetection(false);
}

void PlaneTracker::SetTrackablesActive(bool active) {
  ArSession* session = ArSession::Current();
  if (session == nullptr) return;
  // The session's flags must change too, because OnLateUpdate copies them onto the drawings every
  // frame and would undo a change made there alone.
  session->SetPlanesActive(active);
  for (const Ref<SceneObject>& drawing : drawings_) {
    if (SceneObject* object = drawing.Get()) object->SetActive(active);
  }
}

void PlaneTracker::OnLateUpdate() {
  ArSession* session = ArSession::Current();
  if (session == nullptr) return;
  const auto& planes = session->Planes();
  const VirtualRoom& room = CurrentVirtualRoom();
  for (std::size_t i = 0; i < planes.size(); ++i) {
    // Drawing i belongs to plane i. A slot is filled when it is new or when its object has gone
    // with the scene.
    if (i >= drawings_.size() || drawings_[i].Get() == nullptr) {
      SceneObject* object = CreateDrawing("DetectedPlane " + planes[i].surface, PrimitiveMesh::Plane, color);
      if (i >= drawings_.size()) drawings_.resize(i + 1);
      drawings_[i] = object->Self();
    }
    SceneObject* object = drawings_[i].Get();
    const RoomSurface* surface = room.FindSurface(planes[i].surface);
    // A plane whose surface is not in the current room is drawn 1 x 1.
    const glm::vec2 size = surface ? surface->size : glm::vec2{1.0f};
    // The drawing floats 3 mm above the plane; raycasts still meet the plane itself.
    object->GetTransform().SetPosition(planes[i].pose.position + glm::vec3{0.0f, 0.003f, 0.0f});
    object->GetTransform().SetRotation(planes[i].pose.rotation);
    object->GetTransform().SetLocalScale({size.x / 10.0f, 1.0f, size.y / 10.0f});  // the plane mesh is 10 x 10
    if (object->ActiveSelf() != planes[i].active) object->SetActive(planes[i].active);
  }
}

void PointCloudTracker::Describe(TypeBuilder<PointCloudTracker>& type) {
  type.Field("color", &PointCloudTracker::color);
}

void PointCloudTracker::OnEnable() {
  if (ArSession* session = ArSession::Current()) session->SetPointCloud(true);
}

void PointCloudTracker::OnDisable() {
  if (ArSession* session = ArSession::Current()) session->SetPointCloud(false);
}

void PointCloudTracker::SetTrackablesActive(bool active) {
  ArSession* session = ArSession::Current();
  if (session == nullptr) return;
  session->SetFeaturePointsActive(active);
  // Hiding takes effect at once; showing waits for the next OnLateUpdate, which places the dots
  // first.
  if (!active) {
    for (const Ref<SceneObject>& dot : dots_) {
      if (SceneObject* object = dot.Get()) object->SetActive(false);
    }
  }
}

void PointCloudTracker::OnLateUpdate() {
  ArSession* session = ArSession::Current();
  if (session == nullptr) return;
  const auto& points = session->FeaturePoints();
  const bool show = session->FeaturePointsActive();
  const std::size_t wanted = show ? points.size() : 0;
  // The dots are a pool that is reused, not destroyed. Running to the larger count also reaches
  // the surplus: with 40 dots and 25 points, 25 are placed and 15 hidden.
  for (std::size_t i = 0; i < std::max(wanted, dots_.size()); ++i) {
    if (i < wanted && (i >= dots_.size() || dots_[i].Get() == nullptr)) {
      SceneObject* object = CreateDrawing("FeaturePoint", PrimitiveMesh::Sphere, color);
      object->GetTransform().SetLocalScale(glm::vec3{0.012f});
      if (i >= dots_.size()) dots_.resize(i + 1);
      dots_[i] = object->Self();
    }
    SceneObject* object = i < dots_.size() ? dots_[i].Get() : nullptr;
    // A surplus slot whose object is already gone needs nothing.
    if (object == nullptr) continue;
    if (i < wanted) object->GetTransform().SetPosition(points[i]);
    if (object->ActiveSelf() != (i < wanted)) object->SetActive(i < wanted);
  }
}

void ImageTracker::Describe(TypeBuilder<ImageTracker>& type) {
  type.Field("referenceLibrary", &ImageTracker::referenceLibrary);
}

void ImageTracker::OnEnable() {
  ArSession* session = ArSession::Current();
  // A token other than 0 means already registered; a second registration would deliver every event
  // twice.
  if (session == nullptr || sessionToken_ != 0) return;
  // The library is copied into the session, so a change to referenceLibrary counts from the next
  // enable. The callback holds this, which is why OnDisable has to remove it.
  sessionToken_ = session->AddImageTracking(referenceLibrary,
                                            [this](const TrackedImagesChangedEventArgs& args) { Deliver(args); });
}

void ImageTracker::OnDisable() {
  if (ArSession* session = ArSession::Current(); session != nullptr && sessionToken_ != 0) {
    session->RemoveImageTracking(sessionToken_);
  }
  // Cleared even when the session is gone, or the next OnEnable would not register.
  sessionToken_ = 0;
}

std::uint64_t ImageTracker::Subscribe(Listener listener) {
  const std::uint64_t token = nextToken_++;
  listeners_.emplace_back(token, std::move(listener));
  return token;
}

void ImageTracker::Unsubscribe(std::uint64_t token) {
  std::erase_if(listeners_, [token](const auto& entry) { return entry.first == token; });
}

// Runs over the list as it was at the start: one subscribed during delivery waits for the next
// event, and one unsubscribed during it still gets this one.
void ImageTracker::Deliver(const TrackedImagesChangedEventArgs& args) {
  const auto listeners = listeners_;  // a listener may unsubscribe while being called
  for (const auto& [token, listener] : listeners) listener(args);
}

}  // namespace engine
