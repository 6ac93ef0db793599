// Tweens: an object moved along waypoints, to or by a position, or turned by a fraction of a
// turn, over a duration with an easing curve and a loop mode.
//
// Each object has at most one running move (MoveAlongPath, MoveTo, MoveBy) and one running
// turn (RotateBy); the two run together. A request identical to the one already running in its
// channel is ignored (so asking every frame leaves the running move undisturbed); a different
// request replaces it from the object's current pose. Tweens advance after the frame's updates
// in game time, so they stall while the time scale is 0; a tween on an inactive object waits
// for it to show again; a destroyed object's tweens end quietly.
//
// Moves by an offset and turns are in the object's own axes and its parent's space, so a tween
// inside a diorama follows the diorama when it is placed or scaled; a move or turn by nothing
// leaves the pose alone. A path is in world space.
// The path through the waypoints is a Catmull-Rom curve walked at an even pace (linear easing
// is constant speed); it starts from the object's position when that is not the first waypoint.
//
// Depends on engine/core. Never calls game code.
//
// Named parameters (keys and easing/loop names are read without regard to case):
//   time (seconds, default 1), delay (seconds, default 0), easetype (linear, easeInOutSine, ...),
//   looptype (none, loop, pingPong; an unknown name is none), islocal (bool, MoveTo),
//   orienttopath (bool, MoveAlongPath), position (vec3, MoveTo), amount (vec3, MoveBy and
//   RotateBy), and x, y, z (numbers: one axis of the amount, whose other axes are then 0, or
//   of the position, whose other axes then stay where the object is).
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/engine.h"
#include "engine/core/handle.h"

namespace engine {

enum class EaseType {
  Linear,
  EaseInQuad,
  EaseOutQuad,
  EaseInOutQuad,
  EaseInCubic,
  EaseOutCubic,
  EaseInOutCubic,
  EaseInSine,
  EaseOutSine,
  EaseInOutSine,
  EaseInBack,
  EaseOutBack,
  EaseInOutBack,
  EaseOutBounce,
};

enum class LoopType { None, Loop, PingPong };

// The curve at `t` in [0, 1]: 0 at 0 and 1 at 1 (the back curves overshoot in between).
float Ease(EaseType ease, float t);
// By name, without regard to case ("easeInOutSine", "EASEINOUTSINE"); none when unknown.
std::optional<EaseType> EaseTypeFromName(std::string_view name);
// By name, without regard to case; an unknown name means None.
LoopType LoopTypeFromName(std::string_view name);

using TweenValue = std::variant<double, bool, std::string, glm::vec3>;

struct TweenParams {
  float time = 1.0f;   // seconds of game time for one pass
  float delay = 0.0f;  // seconds of game time before it starts
  EaseType easing = EaseType::Linear;
  LoopType loop = LoopType::None;
  bool isLocal = false;       // MoveTo: the position is in the parent's space
  bool orientToPath = false;  // MoveAlongPath: face along the path while moving
  // Target values given by name (for the by-name forms of MoveTo, MoveBy and RotateBy).
  std::optional<glm::vec3> position;
  std::optional<glm::vec3> amount;
  std::optional<float> x, y, z;  // one axis of the position (others stay) or of the amount

  // Reads parameters by name; an unknown key or a value of the wrong kind logs a warning and
  // is skipped.
  static TweenParams FromNamed(std::initializer_list<std::pair<std::string, TweenValue>> named);
  static TweenParams FromNamed(const std::vector<std::pair<std::string, TweenValue>>& named);

  friend bool operator==(const TweenParams&, const TweenParams&) = default;
};

class Tween {
 public:
  // Moves through `worldWaypoints` (at least one) in world space.
  static void MoveAlongPath(SceneObject& object, std::vector<glm::vec3> worldWaypoints, TweenParams params);
  // Moves to `position` (world, or the parent's space with params.isLocal).
  static void MoveTo(SceneObject& object, glm::vec3 position, TweenParams params);
  static void MoveTo(SceneObject& object, const TweenParams& params);  // params.position
  // Moves by `offset` along the object's own axes, in its parent's units.
  static void MoveBy(SceneObject& object, glm::vec3 offset, TweenParams params);
  static void MoveBy(SceneObject& object, const TweenParams& params);  // params.amount
  // Turns by `fractionsOfTurn` whole turns about the object's own X, Y and Z axes (1 = 360°).
  static void RotateBy(SceneObject& object, glm::vec3 fractionsOfTurn, TweenParams params);
  static void RotateBy(SceneObject& object, const TweenParams& params);  // params.amount

  // Ends every tween of the object where it stands.
  static void Stop(SceneObject& object);
  static bool IsTweening(const SceneObject& object);
};

// The frame system that advances every tween. One per Engine, added by InstallTween.
class TweenSystem : public EngineSystem {
 public:
  enum class Channel { Move, Rotate };
  enum class Kind { Path, MoveTo, MoveBy, RotateBy };

  struct Request {
    Kind kind = Kind::MoveTo;
    std::vector<glm::vec3> points;  // path waypoints, or the one target / offset / turns
    TweenParams params;
    friend bool operator==(const Request&, const Request&) = default;
  };

  void Start(SceneObject& object, Request request);
  void Stop(const SceneObject& object);
  bool IsTweening(const SceneObject& object) const;
  std::size_t Count() const { return tweens_.size(); }

  void AfterUpdate() override;

 private:
  struct Running {
    Ref<SceneObject> object;
    Channel channel = Channel::Move;
    Request request;
    // Game time is read from the engine's clock, as routine waits are, so a 1.5 s tween and a
    // 1.5 s wait started in the same frame end in the same frame.
    double lastTime = 0.0;          // the game time it was last advanced to
    double elapsed = 0.0;           // seconds since the delay ended
    double waited = 0.0;            // seconds of delay passed
    bool begun = false;             // start values taken
    bool finished = false;
    // Start values, taken when the delay ends.
    glm::vec3 from{0.0f};           // local position, or world position for world moves
    glm::vec3 to{0.0f};
    glm::quat fromRotation{1.0f, 0.0f, 0.0f, 0.0f};
    std::vector<glm::vec3> curve;   // a path, sampled evenly
    std::vector<float> curveLength; // running length at each sample
  };

  void Begin(Running& tween, SceneObject& object);
  // Moves the tween on by `seconds`; true when it has ended.
  bool Advance(Running& tween, double now);
  // Poses the object `progress` (0..1, eased) of the way; `direction` +1 forward, -1 back.
  void Pose(const Running& tween, SceneObject& object, float progress, float direction);

  std::vector<Running> tweens_;
};

// Adds the TweenSystem (once per engine). The tween service has no components.
void InstallTween(Engine& engine);

}  // namespace engine
