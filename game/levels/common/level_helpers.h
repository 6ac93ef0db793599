// What the story levels share: the tap ray every level casts, task texts typed out one
// character at a time, keys set on localised components, and the bar controls a level adds its
// own handlers to.
//
// Every helper takes objects that may be missing (content that lacks them) and then does
// nothing, so a level's step on a missing object is a step that does nothing.
// Depends on the engine's services and the dialogue's bar; never on one particular level.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/routine.h"

namespace engine {
class Animator;
class AudioSource;
struct AudioClip;
class SceneObject;
class Text;
}  // namespace engine

namespace game::levels {

// Seconds of game time per character of a typed task text.
inline constexpr double kTaskTypingStep = 0.05;

// The object whose collider the primary pointer went down on in this frame: a ray from the
// main camera through the pointer, up to 9999 units, on the default layers. Presses on UI
// controls count too. nullptr when the pointer did not go down, there is no main camera, or the
// ray hits nothing. The pointer is valid until the end of the frame.
engine::SceneObject* TappedObject();

// Sets `key` on the camera audio's localised audio component and applies its clip even when the
// component already holds that key, so a clip set directly since then (a knock, a right or
// wrong sound) gives way to the key's own. Never plays.
void SetAudioKey(engine::AudioSource* audio, std::string_view key);
// The same for the localised text component on the object of `text`: its entry shows again
// even when the key is unchanged and the text was cleared since. A text box without one shows
// the key's text in the current language.
void SetTextKey(engine::Text* text, std::string_view key);

// The text of `key` in the current language; a missing entry logs an error naming the key and
// the running scene and gives an empty text.
std::string PhraseText(std::string_view key);

// Types `text` into `target`: its first n characters for n = 0, 1, ... up to its whole length,
// each shown for `step` seconds of game time on a steady beat (a frame's overshoot comes off
// the next character). Counts characters, not bytes.
engine::Routine TypeOut(engine::Ref<engine::Text> target, std::string text, double step = kTaskTypingStep);

// Sets the camera audio's clip directly (a right or wrong sound, a knock) and plays it.
void PlayClip(const engine::Ref<engine::AudioSource>& audio, const std::shared_ptr<engine::AudioClip>& clip);
void SetBool(const engine::Ref<engine::Animator>& animator, const std::string& name, bool value);

// The bar once the child starts a level's game: the repeat control hidden and the skip control
// moved to where it was.
void GiveRepeatPlaceToSkip();

void SetVisible(engine::SceneObject* object, bool visible);
void SetVisible(const engine::Ref<engine::SceneObject>& object, bool visible);

// The name of the running scene, for messages.
std::string RunningSceneName();

// Adds `method` of `owner` (registered as `typeName`) to the click handlers of the button on
// the scene object named `buttonName`: in front of the others, or after them. A missing button
// logs an error naming the button, the level and the scene.
void AddClickHandler(std::string_view buttonName, engine::Component& owner, std::string_view typeName,
                     std::string_view method, bool inFront);

}  // namespace game::levels
