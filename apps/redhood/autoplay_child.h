// The child the autoplay plays as: what it can see and what its hands can do.
//
// It sees the screen (what is shown, where a thing appears through the main camera, which
// control sits on top at a point, whether a voice is speaking) and acts only as a child holding
// the phone can: it moves the phone (the main camera, smoothly, as a hand does), taps screen
// points and presses visible controls, every press through the engine's pointer input. It never
// calls a component's operation and never presses the bar's skip control.
//
// The per-level players (autoplay_levels.cpp) are written against this class; the autoplay
// driver (autoplay.cpp) owns it and moves the phone each frame.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/harness/harness.h"

namespace redhood {

class AutoplayChild {
 public:
  AutoplayChild(engine::Harness& harness, std::uint64_t seed);

  engine::Harness& Harness() { return harness_; }
  // Game time, seconds.
  double Now() const;

  // ---- seeing ----

  // Whether a voice speaks: the story narration, a dialogue line, a task, a prompt or the
  // feedback of a tap (the camera audio, or the main camera's own source in the intros).
  bool HearsVoice() const;
  // Whether `object` is shown (active in the scene).
  static bool Shown(const engine::SceneObject* object);
  // Whether `object` is `ancestor` or lies below it.
  static bool Within(const engine::SceneObject* object, const engine::SceneObject& ancestor);
  // The screen point at which a tap lands on `target` (one of its enabled colliders) as the
  // game's tap ray sees it: the ray through the point must hit an object that `accept` takes,
  // and no control of the UI may sit on the point. None when no such point is on screen.
  using HitTest = std::function<bool(const engine::SceneObject& hit)>;
  std::optional<glm::vec2> TapPointOn(const engine::SceneObject& target, const HitTest& accept) const;
  // Whether `button` can be pressed now: shown, interactable, and on top at its centre.
  std::optional<glm::vec2> PressPointOf(const engine::SceneObject& button) const;
  // The object of that name (by the scene lookup), or nullptr; remembered for the scene.
  engine::SceneObject* Named(std::string_view name) const;
  // The object of that name when it is shown (a control, a panel), or nullptr.
  engine::SceneObject* FindShown(std::string_view name) const;
  // Forgets what was looked up (a new scene).
  void ForgetScene() { named_.clear(); }

  // ---- doing ----

  // Taps a screen point (the pointer goes down and up through the engine's input). Refused
  // (false) on a point where a control of the UI sits, unless `onControl`.
  bool TapAt(glm::vec2 point, bool onControl = false);
  // Taps `target` where TapPointOn finds it. False when it is not to be seen.
  bool Tap(const engine::SceneObject& target, const HitTest& accept);
  // Presses a visible control through the pointer. False when it cannot be pressed.
  bool Press(const engine::SceneObject& button);

  // Leads the hand: the phone goes to `eye` looking at `target`, over about a second.
  void MovePhone(glm::vec3 eye, glm::vec3 target);
  // Turns the phone, where it stands, towards `target`.
  void LookAt(glm::vec3 target);
  // Brings the phone to where `centre` with things within `radius` around it fill the view,
  // seen from `elevationDegrees` above level, from the side the phone is on now.
  void Frame(glm::vec3 centre, float radius, float elevationDegrees = 40.0f, float maxDistance = 0.0f);
  // Whether the phone has arrived where it was led.
  bool PhoneSettled() const;
  // The driver's step for the hand, once a frame before the engine's.
  void MoveHand(double seconds);
  // Forgets where the hand was led (a new scene, a new camera).
  void RestHand();

  // ---- the child's own choices ----

  // A whole number from [low, high), from the autoplay's seed.
  int Draw(int low, int high);

 private:
  engine::Harness& harness_;
  std::mt19937_64 random_;
  struct HandTarget {
    glm::vec3 position{0.0f};
    glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  };
  std::optional<HandTarget> hand_;
  mutable std::map<std::string, engine::Ref<engine::SceneObject>, std::less<>> named_;
  const void* handCamera_ = nullptr;  // the camera the hand holds; another one rests the hand
};

// A level player's decision: whether the child did something, and what it waits for now
// ("the asked food's prompt"), for the stuck report.
struct PlayerMove {
  bool acted = false;
  std::string waitingFor;
};

// One story level's mini-game, played to its win. One per level logic component; the driver
// asks it for a move while that component is enabled.
class LevelPlayer {
 public:
  virtual ~LevelPlayer() = default;
  // One decision: act (tap, press) or wait (and perhaps move the phone).
  virtual PlayerMove Move(AutoplayChild& child, engine::Component& level) = 0;
  // What shows the game going on (a counter, the food asked): the driver counts a change as
  // progress.
  virtual std::string Progress(const engine::Component& level) const = 0;
  // How the game went, for the run's report ("10 foods found, 2 wrong taps").
  virtual std::string Summary(const engine::Component& level) const = 0;
};

// The player for the level logic component named `levelLogic` ("LevelOneLogic"); nullptr for
// a level no row of the table plays.
std::unique_ptr<LevelPlayer> MakeLevelPlayer(std::string_view levelLogic);

}  // namespace redhood
