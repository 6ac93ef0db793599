/*
 * Runs a matching game in rounds against a countdown. OnStart shows the UI and calls ShuffleIcons,
 * which deals icons, picks one as the target and starts the Timer routine through StartRound. A
 * click then leads either to a right pick, which stops the timer and deals again or wins, or to a
 * wrong one, which ends in GameOver just as the timer's end does. Visibility events set
 * imageTargetFound, which the timer polls between its steps. The playing_ flag decides whether
 * clicks count, and the Sleep routine moves the sleep sprite alongside, independent of the rounds.
 */
#include "game/levels/scene_five/level_five_logic.h"

#include <algorithm>
#include <string>

#include <glm/geometric.hpp>

#include "engine/anim/anim.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/routine.h"
#include "engine/scene/scene.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "game/ar/ar_manager.h"
#include "game/dialogue/in_game_ui_controller.h"
#include "game/levels/common/level_helpers.h"
#include "game/scene_helpers/smooth_look_at.h"

namespace game {

namespace {

constexpr std::string_view kTypeName = "LevelFiveLogic";
// Closer than this, two positions are the same place.
constexpr float kSamePlace = 0.00001f;

engine::Image* ImageOf(const engine::SceneObject* object) {
  return object != nullptr ? object->GetComponent<engine::Image>() : nullptr;
}

// Gives nullptr alike for a missing object, a missing Image and an Image with no sprite; callers
// that must tell these apart ask ImageOf as well.
std::shared_ptr<engine::Sprite> SpriteOn(const engine::SceneObject* object) {
  const engine::Image* image = ImageOf(object);
  return image != nullptr ? image->sprite : nullptr;
}

void ShowNumber(const engine::Ref<engine::Text>& text, int number) {
  if (engine::Text* box = text.Get()) box->text = std::to_string(number);
}

}  // namespace

void LevelFiveLogic::Describe(engine::TypeBuilder<LevelFiveLogic>& type) {
  type.Field("ARManager", &LevelFiveLogic::ARManager)
      .Field("ButtonsArray", &LevelFiveLogic::ButtonsArray)
      .Field("IconSprites", &LevelFiveLogic::IconSprites)
      .Field("WolfSleepSprite", &LevelFiveLogic::WolfSleepSprite)
      .Field("WolfSleepSpritePositions", &LevelFiveLogic::WolfSleepSpritePositions)
      .Field("WolfAnimator", &LevelFiveLogic::WolfAnimator)
      .Field("WolfLookAt", &LevelFiveLogic::WolfLookAt)
      .Field("WolfAudioSource", &LevelFiveLogic::WolfAudioSource)
      .Field("WolfSnore", &LevelFiveLogic::WolfSnore)
      .Field("WolfRoar", &LevelFiveLogic::WolfRoar)
      .Field("PlayerScore", &LevelFiveLogic::PlayerScore)
      .Field("TimerText", &LevelFiveLogic::TimerText)
      .Field("CounterText", &LevelFiveLogic::CounterText)
      .Field("YesNo", &LevelFiveLogic::YesNo)
      .Field("Yes", &LevelFiveLogic::Yes)
      .Field("No", &LevelFiveLogic::No)
      .Field("IconToChoose", &LevelFiveLogic::IconToChoose)
      .Field("GameLostBtn", &LevelFiveLogic::GameLostBtn)
      .Field("imageTargetFound", &LevelFiveLogic::imageTargetFound)
      .Method("OnClicked", &LevelFiveLogic::OnClicked)
      .Method("ShuffleIcons", &LevelFiveLogic::ShuffleIcons)
      .Method("HandleCorrectIconChoice", &LevelFiveLogic::HandleCorrectIconChoice)
      .Method("HandleIncorrectIconChoice", &LevelFiveLogic::HandleIncorrectIconChoice)
      .Method("GameOver", &LevelFiveLogic::GameOver);
}

// ---- visibility ----

void LevelFiveLogic::OnEnable() { StartRoutine(AddEventListener(), "AddEventListener"); }

IARCustomEventDispatcher* LevelFiveLogic::Dispatcher() const {
  const game::ARManager* manager = ARManager.Get();
  IARManagerLoader* loader = manager != nullptr ? manager->ActiveManagerLoader() : nullptr;
  // Ready is asked before the dispatcher, so a loader that is still starting counts as none.
  return loader != nullptr && loader->Ready() ? loader->ActiveAREventDispatcher() : nullptr;
}

engine::Routine LevelFiveLogic::AddEventListener() {
  // The manager and its loader are looked up afresh on each check, since either may appear late.
  // Without a manager the routine keeps waiting and no handler is added.
  co_await engine::While{[this] {
    const game::ARManager* manager = ARManager.Get();
    return manager == nullptr || manager->ActiveManagerLoader() == nullptr || !manager->ActiveManagerLoader()->Ready();
  }};
  // A ready loader may still have no dispatcher. Then nothing is listened to, and imageTargetFound
  // keeps the value it has.
  listeningTo_ = Dispatcher();
  if (listeningTo_ != nullptr) {
    listeningTo_->AddEventListener(VisibilityHandler::Bind(this, &LevelFiveLogic::OnTrackableStateChanged));
  }
}

void LevelFiveLogic::OnDisable() {
  // The dispatcher it listens to is asked again: a loader gone since has no handler to lose.
  if (listeningTo_ != nullptr && Dispatcher() == listeningTo_) {
    // The handler is bound anew rather than stored, so it must name the same object and method as
    // the one added in AddEventListener.
    listeningTo_->RemoveEventListener(VisibilityHandler::Bind(this, &LevelFiveLogic::OnTrackableStateChanged));
  }
  // Forgetting the dispatcher keeps a later OnDisable from removing the handler twice; OnEnable
  // starts the search again.
  listeningTo_ = nullptr;
}

void LevelFiveLogic::OnTrackableStateChanged(VisibilityState state) {
  // A state other than Visible counts as out of view, which holds the timer before its next step.
  imageTargetFound = state == VisibilityState::Visible;
}

// ---- the first frame ----

void LevelFiveLogic::OnStart() {
  // Only logs. The game starts whatever it finds, because the later steps test their objects
  // themselves.
  CheckContent();
  if (engine::SceneObject* ui = engine::FindObjectInScene("SceneFiveUI")) {
    sceneFiveUI = ui->Self();
  } else {
    engine::Log::Error("levels: {}: {} finds no 'SceneFiveUI'; the icons cannot be shown", levels::RunningSceneName(),
                       kTypeName);
  }
  // The game's UI waits hidden through the dialogue, so that no pick comes before the game.
  levels::SetVisible(sceneFiveUI, true);
  levels::GiveRepeatPlaceToSkip();
  // From here on OnClicked judges picks; HandleCorrectIconChoice clears the flag on a win and
  // GameOver on a loss.
  playing_ = true;
  ShowNumber(CounterText, PlayerScore);
  ShuffleIcons();

  StartRoutine(Sleep(), "Sleep");
  if (engine::AudioSource* wolf = WolfAudioSource.Get()) {
    wolf->SetClip(WolfSnore);
    wolf->SetLoop(true);
    if (!wolf->IsPlaying()) wolf->Play();
  }
  // In the editor the diorama counts as in view from the start, so the countdown runs without
  // waiting for a visibility event.
  if (engine::Engine::Get().IsEditor()) imageTargetFound = true;
}

void LevelFiveLogic::CheckContent() const {
  const std::string scene = levels::RunningSceneName();
  const std::string& owner = Object().Name();
  if (ButtonsArray.empty()) {
    engine::Log::Error("levels: {}: {} on '{}' has no ButtonsArray; there is nothing to pick", scene, kTypeName, owner);
  }
  for (std::size_t i = 0; i < ButtonsArray.size(); ++i) {
    const engine::SceneObject* button = ButtonsArray[i].Get();
    if (button == nullptr) {
      engine::Log::Error("levels: {}: {} on '{}': ButtonsArray entry {} is no object", scene, kTypeName, owner, i);
    } else if (ImageOf(button) == nullptr) {
      engine::Log::Error("levels: {}: the icon button '{}' has no Image to show an icon; it is never right", scene,
                         button->Name());
    }
  }
  if (IconSprites.empty()) {
    engine::Log::Error("levels: {}: {} on '{}' has no IconSprites; the buttons keep their pictures", scene, kTypeName,
                       owner);
  }
  for (std::size_t i = 0; i < IconSprites.size(); ++i) {
    if (IconSprites[i] == nullptr) {
      engine::Log::Error("levels: {}: {} on '{}': IconSprites entry {} is no sprite", scene, kTypeName, owner, i);
    }
  }
  if (ImageOf(IconToChoose.Get()) == nullptr) {
    engine::Log::Error("levels: {}: {} on '{}' has no IconToChoose with an Image; the icon to find is not shown",
                       scene, kTypeName, owner);
  }
  if (WolfSleepSprite.Get() == nullptr) {
    engine::Log::Error("levels: {}: {} on '{}' has no WolfSleepSprite", scene, kTypeName, owner);
  }
  // Counts the usable entries among the first three, the same ones Sleep reads. A list of five
  // whose second entry is empty gives 2 of 3 and is reported, even though the fourth and fifth are
  // filled.
  int points = 0;
  for (int i = 0; i < SLEEP_POINTS && i < static_cast<int>(WolfSleepSpritePositions.size()); ++i) {
    if (WolfSleepSpritePositions[static_cast<std::size_t>(i)].Get() != nullptr) ++points;
  }
  if (points < SLEEP_POINTS) {
    engine::Log::Error("levels: {}: {} on '{}' has {} of the {} WolfSleepSpritePositions; the sleep sprite stays put",
                       scene, kTypeName, owner, points, SLEEP_POINTS);
  }
  if (GameLostBtn.Get() == nullptr) {
    engine::Log::Error("levels: {}: {} on '{}' has no GameLostBtn; a lost game cannot be tried again", scene,
                       kTypeName, owner);
  }
}

// ---- rounds ----

void LevelFiveLogic::ShuffleIcons() {
  // PlayerScore is also a scene field, so a scene that starts at ten or more deals no round at
  // all.
  if (PlayerScore >= WIN_SCORE) return;
  const int icons = static_cast<int>(IconSprites.size());
  // The last icon is never drawn and the last button is never the target; with one icon, or
  // one button, that one is the only choice.
  for (const auto& entry : ButtonsArray) {
    engine::Image* image = ImageOf(entry.Get());
    if (image == nullptr || icons == 0) continue;
    // The upper bound is left out of the draw: five icons give Range(0, 4), so 0 to 3. Each button
    // draws on its own, so several may show the same icon.
    image->sprite = IconSprites[static_cast<std::size_t>(engine::Random::Range(0, icons - 1))];
  }
  const int buttons = static_cast<int>(ButtonsArray.size());
  if (buttons == 0) return;
  const int target = engine::Random::Range(0, buttons - 1);
  // The target is read from a button only after the dealing above, so the icon to find is one that
  // a button really shows. Reading it earlier would give the previous round's picture.
  StartRound(SpriteOn(ButtonsArray[static_cast<std::size_t>(target)].Get()));
}

void LevelFiveLogic::StartRound(std::shared_ptr<engine::Sprite> iconSprite) {
  if (engine::Image* image = ImageOf(IconToChoose.Get())) image->sprite = std::move(iconSprite);
  // HandleCorrectIconChoice stops the countdown by this name before the next round, so the two
  // spellings must agree.
  StartRoutine(Timer(), "Timer");
}

engine::Routine LevelFiveLogic::Timer() {
  // Counts 4, 3, 2, 1, 0 with a full second after each number, so a round lasts five seconds in
  // view and a pick still counts while 0 is showing.
  for (int t = COUNTDOWN_FROM; t >= 0; --t) {
    countdown_ = t;
    ShowNumber(TimerText, t);
    // Held while the diorama is out of view; the second already begun runs out first.
    if (!imageTargetFound) co_await engine::While{[this] { return !imageTargetFound; }};
    co_await engine::Seconds{COUNTDOWN_STEP_SECONDS};
  }
  countdown_ = -1;
  // This has to stay the last step, since GameOver stops all routines of the component, this one
  // included.
  GameOver();
}

void LevelFiveLogic::OnClicked(engine::SceneObject* button) {
  // Before the first frame and after the end the icons are not in play.
  if (!playing_ || !Enabled()) return;
  if (button == nullptr) return;
  // The sprite is compared, not the button, so every button showing the target icon is right. The
  // Image tests are needed because SpriteOn also gives nullptr for a missing Image, which would
  // otherwise match an empty target.
  const auto shown = SpriteOn(button);
  // A button without an Image (logged at the start) is never right.
  if (ImageOf(button) != nullptr && ImageOf(IconToChoose.Get()) != nullptr && shown == SpriteOn(IconToChoose.Get())) {
    HandleCorrectIconChoice();
  } else {
    HandleIncorrectIconChoice();
  }
}

void LevelFiveLogic::HandleCorrectIconChoice() {
  // Stops the countdown alone: Sleep and the wait for the AR loader must go on into the next
  // round. It comes first so that the old countdown cannot end a game that has moved on.
  StopRoutine("Timer");
  countdown_ = -1;
  levels::PlayClip(YesNo, Yes);
  ++PlayerScore;
  ShowNumber(CounterText, PlayerScore);
  if (PlayerScore == WIN_SCORE) {
    // No new round is dealt after the tenth right pick and the timer is already stopped, so a won
    // game cannot run into GameOver.
    playing_ = false;
    InGameUIController::OnLevelComplete();
    levels::SetVisible(sceneFiveUI, false);
    SetEnabled(false);
  } else {
    ShuffleIcons();
  }
}

void LevelFiveLogic::HandleIncorrectIconChoice() {
  // The wrong sound goes through YesNo, while GameOver sets the roar on WolfAudioSource.
  levels::PlayClip(YesNo, No);
  StopAllRoutines();
  GameOver();
}

void LevelFiveLogic::GameOver() {
  // Cleared first, so clicks that arrive after the loss are dropped. Unlike a win, a loss leaves
  // the component enabled.
  playing_ = false;
  lost_ = true;
  countdown_ = -1;
  // Ends the countdown after a wrong pick and also Sleep, which would otherwise go on asking for
  // drifts of the sprite hidden below.
  StopAllRoutines();
  levels::SetVisible(engine::FindObjectInScene("UIBarOutline"), false);
  levels::SetVisible(sceneFiveUI, false);
  levels::SetVisible(WolfSleepSprite, false);
  levels::SetBool(WolfAnimator, "Attack", true);
  if (engine::AudioSource* wolf = WolfAudioSource.Get()) {
    // Setting the roar stops the snoring, so the roar is always heard, once.
    wolf->SetClip(WolfRoar);
    wolf->SetLoop(false);
    if (!wolf->IsPlaying()) wolf->Play();
  }
  if (SmoothLookAt* lookAt = WolfLookAt.Get()) lookAt->SetEnabled(true);
  levels::SetVisible(GameLostBtn, true);
}

// ---- the sleep sprite ----

engine::Routine LevelFiveLogic::Sleep() {
  engine::SceneObject* sprite = WolfSleepSprite.Get();
  std::vector<engine::SceneObject*> points;
  for (int i = 0; i < SLEEP_POINTS && i < static_cast<int>(WolfSleepSpritePositions.size()); ++i) {
    points.push_back(WolfSleepSpritePositions[static_cast<std::size_t>(i)].Get());
  }
  // Short of its three points (logged at the start) the sprite stays where it is.
  if (sprite == nullptr || points.size() < SLEEP_POINTS || std::ranges::count(points, nullptr) > 0) co_return;
  // Kept in local space and reused for each return, so the starting place moves along with the
  // parent.
  const glm::vec3 start = sprite->GetTransform().LocalPosition();
  // The upper bound is left out, so r is 0, 1 or 2 and fits the three points.
  int r = engine::Random::Range(0, SLEEP_POINTS);
  // The tween runs one way without looping, because the loop below does the jump back to the start
  // itself. It works in local space while the arrival test compares world positions; the two agree
  // because the points share the sprite's parent.
  engine::TweenParams drift;
  drift.time = SLEEP_DRIFT_SECONDS;
  drift.easing = engine::EaseType::EaseInOutSine;
  drift.loop = engine::LoopType::None;
  drift.isLocal = true;
  while (true) {
    // Arrived: back to the start and off to a freshly drawn point. Checked once a frame, so a
    // point standing on the start cannot hold the game in one frame.
    if (glm::distance(sprite->GetTransform().Position(), points[static_cast<std::size_t>(r)]->GetTransform().Position()) <
        kSamePlace) {
      sprite->GetTransform().SetLocalPosition(start);
      r = engine::Random::Range(0, SLEEP_POINTS);
    }
    // The same request again leaves the running drift undisturbed.
    engine::Tween::MoveTo(*sprite, points[static_cast<std::size_t>(r)]->GetTransform().LocalPosition(), drift);
    co_await engine::EndOfFrame{};
  }
}

}  // namespace game
