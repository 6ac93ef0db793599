/*
 * Plays a fixed sequence of nine taps that alternates between the characters and the pieces of a
 * disguise. OnStart finds the audio source and the dialogue and fills three maps keyed by tap
 * number. OnUpdate waits until no line is running and compares the tapped object's tag with that
 * of currentGameObject; AcceptTap then raises lineNumber, starts the spoken line and hands the
 * turn to the next object with its hint. Those two fields together hold the place in the sequence,
 * so they must change together.
 */
#include "game/levels/scene_four/level_four_logic.h"

#include <array>
#include <string_view>
#include <utility>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/graphics/graphics.h"
#include "engine/physics/physics.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"
#include "game/dialogue/dialogue_system.h"
#include "game/dialogue/in_game_ui_controller.h"
#include "game/levels/common/level_helpers.h"

namespace game {

namespace {

constexpr std::string_view kTypeName = "LevelFourLogic";

engine::Collider* ColliderOf(const engine::Ref<engine::SceneObject>& object) {
  engine::SceneObject* target = object.Get();
  return target ? target->GetComponent<engine::Collider>() : nullptr;
}

void SetColliderEnabled(const engine::Ref<engine::SceneObject>& object, bool enabled) {
  if (engine::Collider* collider = ColliderOf(object)) collider->SetEnabled(enabled);
}

}  // namespace

void LevelFourLogic::Describe(engine::TypeBuilder<LevelFourLogic>& type) {
  type.Field("wolf", &LevelFourLogic::wolf)
      .Field("rRH", &LevelFourLogic::rRH)
      .Field("hat", &LevelFourLogic::hat)
      .Field("glasses", &LevelFourLogic::glasses)
      .Field("hands", &LevelFourLogic::hands)
      .Field("teeth", &LevelFourLogic::teeth)
      .Field("icon", &LevelFourLogic::icon)
      .Field("hatS", &LevelFourLogic::hatS)
      .Field("glassesS", &LevelFourLogic::glassesS)
      .Field("handsS", &LevelFourLogic::handsS)
      .Field("teethS", &LevelFourLogic::teethS)
      .Field("lineNumber", &LevelFourLogic::lineNumber);
}

// ---- the first frame after the hand-over ----

void LevelFourLogic::OnStart() {
  if (engine::SceneObject* tracker = engine::FindObjectInScene("CameraTracker")) {
    cameraAudio = tracker->GetComponent<engine::AudioSource>();
  }
  dialogueSystem = GetComponent<DialogueSystem>();
  // The first tap belongs to the wolf, so the maps hold no entry for it: they name what follows
  // tap 1 and later.
  currentGameObject = wolf;
  CheckContent();
  BuildMaps();
}

void LevelFourLogic::BuildMaps() {
  // Tap k plays a line with lineNumberToTalkAnimationMap[k]; then lineNumberToGOMap[k] is to be
  // tapped, with lineNumberToIconSpriteMap[k] as the hint. Taps: wolf, girl, hat, girl, glasses,
  // girl, hands, girl, teeth; the wolf's answers about the glasses, the hands and the teeth
  // carry their own animations.
  struct Step {
    const char* animation;
    engine::Ref<engine::SceneObject> next;
    std::shared_ptr<engine::Texture> sprite;
  };
  // Row k - 1 belongs to tap k. Tap 2, for example, reads row 1: it plays "Talk", makes the hat
  // the next object and shows hatS. The size follows LAST_TAP, so a row too many does not compile.
  const std::array<Step, LAST_TAP - 1> steps = {{
      {"Talk", rRH, nullptr},
      {"Talk", TurnFor(hat), hatS},
      {"Talk", rRH, nullptr},
      {"Talk", TurnFor(glasses), glassesS},
      {"Eyes", rRH, nullptr},
      {"Talk", TurnFor(hands), handsS},
      {"Hands", rRH, nullptr},
      {"Talk", TurnFor(teeth), teethS},
  }};
  // Emptied first, so that building again leaves no entries from an earlier run.
  lineNumberToGOMap.clear();
  lineNumberToIconSpriteMap.clear();
  lineNumberToTalkAnimationMap.clear();
  for (std::int32_t k = 1; k < LAST_TAP; ++k) {
    const Step& step = steps[static_cast<std::size_t>(k - 1)];
    lineNumberToTalkAnimationMap[k] = step.animation;
    lineNumberToGOMap[k] = step.next;
    lineNumberToIconSpriteMap[k] = step.sprite;
  }
  // The last tap gets only an animation. AcceptTap returns before it would look up a next object
  // or a sprite for it.
  lineNumberToTalkAnimationMap[LAST_TAP] = "Teeth";
}

engine::Ref<engine::SceneObject> LevelFourLogic::TurnFor(const engine::Ref<engine::SceneObject>& piece) const {
  // The tap ray hits colliders only, so a piece without one would hold up the sequence for good.
  // The wolf takes its turn instead, while the hint sprite of that turn stays the piece's own.
  return ColliderOf(piece) != nullptr ? piece : wolf;
}

// Only logs and changes nothing. A missing piece is replaced in TurnFor, and the taps go on
// without an icon or a dialogue system.
void LevelFourLogic::CheckContent() const {
  const std::string scene = levels::RunningSceneName();
  const std::string owner = Object().Name();
  for (const auto& [field, character] : {std::pair{"wolf", &wolf}, std::pair{"rRH", &rRH}}) {
    if (character->Get() == nullptr) {
      engine::Log::Error("levels: {}: {} on '{}' has no {}; the questions cannot be asked", scene, kTypeName, owner,
                         field);
    } else if (ColliderOf(*character) == nullptr) {
      engine::Log::Error("levels: {}: {} '{}' has no collider on itself; it cannot be tapped", scene, field,
                         character->Get()->Name());
    }
  }
  const std::array pieces = {std::pair{"hat", &hat}, std::pair{"glasses", &glasses}, std::pair{"hands", &hands},
                             std::pair{"teeth", &teeth}};
  for (const auto& [field, piece] : pieces) {
    if (piece->Get() == nullptr) {
      engine::Log::Error("levels: {}: {} on '{}' has no disguise piece '{}'; a tap on the wolf stands in for it",
                         scene, kTypeName, owner, field);
    } else if (ColliderOf(*piece) == nullptr) {
      engine::Log::Error("levels: {}: the disguise piece '{}' ({}) has no collider on itself; a tap on the wolf "
                         "stands in for it",
                         scene, piece->Get()->Name(), field);
    }
  }
  const std::array sprites = {std::pair{"hatS", &hatS}, std::pair{"glassesS", &glassesS},
                              std::pair{"handsS", &handsS}, std::pair{"teethS", &teethS}};
  for (const auto& [field, sprite] : sprites) {
    if (*sprite == nullptr) {
      engine::Log::Error("levels: {}: {} on '{}' has no icon sprite '{}'; that turn shows no hint", scene,
                         kTypeName, owner, field);
    }
  }
  if (icon.Get() == nullptr) {
    engine::Log::Error("levels: {}: {} on '{}' has no icon image; no hint shows", scene, kTypeName, owner);
  }
  if (dialogueSystem.Get() == nullptr) {
    engine::Log::Error("levels: {}: {} on '{}' has no DialogueSystem beside it; the taps play no lines", scene,
                       kTypeName, owner);
  }
}

// ---- taps ----

void LevelFourLogic::OnUpdate() {
  // The sequence and the speech are checked before the ray is cast, so a press during a line is
  // ignored.
  if (lineNumber >= LAST_TAP || !ReadyForTap()) return;
  const engine::SceneObject* hit = levels::TappedObject();
  const engine::SceneObject* next = currentGameObject.Get();
  // Tags are compared, not objects, so a hit on another object with the same tag also counts as
  // the right tap.
  if (hit == nullptr || next == nullptr || hit->Tag() != next->Tag()) return;
  AcceptTap();
}

bool LevelFourLogic::ReadyForTap() const {
  // A tap in the frame between a voice's end and its line's end would start the next line
  // before that one has passed the turn; it is dropped, not kept for later.
  if (engine::Engine::Get().TimeScale() != 1.0f) return false;
  // A paused voice counts as still speaking. Without an audio source this check is passed over.
  if (cameraAudio.Get() != nullptr && cameraAudio->IsPlayingOrPaused()) return false;
  const DialogueSystem* dialogue = dialogueSystem.Get();
  // Without a dialogue system there is no line to wait for, so the taps still move the sequence
  // on, silently.
  return dialogue == nullptr || dialogue->IsBetweenLines();
}

void LevelFourLogic::AcceptTap() {
  // Raised before use, so k runs from 1 to LAST_TAP and matches the keys of the maps.
  const std::int32_t k = ++lineNumber;
  if (DialogueSystem* dialogue = dialogueSystem.Get()) {
    StartRoutine(dialogue->ExecuteDialogueLine(lineNumberToTalkAnimationMap[k]), DialogueSystem::kLineRoutineName);
  }
  // The hint is hidden here because ShowIcon is not reached on the last tap.
  if (k == LAST_TAP) {
    InGameUIController::OnLevelComplete();
    if (engine::Image* image = icon.Get()) levels::SetVisible(&image->Object(), false);
    return;
  }
  // The old collider goes off before the new one comes on. Should both turns name the same object,
  // it ends up tappable.
  SetColliderEnabled(currentGameObject, false);
  // A tapped piece disappears from the disguise, while the two characters stay. This also keeps
  // the wolf in the scene when he stands in for a piece.
  if (currentGameObject != wolf && currentGameObject != rRH) levels::SetVisible(currentGameObject, false);
  currentGameObject = lineNumberToGOMap[k];
  SetColliderEnabled(currentGameObject, true);
  ShowIcon(lineNumberToIconSpriteMap[k]);
}

void LevelFourLogic::ShowIcon(const std::shared_ptr<engine::Texture>& sprite) {
  engine::Image* image = icon.Get();
  if (image == nullptr) return;
  image->sprite = sprite;
  // A turn without a sprite hides the icon, as the turns of rRH do. The new sprite is set first,
  // so the icon does not come back with the previous hint.
  levels::SetVisible(&image->Object(), sprite != nullptr);
}

}  // namespace game
