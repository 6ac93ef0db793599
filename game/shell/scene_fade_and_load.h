// SceneFadeAndLoad: the splash screen and the story intro shown before each story scene, and
// the scene object lookup every component uses.
//
// In SplashScreen it switches vertical sync off, asks for 30 frames a second and keeps the
// screen awake for the rest of the run, fades the company logo and then the AR safety warning
// in and out over a full-screen overlay, and loads MainMenu 14.25 s after its first frame.
// Elsewhere (LevelTransitionScene) it shows the intro of NextLevel: the text, the narration
// from 1 s on and the uncovered picture from 3 s, with the repeat and skip buttons from 6 s;
// skipping shows the next scene's picture and loads Loading 5.5 s later. Fades act on the
// overlay's opacity factor in real time; waits are in game time.
//
// Depends on engine/core, engine/scene, engine/ui (the overlay), engine/l10n (the intro's
// localised text, audio and picture), engine/audio and engine/camera (the main camera's audio
// source, which plays the narration).
#pragma once

#include <string_view>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/registry.h"
#include "engine/l10n/l10n.h"
#include "engine/ui/ui.h"

namespace engine {
class AudioSource;
class SceneObject;
}  // namespace engine

namespace game {

class SceneFadeAndLoad : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<SceneFadeAndLoad>& type);

  static constexpr float FADE_DURATION = 1.5f;

  // The first object in memory (loaded scene, kept-alive objects, template assets; active or
  // not) named exactly `objectName`, skipping hide flags of exactly 8 or 61; nullptr when none.
  static engine::SceneObject* FindObjectInScene(std::string_view objectName);

  // Repeat button: plays the main camera's audio source from its start.
  void PlayAudio();
  // Skip button: fades out, shows the next scene's picture and loads Loading.
  void SkipAudio();

  engine::Ref<engine::SceneObject> SkipAndRepeatButtons;
  engine::Ref<engine::Image> BackgroundImage;
  engine::Ref<engine::LocalizedText> MainText;
  engine::Ref<engine::LocalizedImage> NextSceneImage;
  engine::Ref<engine::LocalizedAudio> SpeakerAudio;

  engine::Image* Overlay() const { return imageToFade.Get(); }

 protected:
  void OnStart() override;

 private:
  void SetStoryTextAndAudio();
  void FadeOverlay(float alpha, float seconds);
  static engine::AudioSource* MainCameraAudio();

  engine::Routine SplashScreenSceneAnimationRoutine();
  engine::Routine WaitOneSecondAndPlayAudio();
  engine::Routine FadeInAndActivateUIButtons();
  engine::Routine LevelFadeAndLoad();

  engine::Ref<engine::Image> imageToFade;
};

}  // namespace game
