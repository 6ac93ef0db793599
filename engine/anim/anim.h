// Animation: animators with named parameters, a small state table that picks a clip from the
// parameters, and clips that move a character's parts (keyframed or procedural).
//
// An animator's parts are its object's descendants, named by path ("Body/Head"); an empty path
// is the animator's own object. A clip never moves a part for good: while it plays it poses the
// part relative to the pose the part had when animation took hold of it (its rest pose), and
// when no clip animates the part any more, the rest pose comes back. A change of state
// cross-fades over 0.15 s. Animators advance after the frame's updates, in game time, so a
// paused game (time scale 0) holds every pose.
//
// Depends on engine/core and engine/scene (clip files as resources). Never touches renderers,
// audio or game code.
//
// Scene-file form:
//   - type: Animator
//     parameters:                    # in order; the order is what Parameters() returns
//       - Idle                       # a bare name: a bool parameter, false
//       - {name: Talk, type: bool, value: false}
//       - {name: Speed, type: float, value: 1.0}
//       - {name: Step, type: int}
//       - {name: Knock, type: trigger}
//     states:                        # the first state whose condition holds plays
//       - {name: Talk, clip: talk, when: Talk}
//       - {name: Walk, clip: walk, when: Walk}
//       - {name: Idle, clip: characters/idle}   # no `when`: always holds (the default)
//     clips:                         # inline clips by name; other names load anim/<name>.yaml
//       talk:
//         tracks:
//           - {part: Head, bob: {axis: [0, 1, 0], amplitude: 0.01, period: 0.35}}
//       walk:
//         tracks:
//           - {part: LegLeft, swing: {axis: [1, 0, 0], angle: 25, period: 0.7}}
//           - {part: LegRight, swing: {axis: [1, 0, 0], angle: 25, period: 0.7, phase: 0.5}}
//
// A condition holds when its parameter is a true bool, a set trigger, or a non-zero number.
// Entering a state through a trigger uses the trigger up, and that state then plays its clip
// through once before the table is looked at again.
//
// A clip (inline, or the whole of a file content/anim/<name>.yaml):
//   loop: true          # default true; a clip that does not loop holds its last pose
//   length: 1.2         # seconds; default: its last key, else its longest period
//   tracks:             # each moves one part; several tracks on one part add up
//     - part: Body
//       keys:           # offsets from the rest pose, linearly interpolated
//         - {time: 0,   position: [0, 0, 0]}
//         - {time: 0.6, position: [0, 0.01, 0], rotation: [0, 0, 4], scale: [1, 1.02, 1]}
//         - {time: 1.2, position: [0, 0, 0]}
//     - {part: Head, bob: {axis: [0, 1, 0], amplitude: 0.01, period: 0.4, phase: 0}}
//     - {part: Arm, swing: {axis: [1, 0, 0], angle: 20, period: 0.8}}    # degrees
//     - {part: Tail, turn: {axis: [0, 1, 0], speed: 90}}                 # degrees per second
//     - {part: Belly, pulse: {amount: 0.03, period: 2.5}}                # scale 1 +/- amount
// Keys: `position` is added to the rest position (parent space), `rotation` (Euler degrees)
// turns after the rest rotation, `scale` multiplies the rest scale. Procedural tracks follow
// a sine of (time / period + phase) cycles.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec3.hpp>

#include "engine/core/engine.h"
#include "engine/core/registry.h"

namespace engine {

// ---- parameters and states ----

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

// A parameter with its current value (the field that matches its type).
struct AnimatorParameter {
  std::string name;
  AnimatorParameterType type = AnimatorParameterType::Bool;
  bool boolValue = false;   // bools and triggers (set / not set)
  int intValue = 0;
  float floatValue = 0.0f;
};

template <>
struct FieldTraits<AnimatorParameter> {
  static constexpr bool kIsReference = false;
  static std::string Name() { return "animator parameter"; }
  static bool Set(AnimatorParameter& field, const Value& value, FieldContext& context, std::string& error);
  static std::string Format(const AnimatorParameter& field) { return field.name; }
};

struct AnimatorState {
  std::string name;
  std::string clip;  // an inline clip's name, else a clip resource (anim/<clip>.yaml); may be empty
  std::string when;  // the parameter that must hold; empty: always
};

template <>
struct FieldTraits<AnimatorState> {
  static constexpr bool kIsReference = false;
  static std::string Name() { return "animator state"; }
  static bool Set(AnimatorState& field, const Value& value, FieldContext& context, std::string& error);
  static std::string Format(const AnimatorState& field) { return field.name; }
};

// ---- clips ----

enum class TrackKind { Keys, Bob, Swing, Turn, Pulse };

template <class T>
struct Key {
  float time;  // seconds
  T value;
};

struct ClipTrack {
  std::string part;  // path below the animator's object; "" for the object itself
  TrackKind kind = TrackKind::Keys;
  // Keys: offsets from the rest pose, each list sorted by time.
  std::vector<Key<glm::vec3>> positions;
  std::vector<Key<glm::quat>> rotations;
  std::vector<Key<glm::vec3>> scales;
  // Procedural: bob (amplitude metres along axis), swing (amplitude degrees about axis),
  // turn (speed degrees per second about axis), pulse (amplitude: scale fraction).
  glm::vec3 axis{0.0f, 1.0f, 0.0f};
  float amplitude = 0.0f;
  float period = 1.0f;  // seconds per cycle
  float phase = 0.0f;   // cycles
  float speed = 0.0f;

  float Length() const;
};

// A change of a part's pose relative to its rest pose.
struct PoseOffset {
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 scale{1.0f};

  static PoseOffset Blend(const PoseOffset& from, const PoseOffset& to, float weight);
};

struct AnimationClip {
  std::string path;  // its name or resource path
  bool loop = true;
  float length = 0.0f;  // seconds
  std::vector<ClipTrack> tracks;

  // The offset `track` gives its part `time` seconds into the clip.
  PoseOffset Sample(const ClipTrack& track, float time) const;
};

// Reads a clip from its scene-file form; on bad data returns null with `error` naming the line.
std::shared_ptr<AnimationClip> ParseAnimationClip(const Value& value, std::string name, std::string& error);

// ---- the animator ----

class Animator : public Component {
 public:
  static constexpr float kCrossFadeSeconds = 0.15f;

  static void Describe(TypeBuilder<Animator>& type);

  // The parameters in declaration order, with their current values.
  const std::vector<AnimatorParameter>& Parameters() const { return parameters_; }
  bool HasParameter(std::string_view name) const { return FindParameter(name) != nullptr; }
  // Getters of an unknown parameter, or of one of another type, log a warning (once per name)
  // and give false / 0; setters then change nothing. SetBool also sets or clears a trigger.
  bool GetBool(std::string_view name) const;
  void SetBool(std::string_view name, bool value);
  float GetFloat(std::string_view name) const;
  void SetFloat(std::string_view name, float value);
  int GetInteger(std::string_view name) const;
  void SetInteger(std::string_view name, int value);
  void SetTrigger(std::string_view name);
  void ResetTrigger(std::string_view name);

  const std::vector<AnimatorState>& States() const { return states_; }
  // The state playing now ("" before the first update or without states).
  std::string_view CurrentStateName() const;
  // Seconds since the current state began.
  float CurrentStateTime() const { return current_.time; }
  bool IsInTransition() const { return fade_ < 1.0f && previous_.state >= 0; }

  // Advances by `seconds` of game time: picks the state, plays and blends the clips. Called by
  // the animation system after the frame's updates.
  void Advance(float seconds);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  struct Playing {
    int state = -1;
    float time = 0.0f;
  };
  struct RestPose {
    Ref<SceneObject> part;
    glm::vec3 position;
    glm::quat rotation;
    glm::vec3 scale;
  };

  AnimatorParameter* FindParameter(std::string_view name);
  const AnimatorParameter* FindParameter(std::string_view name) const;
  const AnimatorParameter* Typed(std::string_view name, AnimatorParameterType type, bool allowTrigger) const;
  void Warn(std::string_view name, std::string_view problem) const;
  bool ConditionHolds(const AnimatorState& state) const;
  int ChooseState();
  const AnimationClip* ClipOf(int state);
  SceneObject* ResolvePart(const std::string& path);
  // The offsets the state's clip gives its parts now (several tracks on a part add up).
  std::vector<std::pair<SceneObject*, PoseOffset>> Offsets(int state, float time);
  void Apply(const std::vector<std::pair<SceneObject*, PoseOffset>>& offsets);
  void RestoreAll();

  std::vector<AnimatorParameter> parameters_;
  std::vector<AnimatorState> states_;
  std::vector<std::shared_ptr<AnimationClip>> inlineClips_;

  std::unordered_map<int, std::shared_ptr<AnimationClip>> resolvedClips_;  // by state
  std::unordered_map<std::string, Ref<SceneObject>> parts_;  // by path, once found
  std::vector<RestPose> rest_;  // the parts animation holds now, with their rest poses
  Playing current_;
  Playing previous_;
  float fade_ = 1.0f;  // 0..1 weight of the current state while cross-fading
  float holdUntil_ = 0.0f;  // a state entered by a trigger plays this long before others
  mutable std::unordered_set<std::string> warned_;
};

// The frame system that advances every enabled animator.
class AnimationSystem : public EngineSystem {
 public:
  void AfterUpdate() override;
  void Add(Animator& animator);
  void Remove(Animator& animator);

 private:
  std::vector<Ref<Animator>> animators_;
};

// Registers Animator and the clip resource loader, and adds the AnimationSystem.
void InstallAnim(Engine& engine);

}  // namespace engine
