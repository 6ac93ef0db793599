// LevelTwoLogic: the bouquet game of SceneTwo.
//
// When the scene is created the flowers of the meadow are scattered over random spawn points
// with random headings. When the dialogue between the girl and the wolf hands over, the wolf
// walks off along its path and is hidden, while the girl narrates the task. The start control
// then asks for seven bouquets, one colour at a time and two to four flowers each; a panel shows
// the colour and how many flowers of it are still needed. A flower of the asked colour is
// praised, picked and counted down, one of another colour gets a refusal sound; the seventh
// bouquet wins the level ("Yellow" is always the last one asked).
//
// Sits on the scene's DialogueSystem object, disabled until the dialogue enables it. Scene
// content it relies on: flowers tagged "Flowers" and named as their colour, the template
// "SpawnPoints/SpawnPointsFlowers", a counter text per colour whose parent is the colour's display
// object, "StartGame", "DialogueText", "CameraTracker" and the bar's "RepeatButton",
// "SkipButton" and "UIBarOutline". Broken content (too few spawn points, fewer than four flowers
// of a colour, a colour without a counter text) is logged as an error naming the object and
// the scene; the level then plays with what there is.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/registry.h"
#include "game/levels/scene_two/bouquet_info.h"

namespace engine {
class Animator;
class AudioSource;
struct AudioClip;
class SceneObject;
class Text;
}  // namespace engine

namespace game {

class SmoothLookAt;

class LevelTwoLogic : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<LevelTwoLogic>& type);

  // The colours in the order the bouquets are made; the last is asked last.
  static constexpr std::array<std::string_view, 7> kColours = {"White", "Pink",   "Blue",  "Red",
                                                               "Purple", "Orange", "Yellow"};
  // Each bouquet asks for a number of flowers drawn from [MIN, MAX).
  static constexpr int MIN_FLOWERS_PER_BOUQUET = 2;
  static constexpr int MAX_FLOWERS_PER_BOUQUET = 5;
  // Seconds of the wolf's walk along `Path`, after which he is hidden.
  static constexpr double WALK_AWAY_SECONDS = 5.0;
  // Seconds between the end of the task narration's voice and the start control showing.
  static constexpr double START_CONTROL_DELAY = 1.0;

  // Set in the scene.
  // One counter text per colour; each text's parent object is the colour's display object,
  // named as the colour and hidden in the scene.
  std::vector<engine::Ref<engine::Text>> flowerText;
  engine::Ref<SmoothLookAt> redRidingHoodLookAt;
  engine::Ref<engine::Animator> rrhAnim;
  engine::Ref<engine::SceneObject> Wolf;
  engine::Ref<engine::Animator> WolfAnim;
  // The waypoints of the wolf's exit, in order, in world space.
  std::vector<engine::Ref<engine::SceneObject>> Path;
  std::shared_ptr<engine::AudioClip> yes;
  std::shared_ptr<engine::AudioClip> no;

  // Found on creation.
  engine::Ref<engine::SceneObject> playGame;  // "StartGame"
  engine::Ref<engine::Text> dialogueText;     // "DialogueText"
  engine::Ref<engine::AudioSource> cameraAudio;  // "CameraTracker"

  // Working state.
  std::vector<engine::Ref<engine::SceneObject>> flowersArray;
  std::vector<engine::Ref<engine::SceneObject>> spawnPointsArray;
  // Set by the start control, cleared when the level is won; taps count only while it is set.
  bool gameStarted = false;
  // The bouquet now asked; after the last one, the finished last one.
  std::shared_ptr<BouquetInfo> currentInfo;
  // The bouquets not yet complete, in colour order.
  std::vector<std::shared_ptr<BouquetInfo>> bouqeutList;

  // The start control: makes the seven bouquets and asks for the first.
  void InitBouquet();
  // The repeat control: narrates the task again, only between the hand-over and the start and
  // only while the camera audio is silent.
  void RepeatTask();

  // Hides the current bouquet's display object, drops it from the list and asks for another;
  // the last in colour order only when it is the only one left.
  void getNextBouquetInfo();
  // The first counter text whose parent is named as the bouquet's colour, or nullptr.
  engine::Text* getTextByTag(const BouquetInfo& info) const;
  // That text's parent, the colour's display object, or nullptr.
  engine::SceneObject* getFloweGOByTag(const BouquetInfo& info) const;

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnUpdate() override;

 private:
  // Scatters the flowers over the spawn points (on creation).
  void InitSpawner();
  // Logs the scene's broken bouquet content: a colour without a counter text or with fewer
  // flowers than a bouquet may ask for.
  void CheckBouquetContent() const;
  // The flowers of `colour` still in the meadow.
  int FlowersLeft(std::string_view colour) const;
  void ShowCount(const BouquetInfo& info) const;

  engine::Routine FirstText();
  engine::Routine WalkAway();
  // Signals the level end in the frame after the winning tap, after its "yes" has started.
  engine::Routine CompleteLevel();

  // Whether the dialogue has handed over (the task has been narrated once), so that repeat
  // narrates the task and not during the dialogue.
  bool taskNarrated_ = false;
};

}  // namespace game
