/*
 * Plays timed sequences of fades over one overlay image, which OnStart finds first because the
 * routines fade it. In the splash scene a single routine runs through to the main menu. In any
 * other scene the story intro for NextLevel is set up, the narration and the fade-in run side by
 * side, and SkipAudio starts the closing sequence that leads to the loading scene.
 */
#include "game/shell/scene_fade_and_load.h"

#include "engine/audio/audio.h"
#include "engine/camera/camera.h"
#include "engine/core/engine.h"
#include "engine/core/scene_object.h"
#include "engine/scene/scene.h"
#include "game/shell/level_progress_manager.h"
#include "game/story/phrase_keys.h"

namespace game {

void SceneFadeAndLoad::Describe(engine::TypeBuilder<SceneFadeAndLoad>& type) {
  type.Field("SkipAndRepeatButtons", &SceneFadeAndLoad::SkipAndRepeatButtons)
      .Field("BackgroundImage", &SceneFadeAndLoad::BackgroundImage)
      .Field("MainText", &SceneFadeAndLoad::MainText)
      .Field("NextSceneImage", &SceneFadeAndLoad::NextSceneImage)
      .Field("SpeakerAudio", &SceneFadeAndLoad::SpeakerAudio)
      .Method("PlayAudio", &SceneFadeAndLoad::PlayAudio)
      .Method("SkipAudio", &SceneFadeAndLoad::SkipAudio);
}

engine::SceneObject* SceneFadeAndLoad::FindObjectInScene(std::string_view objectName) {
  return engine::FindObjectInScene(objectName);
}

engine::AudioSource* SceneFadeAndLoad::MainCameraAudio() {
  engine::Camera* camera = engine::Camera::Main();
  return camera != nullptr ? camera->GetComponent<engine::AudioSource>() : nullptr;
}

void SceneFadeAndLoad::FadeOverlay(float alpha, float seconds) {
  // Starts the fade and returns at once, so the routines wait for the same number of seconds
  // themselves. Without an overlay nothing fades, but their timing stays the same.
  if (engine::Image* overlay = imageToFade.Get()) overlay->CrossFadeAlpha(alpha, seconds, true);
}

void SceneFadeAndLoad::OnStart() {
  // The overlay: the first active image on this object, then below it depth first.
  engine::Image* overlay = nullptr;
  // Returning false ends the visit at the first enabled image; disabled ones are passed over. If
  // there is none, overlay stays null.
  Object().VisitDepthFirst(false, [&](const engine::SceneObject& object) {
    for (engine::Image* image : object.GetComponents<engine::Image>()) {
      if (image->Enabled()) {
        overlay = image;
        return false;
      }
    }
    return true;
  });
  imageToFade = engine::Ref<engine::Image>(overlay);

  engine::Engine& engine = engine::Engine::Get();
  if (engine.Scenes().ActiveSceneName() == scenes::kSplashScreen) {
    engine::DisplaySettings& display = engine.Display();
    display.vSyncCount = 0;
    display.targetFrameRate = 30;
    display.sleepTimeout = -1;
    StartRoutine(SplashScreenSceneAnimationRoutine(), "SplashScreenSceneAnimationRoutine");
    // The splash scene has no story intro, so the setup below must not run; it would also give
    // NextLevel a value.
    return;
  }
  SetStoryTextAndAudio();
  StartRoutine(WaitOneSecondAndPlayAudio(), "WaitOneSecondAndPlayAudio");
  StartRoutine(FadeInAndActivateUIButtons(), "FadeInAndActivateUIButtons");
}

void SceneFadeAndLoad::SetStoryTextAndAudio() {
  // Taken by reference so that the default is written back: the loading scene reads the same
  // NextLevel, and would go to the main menu if it were still unset.
  auto& next = LevelProgressManager::NextLevel;
  if (!next) next = std::string(scenes::kSceneOne);
  if (engine::LocalizedText* text = MainText.Get()) text->SetTerm(keys::IntroText(*next));
  if (engine::LocalizedAudio* audio = SpeakerAudio.Get()) audio->SetTerm(keys::IntroSpeaker(*next));
  if (engine::LocalizedImage* image = NextSceneImage.Get()) image->SetTerm(keys::IntroImage(*next));
}

void SceneFadeAndLoad::PlayAudio() {
  if (engine::AudioSource* audio = MainCameraAudio()) audio->Play();
}

void SceneFadeAndLoad::SkipAudio() { StartRoutine(LevelFadeAndLoad(), "LevelFadeAndLoad"); }

engine::Routine SceneFadeAndLoad::SplashScreenSceneAnimationRoutine() {
  co_await engine::Seconds{2.0};
  FadeOverlay(0.0f, FADE_DURATION);
  co_await engine::Seconds{FADE_DURATION};
  co_await engine::Seconds{1.25};
  FadeOverlay(1.0f, FADE_DURATION);
  co_await engine::Seconds{FADE_DURATION};
  // The logo and the warning are swapped while the overlay is opaque, so the change is not seen.
  if (engine::SceneObject* logo = FindObjectInScene("CompanyLogo")) logo->SetActive(false);
  if (engine::SceneObject* warning = FindObjectInScene("ARSafetyWarning")) warning->SetActive(true);
  co_await engine::Seconds{2.0};
  FadeOverlay(0.0f, FADE_DURATION);
  co_await engine::Seconds{FADE_DURATION};
  co_await engine::Seconds{3.0};
  FadeOverlay(1.0f, FADE_DURATION);
  co_await engine::Seconds{FADE_DURATION};
  engine::Engine::Get().Scenes().LoadScene(std::string(scenes::kMainMenu));
}

engine::Routine SceneFadeAndLoad::WaitOneSecondAndPlayAudio() {
  co_await engine::Seconds{1.0};
  if (engine::AudioSource* audio = MainCameraAudio()) {
    audio->SetEnabled(true);
    audio->Play();
  }
}

// The overlay clears during the first three seconds and the buttons come three seconds later, at 6
// seconds; the narration has been started at 1 second by the other routine.
engine::Routine SceneFadeAndLoad::FadeInAndActivateUIButtons() {
  FadeOverlay(0.0f, 3.0f);
  co_await engine::Seconds{3.0};
  co_await engine::Seconds{3.0};
  if (engine::SceneObject* buttons = SkipAndRepeatButtons.Get()) buttons->SetActive(true);
}

// Covers the intro, shows the picture of the next scene, and covers it again before switching:
// three times FADE_DURATION plus one second in all.
engine::Routine SceneFadeAndLoad::LevelFadeAndLoad() {
  if (engine::AudioSource* audio = MainCameraAudio()) audio->Stop();
  FadeOverlay(1.0f, FADE_DURATION);
  co_await engine::Seconds{FADE_DURATION};
  // Both objects are switched on behind the opaque overlay, so they first appear through the fade
  // that follows.
  if (engine::Image* background = BackgroundImage.Get()) background->Object().SetActive(true);
  if (engine::LocalizedImage* picture = NextSceneImage.Get()) picture->Object().SetActive(true);
  FadeOverlay(0.0f, FADE_DURATION);
  co_await engine::Seconds{FADE_DURATION};
  co_await engine::Seconds{1.0};
  FadeOverlay(1.0f, FADE_DURATION);
  co_await engine::Seconds{FADE_DURATION};
  engine::Engine::Get().Scenes().LoadScene(std::string(scenes::kLoading));
}

}  // namespace game
