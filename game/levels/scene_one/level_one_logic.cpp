// Sections: scene fields; creation (content check, control bindings, the container shuffle);
// the level's start; the task narration and the prompts; the turn of each frame; the controls.
#include "game/levels/scene_one/level_one_logic.h"

#include <algorithm>
#include <map>
#include <optional>
#include <utility>

#include "engine/anim/anim.h"
#include "engine/audio/audio.h"
#include "engine/camera/camera.h"
#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/l10n/l10n.h"
#include "engine/physics/physics.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"
#include "game/dialogue/in_game_ui_controller.h"
#include "game/levels/common/level_helpers.h"
#include "game/scene_helpers/smooth_look_at.h"
#include "game/story/phrase_keys.h"

namespace game {

namespace {

constexpr float kTapRayLength = 9999.0f;
// Tag given to a spawn point once a container stands on it, so the search for its original tag no
// longer finds it.
constexpr const char* kUsedSpawnPointTag = "UsedSpawnPoint";
constexpr const char* kSpawnPointTemplateFolder = "SpawnPoints/";
// StartPrompt stops a running prompt by this name, so GameText has to be started under the same
// one.
constexpr const char* kPromptRoutine = "GameText";
constexpr const char* kTaskRoutine = "FirstAudio";

// An unset or missing object is skipped, which lets callers pass any scene reference unchecked.
void SetVisible(const engine::Ref<engine::SceneObject>& object, bool visible) {
  if (engine::SceneObject* target = object.Get()) target->SetActive(visible);
}

// Any time scale other than exactly 1 counts as a pause, so slowed or speeded-up time would also
// block taps and both controls.
bool IsPaused() { return engine::Engine::Get().TimeScale() != 1.0f; }

}  // namespace

// Each tag is compared with object and pointer names and also builds the food's text and audio
// keys, so a changed spelling has to be changed in all those places.
const std::array<std::string_view, 20>& LevelOneLogic::FoodTags() {
  static constexpr std::array<std::string_view, 20> tags = {
      "Apples",    "Banana", "Broccoli", "Cabbages", "Carrots", "Corn",    "Cucumbers",
      "Grapes",    "Lemons", "Lettuce",  "Mango",    "Mushrooms", "Onions", "Oranges",
      "Peaches",   "Pears",  "Peppers",  "Potatoes", "Pumpkin", "Tomatoes",
  };
  return tags;
}

// ---- scene fields ----

void LevelOneLogic::Describe(engine::TypeBuilder<LevelOneLogic>& type) {
  // The two method names at the end are the strings BindControl compares with a button's existing
  // bindings.
  type.Field("mother", &LevelOneLogic::mother)
      .Field("rrh", &LevelOneLogic::rrh)
      .Field("rrhAhim", &LevelOneLogic::rrhAhim)
      .Field("playGame", &LevelOneLogic::playGame)
      .Field("repeatB", &LevelOneLogic::repeatB)
      .Field("mainText", &LevelOneLogic::mainText)
      .Field("countDownText", &LevelOneLogic::countDownText)
      .Field("gamePointers", &LevelOneLogic::gamePointers)
      .Field("yesC", &LevelOneLogic::yesC)
      .Field("noC", &LevelOneLogic::noC)
      .Field("loop", &LevelOneLogic::loop)
      .Field("countDown", &LevelOneLogic::countDown)
      .Field("canPlay", &LevelOneLogic::canPlay)
      .Field("gameStarted", &LevelOneLogic::gameStarted)
      .Method("PlayGame", &LevelOneLogic::PlayGame)
      .Method("RepeatV", &LevelOneLogic::RepeatV);
}

// ---- creation ----

void LevelOneLogic::OnCreate() {
  // Found before the content check, which reports it when it is missing.
  if (engine::SceneObject* tracker = engine::FindObjectInScene("CameraTracker")) {
    cameraAudio = tracker->GetComponent<engine::AudioSource>();
  }
  CheckSceneContent();
  BindControl(playGame, "PlayGame");
  BindControl(repeatB, "RepeatV");
  Spawner();
}

std::string LevelOneLogic::SceneName() const {
  return engine::Engine::Get().Scenes().ActiveSceneName();
}

// Besides logging, this fills untappableFoods_, which StateTestInit reads to build the food list,
// so it has to run before the component is enabled.
void LevelOneLogic::CheckSceneContent() {
  const std::string scene = SceneName();
  const std::string& owner = Object().Name();
  // Only logs: creation goes on, and the code that uses these references tests them again.
  auto require = [&](bool present, const char* field) {
    if (!present) engine::Log::Error("level one: {}: LevelOneLogic on '{}' has no {}", scene, owner, field);
  };
  require(mother.Get() != nullptr, "mother");
  require(rrh.Get() != nullptr, "rrh (the girl)");
  require(rrhAhim.Get() != nullptr, "rrhAhim (the girl's animator)");
  require(playGame.Get() != nullptr, "playGame (the play control)");
  require(repeatB.Get() != nullptr, "repeatB (the repeat control)");
  require(mainText.Get() != nullptr, "mainText (where the prompts are typed)");
  require(countDownText.Get() != nullptr, "countDownText (the found-count)");
  require(yesC != nullptr, "yesC (the right-tap sound)");
  require(noC != nullptr, "noC (the wrong-tap sound)");
  if (cameraAudio.Get() == nullptr) {
    engine::Log::Error("level one: {}: no object 'CameraTracker' with an audio source for the task and the prompts",
                       scene);
  }
  // A missing girl was already reported above, so this speaks only of a girl who is there without
  // the component.
  if (engine::SceneObject* girl = rrh.Get(); girl != nullptr && girl->GetComponent<SmoothLookAt>() == nullptr) {
    engine::Log::Error("level one: {}: the girl '{}' has no SmoothLookAt to turn her to the viewer", scene,
                       girl->Name());
  }
  if (engine::Text* counter = countDownText.Get(); counter != nullptr && counter->Object().Parent() == nullptr) {
    engine::Log::Error("level one: {}: the counter '{}' has no parent object (the counter panel)", scene,
                       counter->Object().Name());
  }

  // Every object of this scene with a collider, by name: the foods the child can tap.
  std::map<std::string, std::vector<engine::SceneObject*>, std::less<>> tappable;
  engine::Engine& engine = engine::Engine::Get();
  for (const auto& object : engine.AllObjects()) {
    // Objects of other loaded scenes and those already destroyed do not make a food tappable here.
    if (object->Scene() != engine.ActiveScene() || object->IsDestroyed()) continue;
    // Several objects may share one name, so each name keeps a list. It is the same name StateTest
    // compares with the tag when a tap hits.
    if (object->GetComponent<engine::Collider>() != nullptr) tappable[object->Name()].push_back(object.get());
  }
  untappableFoods_.clear();
  for (std::string_view tag : FoodTags()) {
    const bool hasPointer = std::any_of(gamePointers.begin(), gamePointers.end(), [&](const auto& pointer) {
      return pointer.Get() != nullptr && pointer->Name() == tag;
    });
    if (!hasPointer) {
      engine::Log::Error("level one: {}: no pointer named '{}' in the gamePointers of '{}'; that food is asked without one",
                         scene, tag, owner);
    }
    const auto foods = tappable.find(tag);
    if (foods == tappable.end()) {
      engine::Log::Error("level one: {}: no food '{}' to tap (an object of that name with a collider); it is left out of the game",
                         scene, tag);
      // StateTestInit skips these tags, so the draw cannot pick a food that cannot be found: with
      // two of them, the list starts with 18 foods instead of 20.
      untappableFoods_.emplace_back(tag);
      continue;
    }
    for (const engine::SceneObject* food : foods->second) {
      if (food->Parent() == nullptr) {
        engine::Log::Error("level one: {}: the food '{}' has no parent object; a right tap takes only it", scene, tag);
      }
    }
  }
}

void LevelOneLogic::BindControl(const engine::Ref<engine::SceneObject>& control, const char* method) {
  engine::SceneObject* object = control.Get();
  engine::Button* button = object ? object->GetComponent<engine::Button>() : nullptr;
  if (button == nullptr) return;
  // A button the scene has already bound to this method is left alone; a second listener would run
  // the operation twice for one click.
  const bool bound = std::any_of(button->onClick.begin(), button->onClick.end(),
                                 [&](const engine::UiEventBinding& binding) { return binding.method == method; });
  if (bound) return;
  // The listener keeps a handle rather than a bare pointer and tests it at each click, since the
  // button may outlive this component.
  const engine::Ref<LevelOneLogic> self(this);
  // Copied into a string so that the listener owns the name and does not depend on the caller's
  // pointer.
  const std::string name = method;
  button->AddListener([self, name] {
    if (LevelOneLogic* level = self.Get()) {
      if (name == "PlayGame") {
        // Any name other than "PlayGame" ends up at RepeatV, so a third control would need a
        // branch of its own.
        level->PlayGame();
      } else {
        level->RepeatV();
      }
    }
  });
}

// If a template holds one tagged point, three boxes yield three points at the boxes' old poses.
// The first box draws among three, the second among two and the last takes what remains, so the
// boxes trade places without sharing one.
void LevelOneLogic::Spawner() {
  // The two lists are paired by index: a container tag and its spawn-point tag must stand at the
  // same position.
  goTagsList = {"Box", "Bowl", "Bucket"};
  spawnPointsTags = {"SpawnPointsBoxes", "SpawnPointsBowls", "SpawnPointsBuckets"};
  engine::Engine& engine = engine::Engine::Get();
  const std::string scene = SceneName();
  auto findAll = [&](const std::string& tag) {
    std::vector<engine::Ref<engine::SceneObject>> found;
    for (engine::SceneObject* object : engine.FindAllWithTag(tag)) found.emplace_back(object);
    return found;
  };
  for (std::size_t kind = 0; kind < goTagsList.size(); ++kind) {
    const std::string& containerTag = goTagsList[kind];
    const std::string& spawnTag = spawnPointsTags[kind];
    gameObjectsArray = findAll(containerTag);
    if (gameObjectsArray.empty()) continue;
    const auto spawnPoints = engine::Resources::Load<engine::Template>(kSpawnPointTemplateFolder + spawnTag);
    if (spawnPoints == nullptr) {
      engine::Log::Error("level one: {}: no spawn-point template '{}{}' for the {} '{}' containers; they stay where they are",
                         scene, kSpawnPointTemplateFolder, spawnTag, gameObjectsArray.size(), containerTag);
      continue;
    }
    // Every copy is placed before the first container moves, so the points record the original
    // poses. Placing and moving in one loop would mix in poses already changed.
    for (const auto& container : gameObjectsArray) {
      const engine::Transform& pose = container->GetTransform();
      spawnPoints->Instantiate(pose.Position(), pose.Rotation());
    }
    gameObjectsArray = findAll(containerTag);
    for (const auto& container : gameObjectsArray) {
      // Searched anew for each container, because the points taken so far have lost this tag.
      spawnArray = findAll(spawnTag);
      if (spawnArray.empty()) {
        engine::Log::Error("level one: {}: too few spawn points tagged '{}' for the '{}' containers; '{}' stays where it is",
                           scene, spawnTag, containerTag, container->Name());
        continue;
      }
      // The upper bound is exclusive: with four points the draw gives 0 to 3, each a valid index.
      randomInteger = engine::Random::Range(0, static_cast<int>(spawnArray.size()));
      engine::SceneObject& spawnPoint = *spawnArray[static_cast<std::size_t>(randomInteger)];
      container->GetTransform().SetPosition(spawnPoint.GetTransform().Position());
      container->GetTransform().SetRotation(spawnPoint.GetTransform().Rotation());
      // Takes the point out of the next search; without this two containers could land on the same
      // spot.
      spawnPoint.SetTag(kUsedSpawnPointTag);
    }
  }
}

// ---- the level's start ----

void LevelOneLogic::OnEnable() { StateTestInit(); }

void LevelOneLogic::StateTestInit() {
  // The list is built once: switched off and on again, the level goes on where it was.
  if (dialogueOver) return;
  // Comes before the prompt lookups below, which read the translations.
  engine::Localization::RebuildTranslations(true);
  for (std::string_view tag : FoodTags()) {
    if (std::find(untappableFoods_.begin(), untappableFoods_.end(), tag) != untappableFoods_.end()) continue;
    const std::string key = keys::FoodItemText(tag);
    std::optional<std::string> prompt = engine::Localization::GetText(key);
    if (!prompt) {
      engine::Log::Error("level one: {}: no prompt '{}' in {} for the food '{}'; the girl asks for it by voice only",
                         SceneName(), key, engine::Localization::CurrentLanguage(), tag);
    }
    // A food without a prompt stays in the list with an empty text, so it can still be drawn,
    // asked by voice and found.
    theStrings.emplace_back(std::string(tag), prompt.value_or(std::string()));
  }
  SetVisible(mother, false);
  // Opens the per-frame logic only after the list is filled, since the first turn draws an index
  // from it.
  dialogueOver = true;
  StartRoutine(FirstAudio(), kTaskRoutine);
}

// ---- the task narration and the prompts ----

const FoodInfo* LevelOneLogic::CurrentFood() const {
  // The returned pointer refers to an element of theStrings, so it must not be used after a food
  // is erased. The range test also covers the empty list, where no index is valid.
  if (chosenTagInt < 0 || chosenTagInt >= static_cast<std::int32_t>(theStrings.size())) return nullptr;
  return &theStrings[static_cast<std::size_t>(chosenTagInt)];
}

void LevelOneLogic::SetTalking(bool talking) {
  if (engine::Animator* animator = rrhAhim.Get()) animator->SetBool("Talk", talking);
}

engine::Routine LevelOneLogic::TypeOut(std::string text) {
  // The steps keep their beat (what one frame overshoots comes off the next), so the text takes
  // TYPING_STEP per character at any frame rate.
  const std::size_t characters = engine::Utf8Length(text);
  engine::Cadence typing;
  // Runs from 0 up to and including the full length, so the first pass clears the box. "Apples"
  // takes seven passes, about 0.35 seconds. Lengths count characters, not bytes, so an accented
  // letter is not cut in half.
  for (std::size_t shown = 0; shown <= characters; ++shown) {
    if (engine::Text* box = mainText.Get()) box->text = engine::Utf8Prefix(text, shown);
    co_await typing.Next(TYPING_STEP);
  }
}

// Watches the source, not a particular clip: a right or wrong sound that replaces the voice is
// waited for as well. Without an audio source it ends at once.
engine::Routine LevelOneLogic::WaitForVoice() {
  // A voice held by the pause has not ended.
  while (cameraAudio.Get() != nullptr && cameraAudio->IsPlayingOrPaused()) co_await engine::NextFrame{};
}

engine::Routine LevelOneLogic::FirstAudio() {
  // Stays false until the narration is over, so PlayGame and RepeatV do nothing meanwhile and a
  // second narration cannot start beside this one.
  canPlay = false;
  SetVisible(playGame, false);
  SetVisible(repeatB, true);
  if (engine::SceneObject* girl = rrh.Get()) {
    engine::Camera* camera = engine::Camera::Main();
    if (auto* look = girl->GetComponent<SmoothLookAt>(); look != nullptr && camera != nullptr) {
      look->targetObject = camera->Object().Self();
    }
  }
  SetTalking(true);
  if (engine::AudioSource* audio = cameraAudio.Get()) {
    levels::SetAudioKey(audio, keys::kLevelTaskAudio);
    audio->Play();
  }
  const std::optional<std::string> task = engine::Localization::GetText(keys::kSceneOneTask);
  if (!task) {
    engine::Log::Error("level one: {}: no task text '{}' in {}; the girl tells the task by voice only", SceneName(),
                       keys::kSceneOneTask, engine::Localization::CurrentLanguage());
  }
  // The voice is already playing while the text is typed, so the longer of the two sets the wait.
  // Forty characters take about 2 seconds; with a 5-second voice, some 3 more pass in
  // WaitForVoice.
  co_await TypeOut(task.value_or(std::string()));
  // The play control shows once the task has been heard to its end.
  co_await WaitForVoice();
  SetTalking(false);
  co_await engine::Seconds{PAUSE_AFTER_VOICE};
  // No progress is lost here: a repeat reaches this routine only while gameStarted is false, and
  // until then no tap counts.
  loop = 0;
  canPlay = true;
  SetVisible(playGame, true);
}

void LevelOneLogic::StartPrompt() {
  // One prompt at a time: a new one (the next food, or the same again) replaces the one still
  // typing, so two never type into the same box.
  StopRoutine(kPromptRoutine);
  // A prompt stopped midway does not reach its own SetTalking(false); the new one switches the
  // talking off when it ends.
  StartRoutine(GameText(), kPromptRoutine);
}

engine::Routine LevelOneLogic::GameText() {
  // After the praise of a right tap, a breath before the next food.
  if (engine::AudioSource* audio = cameraAudio.Get(); audio != nullptr && yesC != nullptr && audio->Clip() == yesC) {
    // The clip still held by the source tells that a right tap came last. The first prompt follows
    // the task audio, and a repeat usually follows the food's own voice, so those start without
    // this wait.
    co_await engine::Seconds{PAUSE_AFTER_VOICE};
  }
  gameStarted = true;
  const FoodInfo* food = CurrentFood();
  if (food == nullptr) co_return;
  const std::string tag = food->Tag;
  // Hidden before the search, so a food without a pointer does not leave the previous food's
  // marker showing.
  SetVisible(currentPointer, false);
  currentPointer = nullptr;
  for (const auto& pointer : gamePointers) {
    if (pointer.Get() != nullptr && pointer->Name() == tag) currentPointer = pointer;
  }
  SetVisible(currentPointer, true);
  // The key is applied even when it is the one held (the same food asked again), so the food's
  // voice takes the place of a right or wrong sound set directly since.
  if (engine::AudioSource* audio = cameraAudio.Get()) {
    levels::SetAudioKey(audio, keys::FoodAudio(tag));
    audio->Play();
  }
  SetTalking(true);
  // The text is passed by value, so typing goes on from its own copy even if the food is erased
  // meanwhile, as happens when the last food is tapped before its prompt is fully typed.
  co_await TypeOut(food->DialogoueText);
  co_await WaitForVoice();
  SetTalking(false);
  co_await engine::NextFrame{};
}

// ---- the turn of each frame ----

void LevelOneLogic::OnUpdate() {
  if (dialogueOver) StateTest();
}

// The value of loop picks the step, and a frame takes just one. The tenth right tap sets loop to
// 10; the next frame signals the end and sets 11, after which taps are ignored.
void LevelOneLogic::StateTest() {
  // This draw happens while the task is still being narrated, so the first food is already chosen
  // when PlayGame asks for it.
  if (loop == -1) {
    chosenTagInt = engine::Random::Range(0, static_cast<int>(theStrings.size()));
    countDown = 0;
    if (engine::Text* counter = countDownText.Get()) counter->text = std::to_string(countDown);
    loop = 0;
    return;
  }
  if (loop == FOODS_TO_FIND) {
    // Whether or not the game is paused, and only once.
    if (engine::Text* counter = countDownText.Get()) {
      if (engine::SceneObject* panel = counter->Object().Parent()) panel->SetActive(false);
    }
    InGameUIController::OnLevelComplete();
    loop = FOODS_TO_FIND + 1;
    return;
  }
  if (loop < 0 || loop >= FOODS_TO_FIND) return;
  if (IsPaused() || !gameStarted || !engine::Input::PointerDown()) return;
  engine::Camera* camera = engine::Camera::Main();
  if (camera == nullptr) return;
  engine::RaycastHit hit;
  // A tap that hits no object is neither right nor wrong: no sound plays and nothing changes.
  if (!engine::Physics::Raycast(camera->ScreenPointToRay(engine::Input::PointerPosition()), hit, kTapRayLength,
                                engine::kDefaultRaycastLayers) ||
      hit.object == nullptr) {
    return;
  }
  engine::AudioSource* audio = cameraAudio.Get();
  const FoodInfo* food = CurrentFood();
  if (food == nullptr || hit.object->Name() != food->Tag) {
    if (audio != nullptr) {
      // Takes the place of the girl's voice if she is still speaking, but the prompt keeps typing
      // and the same food stays asked.
      audio->SetClip(noC);
      audio->Play();
    }
    return;
  }
  if (audio != nullptr) {
    // Set before StartPrompt, because GameText recognises the praise by this clip and waits before
    // the next food.
    audio->SetClip(yesC);
    audio->Play();
  }
  engine::SceneObject* group = hit.object->Parent();
  // The group goes only if it bears the food's name: "Apples" under a parent "Apples" removes the
  // parent, while "Apples" under "Box" removes just the tapped object. This has to precede the
  // erase, which ends the life of what `food` points to.
  engine::Engine::Get().Destroy(group != nullptr && group->Name() == food->Tag ? group : hit.object);
  theStrings.erase(theStrings.begin() + chosenTagInt);
  // The list is now one shorter, so the index is drawn anew over what is left: after the first
  // find among 20 foods, 0 to 18.
  chosenTagInt = engine::Random::Range(0, static_cast<int>(theStrings.size()));
  ++loop;
  // A scene with fewer than ten foods to find (logged when it was created) is won when the last
  // one is found.
  if (theStrings.empty()) loop = FOODS_TO_FIND;
  if (loop < FOODS_TO_FIND) StartPrompt();
  // Kept apart from loop, which can jump to the end: in a garden with six foods, the sixth find
  // sets loop to 10 while the counter shows 6.
  ++countDown;
  if (engine::Text* counter = countDownText.Get()) counter->text = std::to_string(countDown);
}

// ---- the controls ----

void LevelOneLogic::PlayGame() {
  if (!canPlay || IsPaused()) return;
  SetVisible(playGame, false);
  if (engine::Text* counter = countDownText.Get()) {
    // Both the counter and its panel are switched on, since an active text under an inactive
    // parent would not show.
    counter->Object().SetActive(true);
    if (engine::SceneObject* panel = counter->Object().Parent()) panel->SetActive(true);
  }
  engine::SceneObject* track = engine::FindObjectInScene("SceneSpecificTrack");
  if (auto* music = track ? track->GetComponent<engine::AudioSource>() : nullptr) {
    music->SetEnabled(true);
  } else {
    engine::Log::Error("level one: {}: no object 'SceneSpecificTrack' with an audio source for the game music",
                       SceneName());
  }
  StartPrompt();
}

void LevelOneLogic::RepeatV() {
  // Not during the task narration, not while paused (the voice would play over the pause), and
  // not once the tenth food is found (there is nothing left to ask).
  if (!canPlay || IsPaused() || loop >= FOODS_TO_FIND) return;
  // Before play the narration runs again from the start, hiding the play control until it is over;
  // during play only the current prompt restarts, with the same food and count.
  if (gameStarted) {
    StartPrompt();
  } else {
    StartRoutine(FirstAudio(), kTaskRoutine);
  }
}

}  // namespace game
