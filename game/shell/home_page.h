// HomePage: the main menu.
//
// Waits until the AR back-end has been decided, shows the printable-marker link and the warning
// on devices whose marker engine cannot find a ground plane, makes each story scene button
// usable exactly when its scene is unlocked, preloads LevelTransitionScene (held back, never
// activated), and keeps the notice object shown, checking every second. The controls call the
// operations below: the scene choice, starting a story scene or the puzzle box, the language
// toggle, and the parental gate in front of the printable marker.
//
// Depends on engine/core, engine/scene, engine/ui, engine/l10n and the AR layer's
// ARCapabilities (game/ar).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/registry.h"

namespace engine {
class SceneLoadOperation;
class SceneObject;
}  // namespace engine

namespace game {

class HomePage : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<HomePage>& type);

  void ChooseScene();
  void Back();
  // Runs the game at normal speed, makes `sceneName` the next level and shows its story intro.
  void StartChosenScene(std::string sceneName);
  // Runs the game at normal speed and goes to the puzzle box through the loading scene.
  void toPuzzle();
  // English becomes Bulgarian; anything else becomes English.
  void SwitchLanguage();
  void ParetnalGate();
  void BackParentalGate();

  engine::Ref<engine::SceneObject> chooseScene;
  engine::Ref<engine::SceneObject> chooseSceneB;
  engine::Ref<engine::SceneObject> ParentalGate;
  engine::Ref<engine::SceneObject> LinkToPrintableMarkerButton;
  engine::Ref<engine::SceneObject> UnsupportedGroundPlaneWarning;
  engine::Ref<engine::SceneObject> PrintPuzzleFooterButton;
  std::vector<engine::Ref<engine::SceneObject>> sceneSelectButtons;

  // Whether the start routine has got past the wait for the AR back-end.
  bool ArDecided() const { return arDecided; }

 protected:
  void OnStart() override;

 private:
  static void Show(const engine::Ref<engine::SceneObject>& object, bool shown);
  // Devices whose marker engine finds printed markers only.
  static bool WithoutGroundPlane();

  engine::Routine StartMenu();
  void MakeUnlockedScenesButtonsInteractive();
  engine::Routine LoadLevelTransitionSceneInTheBackground();
  engine::Routine RepeatDigitalVersionNotice();
  void DisplayDigitalVersionNotice();

  std::shared_ptr<engine::SceneLoadOperation> asyncLoadLevelTransitionScene;
  bool arDecided = false;
};

}  // namespace game
