#include "game/scene_helpers/i_tween_behaviors.h"

#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>

#include "engine/harness/harness.h"
#include "game/register.h"

namespace game {
namespace {

// A bobbing, spinning pointer inside a diorama raised and turned, and a still one beside it.
constexpr const char* kScene = R"(scene: TweenTest
objects:
  - name: GameObjects
    position: [0, 1, 0]
    rotation: [0, 90, 0]
    children:
      - name: Pointer
        position: [0, 0.5, 0]
        components:
          - type: ITweenBehaviors
            MoveBy: true
            RotateBy: 1
      - name: Still
        position: [1, 0, 0]
        components:
          - type: ITweenBehaviors
)";

// The heading of the object's forward axis in its parent's horizontal plane, in degrees.
float Heading(const engine::Transform& transform) {
  const glm::vec3 forward = transform.LocalRotation() * glm::vec3(0, 0, 1);
  return glm::degrees(std::atan2(forward.x, forward.z));
}

TEST(ITweenBehaviors, BobsUpAndBackEveryTwoSecondsAndSpinsATurnEveryThree) {
  RegisterGameComponents();
  engine::Harness harness;
  ASSERT_TRUE(harness.LoadSceneText(kScene, "TweenTest.yaml"));
  engine::Transform& pointer = harness.Find("Pointer")->GetTransform();
  engine::Engine& engine = harness.GetEngine();
  harness.Step();
  const double start = engine.Time();
  float highest = 0.0f;
  float lowest = 1.0f;
  float highestAt = 0.0f;
  float headingAtFifth = 0.0f;
  while (engine.Time() - start < 2.0 - 1e-6) {
    harness.Step();
    const float t = static_cast<float>(engine.Time() - start);
    const float y = pointer.LocalPosition().y;
    if (y > highest) {
      highest = y;
      highestAt = t;
    }
    lowest = std::min(lowest, y);
    if (std::abs(t - 0.6f) < 1e-4f) headingAtFifth = Heading(pointer);
  }
  EXPECT_NEAR(highest - 0.5f, 0.015f, 1e-4f);  // up along its own y, in the diorama
  EXPECT_NEAR(highestAt, 1.0f, 0.04f);
  EXPECT_NEAR(lowest, 0.5f, 1e-4f);
  EXPECT_NEAR(pointer.LocalPosition().y, 0.5f, 1e-4f);  // back down after two seconds
  EXPECT_NEAR(pointer.LocalPosition().x, 0.0f, 1e-6f);
  EXPECT_NEAR(headingAtFifth, 72.0f, 0.5f);              // a fifth of a turn in 0.6 s
  harness.RunFor(1.0);                                   // three seconds: one whole turn
  EXPECT_NEAR(std::abs(Heading(pointer)), 0.0f, 0.5f);
  harness.RunFor(0.6);
  EXPECT_NEAR(Heading(pointer), 72.0f, 0.5f);            // and on, at the same pace

  engine::Transform& still = harness.Find("Still")->GetTransform();
  EXPECT_EQ(still.LocalPosition(), glm::vec3(1, 0, 0));
  EXPECT_EQ(still.LocalRotation(), glm::quat(1, 0, 0, 0));
}

TEST(ITweenBehaviors, HoldsWhileTheGameIsPaused) {
  RegisterGameComponents();
  engine::Harness harness;
  ASSERT_TRUE(harness.LoadSceneText(kScene, "TweenTest.yaml"));
  harness.RunFor(0.5);
  engine::Transform& pointer = harness.Find("Pointer")->GetTransform();
  const glm::vec3 position = pointer.LocalPosition();
  const glm::quat rotation = pointer.LocalRotation();
  harness.GetEngine().SetTimeScale(0.0f);
  harness.RunFor(1.0);
  EXPECT_EQ(pointer.LocalPosition(), position);
  EXPECT_EQ(pointer.LocalRotation(), rotation);
}

}  // namespace
}  // namespace game
