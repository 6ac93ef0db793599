// The music on the real content: the menu plays its loop from the first frame, the puzzle box
// plays its loop under the bar's sound control, and every story scene's loop is there for its
// level to play.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/audio/audio.h"
#include "engine/harness/harness.h"
#include "engine/scene/scene.h"
#include "game/register.h"

namespace {

#if REDHOOD_MUSIC_RENDERED
constexpr bool kMusicRendered = true;
#else
constexpr bool kMusicRendered = false;
#endif

// The largest jump between neighbouring frames that 99 of 100 steps stay within, and the jump
// from the clip's last frame to its first, on the first channel.
std::pair<float, float> StepsAndSeam(const engine::AudioClip& clip) {
  const auto c = static_cast<std::size_t>(clip.channels);
  const auto frames = static_cast<std::size_t>(clip.FrameCount());
  std::vector<float> steps;
  for (std::size_t f = 1; f < frames; ++f) steps.push_back(std::fabs(clip.samples[f * c] - clip.samples[(f - 1) * c]));
  std::nth_element(steps.begin(), steps.begin() + steps.size() * 99 / 100, steps.end());
  return {steps[steps.size() * 99 / 100], std::fabs(clip.samples[0] - clip.samples[(frames - 1) * c])};
}

void ExpectLoop(const engine::AudioClip& clip) {
  EXPECT_GE(clip.Length(), 30.0f) << clip.path;
  EXPECT_LE(clip.Length(), 60.0f) << clip.path;
  EXPECT_EQ(clip.channels, 2) << clip.path;
  const auto [step, seam] = StepsAndSeam(clip);
  EXPECT_LE(seam, step) << clip.path << ": the loop jumps where it comes round";
  for (int channel = 0; channel < clip.channels; ++channel) {
    EXPECT_LT(std::fabs(clip.samples[static_cast<std::size_t>(channel)]), 0.005f) << clip.path << ": it starts with a click";
  }
}

TEST(Music, TheMenuPlaysItsLoopFromTheFirstFrame) {
  if (!kMusicRendered) GTEST_SKIP() << "fluidsynth was not found at build time: no music made";
  game::RegisterGameComponents();
  engine::Harness harness;
  ASSERT_TRUE(harness.LoadScene("MainMenu"));
  harness.Step();
  auto* music = harness.FindComponent<engine::AudioSource>("MenuMusic");
  ASSERT_NE(music, nullptr);
  ASSERT_NE(music->Clip(), nullptr) << "Audio/Music/MainMenu was not found";
  EXPECT_EQ(music->Clip()->path, "Audio/Music/MainMenu");
  EXPECT_TRUE(music->Loop());
  EXPECT_TRUE(music->IsPlaying());
  ExpectLoop(*music->Clip());
  // Still playing once round the loop.
  harness.RunFor(music->Clip()->Length() + 1.0);
  EXPECT_TRUE(music->IsPlaying());
}

TEST(Music, ThePuzzleBoxPlaysItsLoopUnderTheSoundControl) {
  if (!kMusicRendered) GTEST_SKIP() << "fluidsynth was not found at build time: no music made";
  game::RegisterGameComponents();
  engine::Harness harness;
  ASSERT_TRUE(harness.LoadScene("PuzzleBox"));
  harness.Step();
  engine::SceneObject* sceneAudio = harness.Find("SceneAudio");
  ASSERT_NE(sceneAudio, nullptr);
  auto* music = harness.FindComponent<engine::AudioSource>("SceneAudio/PuzzleBoxMusic");
  ASSERT_NE(music, nullptr);
  ASSERT_NE(music->Clip(), nullptr);
  EXPECT_TRUE(music->IsPlaying());
  EXPECT_TRUE(harness.PressButton("SoundButton"));
  harness.Step();
  EXPECT_TRUE(music->Mute());
}

TEST(Music, EveryStoryScenesLoopIsThereForItsLevel) {
  if (!kMusicRendered) GTEST_SKIP() << "fluidsynth was not found at build time: no music made";
  engine::Harness harness;
  for (const char* scene : {"SceneOne", "SceneTwo", "SceneThree", "SceneFour", "SceneFive", "SceneSix"}) {
    const std::string path = std::string("Audio/Music/") + scene;
    auto clip = engine::Resources::Load<engine::AudioClip>(path);
    ASSERT_NE(clip, nullptr) << path;
    ExpectLoop(*clip);
  }
}

}  // namespace
