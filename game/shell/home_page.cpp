/*
 * Runs the home menu: button handlers show and hide panels, switch the language or leave for
 * another scene, while routines do the timed work. StartMenu first waits for the AR capabilities
 * to be ready, then unlocks the level buttons and starts two more routines, one preloading the
 * transition scene and one showing a notice every second. Leaving the menu goes through
 * LevelProgressManager::NextLevel, which is set before the in-between scene is loaded.
 */
#include "game/shell/home_page.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/l10n/l10n.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"
#include "game/ar/ar_capabilities.h"
#include "game/shell/level_progress_manager.h"
#include "game/shell/scene_fade_and_load.h"

namespace game {

void HomePage::Describe(engine::TypeBuilder<HomePage>& type) {
  type.Field("chooseScene", &HomePage::chooseScene)
      .Field("chooseSceneB", &HomePage::chooseSceneB)
      .Field("ParentalGate", &HomePage::ParentalGate)
      .Field("LinkToPrintableMarkerButton", &HomePage::LinkToPrintableMarkerButton)
      .Field("UnsupportedGroundPlaneWarning", &HomePage::UnsupportedGroundPlaneWarning)
      .Field("PrintPuzzleFooterButton", &HomePage::PrintPuzzleFooterButton)
      .Field("sceneSelectButtons", &HomePage::sceneSelectButtons)
      .Method("ChooseScene", &HomePage::ChooseScene)
      .Method("Back", &HomePage::Back)
      .Method("StartChosenScene", &HomePage::StartChosenScene)
      .Method("toPuzzle", &HomePage::toPuzzle)
      .Method("SwitchLanguage", &HomePage::SwitchLanguage)
      .Method("ParetnalGate", &HomePage::ParetnalGate)
      .Method("BackParentalGate", &HomePage::BackParentalGate);
}

// An empty reference is skipped silently, so a menu that lacks one of these objects still runs.
void HomePage::Show(const engine::Ref<engine::SceneObject>& object, bool shown) {
  if (engine::SceneObject* target = object.Get()) target->SetActive(shown);
}

// Also false while no ARCapabilities instance exists, so that case is treated like a device with a
// ground plane.
bool HomePage::WithoutGroundPlane() {
  const ARCapabilities* capabilities = ARCapabilities::Instance();
  return capabilities != nullptr && capabilities->ARPlatform() == ARPlatforms::VUFORIA_NO_GROUND_PLANE;
}

void HomePage::ChooseScene() { Show(chooseScene, true); }

void HomePage::Back() {
  Show(chooseScene, false);
  Show(chooseSceneB, true);
}

void HomePage::StartChosenScene(std::string sceneName) {
  engine::Engine& engine = engine::Engine::Get();
  // Time scale is set back to normal first, so a paused or slowed menu does not carry over into
  // the next scene.
  engine.SetTimeScale(1.0f);
  // Stored before the load is requested, so the name is in place when the transition scene starts;
  // sceneName must not be read after the move.
  LevelProgressManager::NextLevel = std::move(sceneName);
  engine.Scenes().LoadScene(std::string(scenes::kLevelTransitionScene));
}

void HomePage::toPuzzle() {
  engine::Engine& engine = engine::Engine::Get();
  engine.SetTimeScale(1.0f);
  LevelProgressManager::NextLevel = std::string(scenes::kPuzzleBox);
  // The puzzle goes through the loading scene, not the transition scene that the menu preloads.
  engine.Scenes().LoadScene(std::string(scenes::kLoading));
}

void HomePage::SwitchLanguage() {
  // Any language other than "English" leads back to English, so the switch cannot get stuck on a
  // third one.
  engine::Localization::SetLanguage(engine::Localization::CurrentLanguage() == "English" ? "Bulgarian"
                                                                                        : "English");
}

void HomePage::ParetnalGate() { Show(ParentalGate, true); }

void HomePage::BackParentalGate() { Show(ParentalGate, false); }

void HomePage::OnStart() { StartRoutine(StartMenu(), "StartMenu"); }

engine::Routine HomePage::StartMenu() {
  bool reportedMissing = false;
  // There is no time limit: until the capabilities report ready, the level buttons, the preload
  // and the notice all wait. The instance is fetched again on each pass, so one created late is
  // picked up.
  for (;;) {
    const ARCapabilities* capabilities = ARCapabilities::Instance();
    if (capabilities != nullptr && capabilities->Ready()) break;
    // The flag keeps a missing instance from being logged on every frame of the wait.
    if (capabilities == nullptr && !reportedMissing) {
      engine::Log::Error("shell: the menu waits for ARCapabilities, and no scene has created it");
      reportedMissing = true;
    }
    co_await engine::NextFrame{};
  }
  arDecided = true;
  if (WithoutGroundPlane()) {
    Show(LinkToPrintableMarkerButton, true);
    Show(UnsupportedGroundPlaneWarning, true);
  }
  MakeUnlockedScenesButtonsInteractive();
  StartRoutine(LoadLevelTransitionSceneInTheBackground(), "LoadLevelTransitionSceneInTheBackground");
  StartRoutine(RepeatDigitalVersionNotice(), "DisplayDigitalVersionNotice");
}

void HomePage::MakeUnlockedScenesButtonsInteractive() {
  const std::vector<bool> unlocked = LevelProgressManager::GetUnlockedScenes();
  // Buttons and unlock flags are paired by index. With six buttons and four flags only the first
  // four are set, and the other two keep the state they had.
  const std::size_t count = std::min(sceneSelectButtons.size(), unlocked.size());
  for (std::size_t i = 0; i < count; ++i) {
    engine::SceneObject* object = sceneSelectButtons[i].Get();
    engine::Button* button = object != nullptr ? object->GetComponent<engine::Button>() : nullptr;
    // A missing button is passed over but still uses up its index, so the buttons after it keep
    // their own flags.
    if (button != nullptr) button->SetInteractable(unlocked[i]);
  }
}

engine::Routine HomePage::LoadLevelTransitionSceneInTheBackground() {
  co_await engine::NextFrame{};
  engine::SceneManager& manager = engine::Engine::Get().Scenes();
  asyncLoadLevelTransitionScene = manager.LoadSceneAsync(std::string(scenes::kLevelTransitionScene));
  // Set in the same step as the request, before the routine yields, so a quick load cannot replace
  // the menu while the player is still choosing.
  asyncLoadLevelTransitionScene->SetAllowSceneActivation(false);
  // Held back, the preload never reports done: this lasts until the menu is replaced.
  while (!asyncLoadLevelTransitionScene->IsDone() && !asyncLoadLevelTransitionScene->Failed()) {
    co_await engine::NextFrame{};
  }
}

engine::Routine HomePage::RepeatDigitalVersionNotice() {
  // A fixed beat of game time: each wait aims at the next whole second after the start, so
  // frames that overshoot a second do not stretch the period (and a long stall skips the
  // beats it missed rather than catching up on them).
  engine::Cadence beat;
  for (;;) {
    // A frame that arrives at 1.02 s leaves the next wait aimed at 2.0 s, not 2.02 s.
    co_await beat.Next(1.0);
    DisplayDigitalVersionNotice();
    beat.SkipReached(1.0);
  }
}

// Runs on every beat, so a notice that something else has hidden comes back within about a second
// of game time.
void HomePage::DisplayDigitalVersionNotice() {
  if (WithoutGroundPlane()) {
    Show(PrintPuzzleFooterButton, true);
    return;
  }
  // Looked up by name on each beat, so the object may appear late or be absent without harm.
  if (engine::SceneObject* notice = SceneFadeAndLoad::FindObjectInScene("GameState")) notice->SetActive(true);
}

}  // namespace game
