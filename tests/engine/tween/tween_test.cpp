// Tweens: moves and turns, loop modes, repeated requests, game time and object lifetime.
#include <gtest/gtest.h>

#include <cmath>

#include <glm/geometric.hpp>

#include "engine/core/log.h"
#include "engine/harness/harness.h"
#include "engine/tween/tween.h"

namespace {

using engine::Harness;
using engine::SceneObject;
using engine::Tween;
using engine::TweenParams;

// One frame is 1/30 s: 15 frames are half a second.
constexpr int kHalfSecond = 15;

// The flower hangs under a parent that is moved to (1, 0, 2) and scaled by 2, so local and world
// numbers differ: its local height 0.5 is a world height of 1. A tween that mixed up the two
// spaces would miss the expected values.
class TweenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(harness_.LoadSceneText(R"(
scene: Tweens
objects:
  - name: Diorama
    position: [1, 0, 2]
    scale: 2
    children:
      - name: Flower
        position: [0, 0.5, 0]
      - name: SleepTarget
        position: [0.3, 0.8, 0]
)"));
    flower_ = harness_.Find("Flower");
    // A fatal failure in SetUp makes gtest skip the test body, so the tests can dereference
    // flower_ without checking it.
    ASSERT_NE(flower_, nullptr);
    harness_.Step();  // the first frame is at time 0: clocks run from the next one on
  }
  // Measured in the parent's space, where the flower starts at 0.5; the world height would be
  // twice as much.
  float Height() const { return flower_->GetTransform().LocalPosition().y; }

  Harness harness_;
  SceneObject* flower_ = nullptr;
};

TEST_F(TweenTest, PingPongGoesThereAndBackAndAnIdenticalRequestIsIgnored) {
  const auto bob = TweenParams::FromNamed({{"y", 1.0}, {"easeType", "linear"}, {"loopType", "pingPong"}, {"time", 1.0}});
  EXPECT_EQ(bob.loop, engine::LoopType::PingPong);
  Tween::MoveBy(*flower_, bob);
  // The bob starts at 0.5 and rises by 1, so it peaks at 1.5 after one second, is back at 0.5
  // after two and passes 1.0 again at 2.5 s.
  const float expected[] = {1.0f, 1.5f, 1.0f, 0.5f, 1.0f};  // every half second
  for (float height : expected) {
    harness_.Step(kHalfSecond);
    EXPECT_NEAR(Height(), height, 1e-4f);
    // Asking again for the same move changes nothing.
    Tween::MoveBy(*flower_, bob);
  }
  EXPECT_TRUE(Tween::IsTweening(*flower_));

  // A different request replaces it from where the object is.
  Tween::MoveBy(*flower_, {0.0f, -0.5f, 0.0f}, TweenParams{});
  // The bob was at 1.0 when it was replaced, so a move of -0.5 ends at 0.5. Default params take
  // one second, which is 30 frames; the extra frame leaves room for rounding in the summed frame
  // times.
  harness_.Step(2 * kHalfSecond + 1);
  EXPECT_NEAR(Height(), 0.5f, 1e-4f);
  EXPECT_FALSE(Tween::IsTweening(*flower_));
}

TEST_F(TweenTest, StallsWhileTheGameIsPausedAndWaitsOutItsDelay) {
  TweenParams params;
  params.time = 1.0f;
  params.delay = 0.5f;
  Tween::MoveBy(*flower_, {0.0f, 1.0f, 0.0f}, params);
  harness_.Step(kHalfSecond);
  EXPECT_NEAR(Height(), 0.5f, 1e-4f);  // still waiting
  harness_.Step(kHalfSecond);
  // Of the one second elapsed, half went on the delay, so the linear move is half done: 0.5 + 0.5
  // = 1.0.
  EXPECT_NEAR(Height(), 1.0f, 1e-4f);
  harness_.GetEngine().SetTimeScale(0.0f);
  // These 45 frames would be 1.5 s of game time, more than the move has left, so a tween running
  // on unscaled time would finish here and fail the next check.
  harness_.Step(3 * kHalfSecond);
  EXPECT_NEAR(Height(), 1.0f, 1e-4f);
  harness_.GetEngine().SetTimeScale(1.0f);
  harness_.Step(kHalfSecond);
  EXPECT_NEAR(Height(), 1.5f, 1e-4f);
  harness_.Step();
  EXPECT_FALSE(Tween::IsTweening(*flower_));
}

TEST_F(TweenTest, MoveToInTheParentsSpaceArrivesExactlyWhenAskedEveryFrame) {
  SceneObject* target = harness_.Find("SleepTarget");
  const auto glide = TweenParams::FromNamed({{"position", target->GetTransform().LocalPosition()},
                                             {"islocal", true},
                                             {"easeType", "easeInOutSine"},
                                             {"loopType", "None"},
                                             {"time", 2.0}});
  int frames = 0;
  // The comparison is exact, so the move has to land on the very same floats as the target. The
  // frame limit ends the loop if it never does.
  while (flower_->GetTransform().Position() != target->GetTransform().Position() && frames < 200) {
    // Asked before each step and not after arrival, because the loop condition is tested first.
    // That is why no tween is left running afterwards.
    Tween::MoveTo(*flower_, glide);
    harness_.Step();
    ++frames;
  }
  // Two seconds are 60 frames; a restarted move would never arrive.
  EXPECT_GE(frames, 60);
  EXPECT_LE(frames, 62);
  EXPECT_FALSE(Tween::IsTweening(*flower_));
}

TEST_F(TweenTest, AMoveAndATurnRunTogetherAndTurnsLoopWholeTurns) {
  // The amount counts whole turns, not degrees: 1.0 in 3 s is half a turn after 45 frames and a
  // full one after 90.
  Tween::RotateBy(*flower_, TweenParams::FromNamed({{"y", 1.0}, {"easetype", "linear"}, {"looptype", "Loop"}, {"time", 3.0}}));
  Tween::MoveTo(*flower_, {2.0f, 0.0f, 2.0f}, TweenParams{});  // world space
  harness_.Step(3 * kHalfSecond);
  // Half a turn in 1.5 s: forward now points back.
  EXPECT_NEAR(flower_->GetTransform().Forward().z, -1.0f, 1e-3f);
  harness_.Step(3 * kHalfSecond);
  EXPECT_NEAR(flower_->GetTransform().Forward().z, 1.0f, 1e-3f);
  EXPECT_NEAR(glm::distance(flower_->GetTransform().Position(), glm::vec3(2.0f, 0.0f, 2.0f)), 0.0f, 1e-5f);
  EXPECT_TRUE(Tween::IsTweening(*flower_));  // the spin goes on for ever
  // The move has ended by now, so it is the endless spin that this call has to end.
  Tween::Stop(*flower_);
  EXPECT_FALSE(Tween::IsTweening(*flower_));
}

TEST_F(TweenTest, APathIsWalkedAtAnEvenPaceFacingTheWayAhead) {
  SceneObject* wolf = harness_.GetEngine().CreateObject("Wolf");
  TweenParams params;
  params.time = 5.0f;
  params.orientToPath = true;
  Tween::MoveAlongPath(*wolf, {{0, 0, 0}, {4, 0, 0}, {4, 0, 4}}, params);
  // The two straight legs add up to 8 units, so an even pace covers about 1.6 in the first second.
  // The bounds below leave slack on both sides of that.
  harness_.Step(2 * kHalfSecond);  // 1 s of 5: a fifth of the way, on the first leg
  const glm::vec3 early = wolf->GetTransform().Position();
  EXPECT_GT(early.x, 1.0f);
  EXPECT_LT(early.x, 2.2f);
  EXPECT_GT(wolf->GetTransform().Forward().x, 0.9f);  // heading along +X
  harness_.Step(8 * kHalfSecond + 1);  // 5 s: at the last waypoint, facing +Z
  EXPECT_NEAR(glm::distance(wolf->GetTransform().Position(), glm::vec3(4, 0, 4)), 0.0f, 1e-4f);
  EXPECT_GT(wolf->GetTransform().Forward().z, 0.9f);
  EXPECT_FALSE(Tween::IsTweening(*wolf));
}

// Turns and lifts its object a little every frame, as a look-at or a level would.
class Mover : public engine::Component {
 public:
  // Each step adds to the pose it reads, so a tween that wrote back a remembered pose would wipe
  // out these changes and the sums in the test would come out short.
  void OnUpdate() override {
    engine::Transform& transform = Object().GetTransform();
    transform.SetLocalRotation(transform.LocalRotation() * glm::angleAxis(0.01f, glm::vec3(0, 1, 0)));
    transform.SetLocalPosition(transform.LocalPosition() + glm::vec3(0.0f, 0.01f, 0.0f));
  }
};

TEST_F(TweenTest, ABobAndASpinOfNothingLeaveThePoseToWhatElseMovesTheObject) {
  flower_->AddComponent<Mover>();
  // Both requests loop, so they are still running during the ten frames checked, yet with an
  // amount of zero they must add nothing.
  Tween::MoveBy(*flower_, TweenParams::FromNamed({{"y", 0.0}, {"easeType", "easeInOutSine"}, {"loopType", "pingPong"}, {"time", 1.0}}));
  Tween::RotateBy(*flower_, TweenParams::FromNamed({{"y", 0.0}, {"easeType", "linear"}, {"loopType", "Loop"}, {"time", 3.0}}));
  harness_.Step(10);
  EXPECT_NEAR(Height(), 0.5f + 10 * 0.01f, 1e-4f);
  const glm::quat expected = glm::angleAxis(0.1f, glm::vec3(0, 1, 0));
  // A quaternion and its negative are the same rotation, hence the absolute value: a dot product
  // of 1 or -1 both mean that the turns match.
  EXPECT_NEAR(std::abs(glm::dot(flower_->GetTransform().LocalRotation(), expected)), 1.0f, 1e-5f);
}

TEST_F(TweenTest, ADestroyedObjectsTweensEndQuietly) {
  Tween::MoveBy(*flower_, TweenParams::FromNamed({{"y", 1.0}, {"looptype", "loop"}}));
  // Capturing starts before the object is destroyed, so a message from the destruction itself
  // would be caught as well. After Destroy the flower_ pointer must not be used.
  engine::LogCapture capture;
  harness_.GetEngine().Destroy(flower_);
  harness_.Step(3);
  EXPECT_EQ(harness_.GetEngine().System<engine::TweenSystem>()->Count(), 0u);
  EXPECT_TRUE(capture.Messages().empty()) << capture.Joined();
}

TEST(TweenNames, LoopAndEaseNamesIgnoreCaseAndUnknownLoopsMeanNone) {
  using engine::LoopType;
  struct Case {
    const char* name;
    LoopType loop;
  };
  const Case loops[] = {{"pingPong", LoopType::PingPong}, {"pingpong", LoopType::PingPong},
                        {"PINGPONG", LoopType::PingPong}, {"Loop", LoopType::Loop},
                        {"none", LoopType::None},         {"bounce", LoopType::None}};
  for (const Case& c : loops) EXPECT_EQ(engine::LoopTypeFromName(c.name), c.loop) << c.name;
  EXPECT_EQ(engine::EaseTypeFromName("EASEINOUTSINE"), engine::EaseType::EaseInOutSine);
  EXPECT_EQ(engine::EaseTypeFromName("wobbly"), std::nullopt);
  for (auto ease : {engine::EaseType::Linear, engine::EaseType::EaseInOutSine, engine::EaseType::EaseInOutQuad,
                    engine::EaseType::EaseOutBack}) {
    // The ends are compared exactly, since an ease that stopped just short of 1 would leave a move
    // just short of its target.
    EXPECT_EQ(engine::Ease(ease, 0.0f), 0.0f);
    EXPECT_EQ(engine::Ease(ease, 1.0f), 1.0f);
    // EaseOutBack overshoots and comes back, so half way through it is already past the end, at
    // about 1.0877. The other three are symmetric and give 0.5.
    EXPECT_NEAR(engine::Ease(ease, 0.5f), ease == engine::EaseType::EaseOutBack ? 1.0877f : 0.5f, 1e-3f);
  }

  engine::LogCapture capture;
  // Three different mistakes: an unknown key, a value of the wrong type and an unknown ease name.
  // Each one logs a warning that quotes the culprit, and the params keep their defaults.
  const auto params = TweenParams::FromNamed({{"tiem", 2.0}, {"time", "slow"}, {"easetype", "wobbly"}});
  EXPECT_EQ(params.time, 1.0f);
  EXPECT_EQ(params.easing, engine::EaseType::Linear);
  EXPECT_TRUE(capture.Contains("'tiem'", engine::LogLevel::Warning));
  EXPECT_TRUE(capture.Contains("'time'", engine::LogLevel::Warning));
  EXPECT_TRUE(capture.Contains("'wobbly'", engine::LogLevel::Warning));
}

}  // namespace
