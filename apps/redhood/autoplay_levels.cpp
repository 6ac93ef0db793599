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
#include "game/levels/scene_two/level_two_logic.h"
#include "game/levels/scene_three/level_three_logic.h"

namespace redhood {

namespace {

PlayerMove Acted(std::string next) { return {true, std::move(next)}; }
PlayerMove Waiting(std::string what) { return {false, std::move(what)}; }

// ---- find what is asked ----

// The pattern of levels one and two: after the task the child presses the level's play control;
// the level then asks for one thing after another (it shows which), and the child listens to
// the prompt, looks for a thing of that name and taps it; now and then it taps another thing
// first (the refusal sound plays, nothing changes). A counter the level shows tells whether a
// tap counted.
class FindTheAskedPlayer : public LevelPlayer {
 public:
  PlayerMove Move(AutoplayChild& child, engine::Component& level) override {
    const std::string count = Counter(level);
    if (pending_) {
      if (count != pending_->countBefore) {
        ++found_;
        if (AskedOnce()) done_.insert(pending_->name);
      }
      pending_.reset();
    }
    if (child.HearsVoice()) return Waiting("the voice to end");
    if (engine::SceneObject* play = PlayControl(level); AutoplayChild::Shown(play)) {
      return child.Press(*play) ? Acted("the first " + Thing() + " to be asked") : Waiting("the play control to be pressable");
    }
    const std::string asked = Asked(level);
    if (asked.empty() || done_.contains(asked)) return Waiting("the next " + Thing() + " to be asked");
    if (asked != lastAsked_) {
      lastAsked_ = asked;
      // One wrong tap on the first prompt, then now and then, three at most in a game.
      wrongTapDue_ = wrongTaps_ == 0 || (wrongTaps_ < 3 && child.Draw(0, 4) == 0);
      lookedAround_ = 0;
    }
    if (wrongTapDue_) {
      wrongTapDue_ = false;
      if (TapSomethingElse(child, asked)) {
        ++wrongTaps_;
        return Acted("the refusal sound to end");
      }
    }
    const std::vector<engine::SceneObject*> things = Shown(asked);
    for (engine::SceneObject* thing : things) {
      if (child.Tap(*thing, [&](const engine::SceneObject& hit) { return hit.Name() == asked; })) {
        pending_ = Pending{asked, count};
        return Acted("the praise for the " + asked);
      }
    }
    // Not to be seen from here: turn to where it is, then lean over it.
    if (things.empty()) return Waiting("a " + asked + " to tap (none is left)");
    if (!child.PhoneSettled()) return Waiting("the phone to turn towards the " + asked);
    const glm::vec3 at = things.front()->GetTransform().Position();
    if (lookedAround_++ % 2 == 0) child.LookAt(at);
    else child.Frame(at, 0.25f, 65.0f);
    return Waiting("a clear view of the " + asked);
  }

  std::string Progress(const engine::Component& level) const override {
    return Counter(level) + "|" + Asked(level) + "|" + std::to_string(Found(level));
  }

  std::string Summary(const engine::Component& level) const override {
    return std::to_string(Found(level)) + " " + Thing() + "s found, " + std::to_string(wrongTaps_) + " wrong taps";
  }

 protected:
  // The control that starts the game, once the task has been told.
  virtual engine::SceneObject* PlayControl(engine::Component& level) const = 0;
  // The name of the thing the level asks for now, as it shows it; "" for none.
  virtual std::string Asked(const engine::Component& level) const = 0;
  // What the level shows that a right tap changes.
  virtual std::string Counter(const engine::Component& level) const = 0;
  // The names of every thing of the game.
  virtual std::vector<std::string_view> Names() const = 0;
  // Whether a name is asked only once (found, it is never asked again).
  virtual bool AskedOnce() const = 0;
  virtual std::string Thing() const = 0;  // "food"

  static std::string TextShown(const engine::Text* text) {
    return text != nullptr ? engine::ui::TextOf(text->Object()) : std::string();
  }

 private:
  struct Pending {
    std::string name;
    std::string countBefore;
  };

  // The right taps so far, the last one counted as soon as the level shows it (the game may
  // be won before the child looks again).
  int Found(const engine::Component& level) const {
    return found_ + (pending_ && Counter(level) != pending_->countBefore ? 1 : 0);
  }

  // The things of `name` still there that a tap can hit: objects of that name with a collider,
  // in the order the scene holds them.
  std::vector<engine::SceneObject*> Shown(const std::string& name) {
    if (!indexed_) Index();
    std::vector<engine::SceneObject*> shown;
    for (const auto& ref : things_[name]) {
      if (engine::SceneObject* thing = ref.Get(); AutoplayChild::Shown(thing)) shown.push_back(thing);
    }
    return shown;
  }

  void Index() {
    indexed_ = true;
    const std::vector<std::string_view> list = Names();
    const std::set<std::string_view> names(list.begin(), list.end());
    for (const auto& object : engine::Engine::Get().AllObjects()) {
      if (object->IsAsset() || object->IsDestroyed() || !names.contains(object->Name())) continue;
      if (object->GetComponent<engine::Collider>() == nullptr) continue;
      things_[object->Name()].emplace_back(object.get());
    }
  }

  bool TapSomethingElse(AutoplayChild& child, const std::string& asked) {
    std::vector<std::string> others;
    for (std::string_view name : Names()) {
      if (name != asked && !Shown(std::string(name)).empty()) others.emplace_back(name);
    }
    // From a random one on, the first the child can see.
    if (others.empty()) return false;
    const int start = child.Draw(0, static_cast<int>(others.size()));
    for (std::size_t i = 0; i < others.size(); ++i) {
      const std::string& name = others[(static_cast<std::size_t>(start) + i) % others.size()];
      for (engine::SceneObject* thing : Shown(name)) {
        if (child.Tap(*thing, [&](const engine::SceneObject& hit) { return hit.Name() == name; })) return true;
      }
    }
    return false;
  }

  bool indexed_ = false;
  std::map<std::string, std::vector<engine::Ref<engine::SceneObject>>> things_;
  std::set<std::string> done_;
  int found_ = 0;
  std::optional<Pending> pending_;
  std::string lastAsked_;
  bool wrongTapDue_ = false;
  int wrongTaps_ = 0;
  int lookedAround_ = 0;
};

// ---- level one: ten foods ----

// The girl asks for one food after another: its pointer shows over it, its name is typed and
// spoken, and the counter of foods found goes up on a right tap.
class LevelOnePlayer final : public FindTheAskedPlayer {
 protected:
  engine::SceneObject* PlayControl(engine::Component& level) const override { return Of(level).playGame.Get(); }
  std::string Asked(const engine::Component& level) const override {
    for (const auto& pointer : Of(level).gamePointers) {
      if (AutoplayChild::Shown(pointer.Get())) return pointer->Name();
    }
    return {};
  }
  std::string Counter(const engine::Component& level) const override { return TextShown(Of(level).countDownText.Get()); }
  std::vector<std::string_view> Names() const override {
    return {game::LevelOneLogic::FoodTags().begin(), game::LevelOneLogic::FoodTags().end()};
  }
  bool AskedOnce() const override { return true; }
  std::string Thing() const override { return "food"; }

 private:
  static const game::LevelOneLogic& Of(const engine::Component& level) {
    return static_cast<const game::LevelOneLogic&>(level);
  }
};

// ---- level two: seven bouquets ----

// The colour panel shows the asked colour's flower and how many are still needed; a right tap
// counts it down.
class LevelTwoPlayer final : public FindTheAskedPlayer {
 protected:
  engine::SceneObject* PlayControl(engine::Component& level) const override { return Of(level).playGame.Get(); }
  std::string Asked(const engine::Component& level) const override {
    for (const auto& text : Of(level).flowerText) {
      const engine::Text* counter = text.Get();
      const engine::SceneObject* panel = counter ? counter->Object().Parent() : nullptr;
      if (AutoplayChild::Shown(panel)) return panel->Name();
    }
    return {};
  }
  std::string Counter(const engine::Component& level) const override {
    std::string counters;
    for (const auto& text : Of(level).flowerText) counters += TextShown(text.Get()) + ",";
    return counters;
  }
  std::vector<std::string_view> Names() const override {
    return {game::LevelTwoLogic::kColours.begin(), game::LevelTwoLogic::kColours.end()};
  }
  bool AskedOnce() const override { return false; }
  std::string Thing() const override { return "flower"; }

 private:
  static const game::LevelTwoLogic& Of(const engine::Component& level) {
    return static_cast<const game::LevelTwoLogic&>(level);
  }
};

// ---- level three: the wolf knocks, the key under the rocks ----

// First the pointer marks the wolf: the child is curious about a rock first (the try-elsewhere
// message), then taps the wolf, who walks to the door and knocks; the dialogue follows. After
// the task the child presses play and turns rocks over one after another, each once, until the
// key shows, and taps the key.
class LevelThreePlayer final : public LevelPlayer {
 public:
  PlayerMove Move(AutoplayChild& child, engine::Component& component) override {
    auto& level = static_cast<game::LevelThreeLogic&>(component);
    if (child.HearsVoice()) return Waiting("the voice to end");
    engine::SceneObject* wolf = level.wolf.Get();
    if (!wolfTapped_ && wolf != nullptr && AutoplayChild::Shown(level.wolfPointer.Get())) {
      if (!peekedUnderARock_) {
        peekedUnderARock_ = true;
        if (TapARock(child, level)) return Acted("the try-elsewhere message to go");
      }
      const std::string tag = wolf->Tag();
      if (child.Tap(*wolf, [&](const engine::SceneObject& hit) { return hit.Tag() == tag; })) {
        wolfTapped_ = true;
        return Acted("the wolf to knock");
      }
      return LookFor(child, *wolf, "the wolf");
    }
    if (engine::SceneObject* key = level.DoorKey.Get(); AutoplayChild::Shown(key)) {
      if (child.Tap(*key, [&](const engine::SceneObject& hit) { return AutoplayChild::Within(&hit, *key); })) {
        keyTaken_ = true;
        return Acted("the outro");
      }
      return LookFor(child, *key, "the key");
    }
    if (engine::SceneObject* play = level.playGame.Get(); AutoplayChild::Shown(play)) {
      if (child.Press(*play)) return Acted("the rocks to be turned over");
    }
    if (TapARock(child, level)) return Acted("the rock's answer");
    return Waiting("a rock to turn over");
  }

  std::string Progress(const engine::Component& component) const override {
    const auto& level = static_cast<const game::LevelThreeLogic&>(component);
    return std::string(wolfTapped_ ? "knocked|" : "|") +
           (AutoplayChild::Shown(level.DoorKey.Get()) ? "key|" : "|") + std::to_string(rocksTapped_);
  }

  std::string Summary(const engine::Component&) const override {
    return std::to_string(rocksTapped_) + " rocks turned over, " + (keyTaken_ ? "the key found" : "no key");
  }

 private:
  // A rock not turned over yet, from a random one on; each rock once.
  bool TapARock(AutoplayChild& child, const game::LevelThreeLogic& level) {
    std::vector<engine::SceneObject*> rocks;
    for (const auto& ref : level.rocksList) {
      engine::SceneObject* rock = ref.Get();
      if (AutoplayChild::Shown(rock) && std::find(tried_.begin(), tried_.end(), rock) == tried_.end()) {
        rocks.push_back(rock);
      }
    }
    if (rocks.empty()) return false;
    const int start = child.Draw(0, static_cast<int>(rocks.size()));
    for (std::size_t i = 0; i < rocks.size(); ++i) {
      engine::SceneObject* rock = rocks[(static_cast<std::size_t>(start) + i) % rocks.size()];
      if (child.Tap(*rock, [&](const engine::SceneObject& hit) { return &hit == rock; })) {
        // Before the wolf has knocked no rock hides the key: that rock may be tried again.
        if (wolfTapped_) tried_.push_back(rock);
        ++rocksTapped_;
        return true;
      }
    }
    return false;
  }

  PlayerMove LookFor(AutoplayChild& child, const engine::SceneObject& thing, const std::string& what) {
    if (!child.PhoneSettled()) return Waiting("the phone to turn towards " + what);
    child.LookAt(thing.GetTransform().Position());
    return Waiting("a clear view of " + what);
  }

  bool peekedUnderARock_ = false;
  bool wolfTapped_ = false;
  bool keyTaken_ = false;
  int rocksTapped_ = 0;
  std::vector<const engine::SceneObject*> tried_;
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

constexpr std::array<PlayerRow, 3> kPlayers = {{
    {"LevelOneLogic", &Make<LevelOnePlayer>},
    {"LevelTwoLogic", &Make<LevelTwoPlayer>},
    {"LevelThreeLogic", &Make<LevelThreePlayer>},
}};

}  // namespace

std::unique_ptr<LevelPlayer> MakeLevelPlayer(std::string_view levelLogic) {
  for (const PlayerRow& row : kPlayers) {
    if (row.levelLogic == levelLogic) return row.make();
  }
  return nullptr;
}

}  // namespace redhood
