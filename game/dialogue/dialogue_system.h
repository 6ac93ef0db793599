// DialogueSystem: the turn-taking exchange between the two characters of a story scene.
//
// When its scene has loaded it copies the scene's dialogue lines out of the localisation table.
// A tap on the character whose turn it is plays the next line: the voice on the camera audio,
// the text typed into "DialogueText", a talk animation, and the speech markers above the two
// characters. The turn then passes to the other character. After the last line of the dialogue
// phase (as many lines as `dialogueAudioListBG` holds clips) the component switches itself off
// and switches on the level logic component named by `levelLogicScriptName` on its own object.
// Level logic components start further lines themselves, and the button bar repeats a line or
// skips the dialogue through it.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/registry.h"
#include "engine/scene/scene.h"

namespace engine {
class Animator;
class AudioSource;
struct AudioClip;
class Text;
}  // namespace engine

namespace game {

class DialogueSystem : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<DialogueSystem>& type);

  // The scene's dialogue lines in order (index = line number from 0); a line whose key has no
  // text is none. Filled when the scene has loaded, never cleared.
  std::vector<std::optional<std::string>> textList;
  // Only its length is used: the number of lines of the dialogue phase.
  std::vector<std::shared_ptr<engine::AudioClip>> dialogueAudioListBG;
  engine::Ref<engine::SceneObject> currentSpeaker;
  engine::Ref<engine::SceneObject> otherSpeaker;
  // The registered type name of the level logic component enabled when the dialogue ends.
  std::string levelLogicScriptName;
  // The next line to play; equals the number of lines completed.
  std::int32_t lineNumber = 0;
  engine::Ref<engine::Text> dialogueTextbox;
  engine::Ref<engine::AudioSource> cameraAudio;
  // True between lines, when a tap may start the next one.
  bool waitingForNextInteraction = true;

  // Whether no line of this dialogue is playing, whoever started it: false from the start of a
  // line until its end step has run (also in the frame after its voice has ended), true again
  // once it ended or was stopped. Levels that play further lines wait for it, so that a line
  // never starts over another.
  bool IsBetweenLines() const { return linesPlaying_ == 0; }

  // Loads the lines of the scene that has just loaded (appending to `textList`).
  void OnLevelFinishedLoading(const engine::SceneInfo& scene, engine::LoadSceneMode mode);

  // The routine that plays line `lineNumber`: start it on a component of your choice (it then
  // belongs to that component). `speakerAnimationName` is the one talk parameter to switch on;
  // none picks one of the speaker's "Talk…" parameters at random.
  engine::Routine ExecuteDialogueLine(std::optional<std::string> speakerAnimationName = std::nullopt);

  // Plays the last completed line again (or restarts the one playing), by its speaker.
  void RepeatText();
  // Ends the dialogue phase and hands over to the level logic component. Does nothing once the
  // component is disabled.
  void EndDialogue();
  void SwitchSpeaker();
  // While a line plays only the speaker's marker shows, with its speaking icon; between lines
  // only the marker of the character to tap next shows, with its tap-me icon.
  void SwitchPointerSprite(bool isSpeaking);
  // The first direct child of `speaker` named "DialogueMarker", or nullptr.
  static engine::SceneObject* FindDialogeMarkerForSpeaker(engine::SceneObject* speaker);
  // The animator's parameter names that begin with "Talk", in parameter order, whatever their
  // type. Empty for no animator.
  static std::vector<std::string> GetTalkAnimationNamesForSpeaker(engine::Animator* speakerAnimator);

  // The routine name under which taps, repeats and the by-name message start lines on this
  // component.
  static constexpr const char* kLineRoutineName = "ExecuteDialogueLine";

 protected:
  void OnCreate() override;
  void OnUpdate() override;
  void OnDestroy() override;

 private:
  void StartLineOnSelf(std::optional<std::string> speakerAnimationName = std::nullopt);
  // The by-name message "ExecuteDialogueLine" (a level hands over to the dialogue this way):
  // starts the next line on this component, with that talk parameter, or a random one for "".
  void ExecuteDialogueLineMessage(std::string speakerAnimationName);

  std::uint64_t sceneLoadedToken_ = 0;
  // The line routines now running, counted by a guard each one holds, so that a line stopped
  // midway (a skip, a repeat) counts off too.
  int linesPlaying_ = 0;
};

}  // namespace game
