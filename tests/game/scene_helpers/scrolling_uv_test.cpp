/*
 * Runs three scrolling objects, one complete and two lacking something, and compares each
 * component's running offset with what reaches the material. The offset grows with game time on
 * its own, and it is copied to the material only while there is an enabled renderer with the
 * chosen material.
 */
#include "game/scene_helpers/scrolling_uv.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/graphics/graphics.h"
#include "engine/harness/harness.h"
#include "game/register.h"

namespace game {
namespace {

// Brook is the working case. Sky asks for material 1 but has only material 0, and Mist has no
// renderer at all; both keep the default rate.
constexpr const char* kScene = R"(scene: ScrollTest
objects:
  - name: Brook
    components:
      - type: MeshRenderer
        mesh: plane
        materials:
          - color: [0.3, 0.5, 0.9, 1]
      - type: ScrollingUV
        uvAnimationRate: [0.3, -0.6]
  - name: Sky
    components:
      - type: MeshRenderer
        mesh: plane
      - type: ScrollingUV
        materialIndex: 1
  - name: Mist
    components:
      - type: ScrollingUV
)";

TEST(ScrollingUV, OffsetsTheMaterialByRateTimesTimeAndKeepsCountingWhileTheRendererIsOff) {
  RegisterGameComponents();
  engine::LogCapture quiet;
  engine::Harness harness;
  ASSERT_TRUE(harness.LoadSceneText(kScene, "ScrollTest.yaml"));
  auto* renderer = harness.FindComponent<engine::MeshRenderer>("Brook");
  auto* scroll = harness.FindComponent<ScrollingUV>("Brook");
  harness.Step(30);  // one second of frames
  EXPECT_NEAR(scroll->uvOffset.x, 0.3f, 1e-4f);
  EXPECT_NEAR(scroll->uvOffset.y, -0.6f, 1e-4f);
  EXPECT_EQ(renderer->GetMaterial(0)->textureOffset, scroll->uvOffset);
  renderer->SetEnabled(false);
  // Copied by value, so the later comparison is with the offset at the moment the renderer went
  // off.
  const glm::vec2 shown = renderer->GetMaterial(0)->textureOffset;
  harness.Step(60);
  EXPECT_EQ(renderer->GetMaterial(0)->textureOffset, shown);
  EXPECT_NEAR(scroll->uvOffset.x, 0.9f, 1e-4f);  // never wrapped
  renderer->SetEnabled(true);
  harness.Step();
  // The material jumps to the full count on the first frame back; it does not resume from the
  // offset it was left with.
  EXPECT_EQ(renderer->GetMaterial(0)->textureOffset, scroll->uvOffset);
}

TEST(ScrollingUV, NoRendererOrAMaterialOutOfRangeIsLoggedOnceAndChangesNothing) {
  RegisterGameComponents();
  // Capturing starts before the load, so errors raised while loading would be counted too.
  engine::LogCapture capture;
  engine::Harness harness;
  ASSERT_TRUE(harness.LoadSceneText(kScene, "ScrollTest.yaml"));
  harness.Step(20);
  EXPECT_TRUE(capture.Contains("ScrollTest: ScrollingUV on 'Mist' has no mesh renderer", engine::LogLevel::Error));
  EXPECT_TRUE(capture.Contains("ScrollTest: ScrollingUV on 'Sky': material 1 is out of range", engine::LogLevel::Error));
  int errors = 0;
  for (const auto& message : capture.Messages()) errors += message.level == engine::LogLevel::Error;
  // One error each for Mist and Sky over 20 frames; logging on each frame would give 40.
  EXPECT_EQ(errors, 2);
  EXPECT_EQ(harness.FindComponent<engine::MeshRenderer>("Sky")->GetMaterial(0)->textureOffset, glm::vec2(0.0f));
  // 20 frames are about 0.67 s, so the count runs on even with no renderer to show it.
  EXPECT_GT(harness.FindComponent<ScrollingUV>("Mist")->uvOffset.x, 0.6f);
}

}  // namespace
}  // namespace game
