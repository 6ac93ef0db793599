#include "game/levels/scene_six/level_six_logic.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/anim/anim.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/scene/scene.h"
#include "game/dialogue/dialogue_system.h"
#include "game/dialogue/in_game_ui_controller.h"
#include "game/levels/common/level_helpers.h"
#include "game/scene_helpers/smooth_look_at.h"

namespace game {

namespace {

constexpr std::string_view kTypeName = "LevelSixLogic";
constexpr std::string_view kMarkerName = "DialogueMarker";

engine::Animator* AnimatorOf(const engine::Ref<engine::SceneObject>& character) {
  engine::SceneObject* object = character.Get();
  return object ? object->GetComponent<engine::Animator>() : nullptr;
}

engine::SceneObject* MarkerOf(const engine::Ref<engine::SceneObject>& character) {
  return DialogueSystem::FindDialogeMarkerForSpeaker(character.Get());
}

void EnableLookAt(const engine::Ref<engine::SceneObject>& character) {
  engine::SceneObject* object = character.Get();
  if (auto* lookAt = object ? object->GetComponent<SmoothLookAt>() : nullptr) lookAt->SetEnabled(true);
}

}  // namespace

void LevelSixLogic::Describe(engine::TypeBuilder<LevelSixLogic>& type) {
  type.Field("Hunter", &LevelSixLogic::Hunter)
      .Field("Grandmother", &LevelSixLogic::Grandmother)
      .Field("LittleRedRidingHood", &LevelSixLogic::LittleRedRidingHood)
      .Field("lineNumber", &LevelSixLogic::lineNumber)
      .Field("currentGameObject", &LevelSixLogic::currentGameObject)
      .Method("Dance", &LevelSixLogic::Dance);
}

// ---- the first frame ----

void LevelSixLogic::OnStart() {
  if (engine::SceneObject* tracker = engine::FindObjectInScene("CameraTracker")) {
    cameraAudio = tracker->GetComponent<engine::AudioSource>();
  }
  dialogueSystem = GetComponent<DialogueSystem>();
  CheckContent();
  // Without a hunter to tap the exchange begins with the girl, so the scene can still end.
  currentGameObject = Hunter.Get() != nullptr ? Hunter : LittleRedRidingHood;
  // The hand-over hid both speech markers; the one to tap first shows again with its tap-me
  // icon, so the child sees whom the story waits for.
  if (engine::SceneObject* marker = MarkerOf(currentGameObject)) {
    for (engine::SceneObject* icon : marker->GetTransform().Children()) {
      if (icon->Name() == "SpriteInteraction") icon->SetActive(true);
      if (icon->Name() == "SpriteSpeaking") icon->SetActive(false);
    }
    marker->SetActive(true);
  }
}

void LevelSixLogic::CheckContent() const {
  const std::string scene = levels::RunningSceneName();
  struct Character {
    std::string_view field;
    const engine::Ref<engine::SceneObject>& object;
    bool speaks;  // taps it, and its speech marker is switched
  };
  const Character characters[] = {
      {"Hunter", Hunter, true}, {"Grandmother", Grandmother, false}, {"LittleRedRidingHood", LittleRedRidingHood, true}};
  for (const Character& character : characters) {
    const engine::SceneObject* object = character.object.Get();
    if (object == nullptr) {
      engine::Log::Error("levels: {}: {} on '{}' has no {}; that character takes no part in the closing", scene,
                         kTypeName, Object().Name(), character.field);
      continue;
    }
    const auto* animator = object->GetComponent<engine::Animator>();
    if (animator == nullptr || !animator->HasParameter("Dance")) {
      engine::Log::Error("levels: {}: the {} '{}' has no animator with \"Dance\"; it will not dance", scene,
                         character.field, object->Name());
    }
    if (character.speaks && MarkerOf(character.object) == nullptr) {
      engine::Log::Error("levels: {}: the {} '{}' has no child \"{}\"; its speech marker cannot show", scene,
                         character.field, object->Name(), kMarkerName);
    }
    if (&character.object != &Hunter && object->GetComponent<SmoothLookAt>() == nullptr) {
      engine::Log::Error("levels: {}: the {} '{}' has no SmoothLookAt; it will not turn to its target", scene,
                         character.field, object->Name());
    }
  }
  const engine::SceneObject* hunter = Hunter.Get();
  const engine::SceneObject* girl = LittleRedRidingHood.Get();
  if (hunter != nullptr && girl != nullptr && hunter->Tag() == girl->Tag()) {
    engine::Log::Error("levels: {}: the Hunter '{}' and the LittleRedRidingHood '{}' share the tag '{}'; a tap "
                       "on either counts for both",
                       scene, hunter->Name(), girl->Name(), hunter->Tag());
  }
  if (dialogueSystem.Get() == nullptr) {
    engine::Log::Error("levels: {}: {} on '{}' has no DialogueSystem beside it; the taps play no lines", scene,
                       kTypeName, Object().Name());
  }
  if (cameraAudio.Get() == nullptr) {
    engine::Log::Error("levels: {}: {} finds no audio source on \"CameraTracker\"", scene, kTypeName);
  }
}

// ---- taps ----

void LevelSixLogic::OnUpdate() {
  if (!ReadyForTap()) return;
  const engine::SceneObject* hit = levels::TappedObject();
  const engine::SceneObject* wanted = currentGameObject.Get();
  if (hit == nullptr || wanted == nullptr || hit->Tag() != wanted->Tag()) return;
  AcceptTap();
}

bool LevelSixLogic::ReadyForTap() const {
  if (engine::Engine::Get().TimeScale() != 1.0f) return false;
  if (const engine::AudioSource* audio = cameraAudio.Get(); audio != nullptr && audio->IsPlayingOrPaused()) {
    return false;
  }
  // The voice may have ended a frame before its line: that line's end step has yet to pass the
  // turn, and a tap now would start the next line over it.
  const DialogueSystem* dialogue = dialogueSystem.Get();
  return dialogue == nullptr || dialogue->IsBetweenLines();
}

void LevelSixLogic::AcceptTap() {
  const std::string animation = lineNumber == 0 ? "Gesture" : "Talk";
  const std::int32_t k = ++lineNumber;
  if (LittleRedRidingHood.Get() != nullptr) currentGameObject = LittleRedRidingHood;
  if (DialogueSystem* dialogue = dialogueSystem.Get()) {
    // After a skip the turn may be the girl's when the hunter is tapped; a speaker without the
    // named parameter talks with one of its own instead of standing still.
    std::optional<std::string> named = animation;
    const engine::Animator* speaker = AnimatorOf(dialogue->currentSpeaker);
    if (speaker != nullptr && !speaker->HasParameter(animation)) named.reset();
    StartRoutine(dialogue->ExecuteDialogueLine(std::move(named)), DialogueSystem::kLineRoutineName);
  }
  if (k == 2 || k == 3) StartRoutine(ResetDialogueSpeaker(), "ResetDialogueSpeaker");
  if (k == 3) {
    EnableLookAt(Grandmother);
    EnableLookAt(LittleRedRidingHood);
  }
  if (k == TAPS) {
    StartRoutine(HideMarkersAfterLastLine(), "HideMarkersAfterLastLine");
    InGameUIController::OnLevelComplete();
    SetEnabled(false);
  }
}

engine::Routine LevelSixLogic::HideMarkersAfterLastLine() {
  // The end of the last line hands the turn to the hunter and shows his tap-me marker, though
  // nothing is left to tap: the closing would only hide it seconds later.
  for (;;) {
    const DialogueSystem* dialogue = dialogueSystem.Get();
    if (dialogue == nullptr || dialogue->IsBetweenLines()) break;
    co_await engine::EndOfFrame{};
  }
  levels::SetVisible(MarkerOf(Hunter), false);
  levels::SetVisible(MarkerOf(LittleRedRidingHood), false);
}

engine::Routine LevelSixLogic::ResetDialogueSpeaker() {
  for (;;) {
    const DialogueSystem* dialogue = dialogueSystem.Get();
    if (dialogue == nullptr) co_return;
    if (dialogue->currentSpeaker.Get() != nullptr && dialogue->currentSpeaker.Get() == Hunter.Get()) break;
    co_await engine::EndOfFrame{};
  }
  levels::SetVisible(MarkerOf(Hunter), false);
  levels::SetVisible(MarkerOf(LittleRedRidingHood), true);
}

// ---- the dance ----

void LevelSixLogic::Dance() {
  for (const auto* character : {&Hunter, &Grandmother, &LittleRedRidingHood}) {
    if (engine::Animator* animator = AnimatorOf(*character)) animator->SetBool("Dance", true);
  }
}

}  // namespace game
