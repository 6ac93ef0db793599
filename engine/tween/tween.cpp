// Easing curves, named parameters, the tween requests and the system that plays them.
//
// Sections: easing · names and parameters · requests · playing · installation.
#include "engine/tween/tween.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"

namespace engine {

// ---- easing ----

namespace {

// Four parabolas share one steepness, 7.5625, which is 2.75 squared, so the first arc reaches
// exactly 1 at t = 1 / 2.75. Each later arc is shifted to its own middle and lifted so that both
// its ends touch 1. The second has a half width of 0.5 / 2.75, which gives 0.25 + 0.75 = 1.
// Changing one constant alone breaks the joins.
float BounceOut(float t) {
  constexpr float n = 7.5625f;
  constexpr float d = 2.75f;
  if (t < 1.0f / d) return n * t * t;
  if (t < 2.0f / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

}  // namespace

// Maps linear progress to eased progress. The two early returns pin the ends to exactly 0 and 1,
// free of rounding from pow, sin or cos. Between them the Back curves leave the 0 to 1 range:
// EaseInBack at 0.5 gives about -0.088. Callers must therefore accept values outside it.
float Ease(EaseType ease, float t) {
  if (t <= 0.0f) return 0.0f;
  if (t >= 1.0f) return 1.0f;
  constexpr float kBack = 1.70158f;
  constexpr float kBackInOut = kBack * 1.525f;
  const float pi = glm::pi<float>();
  switch (ease) {
    case EaseType::Linear:
      return t;
    case EaseType::EaseInQuad:
      return t * t;
    case EaseType::EaseOutQuad:
      return 1.0f - (1.0f - t) * (1.0f - t);
    case EaseType::EaseInOutQuad:
      // The two halves meet at 0.5. At t = 0.25 the first gives 0.125, and at t = 0.75 the second
      // gives 1 - 0.25 / 2 = 0.875.
      return t < 0.5f ? 2.0f * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 2.0f) / 2.0f;
    case EaseType::EaseInCubic:
      return t * t * t;
    case EaseType::EaseOutCubic:
      return 1.0f - std::pow(1.0f - t, 3.0f);
    case EaseType::EaseInOutCubic:
      return t < 0.5f ? 4.0f * t * t * t : 1.0f - std::pow(-2.0f * t + 2.0f, 3.0f) / 2.0f;
    case EaseType::EaseInSine:
      return 1.0f - std::cos(t * pi / 2.0f);
    case EaseType::EaseOutSine:
      return std::sin(t * pi / 2.0f);
    case EaseType::EaseInOutSine:
      return -(std::cos(pi * t) - 1.0f) / 2.0f;
    case EaseType::EaseInBack:
      return (kBack + 1.0f) * t * t * t - kBack * t * t;
    case EaseType::EaseOutBack:
      return 1.0f + (kBack + 1.0f) * std::pow(t - 1.0f, 3.0f) + kBack * std::pow(t - 1.0f, 2.0f);
    case EaseType::EaseInOutBack:
      return t < 0.5f
                 ? (std::pow(2.0f * t, 2.0f) * ((kBackInOut + 1.0f) * 2.0f * t - kBackInOut)) / 2.0f
                 : (std::pow(2.0f * t - 2.0f, 2.0f) * ((kBackInOut + 1.0f) * (t * 2.0f - 2.0f) + kBackInOut) + 2.0f) / 2.0f;
    case EaseType::EaseOutBounce:
      return BounceOut(t);
  }
  // Reached only by a value that matches no case, which then plays as linear.
  return t;
}

// ---- names and parameters ----

namespace {

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char can hold for non-ASCII bytes.
std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

// The names must be written in lower case here, because the lookup lowers its input and then
// compares exactly.
constexpr std::pair<const char*, EaseType> kEaseNames[] = {
    {"linear", EaseType::Linear},
    {"easeinquad", EaseType::EaseInQuad},
    {"easeoutquad", EaseType::EaseOutQuad},
    {"easeinoutquad", EaseType::EaseInOutQuad},
    {"easeincubic", EaseType::EaseInCubic},
    {"easeoutcubic", EaseType::EaseOutCubic},
    {"easeinoutcubic", EaseType::EaseInOutCubic},
    {"easeinsine", EaseType::EaseInSine},
    {"easeoutsine", EaseType::EaseOutSine},
    {"easeinoutsine", EaseType::EaseInOutSine},
    {"easeinback", EaseType::EaseInBack},
    {"easeoutback", EaseType::EaseOutBack},
    {"easeinoutback", EaseType::EaseInOutBack},
    {"easeoutbounce", EaseType::EaseOutBounce},
};

}  // namespace

// An unknown name yields nullopt rather than a default, so the caller can tell it from "linear"
// and warn.
std::optional<EaseType> EaseTypeFromName(std::string_view name) {
  const std::string lower = Lower(name);
  for (const auto& [text, ease] : kEaseNames) {
    if (lower == text) return ease;
  }
  return std::nullopt;
}

// Unlike the easing lookup, this one gives no sign of an unknown name: anything but "loop" and
// "pingpong" plays once.
LoopType LoopTypeFromName(std::string_view name) {
  const std::string lower = Lower(name);
  if (lower == "loop") return LoopType::Loop;
  if (lower == "pingpong") return LoopType::PingPong;
  return LoopType::None;
}

TweenParams TweenParams::FromNamed(std::initializer_list<std::pair<std::string, TweenValue>> named) {
  return FromNamed(std::vector<std::pair<std::string, TweenValue>>(named));
}

// Entries are handled one at a time. One with an unknown name or a value of the wrong kind is
// logged and skipped, and the rest still apply. When a key is repeated, the later valid entry
// wins. The axes x, y and z are stored apart from position and amount, so their order in the list
// does not matter; they are merged when a request is made.
TweenParams TweenParams::FromNamed(const std::vector<std::pair<std::string, TweenValue>>& named) {
  TweenParams params;
  for (const auto& [key, value] : named) {
    const std::string name = Lower(key);
    // At most one of these four pointers is non-null, so each branch below tests just the kinds it
    // accepts.
    const double* number = std::get_if<double>(&value);
    const bool* flag = std::get_if<bool>(&value);
    const std::string* text = std::get_if<std::string>(&value);
    const glm::vec3* vector = std::get_if<glm::vec3>(&value);
    auto wrongKind = [&](const char* expected) {
      Log::Warning("tween: parameter '{}' expects {}; ignored", key, expected);
    };
    if (name == "time" || name == "delay") {
      if (!number) {
        wrongKind("a number of seconds");
        continue;
      }
      (name == "time" ? params.time : params.delay) = static_cast<float>(*number);
    } else if (name == "easetype") {
      if (!text) {
        wrongKind("an easing name");
        continue;
      }
      if (auto ease = EaseTypeFromName(*text)) {
        params.easing = *ease;
      } else {
        Log::Warning("tween: unknown easing '{}'; using linear", *text);
        // An unknown easing name overwrites the field with linear, even if an earlier entry had
        // set another easing. A value of the wrong kind leaves the field as it was.
        params.easing = EaseType::Linear;
      }
    } else if (name == "looptype") {
      if (!text) {
        wrongKind("a loop name");
        continue;
      }
      params.loop = LoopTypeFromName(*text);
    } else if (name == "islocal" || name == "orienttopath") {
      // Flags may also come as numbers: 0 is false and anything else is true.
      if (!flag && !number) {
        wrongKind("true or false");
        continue;
      }
      (name == "islocal" ? params.isLocal : params.orientToPath) = flag ? *flag : *number != 0.0;
    } else if (name == "position" || name == "amount") {
      if (!vector) {
        wrongKind("a vector");
        continue;
      }
      (name == "position" ? params.position : params.amount) = *vector;
    } else if (name == "x" || name == "y" || name == "z") {
      if (!number) {
        wrongKind("a number");
        continue;
      }
      (name == "x" ? params.x : name == "y" ? params.y : params.z) = static_cast<float>(*number);
    } else {
      Log::Warning("tween: unknown parameter '{}'; ignored", key);
    }
  }
  return params;
}

// ---- requests ----

namespace {

// Used by the requests that start a tween, where a missing system loses the motion and so is
// logged. Stop and IsTweening look the system up themselves and stay quiet.
TweenSystem* CurrentSystem() {
  Engine* engine = Engine::Current();
  TweenSystem* system = engine ? engine->System<TweenSystem>() : nullptr;
  if (system == nullptr) Log::Error("tween: no tween system (InstallTween was not called)");
  return system;
}

// Single axes override the vector, and axes named nowhere are 0. An amount of (0, 2, 0) with x = 1
// gives (1, 2, 0).
glm::vec3 AmountOf(const TweenParams& params) {
  glm::vec3 amount = params.amount.value_or(glm::vec3(0.0f));
  if (params.x) amount.x = *params.x;
  if (params.y) amount.y = *params.y;
  if (params.z) amount.z = *params.z;
  return amount;
}

void Request(SceneObject& object, TweenSystem::Kind kind, std::vector<glm::vec3> points, TweenParams params) {
  if (TweenSystem* system = CurrentSystem()) system->Start(object, {kind, std::move(points), std::move(params)});
}

}  // namespace

// An empty path is refused here because Begin reads the first point without checking. One waypoint
// is enough, since Begin puts the object's own position in front of it.
void Tween::MoveAlongPath(SceneObject& object, std::vector<glm::vec3> worldWaypoints, TweenParams params) {
  if (worldWaypoints.empty()) {
    Log::Warning("tween: a path for '{}' needs at least one waypoint", object.Name());
    return;
  }
  Request(object, TweenSystem::Kind::Path, std::move(worldWaypoints), std::move(params));
}

void Tween::MoveTo(SceneObject& object, glm::vec3 position, TweenParams params) {
  Request(object, TweenSystem::Kind::MoveTo, {position}, std::move(params));
}

// Axes that are not named keep the object's present coordinate, in local or world space as isLocal
// says. At (1, 2, 3), y = 5 alone gives the target (1, 5, 3). The target is fixed at this call,
// even when a delay makes the start position be read later.
void Tween::MoveTo(SceneObject& object, const TweenParams& params) {
  const Transform& transform = object.GetTransform();
  glm::vec3 target = params.position.value_or(params.isLocal ? transform.LocalPosition() : transform.Position());
  if (params.x) target.x = *params.x;
  if (params.y) target.y = *params.y;
  if (params.z) target.z = *params.z;
  MoveTo(object, target, params);
}

// The offset is along the object's own axes: Begin turns it by the local rotation before adding it
// to the local position.
void Tween::MoveBy(SceneObject& object, glm::vec3 offset, TweenParams params) {
  Request(object, TweenSystem::Kind::MoveBy, {offset}, std::move(params));
}

void Tween::MoveBy(SceneObject& object, const TweenParams& params) { MoveBy(object, AmountOf(params), params); }

// Amounts are whole turns, so 0.25 is 90 degrees; Begin does the conversion.
void Tween::RotateBy(SceneObject& object, glm::vec3 fractionsOfTurn, TweenParams params) {
  Request(object, TweenSystem::Kind::RotateBy, {fractionsOfTurn}, std::move(params));
}

void Tween::RotateBy(SceneObject& object, const TweenParams& params) {
  RotateBy(object, AmountOf(params), params);
}

void Tween::Stop(SceneObject& object) {
  if (Engine* engine = Engine::Current()) {
    if (auto* system = engine->System<TweenSystem>()) system->Stop(object);
  }
}

// Also true for a tween still waiting out its delay, since it is in the list from Start onwards.
bool Tween::IsTweening(const SceneObject& object) {
  Engine* engine = Engine::Current();
  auto* system = engine ? engine->System<TweenSystem>() : nullptr;
  return system != nullptr && system->IsTweening(object);
}

// ---- playing ----

namespace {

// A path through three points has two spans and so 1 + 2 * 16 = 33 samples. More samples follow
// the curve more closely but cost memory and time in Begin.
constexpr int kCurveSamplesPerSpan = 16;

// The curve passes through p1 at t = 0 and p2 at t = 1; p0 and p3 only shape the bend.
// Neighbouring spans therefore join at their shared waypoint.
glm::vec3 CatmullRom(glm::vec3 p0, glm::vec3 p1, glm::vec3 p2, glm::vec3 p3, float t) {
  const float t2 = t * t;
  const float t3 = t2 * t;
  return 0.5f * ((2.0f * p1) + (-p0 + p2) * t + (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) * t2 +
                 (-p0 + 3.0f * p1 - 3.0f * p2 + p3) * t3);
}

// Turns of the object's own axes, applied Z, then X, then Y, as scene rotations are.
glm::quat TurnBy(glm::vec3 degrees) {
  // In a quaternion product the rightmost factor acts first, so the order of these lines is the
  // reverse of the order of the turns.
  return glm::angleAxis(glm::radians(degrees.y), glm::vec3(0, 1, 0)) *
         glm::angleAxis(glm::radians(degrees.x), glm::vec3(1, 0, 0)) *
         glm::angleAxis(glm::radians(degrees.z), glm::vec3(0, 0, 1));
}

}  // namespace

// Keeps at most one tween per object and channel. Moves of all three kinds share one channel and
// turns have the other, so an object can move and spin at once, while a new move replaces the old
// one. The replaced tween leaves the object where it is, without jumping to its end.
void TweenSystem::Start(SceneObject& object, Request request) {
  const Channel channel = request.kind == Kind::RotateBy ? Channel::Rotate : Channel::Move;
  const Ref<SceneObject> ref(&object);
  auto running = std::find_if(tweens_.begin(), tweens_.end(), [&](const Running& tween) {
    return tween.object == ref && tween.channel == channel;
  });
  if (running != tweens_.end()) {
    // Returning here keeps the elapsed time, so code may repeat a request every frame without
    // restarting it.
    if (running->request == request) return;  // the same move is already under way
    tweens_.erase(running);
  }
  Running tween;
  tween.object = ref;
  tween.channel = channel;
  tween.request = std::move(request);
  tween.lastTime = Engine::Get().Time();
  // Without a delay the start pose is taken now. With one, Advance calls Begin when the wait is
  // over, so the tween starts from wherever the object is by then.
  if (tween.request.params.delay <= 0.0f) Begin(tween, object);
  tweens_.push_back(std::move(tween));
}

// Fixes the start and end once, and Pose later works out each frame from them instead of adding
// small steps, so rounding does not build up. The request must hold at least one point.
void TweenSystem::Begin(Running& tween, SceneObject& object) {
  tween.begun = true;
  const Transform& transform = object.GetTransform();
  const TweenParams& params = tween.request.params;
  switch (tween.request.kind) {
    case Kind::MoveTo:
      tween.from = params.isLocal ? transform.LocalPosition() : transform.Position();
      tween.to = tween.request.points.front();
      break;
    case Kind::MoveBy:
      tween.from = transform.LocalPosition();
      // The offset is turned by the rotation at this moment, so a spin running alongside does not
      // bend the move.
      tween.to = tween.from + transform.LocalRotation() * tween.request.points.front();
      break;
    case Kind::RotateBy:
      tween.fromRotation = transform.LocalRotation();
      // For turns this field holds degrees, not a position. Keeping angles preserves turns beyond
      // a full circle: 2 becomes 720, which a single end rotation could not tell from 0.
      tween.to = tween.request.points.front() * 360.0f;
      break;
    case Kind::Path: {
      // Works on a copy, because Start compares the stored request with new ones and must find its
      // points as they were asked for.
      std::vector<glm::vec3> points = tween.request.points;
      if (glm::distance(points.front(), transform.Position()) > 1e-6f) {
        points.insert(points.begin(), transform.Position());
      }
      tween.curve = {points.front()};
      for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        // The end spans lack an outer neighbour, so one is mirrored through the end point. For
        // points at x = 0 and x = 4 the neighbours are -4 and 8, which gives a straight line at
        // even speed.
        const glm::vec3 before = i == 0 ? 2.0f * points[0] - points[1] : points[i - 1];
        const glm::vec3 after = i + 2 < points.size() ? points[i + 2] : 2.0f * points[i + 1] - points[i];
        // Starts at 1 because the span's first point is already in the curve, as the seed or as
        // the last sample of the span before.
        for (int step = 1; step <= kCurveSamplesPerSpan; ++step) {
          const float t = static_cast<float>(step) / kCurveSamplesPerSpan;
          tween.curve.push_back(CatmullRom(before, points[i], points[i + 1], after, t));
        }
      }
      // Entry i is the length travelled up to curve[i], so both lists have the same size. Pose
      // searches it to turn distance into a position, which keeps speed independent of how far
      // apart the waypoints are.
      tween.curveLength = {0.0f};
      for (std::size_t i = 1; i < tween.curve.size(); ++i) {
        tween.curveLength.push_back(tween.curveLength.back() + glm::distance(tween.curve[i - 1], tween.curve[i]));
      }
      break;
    }
  }
}

// Sets the pose for an eased progress. Straight moves and turns follow values below 0 or above 1,
// so Back easings overshoot, while paths clamp them. The direction matters only to the heading on
// a path.
void TweenSystem::Pose(const Running& tween, SceneObject& object, float progress, float direction) {
  Transform& transform = object.GetTransform();
  switch (tween.request.kind) {
    case Kind::MoveTo:
      if (tween.request.params.isLocal) transform.SetLocalPosition(glm::mix(tween.from, tween.to, progress));
      else transform.SetPosition(glm::mix(tween.from, tween.to, progress));
      break;
    // A move or turn by nothing leaves the pose alone, so a bob or spin asked for with amount 0
    // never holds the object against what else moves or turns it (a look-at, say).
    case Kind::MoveBy:
      if (tween.request.points.front() == glm::vec3(0.0f)) break;
      transform.SetLocalPosition(glm::mix(tween.from, tween.to, progress));
      break;
    case Kind::RotateBy:
      if (tween.to == glm::vec3(0.0f)) break;
      transform.SetLocalRotation(tween.fromRotation * TurnBy(tween.to * progress));
      break;
    case Kind::Path: {
      const float total = tween.curveLength.back();
      // A path with no length may hold a single sample, for which the search range below would be
      // invalid.
      if (total <= 0.0f) {
        transform.SetPosition(tween.curve.back());
        break;
      }
      // The sample span that holds the travelled length, then the point within it.
      const float travelled = std::clamp(progress, 0.0f, 1.0f) * total;
      // The first and last entries are left out of the search, so i runs from 1 to the last index
      // even at the very end. With lengths 0, 1, 3 and 2 travelled, i is 2 and the point lies (2 -
      // 1) / (3 - 1) = 0.5 along that span.
      const auto next = std::upper_bound(tween.curveLength.begin() + 1, tween.curveLength.end() - 1, travelled);
      const std::size_t i = static_cast<std::size_t>(next - tween.curveLength.begin());
      const float span = tween.curveLength[i] - tween.curveLength[i - 1];
      const float within = span > 0.0f ? (travelled - tween.curveLength[i - 1]) / span : 1.0f;
      const glm::vec3 position = glm::mix(tween.curve[i - 1], tween.curve[i], within);
      transform.SetPosition(position);
      if (tween.request.params.orientToPath) {
        // On a backward pass the direction is -1, so the object faces the way it is going.
        const glm::vec3 heading = (tween.curve[i] - tween.curve[i - 1]) * direction;
        // Repeated waypoints can give a heading of no length, which points nowhere; the rotation
        // is then left as it is.
        if (glm::dot(heading, heading) > 1e-12f) transform.LookAt(position + heading);
      }
      break;
    }
  }
}

// Drops both channels, including tweens still waiting, and leaves the object in its present pose.
void TweenSystem::Stop(const SceneObject& object) {
  const Ref<SceneObject> ref(const_cast<SceneObject*>(&object));
  std::erase_if(tweens_, [&](const Running& tween) { return tween.object == ref; });
}

bool TweenSystem::IsTweening(const SceneObject& object) const {
  const Ref<SceneObject> ref(const_cast<SceneObject*>(&object));
  return std::any_of(tweens_.begin(), tweens_.end(), [&](const Running& tween) { return tween.object == ref; });
}

// Moves one tween on to the given time and returns true when it is over, which tells AfterUpdate
// to remove it.
bool TweenSystem::Advance(Running& tween, double now) {
  SceneObject* object = tween.object.Get();
  if (object == nullptr || object->IsDestroyed()) return true;
  double step = now - tween.lastTime;
  // Must come before the check for hidden objects. Otherwise the hidden time would pile up and be
  // played in one jump when the object is shown again.
  tween.lastTime = now;
  if (!object->ActiveInHierarchy()) return false;  // hidden: its time does not pass
  const TweenParams& params = tween.request.params;
  if (!tween.begun) {
    tween.waited += step;
    if (tween.waited < params.delay) return false;
    // Time beyond the delay counts towards the motion: a delay of 1 s with 1.1 s waited starts 0.1
    // s in, so long frames do not make the tween late.
    step = tween.waited - params.delay;
    Begin(tween, *object);
  }
  tween.elapsed += step;
  // No duration means going straight to the end, whatever the loop type, and avoids dividing by
  // zero below.
  if (params.time <= 0.0f) {
    Pose(tween, *object, 1.0f, 1.0f);
    return true;
  }
  const float passes = static_cast<float>(tween.elapsed / params.time);
  switch (params.loop) {
    case LoopType::None:
      if (passes >= 1.0f) {
        Pose(tween, *object, 1.0f, 1.0f);
        return true;
      }
      Pose(tween, *object, Ease(params.easing, passes), 1.0f);
      return false;
    case LoopType::Loop:
      // Only the fraction of the pass is used, so 2.25 passes pose at 0.25. Begin is not run
      // again, so each pass starts from the same pose.
      Pose(tween, *object, Ease(params.easing, passes - std::floor(passes)), 1.0f);
      return false;
    case LoopType::PingPong: {
      // Odd passes run the same curve backwards.
      const float whole = std::floor(passes);
      const float phase = passes - whole;
      // At 1.25 passes, whole is 1 and phase 0.25, so the curve is read at 0.75 on the way back.
      const bool back = std::fmod(whole, 2.0f) != 0.0f;
      Pose(tween, *object, Ease(params.easing, back ? 1.0f - phase : phase), back ? -1.0f : 1.0f);
      // Looping tweens do not finish by themselves; they last until stopped, replaced or left
      // without their object.
      return false;
    }
  }
  return false;
}

// All tweens share one reading of the clock. Finished ones are only marked in the loop and erased
// after it, because erasing would invalidate the iteration.
void TweenSystem::AfterUpdate() {
  const double now = Engine::Get().Time();
  for (Running& tween : tweens_) tween.finished = Advance(tween, now);
  std::erase_if(tweens_, [](const Running& tween) { return tween.finished; });
}

// ---- installation ----

void InstallTween(Engine& engine) {
  if (engine.System<TweenSystem>() == nullptr) engine.AddSystem<TweenSystem>();
}

}  // namespace engine
