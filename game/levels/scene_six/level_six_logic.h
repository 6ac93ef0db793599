// LevelSixLogic: the closing exchange and the dance of SceneSix, the story's last scene.
//
// When the dialogue hands over, the child taps the hunter once and then the girl three times;
// each tap plays the next line of the scene's dialogue through the dialogue system, the first
// with the speaker's "Gesture", the others with "Talk". The girl's speech marker keeps showing
// over the hunter's turns, since she is the one to tap; after the third tap the grandmother and
// the girl turn towards their look-at targets, and the fourth completes the level (once its line
// has ended no marker shows, for nothing is left to tap). The bar's outro and closing sequence
// follow, leaving the dance button bound to Dance.
//
// A tap counts only while the game runs, no voice plays and the dialogue is between lines, so
// no line ever starts over another (a tap in the frame between a voice's end and its line's
// end is ignored, not kept for later). Sits on the scene's DialogueSystem object, disabled
// until the dialogue's end enables it. Broken content (a character, its marker, animator or
// look-at missing, the dialogue system or the camera audio missing) is logged as an error
// naming the object and the scene on the first frame; the level then plays on as best it can.
#pragma once

#include <cstdint>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/registry.h"
#include "engine/core/routine.h"

namespace engine {
class AudioSource;
class SceneObject;
}  // namespace engine

namespace game {

class DialogueSystem;

class LevelSixLogic : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<LevelSixLogic>& type);

  // The taps of the closing exchange; the last one completes the level.
  static constexpr std::int32_t TAPS = 4;

  // Set in the scene.
  engine::Ref<engine::SceneObject> Hunter;
  engine::Ref<engine::SceneObject> Grandmother;
  engine::Ref<engine::SceneObject> LittleRedRidingHood;

  // Working state.
  // Taps accepted so far; independent of the dialogue's own line count.
  std::int32_t lineNumber = 0;
  // The character a tap must hit (by tag): the hunter at first, then the girl.
  engine::Ref<engine::SceneObject> currentGameObject;

  // Found on the first frame.
  engine::Ref<engine::AudioSource> cameraAudio;  // "CameraTracker"
  engine::Ref<DialogueSystem> dialogueSystem;    // on this object

  // The dance control: sets all three characters dancing, for good. Any time, any number of
  // times.
  void Dance();

 protected:
  void OnStart() override;
  void OnUpdate() override;

 private:
  // Whether a tap now may start the next line: running, no voice, no line playing.
  bool ReadyForTap() const;
  void AcceptTap();
  // Keeps the girl's marker shown once the turn has passed to the hunter.
  engine::Routine ResetDialogueSpeaker();
  // Once the last line has ended, no speech marker shows: nothing is left to tap.
  engine::Routine HideMarkersAfterLastLine();
  void CheckContent() const;
};

}  // namespace game
