// The simulated marker-tracking engine and its scene components. Contents:
//   1. the engine: start and stop, started notification, focus, datasets
//   2. trackables and their status listeners
//   3. image targets, the ground-plane stage and the plane finder
#include <algorithm>

#include <glm/geometric.hpp>

#include "engine/ar/ar_system.h"
#include "engine/camera/camera.h"
#include "engine/core/input.h"
#include "engine/core/log.h"

namespace engine {

namespace {

// How the marker engine sees a printed picture; after it leaves the view it stays
// extended-tracked this long.
constexpr SightLimits kMarkerEngineSight{8.0f, 14.0f, 65.0f, 82.0f};
constexpr double kExtendedTrackingSeconds = 2.0;

bool IsPoseStatus(TrackableStatus status) {
  return status == TrackableStatus::Detected || status == TrackableStatus::Tracked ||
         status == TrackableStatus::ExtendedTracked;
}

// The active trackables, registered on enable: the engine steps them once per frame.
std::vector<Ref<Trackable>>& ActiveTrackables() {
  static std::vector<Ref<Trackable>> trackables;
  return trackables;
}

// The enabled marker cameras; the engine runs while there is one.
std::vector<Ref<MarkerCamera>>& RunningCameras() {
  static std::vector<Ref<MarkerCamera>> cameras;
  return cameras;
}

}  // namespace

// ---- 1. the engine ----

MarkerEngine* MarkerEngine::Current() {
  Engine* engine = Engine::Current();
  ArSystem* system = engine ? engine->System<ArSystem>() : nullptr;
  return system ? &system->markerEngine : nullptr;
}

std::uint64_t MarkerEngine::AddStartedListener(std::function<void()> listener) {
  const std::uint64_t token = nextToken_++;
  startedListeners_.emplace_back(token, std::move(listener));
  return token;
}

void MarkerEngine::RemoveStartedListener(std::uint64_t token) {
  std::erase_if(startedListeners_, [token](const auto& entry) { return entry.first == token; });
}

bool MarkerEngine::SetFocusMode(FocusMode mode) {
  // The simulated camera knows the fixed modes; continuous auto-focus is the run's setting.
  const bool accepted = mode != FocusMode::ContinuousAuto || CurrentArConfig().focusModeAccepted;
  if (accepted) focusMode_ = mode;
  return accepted;
}

const MarkerDataset* MarkerEngine::Dataset(std::string_view name) const {
  for (const auto& [loaded, dataset] : datasets_) {
    if (loaded == name) return dataset ? &*dataset : nullptr;
  }
  datasets_.emplace_back(std::string(name), ReadDataset(DatasetFolder(name), name));
  const auto& dataset = datasets_.back().second;
  return dataset ? &*dataset : nullptr;
}

const RoomCard* MarkerEngine::CardShowing(std::string_view dataset, const DatasetTarget& target, bool sameName) const {
  const VirtualRoom& room = CurrentVirtualRoom();
  if (cardsGeneration_ != VirtualRoomGeneration()) {
    cardsShowing_.clear();
    cardsGeneration_ = VirtualRoomGeneration();
  }
  const std::string key = std::string(dataset) + '/' + target.name + (sameName ? "/named" : "");
  for (const auto& [known, index] : cardsShowing_) {
    if (known == key) return index < 0 ? nullptr : &room.cards[static_cast<std::size_t>(index)];
  }
  // Pictures are compared whole: a card shows a target only if it is that very print.
  int found = -1;
  for (std::size_t i = 0; i < room.cards.size(); ++i) {
    const RoomCard& card = room.cards[i];
    if (sameName && card.name != target.name) continue;
    if (card.picture == target.picture) found = static_cast<int>(i);
  }
  cardsShowing_.emplace_back(key, found);
  return found < 0 ? nullptr : &room.cards[static_cast<std::size_t>(found)];
}

double MarkerEngine::Time() const {
  Engine* engine = Engine::Current();
  return engine ? engine->UnscaledTime() : 0.0;
}

void MarkerEngine::Start() {
  if (started_) return;
  started_ = true;
  // A copy: a listener may remove itself when told.
  const auto listeners = startedListeners_;
  for (const auto& [token, listener] : listeners) listener();
}

void MarkerEngine::Stop() {
  if (!started_) return;
  started_ = false;
  const auto trackables = ActiveTrackables();
  for (const Ref<Trackable>& trackable : trackables) {
    if (Trackable* live = trackable.Get()) live->Lose();
  }
}

void MarkerEngine::TrackAll() {
  auto& trackables = ActiveTrackables();
  std::erase_if(trackables, [](const Ref<Trackable>& trackable) { return trackable.Get() == nullptr; });
  const auto stepping = trackables;  // listeners may enable or disable trackables
  for (const Ref<Trackable>& trackable : stepping) {
    if (Trackable* live = trackable.Get()) live->Track(*this);
  }
}

bool MarkerBackendInUse() {
  const ArBackendChoice backend = CurrentArConfig().backend;
  if (backend == ArBackendChoice::Marker || backend == ArBackendChoice::MarkerNoGround) return true;
  const ArSession* session = ArSession::Current();
  return session != nullptr && session->Availability() == ArAvailability::Unsupported;
}

void MarkerEngine::Update() {
  auto& cameras = RunningCameras();
  std::erase_if(cameras, [](const Ref<MarkerCamera>& camera) { return camera.Get() == nullptr; });
  const bool wanted = std::any_of(cameras.begin(), cameras.end(), [](const Ref<MarkerCamera>& camera) {
    return !camera->fallbackOnly || MarkerBackendInUse();
  });
  if (wanted) Start();
  if (started_) TrackAll();
}

void MarkerCamera::Describe(TypeBuilder<MarkerCamera>& type) {
  type.Field("fallbackOnly", &MarkerCamera::fallbackOnly);
}

// The camera starts the engine in the next frame's AR step, as a device camera takes a moment
// to open; so every started listener enabled together with the camera hears about it.
void MarkerCamera::OnEnable() {
  auto& cameras = RunningCameras();
  const Ref<MarkerCamera> self(this);
  if (std::find(cameras.begin(), cameras.end(), self) == cameras.end()) cameras.push_back(self);
}

void MarkerCamera::OnDisable() {
  auto& cameras = RunningCameras();
  std::erase(cameras, Ref<MarkerCamera>(this));
  if (!cameras.empty()) return;
  if (MarkerEngine* marker = MarkerEngine::Current()) marker->Stop();
}

// ---- 2. trackables ----

std::string_view TrackableStatusName(TrackableStatus status) {
  switch (status) {
    case TrackableStatus::NoPose: return "no pose";
    case TrackableStatus::Limited: return "limited";
    case TrackableStatus::Detected: return "detected";
    case TrackableStatus::Tracked: return "tracked";
    case TrackableStatus::ExtendedTracked: return "extended tracked";
  }
  return "no pose";
}

void Trackable::OnEnable() {
  auto& trackables = ActiveTrackables();
  const Ref<Trackable> self(this);
  if (std::find(trackables.begin(), trackables.end(), self) == trackables.end()) trackables.push_back(self);
}

void Trackable::OnDisable() {
  std::erase(ActiveTrackables(), Ref<Trackable>(this));
  Lose();
}

bool Trackable::StatusListener::Alive() const {
  return component.index == 0 || HandleTable::Resolve(component) != nullptr;
}

void Trackable::RegisterListener(ITrackableStatusListener* listener) {
  if (listener == nullptr) return;
  std::erase_if(listeners_, [](const StatusListener& each) { return !each.Alive(); });
  const auto held = [listener](const StatusListener& each) { return each.listener == listener; };
  if (std::find_if(listeners_.begin(), listeners_.end(), held) == listeners_.end()) {
    const Component* component = dynamic_cast<const Component*>(listener);
    listeners_.push_back({listener, component != nullptr ? component->Handle() : HandleId{}});
  }
  listener->OnTrackableStateChanged(TrackableStatus::NoPose, status_);
}

void Trackable::UnregisterListener(ITrackableStatusListener* listener) {
  std::erase_if(listeners_, [listener](const StatusListener& each) { return each.listener == listener; });
}

void Trackable::SetStatus(TrackableStatus status) {
  if (status == status_) return;
  const TrackableStatus previous = status_;
  status_ = status;
  std::erase_if(listeners_, [](const StatusListener& each) { return !each.Alive(); });
  const auto listeners = listeners_;
  for (const StatusListener& listener : listeners) {
    // Skip one that unregistered, or was destroyed, while an earlier one was told.
    const auto same = [&listener](const StatusListener& each) {
      return each.listener == listener.listener && each.component == listener.component;
    };
    if (listener.Alive() && std::find_if(listeners_.begin(), listeners_.end(), same) != listeners_.end()) {
      listener.listener->OnTrackableStateChanged(previous, status);
    }
  }
}

// ---- 3. image targets, stage, plane finder ----

void ImageTarget::Describe(TypeBuilder<ImageTarget>& type) {
  type.Field("dataset", &ImageTarget::dataset)
      .Field("targetName", &ImageTarget::targetName)
      .Field("showChildrenOnlyWhenTracked", &ImageTarget::showChildrenOnlyWhenTracked);
}

void ImageTarget::OnEnable() {
  Trackable::OnEnable();
  if (!found_) GetTransform().SetPosition(kUnplacedTrackablePosition);
}

void ImageTarget::Track(const MarkerEngine& engine) {
  const MarkerDataset* data = engine.Dataset(dataset);
  const DatasetTarget* target = data ? data->Find(targetName) : nullptr;
  // The engine recognises the picture itself, whatever the card is called.
  const RoomCard* card = target ? engine.CardShowing(dataset, *target, false) : nullptr;
  if (card == nullptr) {
    SetStatus(TrackableStatus::NoPose);
    ShowChildrenByStatus();
    return;
  }
  const Sight sight = SightOfCard(*card, kMarkerEngineSight);
  const bool good = sight == Sight::Good;
  const bool weak = sight == Sight::Weak;
  const TrackableStatus now = Status();
  if (good) {
    lostAt_ = -1.0;
    found_ = true;
    // The first frame of a new sighting is "detected", then "tracked".
    SetStatus(now == TrackableStatus::Detected || now == TrackableStatus::Tracked ||
                      now == TrackableStatus::ExtendedTracked
                  ? TrackableStatus::Tracked
                  : TrackableStatus::Detected);
    // The picture does not move, so a tracked target stands where its card lies.
    GetTransform().SetPosition(card->center);
    GetTransform().SetRotation(card->Rotation());
  } else if (IsPoseStatus(now) && !weak) {
    if (lostAt_ < 0.0) lostAt_ = engine.Time();
    SetStatus(engine.Time() - lostAt_ < kExtendedTrackingSeconds ? TrackableStatus::ExtendedTracked
                                                                   : TrackableStatus::NoPose);
  } else if (weak) {
    lostAt_ = -1.0;
    SetStatus(TrackableStatus::Limited);
  } else {
    SetStatus(TrackableStatus::NoPose);
  }
  ShowChildrenByStatus();
}

void ImageTarget::ShowChildrenByStatus() {
  if (!showChildrenOnlyWhenTracked) return;
  const bool show = IsPoseStatus(Status());
  for (SceneObject* child : Object().GetTransform().Children()) {
    if (child->ActiveSelf() != show) child->SetActive(show);
  }
}

void GroundPlaneStage::Describe(TypeBuilder<GroundPlaneStage>&) {}

void GroundPlaneStage::OnEnable() {
  Trackable::OnEnable();
  if (!anchored_) GetTransform().SetPosition(kUnplacedTrackablePosition);
}

void GroundPlaneStage::Anchor(const Pose& pose) {
  anchored_ = true;
  GetTransform().SetPosition(pose.position);
  GetTransform().SetRotation(pose.rotation);
}

void GroundPlaneStage::Track(const MarkerEngine&) {
  if (!anchored_) {
    SetStatus(TrackableStatus::NoPose);
    return;
  }
  // The ground is tracked by the device's motion once found: in view it is tracked, out of
  // view it is extended-tracked.
  Camera* camera = Camera::Main();
  bool inView = false;
  if (camera != nullptr) {
    const glm::vec3 viewport = camera->WorldToViewportPoint(GetTransform().Position());
    inView = viewport.z > camera->nearClipPlane && viewport.x >= 0.0f && viewport.x <= 1.0f && viewport.y >= 0.0f &&
             viewport.y <= 1.0f;
  }
  SetStatus(inView ? TrackableStatus::Tracked : TrackableStatus::ExtendedTracked);
}

void PlaneFinder::Describe(TypeBuilder<PlaneFinder>& type) {
  type.Field("stage", &PlaneFinder::stage)
      .Field("indicator", &PlaneFinder::indicator)
      .Field("onPlacedTarget", &PlaneFinder::onPlacedTarget)
      .Field("onPlacedMethod", &PlaneFinder::onPlacedMethod);
}

namespace {

// How far along the ray the nearest level surface of the room lies (a table top before the
// floor beneath it); none when the ray meets none.
std::optional<float> NearestGround(const Ray& ray) {
  std::optional<float> nearest;
  for (const RoomSurface& surface : CurrentVirtualRoom().surfaces) {
    const auto distance = RayHitsRectangle(ray, surface.center, surface.size);
    if (distance && (!nearest || *distance < *nearest)) nearest = distance;
  }
  return nearest;
}

}  // namespace

void PlaneFinder::OnUpdate() {
  MarkerEngine* marker = MarkerEngine::Current();
  Camera* camera = Camera::Main();
  if (marker == nullptr || !marker->IsStarted() || camera == nullptr) return;
  const Ray centre = camera->ViewportPointToRay({0.5f, 0.5f});
  const auto aimed = NearestGround(centre);
  if (SceneObject* shown = indicator.Get()) {
    if (shown->ActiveSelf() != aimed.has_value()) shown->SetActive(aimed.has_value());
    if (aimed) {
      shown->GetTransform().SetPosition(centre.GetPoint(*aimed));
      shown->GetTransform().SetRotation(LevelRotationAlongView());
    }
  }
  if (!Input::PointerDown()) return;
  const glm::vec2 point = Input::TouchCount() > 0 ? Input::Touches().front().position : Input::PointerPosition();
  const Ray ray = camera->ScreenPointToRay(point);
  const auto tapped = NearestGround(ray);
  GroundPlaneStage* anchor = stage.Get();
  if (!tapped || anchor == nullptr) return;
  anchor->Anchor({ray.GetPoint(*tapped), LevelRotationAlongView()});
  if (SceneObject* shown = indicator.Get()) shown->SetActive(false);
  if (SceneObject* receiver = onPlacedTarget.Get(); receiver != nullptr && !onPlacedMethod.empty()) {
    if (!receiver->SendMessage(onPlacedMethod)) {
      Log::Warning("ar: plane finder '{}': no method '{}' on '{}'", Object().Name(), onPlacedMethod, receiver->Name());
    }
  }
}

}  // namespace engine
