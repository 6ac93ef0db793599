// LevelFiveLogic: the sleeping wolf's matching game of SceneFive.
//
// While the wolf sleeps (snoring, a sleep sprite drifting above him to one of three points), a
// row of icon buttons shows icons drawn at random and a separate image shows the icon to find.
// The child has a countdown of 4, 3, 2, 1, 0 (a second each) to tap a button showing that icon.
// A right pick plays "yes", adds a point and deals new icons; a wrong pick, or the countdown
// running out, wakes the wolf: he roars, turns to the viewer, and the try-again control shows.
// Ten right picks win.
//
// The countdown runs only while the diorama is in view, as the scene's visibility events say
// (extended tracking counts as in view; on the plane back-end events come every frame).
//
// Sits on the scene's DialogueSystem object, disabled; the dialogue system enables it when the
// dialogue ends, and that starts the game. The game's UI ("SceneFiveUI") stays hidden until
// then and the level shows it on its first frame, so no icon can be picked before the game
// begins. Broken content (no buttons, no icons, missing sleep points) is logged as an error
// naming the object and the scene; the level then plays on as best it can.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/registry.h"
#include "engine/graphics/graphics.h"
#include "game/ar/visibility_state.h"

namespace engine {
class Animator;
class AudioSource;
struct AudioClip;
class SceneObject;
class Text;
}  // namespace engine

namespace game {

class ARManager;
class IARCustomEventDispatcher;
class SmoothLookAt;

class LevelFiveLogic : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<LevelFiveLogic>& type);

  // Right picks that win the level.
  static constexpr int WIN_SCORE = 10;
  // The first number of each round's countdown; each is shown for a second of visible time.
  static constexpr int COUNTDOWN_FROM = 4;
  static constexpr double COUNTDOWN_STEP_SECONDS = 1.0;
  // Seconds the sleep sprite takes from its start to a drift point.
  static constexpr float SLEEP_DRIFT_SECONDS = 2.0f;
  // How many of WolfSleepSpritePositions the sleep sprite drifts to.
  static constexpr int SLEEP_POINTS = 3;

  // Set in the scene.
  engine::Ref<game::ARManager> ARManager;
  // The icon buttons, in a fixed order; each one's click calls OnClicked with itself.
  std::vector<engine::Ref<engine::SceneObject>> ButtonsArray;
  std::vector<std::shared_ptr<engine::Sprite>> IconSprites;
  engine::Ref<engine::SceneObject> WolfSleepSprite;
  // The drift points of the sleep sprite, sharing its parent; the first three are used.
  std::vector<engine::Ref<engine::SceneObject>> WolfSleepSpritePositions;
  engine::Ref<engine::Animator> WolfAnimator;
  engine::Ref<SmoothLookAt> WolfLookAt;
  engine::Ref<engine::AudioSource> WolfAudioSource;
  std::shared_ptr<engine::AudioClip> WolfSnore;
  std::shared_ptr<engine::AudioClip> WolfRoar;
  int PlayerScore = 0;
  engine::Ref<engine::Text> TimerText;
  engine::Ref<engine::Text> CounterText;
  engine::Ref<engine::AudioSource> YesNo;
  std::shared_ptr<engine::AudioClip> Yes;
  std::shared_ptr<engine::AudioClip> No;
  engine::Ref<engine::SceneObject> IconToChoose;
  engine::Ref<engine::SceneObject> GameLostBtn;

  // Found on the first frame.
  engine::Ref<engine::SceneObject> sceneFiveUI;  // "SceneFiveUI"
  // Whether the last visibility event said the diorama is in view.
  bool imageTargetFound = false;

  // The click of an icon button: right when it shows the icon to find.
  void OnClicked(engine::SceneObject* button);
  // The visibility handler.
  void OnTrackableStateChanged(VisibilityState state);

  // New icons on the buttons and a new round with one of them as the target; nothing once won.
  void ShuffleIcons();
  void StartRound(std::shared_ptr<engine::Sprite> iconSprite);
  void HandleCorrectIconChoice();
  void HandleIncorrectIconChoice();
  void GameOver();

  // The number the countdown shows now (COUNTDOWN_FROM .. 0), or -1 outside a round.
  int CountdownShown() const { return countdown_; }
  bool Lost() const { return lost_; }

 protected:
  void OnEnable() override;
  void OnStart() override;
  void OnDisable() override;

 private:
  engine::Routine AddEventListener();
  engine::Routine Timer();
  engine::Routine Sleep();

  // The dispatcher of the scene's active AR loader, or nullptr while there is none ready.
  IARCustomEventDispatcher* Dispatcher() const;
  void CheckContent() const;

  // The dispatcher the visibility handler was added to, so that the same one loses it.
  IARCustomEventDispatcher* listeningTo_ = nullptr;
  // Between the first frame and the end of the game: picks are judged only then.
  bool playing_ = false;
  bool lost_ = false;
  int countdown_ = -1;
};

}  // namespace game
