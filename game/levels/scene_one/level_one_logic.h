// LevelOneLogic: the mini-game of SceneOne, find ten foods in the mother's kitchen garden.
//
// When the scene is created the food containers (objects tagged "Box", "Bowl" and "Bucket") are
// shuffled among spawn points: each container gets a copy of its kind's spawn-point template
// ("SpawnPoints/SpawnPointsBoxes" ...) at its pose, and then every container moves to one of its
// kind's spawn points, drawn at random, each point taken once.
//
// The component starts disabled; the dialogue switches it on when the girl and her mother have
// spoken. Then the mother leaves, the girl narrates the task, and once she has finished the play
// control shows. Play starts the game music and the first of ten foods drawn at random from the
// twenty: its pointer shows and the girl asks for it (voice and typed prompt). A tap on that
// food praises the child ("yesC"), takes the food (or its whole group) out of the garden, counts
// one up and, a second later, asks for the next; a tap on anything else gets a gentle "no"
// ("noC") and changes nothing. Repeat replays the task narration before play and the current
// prompt during it. After the tenth food the counter panel goes and the level is complete.
//
// Everything that waits for a voice waits while it plays or is paused, so pausing the game holds
// the wait: the play control shows a second after the task narration has been heard to its end
// (not merely typed), and the girl's "Talk" stays on while her voice plays. One prompt types at
// a time: a new one (the next food, or repeat) replaces the one still typing.
//
// Broken scene content is logged as an error naming the object and the scene, and the level
// plays on with what there is:
//   - too few spawn points of a kind: the containers left over stay where they stand;
//   - a food without a pointer: it is asked with no pointer showing (the last one is hidden);
//   - a food without a parent object: a right tap takes just that object;
//   - a food with nothing to tap (no object of its name with a collider): it is left out of the
//     draw, and a garden with fewer than ten foods to find is won when the last one is found;
//   - a missing prompt or task text: the girl asks by voice only, with nothing typed;
//   - a missing scene reference: the steps that use it do nothing.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/registry.h"
#include "game/levels/scene_one/food_info.h"

namespace engine {
class Animator;
class AudioSource;
struct AudioClip;
class Text;
}  // namespace engine

namespace game {

class LevelOneLogic : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<LevelOneLogic>& type);

  // How many foods the child finds to win.
  static constexpr std::int32_t FOODS_TO_FIND = 10;
  // Seconds of game time per character of a typed text.
  static constexpr double TYPING_STEP = 0.05;
  // Seconds between the end of the task narration and the play control, and between the praise
  // of a right tap and the next prompt.
  static constexpr double PAUSE_AFTER_VOICE = 1.0;

  // The twenty food tags, in list order.
  static const std::array<std::string_view, 20>& FoodTags();

  // ---- set in the scene ----
  // The mother; hidden when the level starts.
  engine::Ref<engine::SceneObject> mother;
  // The girl; her SmoothLookAt turns her to the viewer while she speaks.
  engine::Ref<engine::SceneObject> rrh;
  // The girl's animator; "Talk" is on while she speaks.
  engine::Ref<engine::Animator> rrhAhim;
  // The play control (PlayGame) and the repeat control (RepeatV). When either carries a Button
  // not bound to its operation in the scene (the bar's "RepeatButton", whose bindings belong to
  // its template), the level binds it when created.
  engine::Ref<engine::SceneObject> playGame;
  engine::Ref<engine::SceneObject> repeatB;
  // Where the task text and each prompt are typed out.
  engine::Ref<engine::Text> mainText;
  // The number of foods found; its parent object is the counter panel, hidden until play.
  engine::Ref<engine::Text> countDownText;
  // One hint marker per food, named exactly as the food's tag; hidden in the scene.
  std::vector<engine::Ref<engine::SceneObject>> gamePointers;
  // Feedback for a right and a wrong tap.
  std::shared_ptr<engine::AudioClip> yesC;
  std::shared_ptr<engine::AudioClip> noC;

  // ---- found on creation ----
  // The audio source of "CameraTracker": task narration, prompts and feedback play through it.
  engine::Ref<engine::AudioSource> cameraAudio;

  // ---- working state ----
  // The foods not yet found.
  std::vector<FoodInfo> theStrings;
  // The three container tags and the three spawn-point tags, in matching order.
  std::vector<std::string> goTagsList;
  std::vector<std::string> spawnPointsTags;
  // Working values of the shuffle.
  std::vector<engine::Ref<engine::SceneObject>> gameObjectsArray;
  std::vector<engine::Ref<engine::SceneObject>> spawnArray;
  std::int32_t randomInteger = 0;
  // -1 before the first food is drawn; 0 to 9 while foods are asked (the number found); 10 when
  // the tenth is found; 11 once the level's end has been signalled.
  std::int32_t loop = -1;
  // Index in theStrings of the food now asked.
  std::int32_t chosenTagInt = 0;
  // Foods found so far, shown in countDownText.
  std::int32_t countDown = 0;
  engine::Ref<engine::SceneObject> currentPointer;
  // Set when the level starts; the per-frame logic runs only while it is set.
  bool dialogueOver = false;
  // The task narration is not running and has been heard to its end at least once.
  bool canPlay = false;
  // The first prompt has started; taps count only from then on.
  bool gameStarted = false;

  // The containers shuffled among their spawn points (on creation).
  void Spawner();
  // The food list built, the mother hidden, the task narration started (when enabled).
  void StateTestInit();
  // The task narration: the girl turns to the viewer, speaks and types the task, then the play
  // control shows.
  engine::Routine FirstAudio();
  // The prompt for the current food: its pointer, the girl's voice and the typed prompt.
  engine::Routine GameText();
  // The turn of each frame: the first draw, the taps, the level's end.
  void StateTest();
  // The play control: starts the music and the first prompt, once the task has been heard and
  // the game is not paused.
  void PlayGame();
  // The repeat control: the task again before play, the current prompt during it; nothing while
  // the task narration runs or the game is paused.
  void RepeatV();

  // The food now asked, or nullptr when none is.
  const FoodInfo* CurrentFood() const;

 protected:
  void OnCreate() override;
  void OnEnable() override;
  void OnUpdate() override;

 private:
  // Logs every scene reference, pointer and food the level needs but the scene lacks.
  void CheckSceneContent();
  // Binds `control`'s Button to `method` of this component unless the scene has already.
  void BindControl(const engine::Ref<engine::SceneObject>& control, const char* method);
  // The routine that types `text` into mainText, TYPING_STEP per character.
  engine::Routine TypeOut(std::string text);
  // Waits while the camera audio plays or is held by the pause.
  engine::Routine WaitForVoice();
  void StartPrompt();
  void SetTalking(bool talking);
  std::string SceneName() const;

  // Food tags the scene has nothing to tap for; they are left out of the draw.
  std::vector<std::string> untappableFoods_;
};

}  // namespace game
