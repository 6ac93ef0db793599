// Steps a child takes in every story scene, for the playthroughs of the real content: the AR
// back-end decided as the real start decides it, the phone held over the table and the ring
// tapped to place the diorama, taps on what the child sees, and presses of the in-level bar
// (pause and resume, repeat, skip) with what each must do.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/audio/audio.h"
#include "engine/camera/camera.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/harness/harness.h"
#include "engine/l10n/l10n.h"
#include "engine/physics/physics.h"
#include "game/ar/ar_capabilities.h"
#include "game/ar/ar_object_placement_manager.h"
#include "game/dialogue/dialogue_system.h"
#include "game/shell/level_progress_manager.h"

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

// The story scene `scene` opened as the real start opens it and placed on the table.
inline void OpenOnTheTable(engine::Harness& harness, std::string_view scene) {
  BootPlatformAR(harness);
  ASSERT_TRUE(harness.LoadScene(scene));
  PlaceOnTheTable(harness);
}

// Nothing went wrong on the way.
inline void ExpectNoErrors(const engine::LogCapture& log) {
  for (const engine::LogMessage& message : log.Messages()) {
    EXPECT_LT(message.level, engine::LogLevel::Error) << message.text;
  }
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

// The camera audio, through which every voice of a story scene speaks.
inline engine::AudioSource& CameraAudio(engine::Harness& harness) {
  return *harness.FindComponent<engine::AudioSource>("CameraTracker");
}

// The phrase the camera audio is set to say ("DialogueLine2", "LocalizedLevelTaskAudio").
inline std::string CameraTerm(engine::Harness& harness) {
  const auto* localized = harness.FindComponent<engine::LocalizedAudio>("CameraTracker");
  return localized != nullptr ? localized->Term() : std::string();
}

inline bool Shown(engine::Harness& harness, std::string_view path) {
  const engine::SceneObject* object = harness.Find(path);
  return object != nullptr && object->ActiveInHierarchy();
}

// Waits for the camera audio to fall silent and for the bar to see it (repeat is pressable only
// then).
inline void WaitForSilence(engine::Harness& harness, double limitSeconds) {
  ASSERT_TRUE(harness.RunUntil([&] { return !CameraAudio(harness).IsPlayingOrPaused(); }, limitSeconds));
  harness.Step();
}

// The bar's pause pressed while a voice plays: the game stops (time scale 0), the pause screen
// covers the bar, and for three seconds the voice stays paused where it was and `held` stays
// true; resume lets the voice and the game go on.
inline void PauseAndResumeDuringAVoice(engine::Harness& harness, const std::function<bool()>& held) {
  engine::AudioSource& voice = CameraAudio(harness);
  ASSERT_TRUE(voice.IsPlaying()) << "no voice is playing to pause";
  const std::string term = CameraTerm(harness);
  const double gameTime = harness.GetEngine().Time();
  ASSERT_TRUE(harness.PressButton("PauseButton"));
  EXPECT_EQ(harness.GetEngine().TimeScale(), 0.0f);
  EXPECT_TRUE(Shown(harness, "GamePausedBackground"));
  EXPECT_FALSE(Shown(harness, "UIBarOutline"));
  for (int tenth = 0; tenth < 30; ++tenth) {
    harness.RunFor(0.1);
    ASSERT_TRUE(held()) << "the game went on " << tenth * 0.1 << " s into the pause";
  }
  EXPECT_TRUE(voice.IsPaused());
  EXPECT_EQ(CameraTerm(harness), term);
  EXPECT_NEAR(harness.GetEngine().Time(), gameTime, 0.1) << "game time stands still";
  ASSERT_TRUE(harness.PressButton("ResumeButton"));
  EXPECT_EQ(harness.GetEngine().TimeScale(), 1.0f);
  EXPECT_FALSE(Shown(harness, "GamePausedBackground"));
  EXPECT_TRUE(Shown(harness, "UIBarOutline"));
  EXPECT_TRUE(voice.IsPlaying());
  EXPECT_EQ(CameraTerm(harness), term);
}

// A line of the dialogue played to its end while the game runs: the turn has passed.
inline void HearTheLineOut(engine::Harness& harness, const game::DialogueSystem& dialogue) {
  ASSERT_TRUE(harness.RunUntil([&] { return dialogue.waitingForNextInteraction; }, 20.0));
}

// Between lines, the bar's repeat plays the last line again by its own speaker, and the turn
// comes back to whoever had it.
inline void RepeatTheLastLine(engine::Harness& harness, const game::DialogueSystem& dialogue) {
  ASSERT_TRUE(dialogue.waitingForNextInteraction);
  const int line = dialogue.lineNumber;
  ASSERT_GT(line, 0);
  const engine::SceneObject* lastSpeaker = dialogue.otherSpeaker.Get();
  const engine::SceneObject* nextSpeaker = dialogue.currentSpeaker.Get();
  WaitForSilence(harness, 10.0);
  ASSERT_TRUE(harness.PressButton("RepeatButton"));
  EXPECT_FALSE(dialogue.waitingForNextInteraction) << "the line plays again";
  EXPECT_EQ(dialogue.lineNumber, line - 1);
  EXPECT_EQ(dialogue.currentSpeaker.Get(), lastSpeaker);
  EXPECT_EQ(CameraTerm(harness), "DialogueLine" + std::to_string(line));
  EXPECT_TRUE(CameraAudio(harness).IsPlaying());
  HearTheLineOut(harness, dialogue);
  EXPECT_EQ(dialogue.lineNumber, line);
  EXPECT_EQ(dialogue.currentSpeaker.Get(), nextSpeaker);
}

// The bar's skip in the middle of the dialogue: the dialogue ends there and the scene stays.
inline void SkipTheDialogue(engine::Harness& harness, const game::DialogueSystem& dialogue) {
  const std::string scene = harness.ActiveSceneName();
  ASSERT_TRUE(dialogue.Enabled());
  ASSERT_TRUE(harness.PressButton("SkipButton"));
  EXPECT_FALSE(dialogue.Enabled());
  harness.Step();
  EXPECT_EQ(harness.ActiveSceneName(), scene);
  EXPECT_FALSE(game::LevelProgressManager::NextLevel.has_value()) << "the dialogue's skip leaves nothing";
}

// `button` (the bar's skip, or the win screen's next) pressed once the dialogue is over: the
// story goes on to `nextScene` through the transition scene that shows its intro.
inline void SkipToTheNextScene(engine::Harness& harness, std::string_view button, const std::string& nextScene) {
  ASSERT_TRUE(harness.PressButton(button));
  EXPECT_EQ(game::LevelProgressManager::NextLevel.value_or(""), nextScene);
  EXPECT_TRUE(harness.RunUntilScene("LevelTransitionScene", 5.0));
  game::LevelProgressManager::NextLevel.reset();
}

}  // namespace story_steps
