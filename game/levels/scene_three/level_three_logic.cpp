/*
 * Runs a scene in two acts joined by a dialogue: a tap on the wolf starts his timed walk and
 * knock, which wakes the dialogue system, and the next enabling of this component starts the
 * search for the key. dialogueHasFinished divides the acts, so it has to be set before the
 * component is enabled again. GetKey sorts the taps and heeds them only while heardIntro, canPlay
 * and gameStarted are all true; FirstAudio and TryAgain hold taps back by clearing some of these
 * while they run.
 */
#include "game/levels/scene_three/level_three_logic.h"

#include <algorithm>
#include <string>

#include "engine/anim/anim.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/physics/physics.h"
#include "engine/scene/scene.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "game/dialogue/dialogue_system.h"
#include "game/dialogue/in_game_ui_controller.h"
#include "game/levels/common/level_helpers.h"
#include "game/scene_helpers/smooth_look_at.h"
#include "game/story/phrase_keys.h"

namespace game {

namespace {

constexpr std::string_view kTypeName = "LevelThreeLogic";
constexpr std::string_view kRockTag = "Rocks";

// The object that carries the text, since showing and hiding work on objects; nullptr when the box
// is missing.
engine::SceneObject* TextObject(const engine::Ref<engine::Text>& text) {
  engine::Text* box = text.Get();
  return box ? &box->Object() : nullptr;
}

// Climbs the parents starting with the object itself, so an object counts as its own descendant. A
// nullptr on either side gives false.
bool IsDescendantOf(const engine::SceneObject* object, const engine::SceneObject* ancestor) {
  for (const engine::SceneObject* at = object; at != nullptr; at = at->Parent()) {
    if (at == ancestor) return true;
  }
  return false;
}

}  // namespace

// OnCreate binds the bar's controls to "CanSkipLevel" and "RepeatIntro" by these strings, so both
// places must be renamed together.
void LevelThreeLogic::Describe(engine::TypeBuilder<LevelThreeLogic>& type) {
  type.Field("rocksList", &LevelThreeLogic::rocksList)
      .Field("DoorKey", &LevelThreeLogic::DoorKey)
      .Field("playGame", &LevelThreeLogic::playGame)
      .Field("wolf", &LevelThreeLogic::wolf)
      .Field("wolfAnim", &LevelThreeLogic::wolfAnim)
      .Field("wolfPointer", &LevelThreeLogic::wolfPointer)
      .Field("knock", &LevelThreeLogic::knock)
      .Field("yes", &LevelThreeLogic::yes)
      .Field("no", &LevelThreeLogic::no)
      .Field("heardIntro", &LevelThreeLogic::heardIntro)
      .Field("canPlay", &LevelThreeLogic::canPlay)
      .Field("gameStarted", &LevelThreeLogic::gameStarted)
      .Field("dialogueHasFinished", &LevelThreeLogic::dialogueHasFinished)
      .Method("PlayGame", &LevelThreeLogic::PlayGame)
      .Method("RepeatIntro", &LevelThreeLogic::RepeatIntro)
      .Method("CanSkipLevel", &LevelThreeLogic::CanSkipLevel);
}

// ---- creation ----

void LevelThreeLogic::OnCreate() {
  if (engine::SceneObject* text = engine::FindObjectInScene("DialogueText")) {
    dialogueText = text->GetComponent<engine::Text>();
  }
  dialogueSystem = GetComponent<DialogueSystem>();
  if (engine::SceneObject* tracker = engine::FindObjectInScene("CameraTracker")) {
    cameraAudio = tracker->GetComponent<engine::AudioSource>();
  }
  CheckRocks();
  // The skip control asks this level first, so that a skip while the wolf waits leads to the
  // key game instead of out of the scene.
  levels::AddClickHandler("SkipButton", *this, kTypeName, "CanSkipLevel", /*inFront=*/true);
  levels::AddClickHandler("RepeatButton", *this, kTypeName, "RepeatIntro", /*inFront=*/false);
}

// Only reports: bad entries stay in rocksList, so SetKey and RockOf have to cope with empty ones
// themselves.
void LevelThreeLogic::CheckRocks() const {
  const std::string scene = levels::RunningSceneName();
  if (rocksList.empty()) {
    engine::Log::Error("levels: {}: {} on '{}' has an empty rocksList; the key will show where it stands",
                       scene, kTypeName, Object().Name());
  }
  for (std::size_t i = 0; i < rocksList.size(); ++i) {
    const engine::SceneObject* rock = rocksList[i].Get();
    if (rock == nullptr) {
      engine::Log::Error("levels: {}: {}: rocksList entry {} is no object", scene, kTypeName, i);
      continue;
    }
    if (rock->GetComponent<engine::Collider>() != nullptr) continue;
    if (const auto* inChild = rock->GetComponentInChildren<engine::Collider>(/*includeInactive=*/true)) {
      engine::Log::Error("levels: {}: the rock '{}' has its collider on its child '{}', not on itself; "
                         "a tap there counts as a tap on the rock",
                         scene, rock->Name(), inChild->Object().Name());
    } else {
      engine::Log::Error("levels: {}: the rock '{}' has no collider; it cannot be tapped", scene, rock->Name());
    }
  }
}

// ---- before the dialogue: the wolf knocks ----

engine::Routine LevelThreeLogic::WolfWalkAndKnockAnimation() {
  // The routine outlives the disabling of its own component: only the taps stop.
  dialogueHasFinished = true;
  SetEnabled(false);
  levels::SetBool(wolfAnim, "Walk", true);
  if (engine::SceneObject* walker = wolf.Get()) {
    engine::TweenParams walk;
    walk.time = static_cast<float>(WALK_SECONDS);
    walk.easing = engine::EaseType::Linear;
    walk.isLocal = true;
    engine::Tween::MoveTo(*walker, KNOCK_SPOT, walk);
    engine::TweenParams turn;
    turn.time = static_cast<float>(TURN_SECONDS);
    turn.easing = engine::EaseType::Linear;
    engine::Tween::RotateBy(*walker, glm::vec3(0.0f, 0.5f, 0.0f), turn);
  }
  // The tween runs on its own, so this wait has the walk's length. With the two waits below, the
  // dialogue starts 1.5 + 1.0 + 1.0 = 3.5 seconds after the tap.
  co_await engine::Seconds{WALK_SECONDS};

  levels::SetBool(wolfAnim, "Walk", false);
  levels::PlayClip(cameraAudio, knock);
  levels::SetBool(wolfAnim, "Knock", true);
  co_await engine::Seconds{KNOCK_SECONDS};
  levels::SetBool(wolfAnim, "Knock", false);
  co_await engine::Seconds{AFTER_KNOCK_SECONDS};

  if (engine::SceneObject* pointer = wolfPointer.Get()) {
    engine::Transform& transform = pointer->GetTransform();
    // A shift from the present place, so a second run would move the pointer again;
    // dialogueHasFinished keeps a later tap on the wolf from starting one.
    transform.SetLocalPosition(transform.LocalPosition() + glm::vec3(-0.7f, -0.5f, 0.0f));
    transform.Rotate(glm::vec3(0.0f, 0.0f, 90.0f));
  }
  // A wrong rock tapped before the wolf hid the text box; the dialogue types into it.
  if (engine::Text* box = dialogueText.Get()) box->text.clear();
  levels::SetVisible(TextObject(dialogueText), true);
  if (DialogueSystem* dialogue = dialogueSystem.Get()) {
    dialogue->SetEnabled(true);
    dialogue->Object().SendMessage("ExecuteDialogueLine", std::string("Talk"));
  } else {
    engine::Log::Error("levels: {}: {} on '{}' has no DialogueSystem beside it to hand over to",
                       levels::RunningSceneName(), kTypeName, Object().Name());
  }
}

// ---- after the dialogue: the key game ----

void LevelThreeLogic::OnEnable() {
  // Enabling before the wolf's turn has passed does nothing; the flag tells that case from the
  // dialogue handing back.
  if (dialogueHasFinished) SetKey();
}

void LevelThreeLogic::SetKey() {
  keyGameBegun_ = true;
  std::vector<engine::SceneObject*> rocks;
  for (const auto& rock : rocksList) rocks.push_back(rock.Get());
  const int count = static_cast<int>(rocks.size());
  // With five rocks Range(0, 4) draws an index from 0 to 3. An empty list, or a drawn entry that
  // is no object, gives nullptr and takes the branch below.
  engine::SceneObject* keyRock = count > 0 ? rocks[engine::Random::Range(0, count - 1)] : nullptr;
  currentKeyPlace = keyRock;
  if (keyRock == nullptr) {
    // No rock to hide it (logged on creation): the key waits in the open, so the child can
    // still finish the scene.
    if (const engine::SceneObject* key = DoorKey.Get()) ShowKeyAt(key->GetTransform().Position());
  }
  StartRoutine(FirstAudio(), "FirstAudio");
}

engine::Routine LevelThreeLogic::FirstAudio() {
  // Both flags stay false until the task is typed out, so taps do nothing meanwhile. TryAgain ends
  // by setting canPlay, which is one more reason to stop it here: it would let taps through in the
  // middle of the narration.
  heardIntro = false;
  canPlay = false;
  levels::SetVisible(playGame, false);
  // A narration started by repeat while the wrong-rock message shows keeps its text box.
  StopRoutine("TryAgain");
  levels::SetVisible(TextObject(dialogueText), true);
  if (engine::AudioSource* audio = cameraAudio.Get()) {
    levels::SetAudioKey(audio, keys::kLevelTaskAudio);
    audio->Play();
  }
  co_await levels::TypeOut(dialogueText, levels::PhraseText(keys::kSceneThreeTask));
  co_await engine::Seconds{levels::kTaskTypingStep};
  levels::SetVisible(playGame, true);
  canPlay = true;
  heardIntro = true;
}

// Shows whatever text the caller has put in the box, so GetKey sets the phrase before starting
// this.
engine::Routine LevelThreeLogic::TryAgain() {
  canPlay = false;
  levels::SetVisible(TextObject(dialogueText), true);
  co_await engine::Seconds{TRY_AGAIN_SECONDS};
  levels::SetVisible(TextObject(dialogueText), false);
  canPlay = true;
}

void LevelThreeLogic::PlayGame() {
  if (engine::Text* box = dialogueText.Get()) box->text.clear();
  levels::SetVisible(playGame, false);
  levels::GiveRepeatPlaceToSkip();
  heardIntro = true;
  gameStarted = true;
}

void LevelThreeLogic::RepeatIntro() {
  if (!keyGameBegun_) return;
  if (cameraAudio.Get() != nullptr && cameraAudio->IsPlaying()) return;
  // The voice can end before the typing does; stopping the old routine keeps two of them from
  // typing into the same box.
  StopRoutine("FirstAudio");
  StartRoutine(FirstAudio(), "FirstAudio");
}

void LevelThreeLogic::CanSkipLevel() {
  // Once the wolf's turn has passed there is nothing to divert, and the skip is left to the
  // handlers behind this one. Otherwise the component goes off and the flag is set, so that the
  // dialogue's later enabling reaches SetKey through OnEnable.
  if (dialogueHasFinished) return;
  SetEnabled(false);
  dialogueHasFinished = true;
  // The wolf's turn is passed by: his pointer would only mislead.
  levels::SetVisible(wolfPointer, false);
  if (DialogueSystem* dialogue = dialogueSystem.Get()) dialogue->SetEnabled(true);
}

// ---- taps ----

void LevelThreeLogic::OnUpdate() { GetKey(); }

void LevelThreeLogic::GetKey() {
  if (!heardIntro || engine::Engine::Get().TimeScale() != 1.0f || !canPlay || !gameStarted) return;
  engine::SceneObject* hit = levels::TappedObject();
  if (hit == nullptr) return;
  const engine::SceneObject* theWolf = wolf.Get();
  // The wolf is matched by tag, so any object sharing his tag counts as him. After his turn such a
  // tap falls through to the checks below.
  if (theWolf != nullptr && hit->Tag() == theWolf->Tag() && !dialogueHasFinished) {
    StartRoutine(WolfWalkAndKnockAnimation(), "WolfWalkAndKnockAnimation");
    levels::SetVisible(wolfPointer, false);
    return;
  }
  if (hit == DoorKey.Get()) {
    levels::PlayClip(cameraAudio, yes);
    // Disabled first, so no later tap can complete the level again.
    SetEnabled(false);
    InGameUIController::OnLevelComplete();
    return;
  }
  engine::SceneObject* rock = RockOf(hit);
  // The nullptr check matters: before SetKey there is no key place, and a tap on something that is
  // no rock would otherwise match it, nullptr to nullptr. Until then every rock counts as a wrong
  // one.
  if (rock != nullptr && rock == currentKeyPlace.Get()) {
    levels::SetTextKey(dialogueText.Get(), keys::kSceneThreeTakeKey);
    levels::SetVisible(TextObject(dialogueText), true);
    // A rock at height 1.0 puts the key at 1.075.
    ShowKeyAt(rock->GetTransform().Position() + glm::vec3(0.0f, KEY_RISE, 0.0f));
    engine::Engine::Get().Destroy(rock);
    levels::PlayClip(cameraAudio, yes);
  } else if (rock != nullptr || hit->CompareTag(kRockTag)) {
    // Also reached by an object tagged "Rocks" that is not in rocksList.
    levels::SetTextKey(dialogueText.Get(), keys::kSceneThreeTryElsewhere);
    StartRoutine(TryAgain(), "TryAgain");
    levels::PlayClip(cameraAudio, no);
  }
}

engine::SceneObject* LevelThreeLogic::RockOf(engine::SceneObject* hit) const {
  // A rock whose collider sits on a child (logged on creation) still counts as that rock.
  for (const auto& entry : rocksList) {
    engine::SceneObject* rock = entry.Get();
    if (rock != nullptr && IsDescendantOf(hit, rock)) return rock;
  }
  return nullptr;
}

void LevelThreeLogic::ShowKeyAt(glm::vec3 position) {
  engine::SceneObject* key = DoorKey.Get();
  if (key == nullptr) {
    engine::Log::Error("levels: {}: {} has no DoorKey to show", levels::RunningSceneName(), kTypeName);
    return;
  }
  key->SetActive(true);
  key->GetTransform().SetPosition(position);
  if (auto* lookAt = key->GetComponent<SmoothLookAt>()) {
    // The key turns to the object holding the camera audio; without that audio it gets an empty
    // target.
    lookAt->targetObject = cameraAudio.Get() != nullptr ? cameraAudio->Object().Self() : engine::Ref<engine::SceneObject>();
  }
}


}  // namespace game
