// The dialogue driving the game's real characters: the wolf and the girl templates stand in the
// dialogue test scene in place of its capsules, and a tap makes the speaker's mouth move, shows
// the speaking icon above the speaker's head, and passes the turn with the tap-me icon.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include <glm/gtc/quaternion.hpp>

#include "tests/game/dialogue/dialogue_fixture.h"

namespace game::testing {
namespace {

// The test scene's own two speakers, as its file writes them.
std::string CapsuleSpeakers() {
  std::ifstream in(std::filesystem::path(REDHOOD_SOURCE_DIR) / "tests/content/dialogue/scenes/DialogueTest.yaml");
  std::stringstream text;
  text << in.rdbuf();
  const std::string yaml = text.str();
  const auto from = yaml.find("  - name: GameObjects\n");
  const auto to = yaml.find("  - name: DialogueSystem\n");
  EXPECT_NE(from, std::string::npos);
  EXPECT_NE(to, std::string::npos);
  return yaml.substr(from, to - from);
}

constexpr const char* kRealSpeakers =
    "  - name: GameObjects\n"
    "    children:\n"
    "      - name: Wolf\n"
    "        template: characters/Wolf\n"
    "        position: [0.55, 0, 0]\n"
    "      - name: Girl\n"
    "        template: characters/Girl\n"
    "        position: [-0.55, 0, 0]\n";

float DegreesFromRest(const engine::SceneObject& part, glm::quat rest) {
  return glm::degrees(glm::angle(glm::inverse(rest) * part.GetTransform().LocalRotation()));
}

class RealCharactersTest : public DialogueSceneTest {};

TEST_F(RealCharactersTest, ATapMakesTheRealWolfTalkUnderHisSpeakingIconAndHandsTheTurnToTheGirl) {
  Load("SceneFour", {{CapsuleSpeakers(), kRealSpeakers}});
  engine::SceneObject* jaw = H().Find("GameObjects/Wolf/Figure/Body/Head/Jaw");
  ASSERT_NE(jaw, nullptr);
  const glm::quat jawAtRest = jaw->GetTransform().LocalRotation();

  ASSERT_TRUE(H().TapObject("GameObjects/Wolf"));
  ASSERT_FALSE(dialogue_->waitingForNextInteraction) << "the tap reached the wolf's collider";
  float widest = 0.0f;
  for (int frame = 0; frame < 30; ++frame) {
    H().Step();
    widest = std::max(widest, DegreesFromRest(*jaw, jawAtRest));
  }
  EXPECT_TRUE(AnimatorOf("GameObjects/Wolf").CurrentStateName().starts_with("Talk"));
  EXPECT_GT(widest, 8.0f) << "the wolf's jaw opens while he speaks";
  EXPECT_TRUE(Shown("GameObjects/Wolf/DialogueMarker/SpriteSpeaking"));
  EXPECT_FALSE(Shown("GameObjects/Wolf/DialogueMarker/SpriteInteraction"));
  EXPECT_FALSE(Shown("GameObjects/Girl/DialogueMarker"));

  ASSERT_TRUE(H().RunUntil([&] { return dialogue_->waitingForNextInteraction; }, 10.0));
  H().Step(6);  // the cross-fade back to idle
  EXPECT_EQ(AnimatorOf("GameObjects/Wolf").CurrentStateName(), "Idle");
  EXPECT_FALSE(Shown("GameObjects/Wolf/DialogueMarker"));
  EXPECT_TRUE(Shown("GameObjects/Girl/DialogueMarker/SpriteInteraction"));
  EXPECT_FALSE(Shown("GameObjects/Girl/DialogueMarker/SpriteSpeaking"));

  // The girl answers when tapped: her mouth opens.
  engine::SceneObject* mouth = H().Find("GameObjects/Girl/Figure/Body/Head/Mouth");
  ASSERT_NE(mouth, nullptr);
  const float restHeight = mouth->GetTransform().LocalScale().y;
  ASSERT_TRUE(H().TapObject("GameObjects/Girl"));
  float tallest = restHeight;
  for (int frame = 0; frame < 20; ++frame) {
    H().Step();
    tallest = std::max(tallest, mouth->GetTransform().LocalScale().y);
  }
  EXPECT_GT(tallest, restHeight * 1.4f);
  EXPECT_TRUE(Shown("GameObjects/Girl/DialogueMarker/SpriteSpeaking"));
}

}  // namespace
}  // namespace game::testing
