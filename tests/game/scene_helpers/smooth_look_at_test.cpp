#include "game/scene_helpers/smooth_look_at.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/harness/harness.h"
#include "game/register.h"

namespace game {
namespace {

// A character at the origin facing +Z, and a target the tests move about.
constexpr const char* kScene = R"(scene: LookTest
objects:
  - name: Girl
    components:
      - type: SmoothLookAt
        targetObject: Target
  - name: Target
    position: [0, 0, 5]
)";

class SmoothLookAtTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterGameComponents();
    harness_ = std::make_unique<engine::Harness>();
    ASSERT_TRUE(harness_->LoadSceneText(kScene, "LookTest.yaml"));
    look_ = harness_->FindComponent<SmoothLookAt>("Girl");
  }
  engine::Transform& Girl() { return harness_->Find("Girl")->GetTransform(); }
  void PutTarget(glm::vec3 position) { harness_->Find("Target")->GetTransform().SetPosition(position); }
  static bool Finite(glm::quat q) {
    return std::isfinite(q.w) && std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z);
  }
  // The angle in degrees between two rotations.
  static float DegreesBetween(glm::quat a, glm::quat b) {
    return glm::degrees(2.0f * std::acos(std::min(1.0f, std::abs(glm::dot(a, b)))));
  }

  std::unique_ptr<engine::Harness> harness_;
  SmoothLookAt* look_ = nullptr;
};

TEST_F(SmoothLookAtTest, KeepVerticalTurnsOnlyAboutItsOwnUpTowardsAHighTarget) {
  PutTarget({5.0f, 4.0f, 0.0f});
  harness_->RunFor(3.0);
  EXPECT_NEAR(glm::dot(Girl().Up(), glm::vec3(0, 1, 0)), 1.0f, 1e-4f);
  EXPECT_NEAR(glm::dot(Girl().Forward(), glm::vec3(1, 0, 0)), 1.0f, 1e-4f);
}

TEST_F(SmoothLookAtTest, TurnsFrameTimeTimesFiveOfTheWayEachFrame) {
  PutTarget({5.0f, 0.0f, 0.0f});  // a quarter turn to the right
  harness_->Step();
  EXPECT_NEAR(DegreesBetween(Girl().Rotation(), glm::quat(1, 0, 0, 0)), 90.0f / 6.0f, 0.01f);
}

TEST_F(SmoothLookAtTest, WithoutKeepVerticalItTiltsToLookAtTheTarget) {
  look_->keepVertical = false;
  PutTarget({0.0f, 5.0f, 5.0f});
  harness_->RunFor(3.0);
  EXPECT_NEAR(glm::dot(Girl().Forward(), glm::normalize(glm::vec3(0, 1, 1))), 1.0f, 1e-4f);
}

// Straight above or below, or at its own position, the target gives no direction to turn to
// (with keepVertical) or one along the up axis (without): the step must never fail.
TEST_F(SmoothLookAtTest, TargetStraightAboveBelowOrOnItNeverBreaksTheRotation) {
  struct Case {
    glm::vec3 target;
    bool keepVertical;
    glm::vec3 forwardAfter;  // where the object then faces
  };
  const Case cases[] = {
      {{0, 5, 0}, true, {0, 0, 1}},    // kept as it was
      {{0, -5, 0}, true, {0, 0, 1}},
      {{0, 0, 0}, true, {0, 0, 1}},
      {{0, 0, 0}, false, {0, 0, 1}},
      {{0, 5, 0}, false, {0, 1, 0}},   // tips its nose straight up
      {{0, -5, 0}, false, {0, -1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("target (" + std::to_string(c.target.y) + ") keepVertical " + std::to_string(c.keepVertical));
    Girl().SetRotation(glm::quat(1, 0, 0, 0));
    look_->keepVertical = c.keepVertical;
    PutTarget(c.target);
    harness_->RunFor(3.0);
    ASSERT_TRUE(Finite(Girl().Rotation()));
    EXPECT_NEAR(glm::dot(Girl().Forward(), c.forwardAfter), 1.0f, 1e-3f);
  }
}

TEST_F(SmoothLookAtTest, NoTargetOrADestroyedOneLeavesTheRotation) {
  PutTarget({5.0f, 0.0f, 0.0f});
  harness_->Step(3);
  const glm::quat turned = Girl().Rotation();
  harness_->GetEngine().Destroy(harness_->Find("Target"));
  harness_->Step(5);
  EXPECT_EQ(Girl().Rotation(), turned);
  look_->targetObject = nullptr;
  harness_->Step(5);
  EXPECT_EQ(Girl().Rotation(), turned);
}

TEST_F(SmoothLookAtTest, DisabledItKeepsItsRotationAndEnabledAgainTurnsOnSmoothlyFromThere) {
  PutTarget({5.0f, 0.0f, 0.0f});
  harness_->Step(2);
  look_->SetEnabled(false);
  const glm::quat held = Girl().Rotation();
  harness_->Step(10);
  EXPECT_EQ(Girl().Rotation(), held);
  look_->SetEnabled(true);
  harness_->Step();
  const float remaining = DegreesBetween(held, glm::quatLookAtLH(glm::vec3(1, 0, 0), glm::vec3(0, 1, 0)));
  EXPECT_NEAR(DegreesBetween(Girl().Rotation(), held), remaining / 6.0f, 0.01f);
}

}  // namespace
}  // namespace game
