// AR: the two AR back-ends a story scene anchors its diorama with, behind interfaces, and the
// simulated back-ends that stand in for them on the desktop.
//
//   * The platform AR session (ArSession): an availability state and its check, plane detection
//     with boundary polygons, raycasts from a screen point against detected planes, plane and
//     feature-point visualisers, and tracked images fed by a reference-image library. Scene
//     components: PlaneRaycaster, PlaneTracker, PointCloudTracker, ImageTracker.
//   * The marker-tracking engine (MarkerEngine): image targets with datasets read from the
//     marker dataset files, a ground-plane stage placed by a plane finder, trackable status
//     listeners, the started notification and the camera's focus mode. Scene components:
//     MarkerCamera, ImageTarget, GroundPlaneStage, PlaneFinder.
//
// The simulated back-ends track the virtual room (virtual_room.h) through the main camera: the
// camera object is the phone. Which availability state the session reports, how long its check
// takes, which back-end the game is forced to and whether the camera accepts continuous
// auto-focus come from ArConfig (command line and config file, ConfigureAr).
//
// Dataset files (folder "Vuforia" under the package data folder, or the copy of it in the
// writable data folder, which wins): NAME.xml lists the targets,
//   <?xml version="1.0" encoding="UTF-8"?>
//   <MarkerDataset version="1">
//     <ImageTarget name="PuzzleMarker" size="0.2 0.2" />     <!-- width, height in metres -->
//   </MarkerDataset>
// and NAME.dat holds their pictures: the bytes "RHMD", a version byte (1), a target count
// (uint16, little endian), then per target its name length (uint8), the name, width and height
// (uint16 each) and width * height RGBA pixels, rows bottom first.
//
// Depends on engine/core, engine/scene, engine/camera (the main camera and its rays),
// engine/graphics (the drawings' meshes) and engine/platform (data folders). Never draws
// directly and never touches a graphics or device API: a phone port replaces the simulated
// session and marker engine, not the components.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/ar/virtual_room.h"
#include "engine/core/engine.h"
#include "engine/core/registry.h"
#include "engine/core/routine.h"

namespace engine {

class Engine;
class SceneObject;

// ---- settings of a run ----

// The platform AR session's availability, in the session's own numbering.
enum class ArAvailability : int {
  None = 0,                  // nothing known yet
  Unsupported = 1,           // the device has no platform AR
  CheckingAvailability = 2,
  NeedsInstall = 3,
  Installing = 4,
  Ready = 5,
  SessionInitializing = 6,
  SessionTracking = 7,
};

// "none", "unsupported", "checking", "needs-install", "installing", "ready",
// "session-initializing", "session-tracking".
std::string_view ArAvailabilityName(ArAvailability state);
std::optional<ArAvailability> ParseArAvailability(std::string_view name);
// The names above joined with ", ", for messages.
std::string ArAvailabilityNames();

// The back-end a run is forced to; Detect leaves the choice to the scene and the detection.
enum class ArBackendChoice { Detect, Plane, Marker, MarkerNoGround };
std::optional<ArBackendChoice> ParseArBackendChoice(std::string_view name);  // detect, plane, ...

struct ArConfig {
  ArAvailability availability = ArAvailability::Ready;  // the state the availability check ends in
  bool availabilityKnownAtStart = false;  // true: the session reports it from the start, no check
  double checkSeconds = 0.6;              // how long the availability check takes (real time)
  ArBackendChoice backend = ArBackendChoice::Detect;
  bool focusModeAccepted = true;          // the camera accepts continuous auto-focus
  double planeDetectSeconds = 0.8;        // how long a surface must be in view before it is found
};

const ArConfig& CurrentArConfig();
void SetArConfig(ArConfig config);

// Reads a key=value config file over `config`. Keys: ar-availability, ar-availability-known,
// ar-check-seconds, ar-platform, ar-focus-accepted, ar-plane-detect-seconds; '#' starts a
// comment. On any error logs "ar: FILE:LINE: problem" and returns false with `config` unchanged.
bool LoadArConfigFile(const std::filesystem::path& file, ArConfig& config);

// Applies the run's AR choices: the command-line values win over the config file's. An unknown
// availability word or a bad file is logged (naming the valid words, or the file and line) and
// leaves the earlier settings in force.
void ConfigureAr(const std::optional<std::string>& availability, const std::optional<std::string>& platform,
                 const std::optional<std::string>& configFile);

// ---- shared types ----

struct Pose {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

// The platform session's tracking state of a trackable, in its own numbering.
enum class TrackingState : int { None = 0, Limited = 1, Tracking = 2 };

// ---- platform AR session ----

// A plane the session has found. Its pose has +Y along the plane's normal.
struct ArPlane {
  int id = 0;
  std::string surface;                 // the room surface it stands for ("Floor", "TableTop")
  Pose pose;                           // centre of the plane
  std::vector<glm::vec3> boundary;     // world points of its boundary polygon, anticlockwise from above
  bool active = true;                  // the trackable's active flag (its visualiser shows)
};

struct ArRaycastHit {
  Pose pose;           // the hit point; rotation: the plane's
  float distance = 0;  // along the ray, metres
  int planeId = 0;
};

struct TrackedImage {
  std::string referenceName;   // the reference image's name in the library
  TrackingState trackingState = TrackingState::None;
  Pose pose;                   // the picture's centre; +Y out of the picture, +Z its top edge
  glm::vec2 size{0.0f};        // metres
};

struct TrackedImagesChangedEventArgs {
  std::vector<TrackedImage> added;
  std::vector<TrackedImage> updated;
  std::vector<TrackedImage> removed;
};

// The platform AR session of the device. One per engine (ArSession::Current()).
class ArSession {
 public:
  virtual ~ArSession() = default;

  // The session of the current engine, or nullptr when the AR service is not installed.
  static ArSession* Current();

  virtual ArAvailability Availability() const = 0;
  // Starts the availability check when none is running, and returns a routine that ends when the
  // check has finished (at once when it has). Await it in a routine of your own.
  virtual Routine CheckAvailability() = 0;
  virtual bool IsCheckRunning() const = 0;

  // Hits of a ray from the main camera through `screenPoint` (pixels, origin bottom left) with
  // the detected planes, only inside their boundary polygons, nearest first. Empty without a
  // main camera.
  virtual std::vector<ArRaycastHit> Raycast(glm::vec2 screenPoint) const = 0;

  // Plane detection and its trackables.
  virtual void SetPlaneDetection(bool enabled) = 0;
  virtual bool PlaneDetection() const = 0;
  virtual const std::vector<ArPlane>& Planes() const = 0;
  virtual void SetPlanesActive(bool active) = 0;

  // Feature points: the point cloud the session tracks on the surfaces in view.
  virtual void SetPointCloud(bool enabled) = 0;
  virtual bool PointCloud() const = 0;
  virtual const std::vector<glm::vec3>& FeaturePoints() const = 0;
  virtual void SetFeaturePointsActive(bool active) = 0;
  virtual bool FeaturePointsActive() const = 0;

  // Tracked images of a reference library: the targets of one or more datasets (images of the
  // same name in several datasets are one reference image that any of their pictures shows).
  // The session calls `listener` once per frame in which anything changed.
  using ImagesChangedListener = std::function<void(const TrackedImagesChangedEventArgs&)>;
  virtual std::uint64_t AddImageTracking(std::vector<std::string> library, ImagesChangedListener listener) = 0;
  virtual void RemoveImageTracking(std::uint64_t token) = 0;
};

// The session's raycast component: sits with the placement on the platform-AR set-up.
class PlaneRaycaster : public Component {
 public:
  static void Describe(TypeBuilder<PlaneRaycaster>& type);
  // Raycast against detected planes, inside their boundaries; `hits` receives them nearest
  // first. Returns whether there was any.
  bool Raycast(glm::vec2 screenPoint, std::vector<ArRaycastHit>& hits) const;
};

// The plane component: while enabled the session detects planes; draws each detected plane as
// a soft translucent sheet (child objects it owns) while the plane's trackable is active.
class PlaneTracker : public Component {
 public:
  glm::vec4 color{1.0f, 0.95f, 0.55f, 0.35f};  // linear RGBA of the drawn planes

  static void Describe(TypeBuilder<PlaneTracker>& type);
  // Sets every current plane trackable active or inactive (their drawings follow).
  void SetTrackablesActive(bool active);

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnLateUpdate() override;

 private:
  std::vector<Ref<SceneObject>> drawings_;
};

// The point-cloud component: while enabled the session tracks feature points, drawn as small
// dots (child objects it owns) while the point trackables are active.
class PointCloudTracker : public Component {
 public:
  glm::vec4 color{1.0f, 0.85f, 0.2f, 1.0f};

  static void Describe(TypeBuilder<PointCloudTracker>& type);
  void SetTrackablesActive(bool active);

 protected:
  void OnEnable() override;
  void OnDisable() override;
  void OnLateUpdate() override;

 private:
  std::vector<Ref<SceneObject>> dots_;
};

// The tracked-image component: recognises the pictures of its reference library (a dataset's
// targets) in the camera picture and reports them added, updated and removed. It finds nothing
// while the marker engine stands in for platform AR (MarkerBackendInUse).
class ImageTracker : public Component {
 public:
  // The datasets whose targets make the reference library.
  std::vector<std::string> referenceLibrary{"PuzzleBoxEN"};

  static void Describe(TypeBuilder<ImageTracker>& type);

  using Listener = std::function<void(const TrackedImagesChangedEventArgs&)>;
  // The change notification: subscribe returns a token for unsubscribing.
  std::uint64_t Subscribe(Listener listener);
  void Unsubscribe(std::uint64_t token);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Deliver(const TrackedImagesChangedEventArgs& args);
  std::uint64_t sessionToken_ = 0;
  std::vector<std::pair<std::uint64_t, Listener>> listeners_;
  std::uint64_t nextToken_ = 1;
};

// ---- marker-tracking engine ----

// Where a trackable without a pose yet waits: far out of any view.
inline constexpr glm::vec3 kUnplacedTrackablePosition{9999.0f, 9999.0f, 9999.0f};

// A trackable's status, in the marker engine's numbering.
enum class TrackableStatus : int { NoPose = 0, Limited = 1, Detected = 2, Tracked = 3, ExtendedTracked = 4 };
std::string_view TrackableStatusName(TrackableStatus status);

class ITrackableStatusListener {
 public:
  virtual ~ITrackableStatusListener() = default;
  virtual void OnTrackableStateChanged(TrackableStatus previousStatus, TrackableStatus newStatus) = 0;
};

// Something the marker engine tracks and reports the status of.
class Trackable : public Component {
 public:
  TrackableStatus Status() const { return status_; }
  // Registers `listener` and reports the current status to it at once (previous: no pose);
  // afterwards it hears every change. A listener registered twice is held once. A listener
  // that is a component is held by its handle as well: once destroyed it is never told again,
  // whether or not it unregistered. Any other listener must unregister before it goes.
  void RegisterListener(ITrackableStatusListener* listener);
  void UnregisterListener(ITrackableStatusListener* listener);

  // The engine's step for this trackable, once per frame while the engine runs.
  virtual void Track(const class MarkerEngine& engine) = 0;
  // The engine stopped: the trackable loses its pose.
  void Lose() { SetStatus(TrackableStatus::NoPose); }

 protected:
  void OnEnable() override;
  void OnDisable() override;
  // Changes the status and tells the listeners when it differs.
  void SetStatus(TrackableStatus status);

 private:
  struct StatusListener {
    ITrackableStatusListener* listener = nullptr;
    HandleId component;  // the listener's own handle when it is a component; none otherwise
    bool Alive() const;
  };
  TrackableStatus status_ = TrackableStatus::NoPose;
  std::vector<StatusListener> listeners_;
};

// A picture of a dataset. While tracked, the engine keeps this object on the printed picture;
// until it has first been found it waits out of sight, far away, with whatever hangs under it.
class ImageTarget : public Trackable {
 public:
  std::string dataset = "PuzzleMarker";
  std::string targetName = "PuzzleMarker";
  // Shows the target's children only while it has a pose (detected, tracked, extended
  // tracked), as a model printed on a card should; off for a diorama that plays on regardless.
  bool showChildrenOnlyWhenTracked = false;

  static void Describe(TypeBuilder<ImageTarget>& type);
  void Track(const MarkerEngine& engine) override;

 protected:
  void OnEnable() override;

 private:
  void ShowChildrenByStatus();
  bool found_ = false;
  double lostAt_ = -1.0;  // engine time the picture left the view, while extended-tracked
};

// The ground-plane stage: the anchor the plane finder puts on the ground. Tracked from then on
// (extended tracked while out of view); until then it waits out of sight, far away.
class GroundPlaneStage : public Trackable {
 public:
  static void Describe(TypeBuilder<GroundPlaneStage>& type);
  void Track(const MarkerEngine& engine) override;
  bool Anchored() const { return anchored_; }
  // Puts the stage at `pose` on the ground (the plane finder's step).
  void Anchor(const Pose& pose);

 protected:
  void OnEnable() override;

 private:
  bool anchored_ = false;
};

// The plane finder: while active it follows the ground under the screen centre with its
// `indicator` and, when the child taps the ground, puts `stage` there, facing away from the
// phone, and calls the placement binding (`onPlacedTarget`'s method `onPlacedMethod`). The
// ground is the nearest level surface the ray meets, the floor or a table top, as the platform
// session's planes are: aimed at the table, the ring and the diorama stand on the table.
class PlaneFinder : public Component {
 public:
  Ref<GroundPlaneStage> stage;
  Ref<SceneObject> indicator;          // optional: shown on the ground while aiming
  Ref<SceneObject> onPlacedTarget;     // the placement notification's receiver
  std::string onPlacedMethod;          // a registered method of a component on it

  static void Describe(TypeBuilder<PlaneFinder>& type);

 protected:
  void OnUpdate() override;
};

// The marker engine's camera behaviour: enabling it starts the engine, disabling stops it.
class MarkerCamera : public Component {
 public:
  // Runs the engine only on a device without platform AR (or a run forced to a marker
  // back-end), for scenes that carry both a platform-AR and a marker-engine half.
  bool fallbackOnly = false;

  static void Describe(TypeBuilder<MarkerCamera>& type);

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

enum class FocusMode { Normal, ContinuousAuto, Infinity, Macro };

// A target of a dataset file.
struct DatasetTarget {
  std::string name;
  glm::vec2 size{0.0f};  // metres
  Picture picture;
};

struct MarkerDataset {
  std::string name;
  std::vector<DatasetTarget> targets;
  const DatasetTarget* Find(std::string_view target) const;
};

// Reads NAME.xml and NAME.dat from `folder`. On bad data logs "ar: FILE:LINE: problem" (the
// .dat: its byte offset) and returns none.
std::optional<MarkerDataset> ReadDataset(const std::filesystem::path& folder, std::string_view name);
// Writes a dataset's two files into `folder`; false (logged) when a file cannot be written.
bool WriteDataset(const std::filesystem::path& folder, const MarkerDataset& dataset);
// The dataset as this game prints it: the targets of DatasetTargetNames with their pictures
// and physical sizes.
MarkerDataset BuildGameDataset(std::string_view name);
// The folder the marker engine reads dataset `name` from: "Vuforia" in the writable data folder
// when the loading scene has copied both its files there, else in the package data folder.
std::filesystem::path DatasetFolder(std::string_view name);

// The marker-tracking engine of the device. One per engine (MarkerEngine::Current()).
class MarkerEngine {
 public:
  static MarkerEngine* Current();

  bool IsStarted() const { return started_; }
  // Started notification: `listener` is called each time the engine starts.
  std::uint64_t AddStartedListener(std::function<void()> listener);
  void RemoveStartedListener(std::uint64_t token);
  // Asks the camera device for a focus mode; answers whether it accepted.
  bool SetFocusMode(FocusMode mode);
  FocusMode CurrentFocusMode() const { return focusMode_; }

  // A dataset by name, loaded once per engine; nullptr (logged once) when it cannot be read.
  const MarkerDataset* Dataset(std::string_view name) const;
  // The room card that shows `target`'s picture (of `dataset`), or nullptr. With `sameName`,
  // only a card of the target's name counts. Remembered until the room changes.
  const RoomCard* CardShowing(std::string_view dataset, const DatasetTarget& target, bool sameName) const;
  double Time() const;

  // The AR system's step, once per frame: starts the engine when a marker camera is enabled and
  // steps every active trackable while it runs.
  void Update();
  void Start();
  void Stop();
  void TrackAll();

 private:
  bool started_ = false;
  FocusMode focusMode_ = FocusMode::Normal;
  std::vector<std::pair<std::uint64_t, std::function<void()>>> startedListeners_;
  std::uint64_t nextToken_ = 1;
  mutable std::vector<std::pair<std::string, std::optional<MarkerDataset>>> datasets_;
  mutable std::vector<std::pair<std::string, int>> cardsShowing_;  // key -> card index or -1
  mutable std::uint64_t cardsGeneration_ = 0;
};

// True when the marker engine stands in for platform AR: the run is forced to a marker
// back-end, or the session has reported that the device has no platform AR.
bool MarkerBackendInUse();

// ---- seeing the room ----

// How the main camera sees a flat picture of the room lying at `pose` (+Y out of its face):
// whether its centre is in view, how far it is and how steeply it is seen (0: face on, 90: edge
// on), in degrees.
struct CardView {
  bool inView = false;
  float distance = 0.0f;
  float angleDegrees = 90.0f;
};
CardView ViewOfRectangle(const Pose& pose);

// Registers the AR component types and adds the AR system (the simulated session and marker
// engine) to `engine`. Idempotent.
void InstallAr(Engine& engine);

}  // namespace engine
