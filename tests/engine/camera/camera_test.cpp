// The camera: main-camera lookup, screen rays, projections and the frustum box test.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/camera/camera.h"
#include "engine/core/input.h"
#include "engine/harness/harness.h"

namespace {

using engine::Bounds;
using engine::Camera;
using engine::Harness;

// The order matters. The first object has a camera but no tag and the second has the tag but a
// disabled camera, so Phone is the first to qualify and Spare takes over only when Phone is
// hidden. Phone's turned and shifted pose keeps the projection tests from passing by symmetry.
constexpr const char* kCameras = R"(
scene: Cameras
objects:
  - name: Untagged
    components: [{type: Camera}]
  - name: Switched off
    tag: MainCamera
    components: [{type: Camera, enabled: false}]
  - name: Phone
    tag: MainCamera
    position: [1, 2, -3]
    rotation: [20, 35, 0]
    components: [{type: Camera, fieldOfView: 50, nearClipPlane: 0.1, farClipPlane: 50}]
  - name: Spare
    tag: MainCamera
    components: [{type: Camera}]
)";

void ExpectNear(glm::vec3 actual, glm::vec3 expected, float tolerance = 1e-3f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

TEST(Camera, MainIsTheFirstEnabledCameraOnAnActiveObjectTaggedMainCamera) {
  Harness harness;
  ASSERT_TRUE(harness.LoadSceneText(kCameras));
  ASSERT_NE(Camera::Main(), nullptr);
  EXPECT_EQ(Camera::Main()->Object().Name(), "Phone");
  harness.Find("Phone")->SetActive(false);
  EXPECT_EQ(Camera::Main()->Object().Name(), "Spare");
  // Phone is already hidden and this disables the last usable camera, so the lookup gives null and
  // does not fall back to the untagged one.
  harness.Find("Spare")->GetComponent<Camera>()->SetEnabled(false);
  EXPECT_EQ(Camera::Main(), nullptr);
}

TEST(Camera, TheRayThroughTheScreenCentreRunsAlongTheCameraForward) {
  Harness harness;
  ASSERT_TRUE(harness.LoadSceneText(kCameras));
  const Camera& camera = *Camera::Main();
  const auto& transform = camera.GetTransform();
  // The harness screen is 1280 by 720, so this is its centre.
  const engine::Ray ray = camera.ScreenPointToRay({640.0f, 360.0f});
  ExpectNear(ray.direction, transform.Forward(), 1e-4f);
  // Rays start on the near plane, not at the camera itself, hence the step of 0.1 along forward,
  // the scene's nearClipPlane.
  ExpectNear(ray.origin, transform.Position() + transform.Forward() * 0.1f, 1e-4f);
  // The viewport centre is the screen centre.
  ExpectNear(camera.ViewportToScreenPoint({0.5f, 0.5f, 0.0f}), {640.0f, 360.0f, 0.0f});
  // The top right corner: the ray leans right and up by the half field of view.
  const engine::Ray corner = camera.ScreenPointToRay({1280.0f, 720.0f});
  // Undoing the camera's rotation puts the direction in camera space, where x / z and y / z are
  // the tangents of its horizontal and vertical angles.
  const glm::vec3 local = glm::inverse(transform.Rotation()) * corner.direction;
  // The field of view of 50 degrees is vertical, so the top edge lies 25 degrees up, a tangent of
  // about 0.466. The width follows from the aspect ratio: 0.466 * 1280 / 720 is about 0.829.
  EXPECT_NEAR(local.y / local.z, std::tan(glm::radians(25.0f)), 1e-4f);
  EXPECT_NEAR(local.x / local.z, std::tan(glm::radians(25.0f)) * 1280.0f / 720.0f, 1e-4f);
}

TEST(Camera, ProjectedPointsComeBackAndAgreeWithTheMatrices) {
  Harness harness;
  ASSERT_TRUE(harness.LoadSceneText(kCameras));
  const Camera& camera = *Camera::Main();
  const auto& transform = camera.GetTransform();
  const glm::mat4 viewProjection = camera.ViewProjectionMatrix();
  for (glm::vec3 local : {glm::vec3(0, 0, 5), glm::vec3(-1.5f, 0.7f, 3), glm::vec3(2, -1, 20)}) {
    const glm::vec3 world = transform.TransformPoint(local);
    const glm::vec3 screen = camera.WorldToScreenPoint(world);
    // The third screen component is the depth along the camera's forward axis in world units.
    // ScreenToWorldPoint needs it to find the way back, since a pixel alone fixes only a ray.
    EXPECT_NEAR(screen.z, local.z, 1e-3f);
    ExpectNear(camera.ScreenToWorldPoint(screen), world);
    // The renderer's matrices put the point at the same pixel.
    const glm::vec4 clip = viewProjection * glm::vec4(world, 1.0f);
    // Dividing by w gives a range of -1 to 1, which is moved to 0 to 1 and scaled to pixels. The y
    // line does the same without a flip, so screen y grows upwards from the bottom.
    EXPECT_NEAR((clip.x / clip.w * 0.5f + 0.5f) * 1280.0f, screen.x, 0.05f);
    EXPECT_NEAR((clip.y / clip.w * 0.5f + 0.5f) * 720.0f, screen.y, 0.05f);
    const glm::vec3 viewport = camera.WorldToViewportPoint(world);
    ExpectNear(camera.ViewportToScreenPoint(viewport), screen, 1e-2f);
  }
  // A point to the camera's right lands right of the centre; one behind has negative depth.
  EXPECT_GT(camera.WorldToScreenPoint(transform.TransformPoint({1, 0, 5})).x, 640.0f);
  EXPECT_LT(camera.WorldToScreenPoint(transform.TransformPoint({0, 0, -5})).z, 0.0f);
}

TEST(Camera, FrustumBoxTest) {
  Harness harness;
  ASSERT_TRUE(harness.LoadSceneText(R"(
scene: Frustum
objects:
  - name: Camera
    tag: MainCamera
    components: [{type: Camera, fieldOfView: 60, nearClipPlane: 0.1, farClipPlane: 100}]
)"));
  const auto planes = Camera::Main()->FrustumPlanes();
  // Every plane faces inward: the point straight ahead is on the positive side of all six.
  for (const auto& plane : planes) EXPECT_GT(plane.GetDistanceToPoint({0, 0, 10}), 0.0f);
  struct Case {
    const char* what;
    Bounds box;
    bool visible;
  };
  // Half the height at depth 10 is 10 * tan 30°, about 5.77, and the aspect ratio widens it to
  // about 10.26.
  const float edge = 10.0f * std::tan(glm::radians(30.0f)) * 1280.0f / 720.0f;  // x of the right edge at z 10
  // Unit boxes reach 0.5 from their centres, so one centred on the edge is half inside, while one
  // 2 further right starts at about 11.76, beyond the edge even at its far face, where that is
  // about 10.78. The box at 102 starts at 101.5, past the far plane at 100. The flat footprint has
  // no height and must still count as visible.
  const Case cases[] = {
      {"ahead", Bounds::FromCenterSize({0, 0, 10}, {1, 1, 1}), true},
      {"flat footprint ahead", Bounds::FromCenterSize({0, -1, 4}, {0.5f, 0, 0.5f}), true},
      {"behind", Bounds::FromCenterSize({0, 0, -10}, {1, 1, 1}), false},
      {"crossing the right edge", Bounds::FromCenterSize({edge, 0, 10}, {1, 1, 1}), true},
      {"right of the edge", Bounds::FromCenterSize({edge + 2.0f, 0, 10}, {1, 1, 1}), false},
      {"beyond the far plane", Bounds::FromCenterSize({0, 0, 102}, {1, 1, 1}), false},
      {"around the camera", Bounds::FromCenterSize({0, 0, 0}, {1, 1, 1}), true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Camera::TestPlanesAABB(planes, c.box), c.visible) << c.what;
  }
}

}  // namespace
