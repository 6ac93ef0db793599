// Steps a child takes in every story scene, for the playthroughs of the real content: the AR
// back-end decided as the real start decides it, the phone held over the table and the ring
// tapped to place the diorama, and taps on what the child sees.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/camera/camera.h"
#include "engine/core/input.h"
#include "engine/harness/harness.h"
#include "engine/l10n/l10n.h"
#include "engine/physics/physics.h"
#include "game/ar/ar_capabilities.h"
#include "game/ar/ar_object_placement_manager.h"

namespace story_steps {

// The platform AR back-end decided as the real start does, from a scene that runs before the story.
inline void BootPlatformAR(engine::Harness& harness) {
  ASSERT_TRUE(harness.LoadSceneText("scene: Boot\nobjects:\n  - name: ARBackEnd\n    components:\n"
                                    "      - type: ARCapabilities\n        OverwriteARPlatform: AR_FOUNDATION\n",
                                    "Boot.yaml"));
  ASSERT_TRUE(harness.RunUntil([] { return game::ARCapabilities::Instance() && game::ARCapabilities::Instance()->Ready(); }, 5.0));
}

// Holds the phone over the table, finds it and taps the ring: the diorama stands there.
inline void PlaceOnTheTable(engine::Harness& harness) {
  harness.Step();  // the placement's first frame puts the phone at the session's origin
  engine::Camera* camera = engine::Camera::Main();
  ASSERT_NE(camera, nullptr);
  camera->GetTransform().SetPosition({0.0f, -0.2f, 0.55f});
  camera->GetTransform().SetLocalEulerAngles({45.0f, 0.0f, 0.0f});
  ASSERT_TRUE(harness.RunUntil([&] { return harness.Find("PlacementIndicator")->ActiveSelf(); }, 3.0));
  harness.PressAt({engine::Screen::Width() * 0.5f, engine::Screen::Height() * 0.5f});
  auto* placement = harness.FindComponent<game::ARObjectPlacementManager>("ARPlacement");
  ASSERT_NE(placement, nullptr);
  ASSERT_TRUE(placement->ObjectPlaced());
}

// Where a child's tap lands on `object` (its collider's middle on the screen, when the ray
// through it hits nothing in front of it); none when it is out of view or hidden behind another.
inline std::optional<glm::vec2> Reachable(const engine::SceneObject& object) {
  const auto point = engine::TapPointFor(object);
  if (!point) return std::nullopt;
  engine::RaycastHit hit;
  if (!engine::Physics::Raycast(engine::Camera::Main()->ScreenPointToRay(*point), hit, 9999.0f)) return std::nullopt;
  if (hit.object != &object) return std::nullopt;
  return point;
}

// Taps `object` where the child sees it; false when the child cannot reach it.
inline bool Tap(engine::Harness& harness, const engine::SceneObject& object) {
  const auto point = Reachable(object);
  if (!point) return false;
  harness.PressAt(*point);
  return true;
}

// Every key has a phrase in the current language: the texts (those starting with `textStem`) a
// non-empty text, the others a voice that was made and found.
inline void ExpectPhrases(const std::vector<std::string>& keys, const std::string& textStem) {
  for (const std::string& key : keys) {
    ASSERT_NE(engine::Localization::FindPhrase(key), nullptr) << key;
    if (key.starts_with(textStem)) {
      const auto text = engine::Localization::GetText(key);
      ASSERT_TRUE(text.has_value()) << key;
      EXPECT_FALSE(text->empty()) << key;
    } else {
      EXPECT_NE(engine::Localization::GetAudioClip(key), nullptr) << key << ": its voice was not made or not found";
    }
  }
}

}  // namespace story_steps
