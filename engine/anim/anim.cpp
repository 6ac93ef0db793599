// Animators, their scene-file forms, clips and the animation system.
//
// Sections: reading scene data · clips · parameters · states and poses · system · installation.
#include "engine/anim/anim.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <typeindex>

#include <glm/gtc/constants.hpp>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/scene/scene.h"

namespace engine {

// ---- reading scene data ----

namespace {

// Numbers and vectors need no objects or resources to read.
class PlainContext : public FieldContext {
 public:
  // Both lookups answer null, so a field type that refers to an object or resource would find
  // nothing through this context. Read only uses it for numbers, bools, strings and vectors.
  SceneObject* ResolveObject(std::string_view) override { return nullptr; }
  std::shared_ptr<void> LoadResource(std::type_index, std::string_view) override { return nullptr; }
};

// A problem in nested scene data, with the line it is on.
struct Problem {
  // 0 means no line is known, and WithLine then leaves the prefix out.
  int line = 0;
  std::string text;
};

// Returns false in every case, so a reader can record the problem and give up in one statement:
// return Fail(...).
bool Fail(Problem& problem, const Value& where, std::string text) {
  problem.line = where.line;
  problem.text = std::move(text);
  return false;
}

// Converts one value through its FieldTraits, the same conversion component fields use. On failure
// the message gets the key in front and the line of the value itself, not of the map around it.
template <class T>
bool Read(const Value& value, const char* key, T& out, Problem& problem) {
  PlainContext context;
  std::string error;
  if (FieldTraits<T>::Set(out, value, context, error)) return true;
  return Fail(problem, value, std::string(key) + ": " + error);
}

// Checks that every key of `map` is one of `allowed`.
bool OnlyKeys(const Value& map, std::initializer_list<std::string_view> allowed, std::string_view what,
              Problem& problem) {
  // Stops at the first unknown key and lists the allowed ones in the message, so a misspelt key is
  // reported instead of being silently ignored. Later code relies on this: once the check has
  // passed, an else branch can stand for the last allowed key.
  for (const auto& [key, value] : map.members) {
    if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) {
      std::string list;
      for (std::string_view name : allowed) list += (list.empty() ? "" : ", ") + std::string(name);
      return Fail(problem, value, "unknown key '" + key + "' in " + std::string(what) + " (" + list + ")");
    }
  }
  return true;
}

std::string WithLine(const Problem& problem) {
  return problem.line > 0 ? "line " + std::to_string(problem.line) + ": " + problem.text : problem.text;
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  // The character goes in as unsigned char because std::tolower is undefined for negative values,
  // which a plain char can hold for non-ASCII bytes.
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

// Accepts a bare name or a map. The parameter is reset first, so nothing from an earlier value
// survives, and a bare name keeps the defaults: type bool, value false.
bool ReadParameter(const Value& value, AnimatorParameter& parameter, Problem& problem) {
  parameter = AnimatorParameter{};
  if (value.IsScalar()) {
    if (value.scalar.empty()) return Fail(problem, value, "a parameter needs a name");
    parameter.name = value.scalar;
    return true;
  }
  if (!value.IsMap()) return Fail(problem, value, "expected a parameter name or {name, type, value}");
  if (!OnlyKeys(value, {"name", "type", "value"}, "a parameter", problem)) return false;
  const Value* name = value.Member("name");
  if (name == nullptr || !name->IsScalar() || name->scalar.empty()) {
    return Fail(problem, value, "a parameter needs a name");
  }
  parameter.name = name->scalar;
  // The type is settled before the value is read, whatever their order in the file, because the
  // type decides which field receives the value. A type that is not a scalar becomes an empty kind
  // and ends in the error branch.
  if (const Value* type = value.Member("type")) {
    const std::string kind = type->IsScalar() ? Lower(type->scalar) : std::string();
    if (kind == "bool" || kind == "boolean") parameter.type = AnimatorParameterType::Bool;
    else if (kind == "float") parameter.type = AnimatorParameterType::Float;
    else if (kind == "int" || kind == "integer") parameter.type = AnimatorParameterType::Int;
    else if (kind == "trigger") parameter.type = AnimatorParameterType::Trigger;
    else return Fail(problem, *type, "unknown parameter type '" + type->scalar + "' (bool, float, int, trigger)");
  }
  if (const Value* initial = value.Member("value")) {
    switch (parameter.type) {
      // A trigger shares boolValue with bools, so a scene can start with a trigger already set.
      case AnimatorParameterType::Bool:
      case AnimatorParameterType::Trigger:
        return Read(*initial, "value", parameter.boolValue, problem);
      case AnimatorParameterType::Int:
        return Read(*initial, "value", parameter.intValue, problem);
      case AnimatorParameterType::Float:
        return Read(*initial, "value", parameter.floatValue, problem);
    }
  }
  return true;
}

// Reads the three strings of a state, none of which is required by itself. Whether `when` names a
// real parameter is not checked here; ConditionHolds finds that out while playing.
bool ReadState(const Value& value, AnimatorState& state, Problem& problem) {
  state = AnimatorState{};
  if (!value.IsMap()) return Fail(problem, value, "expected a state {name, clip, when}");
  if (!OnlyKeys(value, {"name", "clip", "when"}, "a state", problem)) return false;
  for (const auto& [key, member] : value.members) {
    // OnlyKeys has already ruled out other keys, so the last branch can only be `when`. A fourth
    // key needs its own branch here, or it would overwrite the condition.
    std::string& target = key == "name" ? state.name : key == "clip" ? state.clip : state.when;
    if (!Read(member, key.c_str(), target, problem)) return false;
  }
  // The name falls back to the clip: {clip: walk} becomes a state named "walk". Only a state with
  // neither is an error.
  if (state.name.empty()) state.name = state.clip;
  if (state.name.empty()) return Fail(problem, value, "a state needs a name or a clip");
  return true;
}

}  // namespace

// The field is reset before parsing, so after a failure it holds a partly filled parameter and not
// its earlier value.
bool FieldTraits<AnimatorParameter>::Set(AnimatorParameter& field, const Value& value, FieldContext&,
                                         std::string& error) {
  Problem problem;
  if (ReadParameter(value, field, problem)) return true;
  error = WithLine(problem);
  return false;
}

bool FieldTraits<AnimatorState>::Set(AnimatorState& field, const Value& value, FieldContext&,
                                     std::string& error) {
  Problem problem;
  if (ReadState(value, field, problem)) return true;
  error = WithLine(problem);
  return false;
}

// ---- clips ----

namespace {

// Gives -1 to 1, with phase counted in cycles. With period 0.7, time 0.175 is a quarter cycle and
// gives 1; with phase 0.5 it is three quarters and gives -1, which is how two legs swing in
// opposition. The period must not be 0; ReadProcedural enforces that.
float Wave(const ClipTrack& track, float time) {
  return std::sin(glm::two_pi<float>() * (time / track.period + track.phase));
}

// Needs keys sorted by time. Before the first key and after the last one the end value holds, and
// an empty list gives `none`, the value that changes nothing.
template <class T, class Mix>
T Interpolate(const std::vector<Key<T>>& keys, float time, T none, Mix mix) {
  if (keys.empty()) return none;
  if (time <= keys.front().time) return keys.front().value;
  if (time >= keys.back().time) return keys.back().value;
  // Finds the first key later than `time`; the two checks above guarantee that it exists and has a
  // key before it. With keys at 0, 0.6 and 1.2, time 0.9 lies between the last two and gets weight
  // 0.5. Where two inner keys share a time, the value jumps from the earlier one to the later one.
  const auto next = std::upper_bound(keys.begin(), keys.end(), time,
                                     [](float t, const Key<T>& key) { return t < key.time; });
  const auto previous = next - 1;
  const float span = next->time - previous->time;
  const float weight = span > 0.0f ? (time - previous->time) / span : 1.0f;
  return mix(previous->value, next->value, weight);
}

// Brings the axis to unit length, so that amplitude alone sets the distance of a bob and angleAxis
// gets the unit axis it needs. A zero axis has no direction and becomes Y, avoiding a division by
// zero.
glm::vec3 SafeAxis(glm::vec3 axis) {
  const float length = glm::length(axis);
  return length > 0.0f ? axis / length : glm::vec3(0.0f, 1.0f, 0.0f);
}

// Splits each key into up to three separate lists. A key that leaves out a component adds nothing
// to that list, so the component runs straight between the keys that do name it, rather than
// returning to rest in between.
bool ReadKeys(const Value& list, ClipTrack& track, Problem& problem) {
  if (!list.IsList() || list.items.empty()) return Fail(problem, list, "keys: expected a list of keys");
  for (const Value& item : list.items) {
    if (!item.IsMap()) return Fail(problem, item, "a key must be {time, position, rotation, scale}");
    if (!OnlyKeys(item, {"time", "position", "rotation", "scale"}, "a key", problem)) return false;
    const Value* time = item.Member("time");
    float seconds = 0.0f;
    if (time == nullptr) return Fail(problem, item, "a key needs a time");
    if (!Read(*time, "time", seconds, problem)) return false;
    if (seconds < 0.0f) return Fail(problem, *time, "a key's time cannot be negative");
    glm::vec3 vector;
    if (const Value* position = item.Member("position")) {
      if (!Read(*position, "position", vector, problem)) return false;
      track.positions.push_back({seconds, vector});
    }
    if (const Value* rotation = item.Member("rotation")) {
      if (!Read(*rotation, "rotation", vector, problem)) return false;
      // Euler degrees applied Z, then X, then Y, as scene files give rotations.
      const glm::quat q = glm::angleAxis(glm::radians(vector.y), glm::vec3(0, 1, 0)) *
                          glm::angleAxis(glm::radians(vector.x), glm::vec3(1, 0, 0)) *
                          glm::angleAxis(glm::radians(vector.z), glm::vec3(0, 0, 1));
      track.rotations.push_back({seconds, q});
    }
    if (const Value* scale = item.Member("scale")) {
      if (!Read(*scale, "scale", vector, problem)) return false;
      track.scales.push_back({seconds, vector});
    }
  }
  auto byTime = [](const auto& a, const auto& b) { return a.time < b.time; };
  // Keys may be written in any order, but Interpolate searches by time. The stable sort keeps keys
  // of equal time in file order, which decides the direction of a jump between them.
  std::stable_sort(track.positions.begin(), track.positions.end(), byTime);
  std::stable_sort(track.rotations.begin(), track.rotations.end(), byTime);
  std::stable_sort(track.scales.begin(), track.scales.end(), byTime);
  return true;
}

// Reads the settings of bob, swing, turn or pulse into shared fields: amplitude holds a bob's
// amplitude, a swing's angle or a pulse's amount. Each kind's key list keeps the others' words
// out, so two of them cannot meet in one track.
bool ReadProcedural(const Value& map, TrackKind kind, ClipTrack& track, Problem& problem) {
  if (!map.IsMap()) return Fail(problem, map, "expected the track's settings as a map");
  track.kind = kind;
  switch (kind) {
    case TrackKind::Bob:
      if (!OnlyKeys(map, {"axis", "amplitude", "period", "phase"}, "bob", problem)) return false;
      break;
    case TrackKind::Swing:
      // A swing turns about X unless told otherwise, while the other kinds keep the default Y of
      // ClipTrack. It has to be set before the loop below, which may replace it with the axis from
      // the file.
      track.axis = {1.0f, 0.0f, 0.0f};
      if (!OnlyKeys(map, {"axis", "angle", "period", "phase"}, "swing", problem)) return false;
      break;
    case TrackKind::Turn:
      if (!OnlyKeys(map, {"axis", "speed"}, "turn", problem)) return false;
      break;
    default:
      if (!OnlyKeys(map, {"amount", "period", "phase"}, "pulse", problem)) return false;
      break;
  }
  for (const auto& [key, value] : map.members) {
    bool ok = true;
    if (key == "axis") ok = Read(value, "axis", track.axis, problem);
    else if (key == "amplitude" || key == "angle" || key == "amount") ok = Read(value, key.c_str(), track.amplitude, problem);
    else if (key == "period") ok = Read(value, "period", track.period, problem);
    else if (key == "phase") ok = Read(value, "phase", track.phase, problem);
    else if (key == "speed") ok = Read(value, "speed", track.speed, problem);
    if (!ok) return false;
    // Wave divides by the period. Written as "not above 0" rather than "0 or less", the test also
    // rejects NaN.
    if (key == "period" && !(track.period > 0.0f)) return Fail(problem, value, "period must be above 0");
  }
  track.axis = SafeAxis(track.axis);
  return true;
}

// A track without a part moves the animator's own object, as its path stays empty.
bool ReadTrack(const Value& value, ClipTrack& track, Problem& problem) {
  if (!value.IsMap()) return Fail(problem, value, "a track must be a map with a part and keys, bob, swing, turn or pulse");
  if (!OnlyKeys(value, {"part", "keys", "bob", "swing", "turn", "pulse"}, "a track", problem)) return false;
  if (const Value* part = value.Member("part")) {
    if (!Read(*part, "part", track.part, problem)) return false;
  }
  int motions = 0;
  for (const auto& [key, member] : value.members) {
    if (key == "part") continue;
    // Every key other than part is a motion, since OnlyKeys let nothing else through. The count is
    // checked after the loop, so both a track with none and a track with two are refused.
    ++motions;
    bool ok = false;
    if (key == "keys") ok = ReadKeys(member, track, problem);
    else if (key == "bob") ok = ReadProcedural(member, TrackKind::Bob, track, problem);
    else if (key == "swing") ok = ReadProcedural(member, TrackKind::Swing, track, problem);
    else if (key == "turn") ok = ReadProcedural(member, TrackKind::Turn, track, problem);
    else ok = ReadProcedural(member, TrackKind::Pulse, track, problem);
    if (!ok) return false;
  }
  if (motions != 1) return Fail(problem, value, "a track needs exactly one of keys, bob, swing, turn, pulse");
  return true;
}

// Fills a clip the caller has just created. On failure the clip may hold some of its tracks
// already, and both callers then drop it.
bool ReadClip(const Value& value, AnimationClip& clip, Problem& problem) {
  if (!value.IsMap()) return Fail(problem, value, "a clip must be a map with tracks");
  // A clip file may carry a name line of its own ("clip: walk"), as scene files do.
  if (!OnlyKeys(value, {"clip", "loop", "length", "tracks"}, "a clip", problem)) return false;
  bool lengthGiven = false;
  for (const auto& [key, member] : value.members) {
    if (key == "loop") {
      if (!Read(member, "loop", clip.loop, problem)) return false;
    } else if (key == "length") {
      if (!Read(member, "length", clip.length, problem)) return false;
      if (clip.length < 0.0f) return Fail(problem, member, "length cannot be negative");
      lengthGiven = true;
    } else if (key == "tracks") {
      if (!member.IsList()) return Fail(problem, member, "tracks: expected a list");
      for (const Value& item : member.items) {
        ClipTrack track;
        if (!ReadTrack(item, track, problem)) return false;
        clip.tracks.push_back(std::move(track));
      }
    }
  }
  // Without a length the clip lasts as long as its longest track: keys ending at 1.2 beside a bob
  // of period 0.4 give 1.2, three whole bobs, so the loop closes smoothly. A given length stands
  // even if it is 0, hence the flag instead of a test for 0.
  if (!lengthGiven) {
    for (const ClipTrack& track : clip.tracks) clip.length = std::max(clip.length, track.Length());
  }
  return true;
}

}  // namespace

float ClipTrack::Length() const {
  switch (kind) {
    case TrackKind::Keys: {
      float last = 0.0f;
      for (const auto& key : positions) last = std::max(last, key.time);
      for (const auto& key : rotations) last = std::max(last, key.time);
      for (const auto& key : scales) last = std::max(last, key.time);
      return last;
    }
    // A turn has no cycle or last key to offer. A clip made only of turns therefore has length 0,
    // which Sample takes as "do not wrap".
    case TrackKind::Turn:
      return 0.0f;
    default:
      return period;
  }
}

// Weight 0 gives `from`, 1 gives `to`. Rotations use slerp so that they stay unit quaternions and
// turn at an even rate.
PoseOffset PoseOffset::Blend(const PoseOffset& from, const PoseOffset& to, float weight) {
  return {glm::mix(from.position, to.position, weight), glm::slerp(from.rotation, to.rotation, weight),
          glm::mix(from.scale, to.scale, weight)};
}

PoseOffset AnimationClip::Sample(const ClipTrack& track, float time) const {
  // Length 0 leaves time running on, since fmod by 0 would give NaN. With length 1.2, time 3.0
  // plays as 0.6 when looping and as 1.2 when not. Wave and Turn get the wrapped time too, so a
  // period that does not divide the length jumps at each restart.
  if (length > 0.0f) time = loop ? std::fmod(time, length) : std::min(time, length);
  PoseOffset offset;
  switch (track.kind) {
    case TrackKind::Keys:
      offset.position = Interpolate(track.positions, time, glm::vec3(0.0f),
                                    [](glm::vec3 a, glm::vec3 b, float w) { return glm::mix(a, b, w); });
      offset.rotation = Interpolate(track.rotations, time, glm::quat(1.0f, 0.0f, 0.0f, 0.0f),
                                    [](glm::quat a, glm::quat b, float w) { return glm::slerp(a, b, w); });
      offset.scale = Interpolate(track.scales, time, glm::vec3(1.0f),
                                 [](glm::vec3 a, glm::vec3 b, float w) { return glm::mix(a, b, w); });
      break;
    case TrackKind::Bob:
      offset.position = track.axis * (track.amplitude * Wave(track, time));
      break;
    case TrackKind::Swing:
      offset.rotation = glm::angleAxis(glm::radians(track.amplitude * Wave(track, time)), track.axis);
      break;
    case TrackKind::Turn:
      // Drops whole turns before converting: at speed 90, time 5 gives 450 degrees, used as 90.
      offset.rotation = glm::angleAxis(glm::radians(std::fmod(track.speed * time, 360.0f)), track.axis);
      break;
    case TrackKind::Pulse:
      offset.scale = glm::vec3(1.0f + track.amplitude * Wave(track, time));
      break;
  }
  return offset;
}

// The name is stored as the clip's path, which is what ClipOf compares with a state's clip.
std::shared_ptr<AnimationClip> ParseAnimationClip(const Value& value, std::string name, std::string& error) {
  auto clip = std::make_shared<AnimationClip>();
  clip->path = std::move(name);
  Problem problem;
  if (!ReadClip(value, *clip, problem)) {
    error = WithLine(problem);
    return nullptr;
  }
  return clip;
}

namespace {

// A path may contain folders: "characters/idle" is looked up as anim/characters/idle.yaml. The
// result is handed on as shared_ptr<void>, which still destroys it as an AnimationClip. Problems
// are logged here, as the loader has no error text to return.
std::shared_ptr<void> LoadClipResource(std::string_view path) {
  const std::string relative = "anim/" + std::string(path) + ".yaml";
  const auto file = ContentPaths::Find(relative);
  if (!file) {
    Log::Error("anim: no clip '{}' (looked for {})", path, relative);
    return nullptr;
  }
  const auto definition = ReadSceneFile(*file);  // logs YAML errors itself
  if (!definition) return nullptr;
  auto clip = std::make_shared<AnimationClip>();
  clip->path = std::string(path);
  Problem problem;
  if (!ReadClip(definition->root, *clip, problem)) {
    Log::Error("anim: {}:{}: {}", file->string(), problem.line, problem.text);
    return nullptr;
  }
  return clip;
}

// Replaces the whole list, and a null value means no clips. It stops at the first bad clip, with
// the clip's name put before the line and the reason; the clips read before it stay in the list.
bool ReadInlineClips(Animator&, std::vector<std::shared_ptr<AnimationClip>>& clips, const Value& value,
                     std::string& error) {
  clips.clear();
  if (value.IsNull()) return true;
  if (!value.IsMap()) {
    error = "expected clips by name (name: {tracks: ...})";
    return false;
  }
  for (const auto& [name, definition] : value.members) {
    auto clip = ParseAnimationClip(definition, name, error);
    if (!clip) {
      error = "clip '" + name + "': " + error;
      return false;
    }
    clips.push_back(std::move(clip));
  }
  return true;
}

}  // namespace

// ---- parameters ----

void Animator::Describe(TypeBuilder<Animator>& type) {
  type.Field("parameters", &Animator::parameters_)
      .Field("states", &Animator::states_)
      .CustomField(
          "clips", "clips by name",
          [](Animator& animator, const Value& value, FieldContext&, std::string& error) {
            return ReadInlineClips(animator, animator.inlineClips_, value, error);
          },
          [](const Animator& animator) {
            std::string names;
            for (const auto& clip : animator.inlineClips_) names += (names.empty() ? "" : ", ") + clip->path;
            return "[" + names + "]";
          });
}

// Returns the first match, so of two parameters with one name the later is never reached. The
// pointer leads into parameters_ and is good only while that vector is unchanged.
AnimatorParameter* Animator::FindParameter(std::string_view name) {
  for (AnimatorParameter& parameter : parameters_) {
    if (parameter.name == name) return &parameter;
  }
  return nullptr;
}

const AnimatorParameter* Animator::FindParameter(std::string_view name) const {
  // The lookup changes nothing, so the const version can borrow it and hand the result back as
  // const.
  return const_cast<Animator*>(this)->FindParameter(name);
}

void Animator::Warn(std::string_view name, std::string_view problem) const {
  // Animators are queried every frame, so each name is reported once. Only the name is remembered,
  // not the problem: a name already reported as missing stays quiet if it is later used with a
  // wrong type.
  if (!warned_.insert(std::string(name)).second) return;
  Log::Warning("anim: animator on '{}': parameter '{}' {}", Object().Name(), name, problem);
}

// The common check behind the getters and setters. Types must match exactly, with no conversion
// between int and float; allowTrigger lets the bool calls work on triggers as well.
const AnimatorParameter* Animator::Typed(std::string_view name, AnimatorParameterType type,
                                         bool allowTrigger) const {
  const AnimatorParameter* parameter = FindParameter(name);
  if (parameter == nullptr) {
    Warn(name, "does not exist");
    return nullptr;
  }
  if (parameter->type != type && !(allowTrigger && parameter->type == AnimatorParameterType::Trigger)) {
    Warn(name, "is of another type");
    return nullptr;
  }
  return parameter;
}

bool Animator::GetBool(std::string_view name) const {
  const AnimatorParameter* parameter = Typed(name, AnimatorParameterType::Bool, true);
  return parameter != nullptr && parameter->boolValue;
}

void Animator::SetBool(std::string_view name, bool value) {
  // Typed checks and warns but returns a const pointer, so the setters look the parameter up again
  // to write to it. That second lookup cannot fail once Typed has succeeded.
  if (Typed(name, AnimatorParameterType::Bool, true)) FindParameter(name)->boolValue = value;
}

float Animator::GetFloat(std::string_view name) const {
  const AnimatorParameter* parameter = Typed(name, AnimatorParameterType::Float, false);
  return parameter ? parameter->floatValue : 0.0f;
}

void Animator::SetFloat(std::string_view name, float value) {
  if (Typed(name, AnimatorParameterType::Float, false)) FindParameter(name)->floatValue = value;
}

int Animator::GetInteger(std::string_view name) const {
  const AnimatorParameter* parameter = Typed(name, AnimatorParameterType::Int, false);
  return parameter ? parameter->intValue : 0;
}

void Animator::SetInteger(std::string_view name, int value) {
  if (Typed(name, AnimatorParameterType::Int, false)) FindParameter(name)->intValue = value;
}

void Animator::SetTrigger(std::string_view name) {
  if (Typed(name, AnimatorParameterType::Trigger, false)) FindParameter(name)->boolValue = true;
}

void Animator::ResetTrigger(std::string_view name) {
  if (Typed(name, AnimatorParameterType::Trigger, false)) FindParameter(name)->boolValue = false;
}

// ---- states and poses ----

std::string_view Animator::CurrentStateName() const {
  // State -1 means nothing plays. The returned view points into states_, so it must not outlive
  // that table.
  if (current_.state < 0 || current_.state >= static_cast<int>(states_.size())) return {};
  return states_[static_cast<std::size_t>(current_.state)].name;
}

bool Animator::ConditionHolds(const AnimatorState& state) const {
  if (state.when.empty()) return true;
  // Looks the parameter up directly instead of through Typed, because a condition may be of any
  // type. A missing one counts as not holding, so the search moves on to the next state.
  const AnimatorParameter* parameter = FindParameter(state.when);
  if (parameter == nullptr) {
    Warn(state.when, "is named by state '" + state.name + "' but does not exist");
    return false;
  }
  switch (parameter->type) {
    case AnimatorParameterType::Bool:
    case AnimatorParameterType::Trigger:
      return parameter->boolValue;
    case AnimatorParameterType::Int:
      return parameter->intValue != 0;
    case AnimatorParameterType::Float:
      return parameter->floatValue != 0.0f;
  }
  return false;
}

int Animator::ChooseState() {
  // While a state entered by a trigger plays its clip through, the table is not consulted. With a
  // clip of 1.2 s the state is kept until its time reaches 1.2; for other states holdUntil_ is 0
  // and this never applies.
  if (current_.state >= 0 && current_.time < holdUntil_) return current_.state;
  // Table order is priority: an earlier state takes over as soon as its condition holds, and a
  // state with no condition hides everything after it.
  for (std::size_t i = 0; i < states_.size(); ++i) {
    if (ConditionHolds(states_[i])) return static_cast<int>(i);
  }
  return -1;
}

// Inline clips come before resource files of the same name. The cache owns a share of the clip,
// which keeps the returned raw pointer valid.
const AnimationClip* Animator::ClipOf(int state) {
  if (state < 0 || state >= static_cast<int>(states_.size())) return nullptr;
  if (auto found = resolvedClips_.find(state); found != resolvedClips_.end()) return found->second.get();
  const std::string& name = states_[static_cast<std::size_t>(state)].clip;
  std::shared_ptr<AnimationClip> clip;
  if (!name.empty()) {
    for (const auto& candidate : inlineClips_) {
      if (candidate->path == name) clip = candidate;
    }
    if (!clip) clip = Resources::Load<AnimationClip>(name);  // logs when there is none
  }
  // A null result is stored too, so a state with no clip, or one that failed to load, is not
  // searched for and logged again every frame.
  resolvedClips_[state] = clip;
  return clip.get();
}

SceneObject* Animator::ResolvePart(const std::string& path) {
  if (path.empty()) return &Object();
  auto found = parts_.find(path);
  if (found != parts_.end()) {
    // A part that no longer exists leaves an empty reference; the path is then searched again,
    // which finds a replacement of the same name.
    if (SceneObject* part = found->second.Get()) return part;
  }
  SceneObject* part = GetTransform().Find(path);
  if (part == nullptr) {
    // Only the warning is limited to once. The search itself is repeated on each call, so a part
    // added later starts to move. The "part:" prefix sets these entries apart from the parameter
    // names that Warn puts in the same set.
    if (warned_.insert("part:" + path).second) {
      Log::Warning("anim: animator on '{}' has no part '{}'", Object().Name(), path);
    }
    return nullptr;
  }
  parts_[path] = Ref<SceneObject>(part);
  return part;
}

std::vector<std::pair<SceneObject*, PoseOffset>> Animator::Offsets(int state, float time) {
  std::vector<std::pair<SceneObject*, PoseOffset>> offsets;
  const AnimationClip* clip = ClipOf(state);
  if (clip == nullptr) return offsets;
  for (const ClipTrack& track : clip->tracks) {
    SceneObject* part = ResolvePart(track.part);
    if (part == nullptr) continue;
    const PoseOffset sample = clip->Sample(track, time);
    auto existing = std::find_if(offsets.begin(), offsets.end(), [&](const auto& entry) { return entry.first == part; });
    if (existing == offsets.end()) {
      offsets.emplace_back(part, sample);
    } else {
      // Tracks on one part combine: positions add, scales multiply (1.02 and 1.5 give 1.53) and
      // rotations are chained, so for these the order of the tracks matters.
      existing->second.position += sample.position;
      existing->second.rotation = existing->second.rotation * sample.rotation;
      existing->second.scale *= sample.scale;
    }
  }
  return offsets;
}

// Every pose is computed from the stored rest pose, never from the last frame's, so offsets cannot
// pile up. While a part is held, whatever else writes its local transform is overwritten here.
void Animator::Apply(const std::vector<std::pair<SceneObject*, PoseOffset>>& offsets) {
  // Parts that nothing animates any more get their rest pose back.
  std::erase_if(rest_, [&](const RestPose& rest) {
    SceneObject* part = rest.part.Get();
    // The part is gone, so there is nothing to put back and its entry is simply dropped.
    if (part == nullptr) return true;
    const bool animated = std::any_of(offsets.begin(), offsets.end(), [&](const auto& entry) { return entry.first == part; });
    if (animated) return false;
    Transform& transform = part->GetTransform();
    transform.SetLocalPosition(rest.position);
    transform.SetLocalRotation(rest.rotation);
    transform.SetLocalScale(rest.scale);
    return true;
  });
  for (const auto& [part, offset] : offsets) {
    Transform& transform = part->GetTransform();
    auto rest = std::find_if(rest_.begin(), rest_.end(), [&](const RestPose& r) { return r.part.Get() == part; });
    if (rest == rest_.end()) {
      // The rest pose must be taken before the first offset is written below, or the offset would
      // become part of it.
      rest_.push_back({Ref<SceneObject>(part), transform.LocalPosition(), transform.LocalRotation(),
                       transform.LocalScale()});
      // push_back may move the vector's storage, so the iterator is taken afresh.
      rest = rest_.end() - 1;
    }
    transform.SetLocalPosition(rest->position + offset.position);
    transform.SetLocalRotation(rest->rotation * offset.rotation);
    transform.SetLocalScale(rest->scale * offset.scale);
  }
}

void Animator::RestoreAll() {
  // With no offsets, no part counts as animated, so every held part returns to its rest pose. The
  // resets below make the next start begin from no state and without a fade; parameters keep their
  // values.
  Apply({});
  current_ = {};
  previous_ = {};
  fade_ = 1.0f;
  holdUntil_ = 0.0f;
}

void Animator::Advance(float seconds) {
  if (states_.empty()) return;
  // Time moves on before the state is chosen, so a held trigger state can end in this very frame.
  // The old state's clock runs too, which keeps it moving while it fades out.
  current_.time += seconds;
  previous_.time += seconds;
  fade_ = std::min(1.0f, fade_ + seconds / kCrossFadeSeconds);

  const int chosen = ChooseState();
  if (chosen != current_.state) {
    if (current_.state >= 0) {
      // Starting from no state leaves nothing to fade from, so the first state shows at full
      // weight at once. Otherwise the fade starts at 0: this frame still shows the old state, and
      // at 0.05 s a frame the weight then goes 1/3, 2/3, 1.
      previous_ = current_;
      fade_ = 0.0f;
    }
    current_ = {chosen, 0.0f};
    holdUntil_ = 0.0f;
    if (chosen >= 0) {
      AnimatorParameter* condition = FindParameter(states_[static_cast<std::size_t>(chosen)].when);
      if (condition != nullptr && condition->type == AnimatorParameterType::Trigger) {
        // Clearing the trigger on entry makes one SetTrigger start the state once. The hold then
        // keeps the state alive for its clip's length, as its condition no longer holds; without a
        // clip there is no hold.
        condition->boolValue = false;
        const AnimationClip* clip = ClipOf(chosen);
        holdUntil_ = clip ? clip->length : 0.0f;
      }
    }
  }

  auto offsets = Offsets(current_.state, current_.time);
  if (fade_ < 1.0f && previous_.state >= 0) {
    // Blend each part between what the old state gives it and what the new one does (a part
    // only one of them moves blends with its rest pose).
    const auto before = Offsets(previous_.state, previous_.time);
    for (auto& [part, offset] : offsets) {
      auto old = std::find_if(before.begin(), before.end(), [&](const auto& entry) { return entry.first == part; });
      offset = PoseOffset::Blend(old == before.end() ? PoseOffset{} : old->second, offset, fade_);
    }
    for (const auto& [part, offset] : before) {
      const bool shared = std::any_of(offsets.begin(), offsets.end(), [&](const auto& entry) { return entry.first == part; });
      // For a part only the old state moves, the offset shrinks towards none: 0.01 at weight 1/3
      // leaves about 0.0067. This also fades out to the rest pose when no state was chosen, since
      // `offsets` is then empty.
      if (!shared) offsets.emplace_back(part, PoseOffset::Blend(offset, PoseOffset{}, fade_));
    }
  } else {
    // Once the fade is over the old state is forgotten, and only one clip is sampled per frame.
    previous_ = {};
  }
  Apply(offsets);
}

void Animator::OnEnable() {
  if (Engine* engine = Engine::Current()) {
    if (auto* system = engine->System<AnimationSystem>()) system->Add(*this);
  }
}

void Animator::OnDisable() {
  if (Engine* engine = Engine::Current()) {
    if (auto* system = engine->System<AnimationSystem>()) system->Remove(*this);
  }
  // Runs even when there is no engine or system, so a disabled animator never leaves its parts
  // posed.
  RestoreAll();
}

// ---- system ----

void AnimationSystem::Add(Animator& animator) {
  const Ref<Animator> ref(&animator);
  // Keeps an animator from being listed twice, which would advance it twice a frame and play it at
  // double speed.
  if (std::find(animators_.begin(), animators_.end(), ref) == animators_.end()) animators_.push_back(ref);
}

void AnimationSystem::Remove(Animator& animator) { std::erase(animators_, Ref<Animator>(&animator)); }

void AnimationSystem::AfterUpdate() {
  const float seconds = Engine::Get().DeltaTime();
  // Drops references whose animator no longer exists, so the list does not grow with dead entries.
  std::erase_if(animators_, [](const Ref<Animator>& animator) { return !animator; });
  // Advancing may not add or remove animators, but copy anyway: a part's pose change is
  // harmless, a reallocation under the loop is not.
  const std::vector<Ref<Animator>> animators = animators_;
  for (const Ref<Animator>& ref : animators) {
    // Checked again for each entry, because advancing one animator comes between building the copy
    // and reaching the next.
    if (Animator* animator = ref.Get(); animator != nullptr && animator->IsActiveAndEnabled()) {
      animator->Advance(seconds);
    }
  }
}

// ---- installation ----

void InstallAnim(Engine& engine) {
  Registry::Register<Animator>("Animator");
  Registry::RegisterResourceLoader(std::type_index(typeid(AnimationClip)), "animation clip", LoadClipResource);
  // A repeated call finds the system already there and adds no second one, which would keep a
  // separate list of animators.
  if (engine.System<AnimationSystem>() == nullptr) engine.AddSystem<AnimationSystem>();
}

}  // namespace engine
