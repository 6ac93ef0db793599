// The autoplay's players of the story levels' mini-games: one row per level logic component,
// each playing its level to a win as a child would, from what the level shows and says, with a
// few wrong taps on the way. A new level adds its player class and one row to kPlayers.
#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "apps/redhood/autoplay_child.h"
#include "engine/physics/physics.h"
#include "engine/ui/ui.h"
#include "game/levels/scene_one/level_one_logic.h"

namespace redhood {

namespace {

PlayerMove Acted(std::string next) { return {true, std::move(next)}; }
PlayerMove Waiting(std::string what) { return {false, std::move(what)}; }

// ---- level one: find the asked food ----

// The girl asks for one food after another: its pointer shows over it, its name is typed and
// spoken. The child listens to the prompt, looks for the food the pointer marks and taps it;
// now and then it taps another food first (the refusal sound plays, nothing changes).
class LevelOnePlayer final : public LevelPlayer {
 public:
  PlayerMove Move(AutoplayChild& child, engine::Component& component) override {
    auto& level = static_cast<game::LevelOneLogic&>(component);
    if (child.HearsVoice()) return Waiting("the girl to finish speaking");
    if (engine::SceneObject* play = level.playGame.Get(); AutoplayChild::Shown(play)) {
      return child.Press(*play) ? Acted("the first food to be asked") : Waiting("the play control to be pressable");
    }
    const std::string count = CountShown(level);
    if (pending_) {
      // The last tap was on the asked food: the counter tells whether it counted.
      if (count != pending_->countBefore) found_.insert(pending_->tag);
      pending_.reset();
    }
    const std::string asked = AskedFood(level);
    if (asked.empty() || found_.contains(asked)) return Waiting("the next food to be asked");
    if (asked != lastAsked_) {
      lastAsked_ = asked;
      // One wrong tap on the first prompt, then now and then, three at most in a game.
      wrongTapDue_ = wrongTaps_ == 0 || (wrongTaps_ < 3 && child.Draw(0, 4) == 0);
      lookedAround_ = 0;
    }
    if (wrongTapDue_) {
      wrongTapDue_ = false;
      if (TapSomeOtherFood(child, asked)) {
        ++wrongTaps_;
        return Acted("the refusal sound to end");
      }
    }
    for (engine::SceneObject* food : Foods(asked)) {
      const std::string tag = asked;
      if (child.Tap(*food, [&](const engine::SceneObject& hit) { return hit.Name() == tag; })) {
        pending_ = Pending{asked, count};
        return Acted("the praise for the " + asked);
      }
    }
    // Not to be seen from here: turn to where it is, then lean over it.
    const std::vector<engine::SceneObject*> foods = Foods(asked);
    if (foods.empty()) return Waiting("a " + asked + " to tap (none in the garden)");
    if (!child.PhoneSettled()) return Waiting("the phone to turn towards the " + asked);
    const glm::vec3 at = foods.front()->GetTransform().Position();
    if (lookedAround_++ % 2 == 0) child.LookAt(at);
    else child.Frame(at, 0.25f, 65.0f);
    return Waiting("a clear view of the " + asked);
  }

  std::string Progress(const engine::Component& component) const override {
    const auto& level = static_cast<const game::LevelOneLogic&>(component);
    return CountShown(level) + "|" + AskedFood(level) + "|" + std::to_string(found_.size());
  }

  std::string Summary(const engine::Component& component) const override {
    const std::string count = CountShown(static_cast<const game::LevelOneLogic&>(component));
    return (count.empty() ? "no" : count) + " foods found, " + std::to_string(wrongTaps_) + " wrong taps";
  }

 private:
  struct Pending {
    std::string tag;
    std::string countBefore;
  };

  static std::string CountShown(const game::LevelOneLogic& level) {
    const engine::Text* text = level.countDownText.Get();
    return text != nullptr ? engine::ui::TextOf(text->Object()) : std::string();
  }

  // The food whose pointer shows.
  static std::string AskedFood(const game::LevelOneLogic& level) {
    for (const auto& pointer : level.gamePointers) {
      if (AutoplayChild::Shown(pointer.Get())) return pointer->Name();
    }
    return {};
  }

  // The pieces of `tag` still in the garden that a tap can hit: objects of that name with a
  // collider, in the order the scene holds them.
  std::vector<engine::SceneObject*> Foods(const std::string& tag) {
    if (!indexed_) IndexFoods();
    std::vector<engine::SceneObject*> shown;
    for (const auto& ref : foods_[tag]) {
      if (engine::SceneObject* food = ref.Get(); AutoplayChild::Shown(food)) shown.push_back(food);
    }
    return shown;
  }

  void IndexFoods() {
    indexed_ = true;
    const std::set<std::string_view> tags(game::LevelOneLogic::FoodTags().begin(), game::LevelOneLogic::FoodTags().end());
    for (const auto& object : engine::Engine::Get().AllObjects()) {
      if (object->IsAsset() || object->IsDestroyed() || !tags.contains(object->Name())) continue;
      if (object->GetComponent<engine::Collider>() == nullptr) continue;
      foods_[object->Name()].emplace_back(object.get());
    }
  }

  bool TapSomeOtherFood(AutoplayChild& child, const std::string& asked) {
    std::vector<std::string> others;
    for (std::string_view tag : game::LevelOneLogic::FoodTags()) {
      if (tag != asked && !Foods(std::string(tag)).empty()) others.emplace_back(tag);
    }
    // From a random one on, the first the child can see.
    if (others.empty()) return false;
    const int start = child.Draw(0, static_cast<int>(others.size()));
    for (std::size_t i = 0; i < others.size(); ++i) {
      const std::string& tag = others[(static_cast<std::size_t>(start) + i) % others.size()];
      for (engine::SceneObject* food : Foods(tag)) {
        if (child.Tap(*food, [&](const engine::SceneObject& hit) { return hit.Name() == tag; })) return true;
      }
    }
    return false;
  }

  bool indexed_ = false;
  std::map<std::string, std::vector<engine::Ref<engine::SceneObject>>> foods_;
  std::set<std::string> found_;
  std::optional<Pending> pending_;
  std::string lastAsked_;
  bool wrongTapDue_ = false;
  int wrongTaps_ = 0;
  int lookedAround_ = 0;
};

// ---- the table ----

struct PlayerRow {
  std::string_view levelLogic;
  std::unique_ptr<LevelPlayer> (*make)();
};

template <class Player>
std::unique_ptr<LevelPlayer> Make() {
  return std::make_unique<Player>();
}

constexpr std::array<PlayerRow, 1> kPlayers = {{
    {"LevelOneLogic", &Make<LevelOnePlayer>},
}};

}  // namespace

std::unique_ptr<LevelPlayer> MakeLevelPlayer(std::string_view levelLogic) {
  for (const PlayerRow& row : kPlayers) {
    if (row.levelLogic == levelLogic) return row.make();
  }
  return nullptr;
}

}  // namespace redhood
