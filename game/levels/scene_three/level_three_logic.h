// LevelThreeLogic: the wolf's knock and the key game of SceneThree.
//
// Unlike the other levels it acts before the dialogue as well. At the start a pointer marks the
// wolf; a tap on him makes him walk to the grandmother's door, turn about and knock, and then the
// dialogue plays. When the dialogue hands back, the key is hidden under one of the rocks (never
// the last of `rocksList` when there are two or more), the task is narrated, and the child taps
// rocks: a wrong one shows "try elsewhere" for a moment with a refusal sound, the right one is
// removed and the key floats where it stood, turning to the camera; tapping the key wins.
//
// Sits on the scene's DialogueSystem object and starts enabled, with the dialogue system
// disabled; each enables the other in turn. It puts its own handlers on the bar: CanSkipLevel
// ahead of the skip control's, RepeatIntro after the repeat control's. Broken content (an empty
// `rocksList`, a rock whose collider sits on a child) is logged as an error naming the object
// and the scene; the level then plays on as best it can.
#pragma once

#include <memory>
#include <vector>

#include <glm/vec3.hpp>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/registry.h"

namespace engine {
class Animator;
class AudioSource;
struct AudioClip;
class SceneObject;
class Text;
}  // namespace engine

namespace game {

class DialogueSystem;

class LevelThreeLogic : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<LevelThreeLogic>& type);

  // Where the wolf knocks, in his parent's space, and how long he walks there (seconds).
  static inline const glm::vec3 KNOCK_SPOT{0.8f, 1.6f, -2.0f};
  static constexpr double WALK_SECONDS = 1.5;
  static constexpr double TURN_SECONDS = 0.5;
  static constexpr double KNOCK_SECONDS = 1.0;
  static constexpr double AFTER_KNOCK_SECONDS = 1.0;
  // How far above the key rock's place the key floats, in world units.
  static constexpr float KEY_RISE = 0.075f;
  // Seconds the wrong-rock message shows, during which taps are ignored.
  static constexpr double TRY_AGAIN_SECONDS = 0.5;

  // Set in the scene.
  // The rocks that can hide the key; each rock's own object carries its collider and the tag
  // "Rocks".
  std::vector<engine::Ref<engine::SceneObject>> rocksList;
  engine::Ref<engine::SceneObject> DoorKey;
  engine::Ref<engine::SceneObject> playGame;
  engine::Ref<engine::SceneObject> wolf;
  engine::Ref<engine::Animator> wolfAnim;
  engine::Ref<engine::SceneObject> wolfPointer;
  std::shared_ptr<engine::AudioClip> knock;
  std::shared_ptr<engine::AudioClip> yes;
  std::shared_ptr<engine::AudioClip> no;

  // Found on creation.
  engine::Ref<engine::Text> dialogueText;        // "DialogueText"
  engine::Ref<DialogueSystem> dialogueSystem;    // on this object
  engine::Ref<engine::AudioSource> cameraAudio;  // "CameraTracker"

  // Working state.
  engine::Ref<engine::SceneObject> currentKeyPlace;
  bool heardIntro = true;
  bool canPlay = true;
  bool gameStarted = true;
  // Set when the wolf starts his walk (or the skip passes it by): from then on a tap on him does
  // nothing and enabling this component starts the key game.
  bool dialogueHasFinished = false;

  // The play control: clears the text box and gives the repeat control's place to skip.
  void PlayGame();
  // The repeat control: narrates the task again while the camera audio is silent, once the key
  // game has begun.
  void RepeatIntro();
  // Runs before the bar's skip: a skip while the wolf still waits goes to the key game.
  void CanSkipLevel();

  // Hides the key under a rock drawn from all but the last, then narrates the task.
  void SetKey();

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnUpdate() override;

 private:
  // The tap logic, every frame while enabled.
  void GetKey();
  // The rock of `rocksList` that `hit` is or belongs to, or nullptr.
  engine::SceneObject* RockOf(engine::SceneObject* hit) const;
  void CheckRocks() const;
  void ShowKeyAt(glm::vec3 position);

  engine::Routine WolfWalkAndKnockAnimation();
  engine::Routine FirstAudio();
  engine::Routine TryAgain();

  // Whether the key game has begun (SetKey ran), so that repeat narrates the task only then.
  bool keyGameBegun_ = false;
};

}  // namespace game
