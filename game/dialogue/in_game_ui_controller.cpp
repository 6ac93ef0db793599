/*
 * Drives the button bar and the end of a level on top of handles that OnStart gathers by name.
 * Button operations act at once on the ambient sound, the time scale, the dialogue system or the
 * scene loader. OnLevelComplete is static and reaches the running controller through the file's
 * `instance` handle; from there the story table row picks the win screen or the outro routine. The
 * outro runs as a chain of timed fades and voice waits, and ends by loading the next scene or by
 * starting HideOutro.
 */
#include "game/dialogue/in_game_ui_controller.h"

#include <optional>
#include <string_view>
#include <utility>

#include <glm/vec4.hpp>

#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/graphics/graphics.h"
#include "engine/l10n/l10n.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"
#include "game/dialogue/dialogue_system.h"
#include "game/shell/level_progress_manager.h"
#include "game/story/phrase_keys.h"
#include "game/story/story_table.h"

namespace game {

namespace {

// Set in OnCreate and emptied in OnDestroy, so static calls such as OnLevelComplete find no
// controller outside that span.
engine::Ref<InGameUIController> instance;

const StoryScene& ActiveStoryScene() {
  return StorySceneOrDefault(engine::Engine::Get().Scenes().ActiveSceneName());
}

void SetVisible(std::string_view name, bool visible) {
  if (engine::SceneObject* object = engine::FindObjectInScene(name)) object->SetActive(visible);
}

void SetVisible(const engine::Ref<engine::SceneObject>& object, bool visible) {
  if (engine::SceneObject* target = object.Get()) target->SetActive(visible);
}

// The full-screen image that fades the view to black and back: the first UI image on
// "LevelFadeAndLoad" or its active children.
engine::Ref<engine::Image> FindFadeImage() {
  engine::SceneObject* fade = engine::FindObjectInScene("LevelFadeAndLoad");
  return fade ? engine::Ref<engine::Image>(fade->GetComponentInChildren<engine::Image>())
              : engine::Ref<engine::Image>();
}

// The fade only starts here and the call returns at once, so a routine that needs it finished must
// wait for the duration itself. Fades ignore the time scale while those waits count game time: a
// pause midway lets the picture finish but holds the next step.
void FadeTo(const engine::Ref<engine::Image>& image, float alpha, float duration) {
  if (engine::Image* target = image.Get()) {
    target->CrossFadeAlpha(alpha, duration, /*ignoreTimeScale=*/true);
  }
}

// Sets the key and applies it even when it is the one held, so the key's clip takes the place
// of one set directly since (a level's right or wrong sound).
void SetAudioTerm(engine::AudioSource* audio, std::string term) {
  if (audio == nullptr) return;
  if (auto* localized = audio->Object().GetComponent<engine::LocalizedAudio>()) {
    localized->SetTerm(std::move(term));
    localized->Reapply();
  }
}

bool IsPlaying(const engine::Ref<engine::AudioSource>& audio) {
  const engine::AudioSource* source = audio.Get();
  return source != nullptr && source->IsPlaying();
}

// Whether the voice or narration has yet to end: the outro's waits for it go on while the game
// is paused, since a paused voice resumes where it was.
bool VoiceUnfinished(const engine::Ref<engine::AudioSource>& audio) {
  const engine::AudioSource* source = audio.Get();
  return source != nullptr && source->IsPlayingOrPaused();
}

}  // namespace

void InGameUIController::Describe(engine::TypeBuilder<InGameUIController>& type) {
  type.Method("SoundOnOff", &InGameUIController::SoundOnOff)
      .Method("OnPauseButtonClicked", &InGameUIController::OnPauseButtonClicked)
      .Method("RepeatDialogueLine", &InGameUIController::RepeatDialogueLine)
      .Method("SkipDialogueOrLevel", &InGameUIController::SkipDialogueOrLevel)
      .Method("OnScaleChanged", &InGameUIController::OnScaleChanged)
      .Method("ReloadLevel", &InGameUIController::ReloadLevel)
      .Method("BackToMainMenu", &InGameUIController::BackToMainMenu);
}

InGameUIController* InGameUIController::Instance() { return instance.Get(); }

void InGameUIController::OnCreate() { instance = engine::Ref<InGameUIController>(this); }

void InGameUIController::OnDestroy() {
  // A newer controller may have registered itself before this one is destroyed; the check keeps
  // its entry from being wiped.
  if (instance.Get() == this) instance = nullptr;
}

void InGameUIController::OnStart() {
  sceneAudio = engine::FindObjectInScene("SceneAudio");
  sceneObjects = engine::FindObjectInScene("GameObjects");
  if (engine::SceneObject* root = sceneObjects.Get()) {
    // Recorded before the slider is used, as OnScaleChanged needs the unscaled size as its fixed
    // base.
    sceneObjectsInitialScale = root->GetTransform().LocalScale();
  }
  if (engine::SceneObject* tracker = engine::FindObjectInScene("CameraTracker")) {
    cameraAudio = tracker->GetComponent<engine::AudioSource>();
  }
  if (engine::SceneObject* repeat = engine::FindObjectInScene("RepeatButton")) {
    repeatButton = repeat->GetComponent<engine::Button>();
  }
  soundOnSprite = engine::Resources::Load<engine::Texture>("Textures/UI/Buttons/SoundOnButton");
  soundOffSprite = engine::Resources::Load<engine::Texture>("Textures/UI/Buttons/SoundOffButton");
  if (engine::SceneObject* sound = engine::FindObjectInScene("SoundButton")) {
    soundButtonImage = sound->GetComponent<engine::Image>();
  }
  uIBarOutline = engine::FindObjectInScene("UIBarOutline");
  gamePausedBackground = engine::FindObjectInScene("GamePausedBackground");
  // The handle is kept after the dialogue phase, when the component has disabled itself:
  // SkipDialogueOrLevel then reads its enabled state, and RepeatDialogueLine still forwards to it.
  dialogueSystem = engine::Engine::Get().FindObjectOfType<DialogueSystem>(/*includeInactive=*/true);
  SetVisible("ScaleSlider", ActiveStoryScene().showsScaleSlider);
}

void InGameUIController::OnUpdate() {
  if (engine::Button* repeat = repeatButton.Get()) {
    // Evaluated anew on every update, so the button locks while the camera audio plays and frees
    // itself when the sound ends.
    repeat->SetInteractable(ActiveStoryScene().offersRepeat && !IsPlaying(cameraAudio));
  }
}

void InGameUIController::SoundOnOff() {
  engine::SceneObject* ambient = sceneAudio.Get();
  if (ambient == nullptr) return;
  const auto sources = ambient->GetComponentsInChildren<engine::AudioSource>();
  if (sources.empty()) return;
  // The first source decides for the whole group. If it is muted and a second one is not, both end
  // up unmuted, so mixed states come back into step with the icon.
  const bool muted = sources.front()->Mute();
  if (engine::Image* image = soundButtonImage.Get()) {
    image->sprite = muted ? soundOnSprite : soundOffSprite;
  }
  for (engine::AudioSource* source : sources) source->SetMute(!muted);
}

void InGameUIController::OnPauseButtonClicked() {
  engine::Engine& engine = engine::Engine::Get();
  // Any scale other than exactly 1 counts as paused, so the next press returns the game to normal
  // speed.
  if (engine.TimeScale() == 1.0f) {
    HideUI(true);
    // Paused and not stopped, so waits that test IsPlayingOrPaused do not take the pause for the
    // end of the voice.
    if (engine::AudioSource* audio = cameraAudio.Get()) audio->Pause();
    engine.SetTimeScale(0.0f);
  } else {
    HideUI(false);
    if (engine::AudioSource* audio = cameraAudio.Get()) audio->UnPause();
    engine.SetTimeScale(1.0f);
  }
}

void InGameUIController::HideUI(bool hide) {
  SetVisible(uIBarOutline, !hide);
  SetVisible(gamePausedBackground, hide);
}

void InGameUIController::RepeatDialogueLine() {
  if (DialogueSystem* dialogue = dialogueSystem.Get()) dialogue->RepeatText();
}

void InGameUIController::SkipDialogueOrLevel() {
  DialogueSystem* dialogue = dialogueSystem.Get();
  // The enabled flag marks the dialogue phase. EndDialogue clears it, so a first press ends the
  // dialogue and a second one moves on to the next scene.
  if (dialogue != nullptr && dialogue->Enabled()) {
    dialogue->EndDialogue();
  } else {
    LoadNextLevel();
  }
}

void InGameUIController::OnScaleChanged(float value) {
  engine::SceneObject* root = sceneObjects.Get();
  if (root == nullptr || !sceneObjectsInitialScale) return;
  // Multiplies the recorded scale and not the current one, so slider moves do not add up: from
  // 0.2, a value of 1.5 gives 0.3, and a following 2 gives 0.4, not 0.6.
  root->GetTransform().SetLocalScale(*sceneObjectsInitialScale * value);
}

void InGameUIController::ReloadLevel() {
  // The bar can be used while the game is paused, and the time scale belongs to the engine, not
  // the scene; without this the reload would start at scale 0.
  engine::Engine::Get().SetTimeScale(1.0f);
  LevelProgressManager::NextLevel = GetCurrentSceneName();
  engine::Engine::Get().Scenes().LoadScene("Loading");
}

void InGameUIController::BackToMainMenu() {
  LevelProgressManager::NextLevel = "MainMenu";
  engine::Engine::Get().Scenes().LoadScene("Loading");
}

void InGameUIController::LoadNextLevel() {
  const std::optional<std::string_view> successor = NextStoryScene(GetCurrentSceneName());
  // A scene without a successor stays loaded, and NextLevel keeps its value.
  if (!successor) return;
  LevelProgressManager::NextLevel = std::string(*successor);
  engine::Engine::Get().Scenes().LoadScene("LevelTransitionScene");
}

std::string InGameUIController::GetCurrentSceneName() {
  return engine::Engine::Get().Scenes().ActiveSceneName();
}

void InGameUIController::OnLevelComplete() {
  InGameUIController* controller = instance.Get();
  if (controller == nullptr) {
    engine::Log::Error("dialogue: {}: the level is complete but the scene has no InGameUIController",
                       GetCurrentSceneName());
    return;
  }
  if (ActiveStoryScene().ending == LevelEnding::WinScreen) {
    SetVisible("GameWin", true);
    SetVisible("UIBarOutline", false);
    SetVisible("SceneAudio", false);
    if (engine::AudioSource* audio = controller->cameraAudio.Get()) {
      // The term must be set before Play, so that the win clip is the one that starts.
      SetAudioTerm(audio, std::string(keys::kWinAudio));
      audio->Play();
      audio->SetLoop(false);
    }
    return;
  }
  controller->StartRoutine(controller->OutroCoroutine(), "OutroCoroutine");
}

engine::Routine InGameUIController::OutroCoroutine() {
  const std::string scene = GetCurrentSceneName();
  const StoryScene& row = StorySceneOrDefault(scene);
  const engine::Ref<engine::Image> imageToFade = FindFadeImage();
  // The colour is made opaque black while the fade alpha drops to 0 with no duration, so the image
  // starts out unseen and the later fade to 1 can reach full black.
  if (engine::Image* image = imageToFade.Get()) image->color = glm::vec4(0.0f, 0.0f, 0.0f, 1.0f);
  FadeTo(imageToFade, 0.0f, 0.0f);
  if (row.outroWaitsForVoice) {
    while (VoiceUnfinished(cameraAudio)) co_await engine::EndOfFrame{};
  }
  // Counted from here, the outro picture appears after 1.0 + 2.85 = 3.85 seconds and is fully
  // revealed after 6.7, if the game is not paused.
  co_await engine::Seconds{TIME_TO_WAIT_BEFORE_FADE_IN};
  FadeTo(imageToFade, 1.0f, FADE_DURATION);
  co_await engine::Seconds{FADE_DURATION};

  // Picture, text and audio are exchanged while the screen is black, so the change itself is not
  // seen.
  SetVisible("OutroImage", true);
  if (engine::SceneObject* outroText = engine::FindObjectInScene("OutroText")) {
    if (auto* localized = outroText->GetComponent<engine::LocalizedText>()) {
      localized->SetTerm(keys::OutroText(scene));
      localized->Reapply();  // the scene's own outro key may be held already
    }
  }
  if (engine::AudioSource* audio = cameraAudio.Get()) {
    SetAudioTerm(audio, std::string(keys::kLevelOutroAudio));
    audio->Play();
  }
  FadeTo(imageToFade, 0.0f, FADE_DURATION);
  co_await engine::Seconds{FADE_DURATION};
  while (VoiceUnfinished(cameraAudio)) co_await engine::EndOfFrame{};

  // Reached only when the reveal is over and the outro narration has ended, whichever takes
  // longer.
  if (row.ending == LevelEnding::ClosingSequence) {
    StartRoutine(HideOutro(), "HideOutro");
  } else {
    LoadNextLevel();
  }
}

// Replaces the outro picture with the scene behind it and leaves the player there, loading
// nothing. Once the audio is quiet it takes 1.5 + 2.85 seconds to reach black, then 1.0 + 2.85 to
// return, 8.2 in all.
engine::Routine InGameUIController::HideOutro() {
  const engine::Ref<engine::Image> imageToFade = FindFadeImage();
  while (VoiceUnfinished(cameraAudio)) co_await engine::EndOfFrame{};
  co_await engine::Seconds{1.5};
  FadeTo(imageToFade, 1.0f, FADE_DURATION);
  co_await engine::Seconds{FADE_DURATION};

  // These switches wait for full black, so the view that fades back in is already rearranged.
  SetVisible("DialogueText", false);
  SetVisible("DanceButton", true);
  SetVisible("OutroImage", false);
  if (engine::SceneObject* hunter = engine::FindObjectInScene("Hunter")) {
    // A hunter without a marker yields an empty handle, which SetVisible skips.
    SetVisible(engine::Ref<engine::SceneObject>(DialogueSystem::FindDialogeMarkerForSpeaker(hunter)),
               false);
  }
  co_await engine::Seconds{TIME_TO_WAIT_BEFORE_FADE_IN};
  FadeTo(imageToFade, 0.0f, FADE_DURATION);
  co_await engine::Seconds{FADE_DURATION};
}

}  // namespace game
