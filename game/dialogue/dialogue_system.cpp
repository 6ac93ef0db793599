#include "game/dialogue/dialogue_system.h"

#include <string_view>
#include <utility>

#include "engine/anim/anim.h"
#include "engine/audio/audio.h"
#include "engine/camera/camera.h"
#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/l10n/l10n.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "game/story/phrase_keys.h"
#include "game/story/story_table.h"

namespace game {

namespace {

constexpr float kTapRayLength = 9999.0f;
// The typing runs at 1.5 times the pace of the voice, so the whole text shows after about two
// thirds of the clip.
constexpr double kTypingSpeedUp = 1.5;

engine::Animator* AnimatorOf(const engine::Ref<engine::SceneObject>& speaker) {
  engine::SceneObject* object = speaker.Get();
  return object ? object->GetComponent<engine::Animator>() : nullptr;
}

void SetBool(const engine::Ref<engine::Animator>& animator, const std::string& name, bool value) {
  if (engine::Animator* target = animator.Get()) target->SetBool(name, value);
}

void SetVisible(engine::SceneObject* object, bool visible) {
  if (object != nullptr) object->SetActive(visible);
}

engine::SceneObject* ChildNamed(engine::SceneObject* parent, std::string_view name) {
  if (parent == nullptr) return nullptr;
  for (engine::SceneObject* child : parent->GetTransform().Children()) {
    if (child->Name() == name) return child;
  }
  return nullptr;
}

// Counts a line routine as playing for as long as it holds the guard: until its end step, or
// until it is stopped and its frame goes. A dialogue system gone first is left alone.
class LinePlaying {
 public:
  LinePlaying(DialogueSystem* dialogue, int& count) : dialogue_(dialogue), count_(&count) { ++*count_; }
  LinePlaying(const LinePlaying&) = delete;
  LinePlaying& operator=(const LinePlaying&) = delete;
  ~LinePlaying() { Release(); }
  void Release() {
    if (count_ != nullptr && dialogue_.Get() != nullptr) --*count_;
    count_ = nullptr;
  }

 private:
  engine::Ref<DialogueSystem> dialogue_;
  int* count_;
};

}  // namespace

void DialogueSystem::Describe(engine::TypeBuilder<DialogueSystem>& type) {
  type.Field("dialogueAudioListBG", &DialogueSystem::dialogueAudioListBG)
      .Field("currentSpeaker", &DialogueSystem::currentSpeaker)
      .Field("otherSpeaker", &DialogueSystem::otherSpeaker)
      .Field("levelLogicScriptName", &DialogueSystem::levelLogicScriptName)
      .Field("lineNumber", &DialogueSystem::lineNumber)
      .Field("waitingForNextInteraction", &DialogueSystem::waitingForNextInteraction)
      .Method("RepeatText", &DialogueSystem::RepeatText)
      .Method("EndDialogue", &DialogueSystem::EndDialogue)
      .Method("SwitchSpeaker", &DialogueSystem::SwitchSpeaker)
      .Method("ExecuteDialogueLine", &DialogueSystem::ExecuteDialogueLineMessage);
}

void DialogueSystem::OnCreate() {
  sceneLoadedToken_ = engine::Engine::Get().Scenes().SubscribeSceneLoaded(
      [this](const engine::SceneInfo& scene, engine::LoadSceneMode mode) {
        OnLevelFinishedLoading(scene, mode);
      });
  if (engine::SceneObject* text = engine::FindObjectInScene("DialogueText")) {
    dialogueTextbox = text->GetComponent<engine::Text>();
  }
  if (engine::SceneObject* tracker = engine::FindObjectInScene("CameraTracker")) {
    cameraAudio = tracker->GetComponent<engine::AudioSource>();
  }
}

void DialogueSystem::OnDestroy() {
  if (sceneLoadedToken_ != 0) {
    if (engine::Engine* current = engine::Engine::Current()) {
      current->Scenes().UnsubscribeSceneLoaded(sceneLoadedToken_);
    }
    sceneLoadedToken_ = 0;
  }
}

void DialogueSystem::OnLevelFinishedLoading(const engine::SceneInfo& scene, engine::LoadSceneMode) {
  engine::Localization::RebuildTranslations(true);
  for (auto& line : ReadDialogueLines(scene.name)) textList.push_back(std::move(line));
}

void DialogueSystem::OnUpdate() {
  if (!engine::Input::PointerDown()) return;
  if (!waitingForNextInteraction) return;
  engine::Camera* camera = engine::Camera::Main();
  if (camera == nullptr) return;
  engine::RaycastHit hit;
  if (!engine::Physics::Raycast(camera->ScreenPointToRay(engine::Input::PointerPosition()), hit,
                                kTapRayLength, engine::kDefaultRaycastLayers)) {
    return;
  }
  engine::SceneObject* speaker = currentSpeaker.Get();
  if (speaker == nullptr || hit.object == nullptr || hit.object->Tag() != speaker->Tag()) return;
  if (lineNumber >= static_cast<std::int32_t>(textList.size())) return;
  StartLineOnSelf();
}

void DialogueSystem::StartLineOnSelf(std::optional<std::string> speakerAnimationName) {
  StartRoutine(ExecuteDialogueLine(std::move(speakerAnimationName)), kLineRoutineName);
}

void DialogueSystem::ExecuteDialogueLineMessage(std::string speakerAnimationName) {
  if (speakerAnimationName.empty()) {
    StartLineOnSelf();
  } else {
    StartLineOnSelf(std::move(speakerAnimationName));
  }
}

engine::Routine DialogueSystem::ExecuteDialogueLine(std::optional<std::string> speakerAnimationName) {
  // Start of the line.
  LinePlaying playing(this, linesPlaying_);
  waitingForNextInteraction = false;
  if (engine::AudioSource* audio = cameraAudio.Get()) {
    if (auto* localized = audio->Object().GetComponent<engine::LocalizedAudio>()) {
      // Applied even when held (the same line repeated), so the line's voice takes the place of
      // a level's own sound set directly on the camera audio since.
      localized->SetTerm(keys::DialogueAudio(lineNumber + 1));
      localized->Reapply();
    }
    audio->Play();
  }
  const engine::Ref<engine::Animator> currentSpeakerAnimator(AnimatorOf(currentSpeaker));
  const engine::Ref<engine::Animator> otherSpeakerAnimator(AnimatorOf(otherSpeaker));
  const std::vector<std::string> currentSpeakerTalkAnimationNames =
      speakerAnimationName ? std::vector<std::string>{*speakerAnimationName}
                           : GetTalkAnimationNamesForSpeaker(currentSpeakerAnimator.Get());
  // A speaker without any talk parameter simply does not move its mouth.
  if (!currentSpeakerTalkAnimationNames.empty()) {
    const int pick =
        engine::Random::Range(0, static_cast<int>(currentSpeakerTalkAnimationNames.size()));
    SetBool(currentSpeakerAnimator, currentSpeakerTalkAnimationNames[pick], true);
  }
  SetBool(currentSpeakerAnimator, "Idle", false);
  SetBool(otherSpeakerAnimator, "Idle", true);
  SwitchPointerSprite(true);

  // Typing the text: C + 1 steps, each L / C / 1.5 seconds of game time, the first one empty.
  // A line without text shows nothing and goes straight on to the voice.
  const std::string text =
      lineNumber >= 0 && lineNumber < static_cast<std::int32_t>(textList.size())
          ? textList[lineNumber].value_or(std::string())
          : std::string();
  const std::size_t characters = engine::Utf8Length(text);
  if (characters == 0) {
    if (engine::Text* textbox = dialogueTextbox.Get()) textbox->text.clear();
  }
  // The steps keep the line's beat: what a frame overshoots one step by comes off the next, so
  // the text keeps pace with the voice at any frame rate.
  engine::Cadence typing;
  for (std::size_t i = 0; characters > 0 && i <= characters; ++i) {
    if (engine::Text* textbox = dialogueTextbox.Get()) {
      textbox->text = engine::Utf8Prefix(text, i);
    }
    const engine::AudioSource* audio = cameraAudio.Get();
    const double clipLength = audio && audio->Clip() ? audio->Clip()->Length() : 0.0;
    co_await typing.Next(clipLength / static_cast<double>(characters) / kTypingSpeedUp);
  }

  // Waiting for the voice, then one more frame. A voice held by the pause has not ended: the
  // turn passes only once it has been heard to its end.
  while (cameraAudio.Get() != nullptr && cameraAudio->IsPlayingOrPaused()) {
    co_await engine::EndOfFrame{};
  }
  co_await engine::NextFrame{};

  // End of the line.
  for (const std::string& name : currentSpeakerTalkAnimationNames) {
    SetBool(currentSpeakerAnimator, name, false);
  }
  for (const std::string& name : GetTalkAnimationNamesForSpeaker(otherSpeakerAnimator.Get())) {
    SetBool(otherSpeakerAnimator, name, false);
  }
  SetBool(currentSpeakerAnimator, "Idle", true);
  SetBool(otherSpeakerAnimator, "Idle", true);
  SwitchPointerSprite(false);
  waitingForNextInteraction = true;
  playing.Release();
  SwitchSpeaker();
  ++lineNumber;
  if (lineNumber == static_cast<std::int32_t>(dialogueAudioListBG.size())) EndDialogue();
}

void DialogueSystem::RepeatText() {
  if (lineNumber == 0) return;
  if (!Enabled() &&
      !StorySceneOrDefault(engine::Engine::Get().Scenes().ActiveSceneName()).repeatsAfterHandOver) {
    return;
  }
  if (waitingForNextInteraction) {
    --lineNumber;
    SwitchSpeaker();
  } else {
    StopAllRoutines();
  }
  StartLineOnSelf();
}

void DialogueSystem::EndDialogue() {
  if (!Enabled()) return;
  SetEnabled(false);
  StopAllRoutines();
  SetVisible(FindDialogeMarkerForSpeaker(currentSpeaker.Get()), false);
  SetVisible(FindDialogeMarkerForSpeaker(otherSpeaker.Get()), false);
  if (engine::Animator* animator = AnimatorOf(currentSpeaker)) animator->SetBool("Talk", false);
  if (engine::Component* levelLogic = Object().GetComponentByTypeName(levelLogicScriptName)) {
    levelLogic->SetEnabled(true);
  } else {
    engine::Log::Error("dialogue: {}: no component '{}' on '{}' to hand over to",
                       engine::Engine::Get().Scenes().ActiveSceneName(), levelLogicScriptName,
                       Object().Name());
  }
}

void DialogueSystem::SwitchSpeaker() { std::swap(currentSpeaker, otherSpeaker); }

void DialogueSystem::SwitchPointerSprite(bool isSpeaking) {
  engine::SceneObject* speakerMarker = FindDialogeMarkerForSpeaker(currentSpeaker.Get());
  engine::SceneObject* otherMarker = FindDialogeMarkerForSpeaker(otherSpeaker.Get());
  SetVisible(ChildNamed(speakerMarker, "SpriteInteraction"), !isSpeaking);
  SetVisible(ChildNamed(speakerMarker, "SpriteSpeaking"), isSpeaking);
  SetVisible(speakerMarker, isSpeaking);
  SetVisible(otherMarker, !isSpeaking);
}

engine::SceneObject* DialogueSystem::FindDialogeMarkerForSpeaker(engine::SceneObject* speaker) {
  return ChildNamed(speaker, "DialogueMarker");
}

std::vector<std::string> DialogueSystem::GetTalkAnimationNamesForSpeaker(
    engine::Animator* speakerAnimator) {
  std::vector<std::string> names;
  if (speakerAnimator == nullptr) return names;
  for (const engine::AnimatorParameter& parameter : speakerAnimator->Parameters()) {
    if (parameter.name.starts_with("Talk")) names.push_back(parameter.name);
  }
  return names;
}

}  // namespace game
