/*
 * Plays the game by looping over short decisions. Driver::Run notices scene changes, lets the
 * child act or wait when its next look is due, moves the camera towards its target, steps the
 * engine, and then checks progress and pictures. AutoplayChild does the seeing and touching: it
 * turns objects into screen points that a ray or the UI confirms, and eases the main camera
 * towards a stored pose. Driver picks what to do from the scene's name and visible objects,
 * handing an enabled mini-game to a LevelPlayer. Per-scene state, including looked-up objects, is
 * reset on entering a scene, before any decision there.
 */
#include "apps/redhood/autoplay.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "apps/redhood/autoplay_child.h"
#include "engine/ar/ar.h"
#include "engine/audio/audio.h"
#include "engine/camera/camera.h"
#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/physics/physics.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"
#include "game/ar/ar_capabilities.h"
#include "game/ar/ar_manager.h"
#include "game/ar/ar_object_placement_manager.h"
#include "game/ar/vuforia_manager_loader.h"
#include "game/dialogue/dialogue_system.h"
#include "game/shell/level_progress_manager.h"
#include "game/story/story_table.h"

namespace redhood {

// ---- the child ----

namespace {

constexpr float kTapRayLength = 9999.0f;
// How long the hand takes to get most of the way to where it is led.
constexpr double kHandSeconds = 0.3;

// The control (a button or a slider) that a press on `element` works, or nullptr.
const engine::Component* ControlOf(const engine::SceneObject* element) {
  // The walk starts at the element itself, so a label inside a button resolves to that button. The
  // nearest control wins, and a disabled one still counts as a control.
  for (; element != nullptr; element = element->Parent()) {
    if (const auto* button = element->GetComponent<engine::Button>()) return button;
    if (const auto* slider = element->GetComponent<engine::Slider>()) return slider;
  }
  return nullptr;
}

// Gives the object that carries the control, not the element that was hit, so callers can compare
// it by address. Null means no UI system, no element at the point, or an element outside any
// button or slider.
const engine::SceneObject* ControlUnder(glm::vec2 point) {
  const engine::UiSystem* ui = engine::UiSystem::Find();
  if (ui == nullptr) return nullptr;
  const engine::Component* control = ControlOf(ui->Raycast(point));
  return control != nullptr ? &control->Object() : nullptr;
}

// `screen.z` is the depth in front of the camera. One pixel is kept free at each edge: on a screen
// 1080 wide, x may run from 1 to 1079.
bool OnScreen(glm::vec3 screen, const engine::Camera& camera) {
  return screen.z > camera.nearClipPlane && screen.x >= 1.0f && screen.y >= 1.0f &&
         screen.x <= static_cast<float>(engine::Screen::Width()) - 1.0f &&
         screen.y <= static_cast<float>(engine::Screen::Height()) - 1.0f;
}

// A looping source does not count as a voice, because waiting for it to end could hold the child
// up for as long as the loop plays.
bool Speaks(const engine::SceneObject* object) {
  const auto* source = object ? object->GetComponent<engine::AudioSource>() : nullptr;
  return source != nullptr && source->IsActiveAndEnabled() && source->IsPlaying() && !source->Loop();
}

}  // namespace

AutoplayChild::AutoplayChild(engine::Harness& harness, std::uint64_t seed) : harness_(harness), random_(seed) {}

double AutoplayChild::Now() const { return harness_.GetEngine().Time(); }

bool AutoplayChild::Shown(const engine::SceneObject* object) {
  return object != nullptr && !object->IsDestroyed() && object->ActiveInHierarchy();
}

// The first step compares `object` itself, so an object is within itself. A null `object` gives
// false.
bool AutoplayChild::Within(const engine::SceneObject* object, const engine::SceneObject& ancestor) {
  for (; object != nullptr; object = object->Parent()) {
    if (object == &ancestor) return true;
  }
  return false;
}

// Both places are asked because narration can come from either. The lookup need not check
// visibility, since Speaks already requires the source to be active and playing.
bool AutoplayChild::HearsVoice() const {
  const engine::Camera* camera = engine::Camera::Main();
  return Speaks(Named("CameraTracker")) || (camera != nullptr && Speaks(&camera->Object()));
}

std::optional<glm::vec2> AutoplayChild::TapPointOn(const engine::SceneObject& target, const HitTest& accept) const {
  const engine::Camera* camera = engine::Camera::Main();
  if (camera == nullptr || !Shown(&target)) return std::nullopt;
  // The camera or the scene may have moved since the last physics step, so the colliders are
  // brought up to date before rays are cast at them.
  engine::Physics::SyncTransforms();
  // The collider's centre first, then points around it, nearest first: a child taps where it
  // sees the thing, and moves the finger when something stands in front of it.
  static const std::array<glm::vec2, 17> kOffsets = {{
      {0, 0},   {6, 0},    {-6, 0},  {0, 6},   {0, -6},   {12, 0},   {-12, 0}, {0, 12},  {0, -12},
      {9, 9},   {-9, 9},   {9, -9},  {-9, -9}, {20, 0},   {-20, 0},  {0, 20},  {0, -20},
  }};
  // Children are searched too, so a target whose colliders sit on its parts can still be tapped.
  // The first collider with an accepted point decides the result.
  for (const engine::Collider* collider : target.GetComponentsInChildren<engine::Collider>()) {
    if (!collider->Enabled()) continue;
    const glm::vec3 centre = camera->WorldToScreenPoint(collider->WorldCenter());
    // A point behind the near plane has no meaningful place on the screen, so its projection must
    // not be used.
    if (centre.z <= camera->nearClipPlane) continue;
    // The offsets are screen pixels, so the finger strays at most 20 pixels from the projected
    // centre however large or near the target is.
    for (const glm::vec2 offset : kOffsets) {
      const glm::vec2 point = glm::vec2(centre) + offset;
      // A point off the screen or under a control rules out that offset alone; the remaining ones
      // are still tried.
      if (!OnScreen(glm::vec3(point, centre.z), *camera) || ControlUnder(point) != nullptr) continue;
      engine::RaycastHit hit;
      // The ray reports what it meets first, so an object standing in front of the target is given
      // to `accept`, and its refusal moves the search on to the next offset.
      if (engine::Physics::Raycast(camera->ScreenPointToRay(point), hit, kTapRayLength) && hit.object != nullptr &&
          accept(*hit.object)) {
        return point;
      }
    }
  }
  return std::nullopt;
}

std::optional<glm::vec2> AutoplayChild::PressPointOf(const engine::SceneObject& button) const {
  if (!Shown(&button)) return std::nullopt;
  const auto* control = button.GetComponent<engine::Button>();
  if (control == nullptr) {
    // `button` may be a container instead of the control itself; then the first button found below
    // it is the one pressed.
    const auto inside = button.GetComponentsInChildren<engine::Button>();
    control = inside.empty() ? nullptr : inside.front();
  }
  if (control == nullptr || !control->IsActiveAndEnabled() || !control->IsInteractable()) return std::nullopt;
  const auto rect = engine::ElementScreenRect(control->Object());
  if (!rect) return std::nullopt;
  // Just the centre is tried, unlike in TapPointOn: a control whose centre is covered counts as
  // not pressable, even if its edge shows.
  const glm::vec2 point = rect->Center();
  // Only what is on top takes the press (a panel drawn over the control hides it).
  if (ControlUnder(point) != &control->Object()) return std::nullopt;
  return point;
}

engine::SceneObject* AutoplayChild::Named(std::string_view name) const {
  // A remembered reference that no longer yields an object is looked up again. Failed lookups are
  // not stored, so an object that appears later in the scene can still be found.
  const auto known = named_.find(name);
  if (known != named_.end() && known->second.Get() != nullptr) return known->second.Get();
  engine::SceneObject* object = harness_.Find(name);
  if (object != nullptr) named_[std::string(name)] = engine::Ref<engine::SceneObject>(object);
  return object;
}

engine::SceneObject* AutoplayChild::FindShown(std::string_view name) const {
  engine::SceneObject* object = Named(name);
  return Shown(object) ? object : nullptr;
}

bool AutoplayChild::TapAt(glm::vec2 point, bool onControl) {
  // World taps must not land on a control by accident. Press passes `onControl` because
  // PressPointOf has already confirmed which control is on top.
  if (!onControl && ControlUnder(point) != nullptr) return false;
  harness_.PressAt(point);
  return true;
}

bool AutoplayChild::Tap(const engine::SceneObject& target, const HitTest& accept) {
  const auto point = TapPointOn(target, accept);
  return point && TapAt(*point);
}

bool AutoplayChild::Press(const engine::SceneObject& button) {
  const auto point = PressPointOf(button);
  return point && TapAt(*point, true);
}

// Stores the goal and leaves the camera where it is; MoveHand does the moving over the following
// frames. A new call replaces the former goal.
void AutoplayChild::MovePhone(glm::vec3 eye, glm::vec3 target) {
  const glm::vec3 look = target - eye;
  // With eye and target almost in the same place there is no direction to look in, and normalizing
  // would divide by nearly zero, so the former goal stays.
  if (glm::length(look) < 1e-4f) return;
  glm::vec3 up{0.0f, 1.0f, 0.0f};
  // Within about 2.6 degrees of straight up or down, the y axis is nearly parallel to the view and
  // cannot define a roll, so the z axis takes its place.
  if (std::abs(glm::dot(glm::normalize(look), up)) > 0.999f) up = {0.0f, 0.0f, 1.0f};
  hand_ = HandTarget{eye, glm::quatLookAtLH(glm::normalize(look), up)};
}

void AutoplayChild::LookAt(glm::vec3 target) {
  if (const engine::Camera* camera = engine::Camera::Main()) MovePhone(camera->GetTransform().Position(), target);
}

void AutoplayChild::Frame(glm::vec3 centre, float radius, float elevationDegrees, float maxDistance) {
  const engine::Camera* camera = engine::Camera::Main();
  if (camera == nullptr) return;
  const glm::vec3 eye = camera->GetTransform().Position();
  glm::vec3 side{eye.x - centre.x, 0.0f, eye.z - centre.z};
  // A camera straight above or below the centre has no horizontal side to keep, so the negative z
  // side is chosen.
  side = glm::length(side) > 1e-3f ? glm::normalize(side) : glm::vec3{0.0f, 0.0f, -1.0f};
  const float halfView = glm::radians(camera->fieldOfView * 0.5f);
  // The distance at which `radius` plus 30 percent fills half the vertical view. With a radius of
  // 0.35 and a field of view of 60 degrees it is 0.455 / 0.577, about 0.79. Small radii are held
  // at 0.3 so the phone does not end up inside the things.
  float distance = std::max(0.3f, radius * 1.3f / std::tan(halfView));
  // Applied after the lower bound, so the cap wins if the two conflict. Zero means no cap.
  if (maxDistance > 0.0f) distance = std::min(distance, maxDistance);
  const float elevation = glm::radians(elevationDegrees);
  MovePhone(centre + side * (std::cos(elevation) * distance) + glm::vec3{0.0f, std::sin(elevation) * distance, 0.0f},
            centre);
}

bool AutoplayChild::PhoneSettled() const {
  const engine::Camera* camera = engine::Camera::Main();
  // With nowhere to go the phone counts as settled, so callers that wait for it are not blocked
  // before the first goal is set.
  if (!hand_ || camera == nullptr) return true;
  const auto& transform = camera->GetTransform();
  // A quaternion and its negative are the same rotation, hence the absolute value. The dot product
  // limit allows a turn of about 1.1 degrees.
  return glm::length(transform.Position() - hand_->position) < 0.005f &&
         std::abs(glm::dot(transform.Rotation(), hand_->rotation)) > 0.99995f;
}

void AutoplayChild::MoveHand(double seconds) {
  engine::Camera* camera = engine::Camera::Main();
  // A goal belongs to the camera it was set for. One set before this method has seen a new camera
  // is dropped here, so a step has to pass between a camera change and the next move.
  if (camera != handCamera_) {
    handCamera_ = camera;
    hand_.reset();
  }
  if (!hand_ || camera == nullptr) return;
  auto& transform = camera->GetTransform();
  // The easing below closes a share of the gap each time and would not quite arrive, so the last
  // bit is a snap. The goal is kept, which holds the camera there on later frames too.
  if (PhoneSettled()) {
    transform.SetPosition(hand_->position);
    transform.SetRotation(hand_->rotation);
    return;
  }
  // The share of the remaining way covered in this step, independent of the frame rate: about 5
  // percent for 1/60 s, and 63 percent after kHandSeconds in total.
  const float follow = static_cast<float>(1.0 - std::exp(-seconds / kHandSeconds));
  transform.SetPosition(glm::mix(transform.Position(), hand_->position, follow));
  transform.SetRotation(glm::slerp(transform.Rotation(), hand_->rotation, follow));
}

void AutoplayChild::RestHand() { hand_.reset(); }

int AutoplayChild::Draw(int low, int high) {
  // An empty range gives `low` and uses up no random number, so it does not shift later draws.
  // Otherwise `high` is excluded: Draw(0, 5) gives 0 to 4.
  if (high <= low) return low;
  return std::uniform_int_distribution<int>(low, high - 1)(random_);
}

// ---- the driver ----

namespace {

using game::ARPlatforms;

// How long the child takes between two things it does, and how often it looks again while it
// waits, in seconds of game time.
constexpr double kThinkSeconds = 0.5;
constexpr double kLookAgainSeconds = 0.2;

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", seconds);
  return text;
}

// A row in the table is not enough: scenes without a `storyPlace` are not treated as story scenes.
bool IsStoryScene(std::string_view name) {
  const game::StoryScene* row = game::FindStoryScene(name);
  return row != nullptr && row->storyPlace.has_value();
}

// State for one run. Decisions report through their return value whether the child acted, and
// through `waitingFor_` what it lacks, which ends up in the stuck report.
class Driver {
 public:
  Driver(engine::Harness& harness, const AutoplaySettings& settings, std::ostream& out, std::ostream& err)
      : harness_(harness), settings_(settings), out_(out), err_(err), child_(harness, settings.seed) {}

  int Run() {
    const std::string start = harness_.ActiveSceneName();
    // Decided once from the scene the run starts in. Starting in a story scene limits the run to
    // that scene.
    wholeStory_ = !IsStoryScene(start);
    Enter(start);
    while (true) {
      const std::string scene = harness_.ActiveSceneName();
      // Scene changes are handled before anything else, so no decision is made with references to
      // the former scene's objects.
      if (scene != scene_) {
        if (const auto code = Leave(scene)) return *code;
        Enter(scene);
      }
      if (complete_) return Finish();
      if (Now() >= nextLookAt_) {
        const bool acted = Decide();
        // After an action the pause is 0.5 to 0.9 s, drawn in steps of 0.1; after a wait it is a
        // flat 0.2 s. Times are read again because the action may have advanced the game.
        nextLookAt_ = Now() + (acted ? kThinkSeconds + 0.1 * child_.Draw(0, 5) : kLookAgainSeconds);
      }
      // If the decision itself switched the scene, moving the hand and stepping are left out, so
      // the next pass runs Leave and Enter first.
      if (harness_.ActiveSceneName() == scene_) {
        child_.MoveHand(harness_.Options().frameSeconds);
        harness_.Step();
      }
      if (!WatchProgress()) return 1;
      TakePictures();
    }
  }

 private:
  double Now() const { return harness_.GetEngine().Time(); }

  // ---- scenes ----

  void Enter(const std::string& scene) {
    // Every field kept per scene has to be reset here; a new one belongs in this list. `level_`
    // matters most, being a plain pointer into the scene that is gone.
    scene_ = scene;
    enteredAt_ = Now();
    // The first decision waits for a short pause, which gives the scene some steps and lets
    // MoveHand notice its camera before a goal is set.
    nextLookAt_ = Now() + kThinkSeconds;
    framed_ = false;
    level_ = nullptr;
    player_.reset();
    markers_.clear();
    markersIndexed_ = false;
    keyMoments_.clear();
    danced_ = false;
    aimedAtFloor_ = false;
    summary_.clear();
    levelMoves_ = 0;
    dialogue_ = {};
    arManager_ = {};
    placement_ = {};
    markerLoader_ = {};
    child_.ForgetScene();
    child_.RestHand();
    out_ << "scene reached: " << scene << " at " << Seconds(Now()) << " s of game time" << std::endl;
    KeyMoment("start");
  }

  // The active scene changed from scene_ to `next`. Returns an exit code when the run ends.
  std::optional<int> Leave(const std::string& next) {
    // Any move away from a story scene counts as completing it, whichever scene follows. The
    // summary was gathered earlier by Progress, as the level can no longer be asked.
    if (IsStoryScene(scene_)) {
      if (!summary_.empty()) out_ << "level played: " << scene_ << ": " << summary_ << std::endl;
      out_ << "scene complete: " << scene_ << " in " << Seconds(Now() - enteredAt_) << " s of game time" << std::endl;
      lastCompleted_ = scene_;
      if (!wholeStory_) return Finish();
    }
    // The story goes on to a scene this build does not have: the loading scene falls back to
    // the menu (the autoplay never goes back to it on its own). The story is played as far as
    // this build has it.
    if (wholeStory_ && scene_ == "Loading" && next == "MainMenu") {
      // `NextLevel` still names the scene the story wanted to load. Ending here is a normal end,
      // with exit code 0.
      const std::string missing = game::LevelProgressManager::NextLevel.value_or("the next scene");
      out_ << "story ends before " << missing << ", which this build does not have";
      if (!lastCompleted_.empty()) out_ << " (played up to " << lastCompleted_ << ")";
      out_ << ", in " << Seconds(Now()) << " s of game time" << std::endl;
      return 0;
    }
    return std::nullopt;
  }

  int Finish() {
    // A single-scene run prints nothing here, because its completion line has already been
    // written.
    if (wholeStory_) out_ << "story complete in " << Seconds(Now()) << " s of game time" << std::endl;
    return 0;
  }

  // One look at the screen and, when there is something to do, one thing done. Returns
  // whether the child did something.
  bool Decide() {
    // Cleared first, so a reason from an earlier look cannot show up in the stuck report.
    waitingFor_.clear();
    return DecideIn(scene_);
  }

  // Returns false, the "did nothing" answer, so a caller can record its reason and leave in one
  // statement.
  bool Wait(std::string what) {
    waitingFor_ = std::move(what);
    return false;
  }

  bool DecideIn(const std::string& scene) {
    if (scene == "SplashScreen") return Wait("the splash to end");
    if (scene == "Loading") return Wait("the next scene to load");
    if (scene == "MainMenu") {
      // Being shown does not make the control pressable: it may be disabled or covered. The press
      // then fails and the child looks again later.
      if (engine::SceneObject* start = child_.FindShown("StartStoryButton"); start && child_.Press(*start)) return true;
      return Wait("the menu's start-the-story control");
    }
    if (scene == "LevelTransitionScene") {
      if (child_.HearsVoice()) return Wait("the story intro's narration to end");
      // The intro's own control that goes on into the scene, once the narration is heard.
      if (engine::SceneObject* go = child_.FindShown("SkipButton"); go && child_.Press(*go)) {
        KeyMoment("intro");
        return true;
      }
      return Wait("the story intro's go-on control");
    }
    if (IsStoryScene(scene)) return DecideInStory();
    // An unknown scene is not an error at once. The child keeps waiting, and WatchProgress ends
    // the run if nothing changes.
    return Wait("something to play in " + scene);
  }

  // ---- a story scene ----

  bool DecideInStory() {
    // The order of the checks is their priority. Placement is asked on every look, so when the
    // printed marker is lost in mid-game the child goes back to finding it.
    if (!Placed()) return Place();
    if (!framed_) {
      // Framing happens once per scene. Repeating it would undo the turns made later to get a
      // clear view of a character.
      framed_ = true;
      FrameDiorama();
      return Wait("the phone to come round to the diorama");
    }
    if (!child_.PhoneSettled()) return Wait("the phone to come round to the diorama");
    KeyMoment("placed");
    const game::StoryScene& row = game::StorySceneOrDefault(scene_);
    // Checked ahead of the dialogue and the level, so a visible win screen takes precedence over
    // either of them still being enabled.
    if (engine::SceneObject* win = child_.FindShown("GameWin")) {
      KeyMoment("win");
      if (child_.HearsVoice()) return Wait("the win narration to end");
      engine::SceneObject* next = child_.Named("WinNextButton");
      // The lookup goes by name alone, so the button must also lie below this win screen before it
      // is pressed.
      if (next != nullptr && AutoplayChild::Within(next, *win) && child_.Press(*next)) return true;
      return Wait("the win screen's next control");
    }
    if (row.ending == game::LevelEnding::ClosingSequence) {
      if (engine::SceneObject* dance = child_.FindShown("DanceButton")) {
        KeyMoment("dance");
        if (!danced_ && child_.Press(*dance)) {
          danced_ = true;
          // The dance is the end of the story, so Run finishes on its next pass without waiting
          // for another scene.
          complete_ = true;
          if (player_ && level_) out_ << "level played: " << scene_ << ": " << player_->Summary(*level_) << std::endl;
          summary_.clear();
          out_ << "scene complete: " << scene_ << " in " << Seconds(Now() - enteredAt_) << " s of game time"
               << std::endl;
          return true;
        }
        return Wait("the dance control");
      }
    }
    if (child_.FindShown("OutroImage") != nullptr) {
      KeyMoment("outro");
      return Wait("the outro to end");
    }
    game::DialogueSystem* dialogue = Dialogue();
    if (dialogue == nullptr) return Wait("a dialogue in " + scene_);
    // LevelOf must run before `player_` is tested, since it is the call that creates the player.
    // An enabled level goes ahead of an enabled dialogue.
    if (engine::Component* level = LevelOf(*dialogue); level != nullptr && level->Enabled() && player_) {
      // The game's picture once it is under way (a prompt and its pointer shown).
      if (levelMoves_ >= 2) KeyMoment("game");
      // The player's reason is kept even when it acted, so the stuck report can name what the
      // mini-game was waiting for.
      PlayerMove move = player_->Move(child_, *level);
      waitingFor_ = std::move(move.waitingFor);
      if (move.acted) ++levelMoves_;
      return move.acted;
    }
    if (dialogue->Enabled()) return TapTheSpeaker();
    // The level exists but MakeLevelPlayer has nothing for it. Waiting with this reason makes the
    // eventual stuck message name the level.
    if (LevelOf(*dialogue) != nullptr && !player_) {
      return Wait("a way to play " + dialogue->levelLogicScriptName + " (no autoplay for it yet)");
    }
    return Wait("the level to start");
  }

  // A component of the scene by its type, looked up until found and then remembered.
  template <class T>
  T* Found(engine::Ref<T>& ref) const {
    // A failed search is not remembered, so a component that appears later is still picked up. The
    // references are mutable so that const queries can fill them.
    if (ref.Get() == nullptr) {
      if (T* found = harness_.GetEngine().FindObjectOfType<T>(true)) ref = engine::Ref<T>(found);
    }
    return ref.Get();
  }
  game::DialogueSystem* Dialogue() const { return Found(dialogue_); }

  engine::Component* LevelOf(game::DialogueSystem& dialogue) {
    // The level component sits on the dialogue's own object. It and its player are made together,
    // once per scene, so the player keeps its own state between moves. A missing player is not
    // asked for again.
    if (level_ == nullptr && !dialogue.levelLogicScriptName.empty()) {
      level_ = dialogue.Object().GetComponentByTypeName(dialogue.levelLogicScriptName);
      if (level_ != nullptr) player_ = MakeLevelPlayer(dialogue.levelLogicScriptName);
    }
    return level_;
  }

  // The character whose turn it is shows the tap-me icon over its head; the child listens to
  // the line before, then taps that character.
  bool TapTheSpeaker() {
    if (child_.HearsVoice()) return Wait("the line to end");
    engine::SceneObject* speaker = SpeakerShowingTapMe();
    if (speaker == nullptr) return Wait("a character to show the tap-me marker");
    KeyMoment("dialogue");
    const std::string tag = speaker->Tag();
    // Comparing tags accepts a hit on any object tagged like the speaker, not just the one that
    // holds the marker. The tap is tried before the phone is moved, as the present view is often
    // enough.
    if (child_.Tap(*speaker, [&](const engine::SceneObject& hit) { return hit.Tag() == tag; })) return true;
    if (!child_.PhoneSettled()) return Wait("the phone to turn towards " + speaker->Name());
    child_.LookAt(speaker->GetTransform().Position());
    return Wait("a clear view of " + speaker->Name() + " to tap");
  }

  engine::SceneObject* SpeakerShowingTapMe() {
    if (!markersIndexed_) {
      // All objects are scanned once per scene, so the markers must exist by the first call. Each
      // has a parent, which is the character returned below.
      markersIndexed_ = true;
      for (const auto& object : harness_.GetEngine().AllObjects()) {
        if (object->Name() == "DialogueMarker" && !object->IsAsset() && object->Parent() != nullptr) {
          markers_.emplace_back(object.get());
        }
      }
    }
    for (const auto& ref : markers_) {
      engine::SceneObject* marker = ref.Get();
      if (!AutoplayChild::Shown(marker)) continue;
      for (engine::SceneObject* icon : marker->GetTransform().Children()) {
        if (icon->Name() == "SpriteInteraction" && AutoplayChild::Shown(icon)) return marker->Parent();
      }
    }
    return nullptr;
  }

  // ---- placing the diorama ----

  ARPlatforms Platform() const {
    const game::ARCapabilities* capabilities = game::ARCapabilities::Instance();
    // While either the manager or the capabilities are absent the answer is NONE, which Placed
    // takes to mean that there is nothing to place.
    if (Found(arManager_) == nullptr || capabilities == nullptr) {
      return ARPlatforms::NONE;
    }
    return capabilities->ARPlatform();
  }

  game::VuforiaManagerLoader* MarkerLoader() const {
    return Found(markerLoader_);
  }

  bool Placed() {
    switch (Platform()) {
      case ARPlatforms::AR_FOUNDATION: {
        const auto* placement = Found(placement_);
        // Without a placement component there is nothing to wait for, so the diorama counts as
        // placed.
        return placement == nullptr || placement->ObjectPlaced();
      }
      case ARPlatforms::VUFORIA: {
        const game::VuforiaManagerLoader* loader = MarkerLoader();
        // The plane finder being hidden is the sign that the ground was chosen. A missing finder
        // reads the same way, since Shown is false for null.
        return loader == nullptr || !AutoplayChild::Shown(loader->VuforiaPlaneFinder.Get());
      }
      case ARPlatforms::VUFORIA_NO_GROUND_PLANE: {
        const engine::ImageTarget* target = MarkerTarget();
        if (target == nullptr) return true;
        const auto status = target->Status();
        return status == engine::TrackableStatus::Detected || status == engine::TrackableStatus::Tracked ||
               status == engine::TrackableStatus::ExtendedTracked;
      }
      default:
        return true;  // nothing to place: the diorama stands where the scene put it
    }
  }

  const engine::ImageTarget* MarkerTarget() const {
    const game::VuforiaManagerLoader* loader = MarkerLoader();
    const engine::SceneObject* object = loader ? loader->VuforiaImageTarget.Get() : nullptr;
    return object ? object->GetComponent<engine::ImageTarget>() : nullptr;
  }

  // A spot on the floor ahead and to the right of where the phone starts, clear of the table.
  glm::vec3 FloorSpot() const {
    const engine::VirtualRoom& room = engine::CurrentVirtualRoom();
    return {1.6f, room.floorHeight, 2.2f};
  }

  bool Place() {
    // Each branch may lead the phone somewhere new, so the former move must be over first;
    // otherwise a tap would be tried from a view still in motion.
    if (!child_.PhoneSettled()) return Wait("the phone to point at the floor");
    switch (Platform()) {
      case ARPlatforms::AR_FOUNDATION: {
        const auto* placement = Found(placement_);
        const engine::SceneObject* indicator = placement ? placement->PlacementIndicator.Get() : nullptr;
        // The tap must hit something tagged as the virtual marker. If the ring is hidden or cannot
        // be hit, the phone is aimed at the floor again and the next look retries.
        if (AutoplayChild::Shown(indicator) &&
            child_.Tap(*indicator, [](const engine::SceneObject& hit) { return hit.CompareTag("VirtualMarker"); })) {
          return true;
        }
        child_.LookAt(FloorSpot());
        return Wait("a floor to be found under the placement ring");
      }
      case ARPlatforms::VUFORIA: {
        const game::VuforiaManagerLoader* loader = MarkerLoader();
        const engine::SceneObject* finder = loader ? loader->VuforiaPlaneFinder.Get() : nullptr;
        const auto* planeFinder = finder ? finder->GetComponent<engine::PlaneFinder>() : nullptr;
        const engine::SceneObject* ring = planeFinder ? planeFinder->indicator.Get() : nullptr;
        // Without a ring there is no sign of a found floor, so the tap is tried anyway. With one,
        // it has to be visible.
        if (ring == nullptr || AutoplayChild::Shown(ring)) {
          if (aimedAtFloor_ && child_.TapAt({engine::Screen::Width() * 0.5f, engine::Screen::Height() * 0.5f})) {
            return true;
          }
        }
        // Set on the first pass, which therefore aims without tapping. The check at the top of
        // Place makes sure the phone has arrived before a later pass taps.
        aimedAtFloor_ = true;
        child_.LookAt(FloorSpot());
        return Wait("the ground to be found under the screen's centre");
      }
      case ARPlatforms::VUFORIA_NO_GROUND_PLANE: {
        const engine::ImageTarget* target = MarkerTarget();
        const engine::RoomCard* card = target ? engine::CurrentVirtualRoom().FindCard(target->targetName) : nullptr;
        if (card == nullptr) return Wait("the printed marker (no card in the room shows it)");
        // Lean over the card from the side the phone is on, as close as the picture stays sharp.
        child_.Frame(card->center, 0.35f, 50.0f, 1.2f);
        return Wait("the printed marker to be found");
      }
      default:
        return Wait("the diorama");
    }
  }

  // Brings the whole diorama into view: its tappable things within the frame.
  void FrameDiorama() {
    const engine::SceneObject* root = child_.Named("GameObjects");
    if (root == nullptr) return;
    std::vector<glm::vec3> points;
    for (const engine::Collider* collider : root->GetComponentsInChildren<engine::Collider>()) {
      if (collider->Enabled()) points.push_back(collider->WorldCenter());
    }
    if (points.empty()) return;
    // The middle is the mean of the collider centres, not of their bounds, so a crowded side pulls
    // it over. Centres at x = 0, 0 and 0.9 give 0.3 and a radius of 0.6.
    glm::vec3 centre{0.0f};
    for (const glm::vec3& point : points) centre += point;
    centre /= static_cast<float>(points.size());
    // The lower bound covers a single collider, whose distance from the mean is zero. Sizes of
    // colliders are not counted; the margin in Frame leaves room for them.
    float radius = 0.05f;
    for (const glm::vec3& point : points) radius = std::max(radius, glm::length(point - centre));
    const bool marker = Platform() == ARPlatforms::VUFORIA_NO_GROUND_PLANE;
    // On the printed marker the phone stays near enough for the picture to be tracked.
    child_.Frame(centre, radius, marker ? 50.0f : 40.0f, marker ? 1.3f : 0.0f);
  }

  // ---- progress, pictures ----

  std::string Progress() {
    std::string progress = scene_;
    if (IsStoryScene(scene_)) {
      progress += Placed() ? "|placed" : "|aiming";
      if (auto* dialogue = Dialogue()) {
        progress += "|" + std::to_string(dialogue->lineNumber) + (dialogue->Enabled() ? "d" : "");
        if (engine::Component* level = LevelOf(*dialogue); level != nullptr && player_) {
          progress += level->Enabled() ? "|level:" : "|";
          progress += player_->Progress(*level);
          // Said when the scene ends, when its objects are gone.
          summary_ = player_->Summary(*level);
        }
      }
      for (const char* shown : {"GameWin", "OutroImage", "DanceButton"}) {
        if (child_.FindShown(shown) != nullptr) progress += std::string("|") + shown;
      }
    } else {
      for (const char* shown : {"SkipAndRepeatButtons", "StartStoryButton"}) {
        if (child_.FindShown(shown) != nullptr) {
          progress += std::string("|") + shown;
        }
      }
    }
    return progress;
  }

  // False (with the reason said) when the scene has made no progress for too long.
  bool WatchProgress() {
    if (Now() < nextProgressCheck_) return true;
    // Building the text searches the scene, so it is done at most four times per second of game
    // time.
    nextProgressCheck_ = Now() + 0.25;
    std::string progress = Progress();
    // The text starts with the scene's name, so entering another scene restarts the stuck clock
    // without a reset in Enter.
    if (progress != lastProgress_) {
      lastProgress_ = std::move(progress);
      lastProgressAt_ = Now();
      return true;
    }
    if (Now() - lastProgressAt_ < settings_.stuckSeconds) return true;
    char limit[32];
    std::snprintf(limit, sizeof limit, "%g", settings_.stuckSeconds);
    err_ << "autoplay: stuck in " << scene_ << ": no progress for " << limit << " s of game time (at "
         << Seconds(Now()) << " s), waiting for " << (waitingFor_.empty() ? "something to happen" : waitingFor_)
         << std::endl;
    return false;
  }

  void TakePictures() {
    if (settings_.screenshotEvery <= 0.0 || !settings_.writeFrame) return;
    // The small tolerance absorbs rounding in the summed frame times, so a picture due at 0.5 s is
    // not put off a frame by a clock reading a hair less.
    if (Now() + 1e-9 < nextPictureAt_) return;
    nextPictureAt_ = Now() + settings_.screenshotEvery;
    WritePicture("");
  }

  // A picture of a scene's key moment (diorama placed, dialogue, game, win), once per scene.
  void KeyMoment(const std::string& moment) {
    // An interval of zero turns off key moments as well as the timed pictures.
    if (settings_.screenshotEvery <= 0.0 || !settings_.writeFrame) return;
    if (std::find(keyMoments_.begin(), keyMoments_.end(), moment) != keyMoments_.end()) return;
    keyMoments_.push_back(moment);
    // The start is recorded but not drawn.
    if (moment != "start") WritePicture(moment);
  }

  void WritePicture(const std::string& moment) {
    char number[16];
    // Timed and key pictures share one counter, so file names sort in the order taken, such as
    // "00003-LevelTransitionScene-intro.png". A failed picture still uses up its number.
    std::snprintf(number, sizeof number, "%05d", ++pictures_);
    std::string name = std::string(number) + "-" + scene_;
    if (!moment.empty()) name += "-" + moment;
    const auto file = settings_.screenshotDir / (name + ".png");
    // A failed picture does not end the run, and just the first failure is reported, to keep the
    // error output short.
    if (!settings_.writeFrame(file) && !pictureFailureSaid_) {
      pictureFailureSaid_ = true;
      err_ << "autoplay: cannot write the picture " << file.string() << std::endl;
    }
  }

  engine::Harness& harness_;
  // Held by reference, so the settings must outlive the driver.
  const AutoplaySettings& settings_;
  std::ostream& out_;
  std::ostream& err_;
  AutoplayChild child_;
  bool wholeStory_ = false;
  bool complete_ = false;
  // The scene last entered, which can lag behind the engine's active scene until Run compares the
  // two.
  std::string scene_;
  double enteredAt_ = 0.0;
  double nextLookAt_ = 0.0;
  std::string waitingFor_;
  std::string lastCompleted_;
  // Per scene:
  bool framed_ = false;
  bool aimedAtFloor_ = false;
  bool danced_ = false;
  engine::Component* level_ = nullptr;
  std::unique_ptr<LevelPlayer> player_;
  std::vector<engine::Ref<engine::SceneObject>> markers_;
  bool markersIndexed_ = false;
  std::vector<std::string> keyMoments_;
  std::string summary_;
  // Counts moves in which the player acted; it delays the mini-game's picture until play is under
  // way.
  int levelMoves_ = 0;
  mutable engine::Ref<game::DialogueSystem> dialogue_;
  mutable engine::Ref<game::ARManager> arManager_;
  mutable engine::Ref<game::ARObjectPlacementManager> placement_;
  mutable engine::Ref<game::VuforiaManagerLoader> markerLoader_;
  // Progress and pictures:
  std::string lastProgress_;
  double lastProgressAt_ = 0.0;
  double nextProgressCheck_ = 0.0;
  double nextPictureAt_ = 0.0;
  int pictures_ = 0;
  bool pictureFailureSaid_ = false;
};

}  // namespace

int RunAutoplay(engine::Harness& harness, const AutoplaySettings& settings, std::ostream& out, std::ostream& err) {
  if (settings.screenshotEvery > 0.0) {
    std::error_code error;
    // The error is not examined here. The overload with an error code keeps a failure from
    // throwing, and a folder that cannot be used shows up when a picture fails to be written.
    std::filesystem::create_directories(settings.screenshotDir, error);
  }
  Driver driver(harness, settings, out, err);
  return driver.Run();
}

}  // namespace redhood
