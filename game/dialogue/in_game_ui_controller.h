// InGameUIController: the button bar of every AR scene, and the one place where a level ends.
//
// The bar's controls call its public operations: sound on and off, pause and resume, repeat the
// last dialogue line, skip (the dialogue, or else the level), scale the diorama, reload the scene
// and go back to the menu. A won level calls OnLevelComplete, which shows the win screen
// (SceneOne, SceneTwo, SceneFive) or plays the outro and moves on to the next scene's story
// intro; SceneSix ends instead on a closing sequence that leaves the dance button. Which scene
// does what (and which offers repeat and the scale slider) is its row of the story table
// (game/story/story_table.h).
//
// Every object it uses is found by name on its first frame ("SoundButton", "RepeatButton",
// "GameObjects", "SceneAudio", "UIBarOutline", "GamePausedBackground", "CameraTracker",
// "ScaleSlider") or when the level ends ("GameWin", "LevelFadeAndLoad", "OutroImage",
// "OutroText", "DialogueText", "DanceButton", "Hunter"); a missing one makes its step do nothing.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/registry.h"

namespace engine {
class AudioSource;
struct Texture;
class Button;
class Image;
}  // namespace engine

namespace game {

class DialogueSystem;

class InGameUIController : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<InGameUIController>& type);

  engine::Ref<engine::Image> soundButtonImage;
  engine::Ref<engine::Button> repeatButton;
  std::shared_ptr<engine::Texture> soundOnSprite;
  std::shared_ptr<engine::Texture> soundOffSprite;
  engine::Ref<engine::SceneObject> sceneObjects;
  engine::Ref<engine::SceneObject> sceneAudio;
  engine::Ref<engine::SceneObject> uIBarOutline;
  engine::Ref<engine::SceneObject> gamePausedBackground;
  engine::Ref<engine::AudioSource> cameraAudio;
  engine::Ref<DialogueSystem> dialogueSystem;
  // Local scale of "GameObjects" on the first frame; none when the scene has no "GameObjects".
  std::optional<glm::vec3> sceneObjectsInitialScale;

  // The controller of the scene now running; replaced by each new scene's controller.
  static InGameUIController* Instance();

  // Seconds of every fade to and from black (unscaled: fades run on while paused).
  static constexpr float FADE_DURATION = 2.85f;
  // Seconds of game time before the outro's first fade and the closing sequence's fade back.
  static constexpr float TIME_TO_WAIT_BEFORE_FADE_IN = 1.0f;

  void SoundOnOff();
  // Pauses a running game (time scale 0, camera audio paused, pause overlay over the bar) and
  // resumes a paused one.
  void OnPauseButtonClicked();
  void RepeatDialogueLine();
  // Skips the dialogue while it runs, else moves on to the next scene.
  void SkipDialogueOrLevel();
  // Scales the diorama to its first-frame size times `value`.
  void OnScaleChanged(float value);
  void ReloadLevel();
  void BackToMainMenu();
  // The level is won: the win screen, or the outro and the next scene. Does nothing without a
  // controller in the running scene.
  static void OnLevelComplete();

 protected:
  void OnCreate() override;
  void OnStart() override;
  void OnUpdate() override;
  void OnDestroy() override;

 private:
  static void LoadNextLevel();
  static std::string GetCurrentSceneName();
  void HideUI(bool hide);
  engine::Routine OutroCoroutine();
  engine::Routine HideOutro();
};

}  // namespace game
