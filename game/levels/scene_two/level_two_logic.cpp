/*
 * Shuffles the meadow's flowers among spawn points on creation, plays the wolf's exit and the task
 * narration when enabled, then runs a picking game, one bouquet at a time. InitBouquet fills
 * bouqeutList with a count for each colour, and getNextBouquetInfo makes one of its entries
 * currentInfo. OnUpdate counts that entry down with each matching tap and asks for the next at
 * zero; an empty list wins the level. Colours are matched by object name throughout: a flower, and
 * the parent of its counter text, both bear the colour's name.
 */
#include "game/levels/scene_two/level_two_logic.h"

#include <algorithm>
#include <string>
#include <utility>

#include <glm/gtc/quaternion.hpp>

#include "engine/anim/anim.h"
#include "engine/audio/audio.h"
#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/scene/scene.h"
#include "engine/tween/tween.h"
#include "engine/ui/ui.h"
#include "game/dialogue/in_game_ui_controller.h"
#include "game/levels/common/level_helpers.h"
#include "game/scene_helpers/smooth_look_at.h"
#include "game/story/phrase_keys.h"

namespace game {

namespace {

constexpr std::string_view kTypeName = "LevelTwoLogic";
constexpr std::string_view kFlowerTag = "Flowers";
constexpr std::string_view kSpawnPointTag = "SpawnPointsFlowers";
constexpr std::string_view kUsedSpawnPointTag = "UsedSpawnPoint";
constexpr std::string_view kSpawnTemplate = "SpawnPoints/SpawnPointsFlowers";

// A draw from [0, n - 1): the last of n is drawn only when it is the only one.
int DrawAllButLast(int n) { return engine::Random::Range(0, n - 1); }

}  // namespace

// OnCreate binds the repeat control to "RepeatTask" by this string, so the two must stay the same.
void LevelTwoLogic::Describe(engine::TypeBuilder<LevelTwoLogic>& type) {
  type.Field("flowerText", &LevelTwoLogic::flowerText)
      .Field("redRidingHoodLookAt", &LevelTwoLogic::redRidingHoodLookAt)
      .Field("rrhAnim", &LevelTwoLogic::rrhAnim)
      .Field("Wolf", &LevelTwoLogic::Wolf)
      .Field("WolfAnim", &LevelTwoLogic::WolfAnim)
      .Field("Path", &LevelTwoLogic::Path)
      .Field("yes", &LevelTwoLogic::yes)
      .Field("no", &LevelTwoLogic::no)
      .Field("gameStarted", &LevelTwoLogic::gameStarted)
      .Method("InitBouquet", &LevelTwoLogic::InitBouquet)
      .Method("RepeatTask", &LevelTwoLogic::RepeatTask);
}

// ---- creation: the meadow ----

void LevelTwoLogic::OnCreate() {
  // Has to come before CheckBouquetContent, which counts the flowers gathered here.
  InitSpawner();
  playGame = engine::FindObjectInScene("StartGame");
  if (engine::SceneObject* text = engine::FindObjectInScene("DialogueText")) {
    dialogueText = text->GetComponent<engine::Text>();
  }
  if (engine::SceneObject* tracker = engine::FindObjectInScene("CameraTracker")) {
    cameraAudio = tracker->GetComponent<engine::AudioSource>();
  }
  CheckBouquetContent();
  // The bar's repeat control replays the dialogue's last line while the dialogue runs, and the
  // task narration after it.
  levels::AddClickHandler("RepeatButton", *this, kTypeName, "RepeatTask", /*inFront=*/false);
}

// Works in two passes: the first puts a spawn point where each flower stands, the second moves
// each flower to a drawn point. All points must exist before the first flower moves, or they would
// mark new places instead of the original ones.
void LevelTwoLogic::InitSpawner() {
  flowersArray.clear();
  for (engine::SceneObject* flower : engine::Engine::Get().FindAllWithTag(kFlowerTag)) {
    flowersArray.push_back(flower->Self());
  }
  const auto spawnTemplate = engine::Resources::Load<engine::Template>(kSpawnTemplate);
  if (spawnTemplate == nullptr) {
    engine::Log::Error("levels: {}: {} has no spawn-point template '{}'; the flowers stay where they stand",
                       levels::RunningSceneName(), kTypeName, kSpawnTemplate);
    return;
  }
  for (const auto& flower : flowersArray) {
    const engine::Transform& pose = flower->GetTransform();
    spawnTemplate->Instantiate(pose.Position(), pose.Rotation());
  }
  for (const auto& flower : flowersArray) {
    // Searched again for every flower: a taken point is retagged at once, though it is only
    // destroyed at the end of the frame.
    spawnPointsArray.clear();
    for (engine::SceneObject* point : engine::Engine::Get().FindAllWithTag(kSpawnPointTag)) {
      spawnPointsArray.push_back(point->Self());
    }
    const int count = static_cast<int>(spawnPointsArray.size());
    if (count == 0) {
      engine::Log::Error("levels: {}: no spawn point '{}' left for the flower '{}'; it stays where it stands",
                         levels::RunningSceneName(), kSpawnPointTag, flower->Name());
      continue;
    }
    // With three points left the draw gives index 0 or 1, with two or one it gives 0. The last
    // point found is thus taken only when no other remains.
    engine::SceneObject* point = spawnPointsArray[DrawAllButLast(count)].Get();
    const int heading = engine::Random::Range(0, 360);
    engine::Transform& transform = flower->GetTransform();
    transform.SetPosition(point->GetTransform().Position());
    // Replaces the flower's whole rotation with a turn about the vertical axis of 0 to 359 whole
    // degrees, so any tilt it had is lost.
    transform.SetRotation(glm::angleAxis(glm::radians(static_cast<float>(heading)), glm::vec3(0.0f, 1.0f, 0.0f)));
    point->SetTag(std::string(kUsedSpawnPointTag));
    engine::Engine::Get().Destroy(point);
  }
}

void LevelTwoLogic::CheckBouquetContent() const {
  for (std::string_view colour : kColours) {
    // The count plays no part here; the probe only carries the colour into getTextByTag.
    const BouquetInfo probe{std::string(colour), 0};
    if (getTextByTag(probe) == nullptr) {
      engine::Log::Error("levels: {}: {} has no counter text for the colour '{}' in flowerText",
                         levels::RunningSceneName(), kTypeName, colour);
    }
    const int flowers = FlowersLeft(colour);
    // The draw in InitBouquet leaves out its upper bound, so the largest request is one less than
    // the maximum: 5 if the maximum were 6.
    if (flowers < MAX_FLOWERS_PER_BOUQUET - 1) {
      engine::Log::Error("levels: {}: only {} flower(s) '{}' tagged '{}' where a bouquet may ask for {}; "
                         "its bouquet asks for no more than there are",
                         levels::RunningSceneName(), flowers, colour, kFlowerTag, MAX_FLOWERS_PER_BOUQUET - 1);
    }
  }
}

// Picked flowers stay in flowersArray, so they are filtered out here. IsDestroyed is asked as well
// because a destroyed object lasts until the end of its frame.
int LevelTwoLogic::FlowersLeft(std::string_view colour) const {
  return static_cast<int>(std::count_if(flowersArray.begin(), flowersArray.end(), [&](const auto& flower) {
    const engine::SceneObject* object = flower.Get();
    return object != nullptr && !object->IsDestroyed() && object->Name() == colour;
  }));
}

// ---- after the dialogue: the wolf leaves, the girl gives the task ----

void LevelTwoLogic::OnEnable() {
  // Lets RepeatTask through from now on. The two routines below run side by side, so the girl
  // speaks while the wolf walks off.
  taskNarrated_ = true;
  StartRoutine(WalkAway(), "WalkAway");
  StartRoutine(FirstText(), "FirstText");
}

engine::Routine LevelTwoLogic::FirstText() {
  levels::SetVisible(playGame, false);
  if (SmoothLookAt* lookAt = redRidingHoodLookAt.Get()) lookAt->SetEnabled(true);
  levels::SetBool(rrhAnim, "Talk", true);
  if (engine::AudioSource* audio = cameraAudio.Get()) {
    levels::SetAudioKey(audio, keys::kLevelTaskAudio);
    audio->Play();
  }
  co_await levels::TypeOut(dialogueText, levels::PhraseText(keys::kSceneTwoTask));
  // A narration held by the pause has not ended: the start control waits for its end.
  while (cameraAudio.Get() != nullptr && cameraAudio->IsPlayingOrPaused()) co_await engine::EndOfFrame{};
  co_await engine::Seconds{START_CONTROL_DELAY};
  levels::SetBool(rrhAnim, "Talk", false);
  levels::SetVisible(playGame, true);
}

engine::Routine LevelTwoLogic::WalkAway() {
  levels::SetBool(WolfAnim, "Talk", false);
  levels::SetBool(WolfAnim, "Walk", true);
  std::vector<glm::vec3> waypoints;
  for (const auto& point : Path) {
    if (const engine::SceneObject* object = point.Get()) waypoints.push_back(object->GetTransform().Position());
  }
  if (engine::SceneObject* wolf = Wolf.Get()) {
    if (waypoints.empty()) {
      engine::Log::Error("levels: {}: {} has no waypoints in Path; the wolf '{}' leaves where he stands",
                         levels::RunningSceneName(), kTypeName, wolf->Name());
    } else {
      engine::TweenParams walk;
      walk.time = static_cast<float>(WALK_AWAY_SECONDS);
      walk.easing = engine::EaseType::Linear;
      walk.loop = engine::LoopType::None;
      walk.orientToPath = true;
      engine::Tween::MoveAlongPath(*wolf, std::move(waypoints), walk);
    }
  }
  // Same length as the walk, so the wolf vanishes as he reaches the path's end. Without waypoints
  // he stays in place this long and then vanishes.
  co_await engine::Seconds{WALK_AWAY_SECONDS};
  levels::SetBool(WolfAnim, "Walk", false);
  levels::SetVisible(Wolf, false);
}

void LevelTwoLogic::RepeatTask() {
  // Repeats only between the first narration and the start of the picking; once the bouquets are
  // dealt, the task is not narrated over them.
  if (!taskNarrated_ || gameStarted) return;
  if (cameraAudio.Get() != nullptr && cameraAudio->IsPlaying()) return;
  // One narration at a time: the one still waiting for its start control gives way.
  StopRoutine("FirstText");
  StartRoutine(FirstText(), "FirstText");
}

// ---- the bouquets ----

void LevelTwoLogic::InitBouquet() {
  gameStarted = true;
  levels::SetVisible(playGame, false);
  // Lets a new start replace a running one: the old colour's display is hidden while currentInfo
  // still names it. With currentInfo empty, getNextBouquetInfo only draws and has nothing to
  // remove.
  if (currentInfo != nullptr) levels::SetVisible(getFloweGOByTag(*currentInfo), false);
  currentInfo.reset();
  bouqeutList.clear();
  // Shared pointers let currentInfo and the list refer to the same entry, so a count lowered
  // through one shows in the other and the entry can be erased by identity.
  for (std::string_view colour : kColours) bouqeutList.push_back(std::make_shared<BouquetInfo>(std::string(colour), 0));
  for (const auto& info : bouqeutList) info->Count = engine::Random::Range(MIN_FLOWERS_PER_BOUQUET, MAX_FLOWERS_PER_BOUQUET);
  // A meadow short of flowers of a colour (logged on creation) asks for no more than it has,
  // and skips a colour it has none of, so the level can always be won.
  for (const auto& info : bouqeutList) info->Count = std::min(info->Count, FlowersLeft(info->Tag()));
  // Must precede the first draw: a drawn bouquet of 0 could never be finished, as OnUpdate ignores
  // taps for a count below 1. A request for 4 with 2 flowers present becomes 2; with none present
  // the colour is dropped here.
  std::erase_if(bouqeutList, [](const auto& info) { return info->Count <= 0; });
  getNextBouquetInfo();

  levels::GiveRepeatPlaceToSkip();
  if (engine::SceneObject* outline = engine::FindObjectInScene("UIBarOutline")) {
    if (auto* image = outline->GetComponent<engine::Image>()) image->SetEnabled(false);
  }
  if (engine::Text* text = dialogueText.Get()) levels::SetVisible(&text->Object(), false);
  if (bouqeutList.empty()) {
    engine::Log::Error("levels: {}: the meadow has no flower of any colour; the level is won at once",
                       levels::RunningSceneName());
    // Cleared so that OnUpdate takes no taps in a level already won.
    gameStarted = false;
    InGameUIController::OnLevelComplete();
  }
}

void LevelTwoLogic::getNextBouquetInfo() {
  // The finished bouquet leaves the list before the draw, so no colour comes up twice in one game.
  // With three left the draw gives index 0 or 1. After the last one the function returns early and
  // currentInfo still points to the finished entry, so callers must test the list, not
  // currentInfo, for the end.
  if (currentInfo != nullptr) {
    levels::SetVisible(getFloweGOByTag(*currentInfo), false);
    std::erase(bouqeutList, currentInfo);
  }
  if (bouqeutList.empty()) return;
  currentInfo = bouqeutList[DrawAllButLast(static_cast<int>(bouqeutList.size()))];
  ShowCount(*currentInfo);
  levels::SetVisible(getFloweGOByTag(*currentInfo), true);
}

// Finds the counter by its parent's name, not its own; empty entries and counters without a parent
// are passed over. The first match wins.
engine::Text* LevelTwoLogic::getTextByTag(const BouquetInfo& info) const {
  for (const auto& text : flowerText) {
    engine::Text* counter = text.Get();
    if (counter == nullptr) continue;
    const engine::SceneObject* parent = counter->Object().Parent();
    if (parent != nullptr && parent->Name() == info.Tag()) return counter;
  }
  return nullptr;
}

// The counter's parent is the colour's display, so a colour without a counter text has no display
// to show or hide either.
engine::SceneObject* LevelTwoLogic::getFloweGOByTag(const BouquetInfo& info) const {
  engine::Text* counter = getTextByTag(info);
  return counter ? counter->Object().Parent() : nullptr;
}

void LevelTwoLogic::ShowCount(const BouquetInfo& info) const {
  if (engine::Text* counter = getTextByTag(info)) counter->text = std::to_string(info.Count);
}


engine::Routine LevelTwoLogic::CompleteLevel() {
  // The win screen and its narration come up in the frame after the winning tap (whose "yes"
  // starts in its own frame, as every right tap's does), as level one's do after its tenth food.
  co_await engine::NextFrame{};
  InGameUIController::OnLevelComplete();
}

// ---- taps ----

void LevelTwoLogic::OnUpdate() {
  // Taps count while paused as well: the pause shows its overlay over the meadow.
  if (!gameStarted) return;
  engine::SceneObject* hit = levels::TappedObject();
  if (hit == nullptr) return;
  // A copy, because getNextBouquetInfo takes this entry off the list and may point currentInfo at
  // another; the copy keeps it alive to the end of the tap.
  const std::shared_ptr<BouquetInfo> bouquet = currentInfo;
  if (bouquet != nullptr && hit->Name() == bouquet->Tag()) {
    if (bouquet->Count < 1) return;
    levels::PlayClip(cameraAudio, yes);
    --bouquet->Count;
    engine::Engine::Get().Destroy(hit);
    ShowCount(*bouquet);
    // A bouquet of 2 goes to 1 on the first right tap and to 0 on the second, which brings up the
    // next colour.
    if (bouquet->Count == 0) {
      getNextBouquetInfo();
      if (bouqeutList.empty()) {
        // Stops the taps at once, before CompleteLevel has waited out its frame.
        gameStarted = false;
        StartRoutine(CompleteLevel(), "CompleteLevel");
      }
    }
  } else if (hit->CompareTag(kFlowerTag)) {
    // A flower of another colour is refused by sound alone: it stays and the count is unchanged. A
    // tap on anything else is silent.
    levels::PlayClip(cameraAudio, no);
  }
}

}  // namespace game
