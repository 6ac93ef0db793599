// LevelFourLogic: the questions to the disguised wolf in SceneFour.
//
// When the dialogue hands over, the child taps the wolf, then in turn the girl and one piece of
// the wolf's disguise (hat, glasses, hands, teeth). Each tap plays the next line of the scene's
// dialogue through the dialogue system, with a talk animation of this level's choosing; a hint
// icon shows the piece to tap next, and a tapped piece vanishes. The ninth tap, on the teeth,
// plays the last line and ends the level with the outro.
//
// A tap counts only while the camera audio is silent (a paused voice has not ended), the game
// is not paused and the dialogue system is between lines, so no line starts over another, not
// even in the frame between a voice's end and its line's end. Taps after the ninth do nothing.
//
// Sits on the scene's DialogueSystem object, disabled until the dialogue enables it. Broken
// content (a missing disguise piece or one without a collider, a missing icon sprite or icon
// image, no wolf or girl) is logged as an error naming the object and the scene; a missing or
// untappable piece's turn then goes to the wolf, so the child can still finish the scene.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/registry.h"

namespace engine {
class AudioSource;
class Image;
class SceneObject;
struct Texture;
}  // namespace engine

namespace game {

class DialogueSystem;

class LevelFourLogic : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<LevelFourLogic>& type);

  // The number of taps of the level; the last one ends it.
  static constexpr std::int32_t LAST_TAP = 9;

  // Set in the scene.
  engine::Ref<engine::SceneObject> wolf;
  engine::Ref<engine::SceneObject> rRH;
  // The object whose tag a tap must hit next.
  engine::Ref<engine::SceneObject> currentGameObject;
  // The four disguise pieces, each with a collider on itself and a tag of its own.
  engine::Ref<engine::SceneObject> hat;
  engine::Ref<engine::SceneObject> glasses;
  engine::Ref<engine::SceneObject> hands;
  engine::Ref<engine::SceneObject> teeth;
  // Taps accepted so far (not the dialogue system's line number).
  std::int32_t lineNumber = 0;

  // Found on the first frame.
  engine::Ref<engine::AudioSource> cameraAudio;  // "CameraTracker"
  engine::Ref<DialogueSystem> dialogueSystem;    // on this object
  // After tap k: the object to tap next, the icon to show (none: hidden), and the talk
  // animation of the line that tap k plays.
  std::map<std::int32_t, engine::Ref<engine::SceneObject>> lineNumberToGOMap;
  std::map<std::int32_t, std::shared_ptr<engine::Texture>> lineNumberToIconSpriteMap;
  std::map<std::int32_t, std::string> lineNumberToTalkAnimationMap;

  // Set in the scene: the hint icon and the pictures of the four pieces.
  engine::Ref<engine::Image> icon;
  std::shared_ptr<engine::Texture> hatS;
  std::shared_ptr<engine::Texture> glassesS;
  std::shared_ptr<engine::Texture> handsS;
  std::shared_ptr<engine::Texture> teethS;

 protected:
  void OnStart() override;
  void OnUpdate() override;

 private:
  // Whether a tap may be taken now: no voice, no pause, no line playing.
  bool ReadyForTap() const;
  // Handles an accepted tap on the object of `currentGameObject`'s tag.
  void AcceptTap();
  void BuildMaps();
  // Logs the scene's broken content, each problem naming the object and the scene.
  void CheckContent() const;
  // The object to tap for `piece`: the piece itself, or the wolf when it is missing or has no
  // collider of its own.
  engine::Ref<engine::SceneObject> TurnFor(const engine::Ref<engine::SceneObject>& piece) const;
  void ShowIcon(const std::shared_ptr<engine::Texture>& sprite);
};

}  // namespace game
