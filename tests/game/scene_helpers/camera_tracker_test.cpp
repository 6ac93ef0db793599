/*
 * Steps a small scene through the engine harness and checks how the tracker closes on the object
 * tagged MainCamera: the share of the way covered per frame, the jump on long frames, and the
 * change to another camera. Each test loads the same scene text into a harness of its own and
 * reads the position back after a known stretch of frames.
 */
#include "game/scene_helpers/camera_tracker.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "engine/camera/camera.h"
#include "engine/harness/harness.h"
#include "game/register.h"

namespace game {
namespace {

// The camera has no position of its own and sits at the origin, so the tracker starts 6 units away
// and its first sixth is exactly 1 unit. Its 30 degree turn differs from the camera's, so a copied
// rotation would show.
constexpr const char* kScene = R"(scene: TrackerTest
objects:
  - name: Main Camera
    tag: MainCamera
    components:
      - type: Camera
  - name: CameraTracker
    position: [6, 0, 0]
    rotation: [0, 30, 0]
    components:
      - type: CameraTracker
)";

glm::vec3 TrackerPosition(engine::Harness& harness) {
  return harness.Find("CameraTracker")->GetTransform().Position();
}

TEST(CameraTracker, ClosesFiveTimesTheFrameTimeOfTheDistanceEachFrameAndLeavesTheRotation) {
  RegisterGameComponents();
  engine::Harness harness;  // 1/30 s frames: a sixth of the way each
  ASSERT_TRUE(harness.LoadSceneText(kScene, "TrackerTest.yaml"));
  const glm::quat rotation = harness.Find("CameraTracker")->GetTransform().Rotation();
  harness.Step();
  EXPECT_NEAR(TrackerPosition(harness).x, 5.0f, 1e-4f);
  harness.Step();
  // Each step takes a sixth of what is left, not of the first distance: 6 becomes 5, then 25/6,
  // about 4.167.
  EXPECT_NEAR(TrackerPosition(harness).x, 5.0f * 5.0f / 6.0f, 1e-4f);
  // The camera moves on: the tracker heads for where it is now.
  harness.Find("Main Camera")->GetTransform().SetPosition({0.0f, 0.0f, 6.0f});
  const glm::vec3 before = TrackerPosition(harness);
  harness.Step();
  // The step runs straight towards the camera, so the distance shrinks to 5/6 whatever the
  // direction.
  EXPECT_NEAR(glm::distance(TrackerPosition(harness), glm::vec3(0, 0, 6)),
              glm::distance(before, glm::vec3(0, 0, 6)) * 5.0f / 6.0f, 1e-4f);
  EXPECT_EQ(harness.Find("CameraTracker")->GetTransform().Rotation(), rotation);
}

TEST(CameraTracker, SnapsOntoTheCameraOnAFrameOfAFifthOfASecondOrMore) {
  RegisterGameComponents();
  engine::HarnessOptions options;
  options.frameSeconds = 0.2;
  engine::Harness harness(options);
  ASSERT_TRUE(harness.LoadSceneText(kScene, "TrackerTest.yaml"));
  harness.Step();
  // Five times 0.2 s is 1, the whole distance, so the match is exact.
  EXPECT_EQ(TrackerPosition(harness), glm::vec3(0.0f));
}

TEST(CameraTracker, FollowsTheCameraThatTakesOverWhenTheFirstIsGone) {
  RegisterGameComponents();
  engine::Harness harness;
  ASSERT_TRUE(harness.LoadSceneText(kScene, "TrackerTest.yaml"));
  harness.Step();
  harness.GetEngine().Destroy(harness.Find("Main Camera"));
  harness.Step();  // no camera: the tracker stays
  const glm::vec3 stayed = TrackerPosition(harness);
  harness.Step();
  EXPECT_EQ(TrackerPosition(harness), stayed);
  engine::SceneObject* second = harness.GetEngine().CreateObject("AR Camera");
  second->SetTag("MainCamera");
  second->GetTransform().SetPosition({0.0f, 3.0f, 0.0f});
  second->AddComponent<engine::Camera>();
  // 90 frames leave (5/6)^90 of the distance, under a millionth, well inside the tolerance.
  harness.RunFor(3.0);
  EXPECT_NEAR(glm::distance(TrackerPosition(harness), glm::vec3(0, 3, 0)), 0.0f, 1e-3f);
}

}  // namespace
}  // namespace game
