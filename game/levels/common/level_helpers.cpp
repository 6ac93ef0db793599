/*
 * Gives the levels small steps for reading taps, setting sounds and texts, typing, switching
 * objects and hooking up click handlers. Helpers that take an object or a reference test it on
 * each call and leave quietly when it is gone; PhraseText and AddClickHandler log an error
 * instead, with RunningSceneName saying where. SetTextKey falls back on PhraseText for a box that
 * has no localised component.
 */
#include "game/levels/common/level_helpers.h"

#include <utility>

#include "engine/anim/anim.h"
#include "engine/audio/audio.h"
#include "engine/camera/camera.h"
#include "engine/core/engine.h"
#include "engine/core/input.h"
#include "engine/core/log.h"
#include "engine/l10n/l10n.h"
#include "engine/physics/physics.h"
#include "engine/scene/scene.h"
#include "engine/ui/ui.h"

namespace game::levels {

namespace {

constexpr float kTapRayLength = 9999.0f;

}  // namespace

engine::SceneObject* TappedObject() {
  if (!engine::Input::PointerDown()) return nullptr;
  engine::Camera* camera = engine::Camera::Main();
  if (camera == nullptr) return nullptr;
  engine::RaycastHit hit;
  if (!engine::Physics::Raycast(camera->ScreenPointToRay(engine::Input::PointerPosition()), hit,
                                kTapRayLength, engine::kDefaultRaycastLayers)) {
    return nullptr;
  }
  return hit.object;
}

void SetAudioKey(engine::AudioSource* audio, std::string_view key) {
  if (audio == nullptr) return;
  if (auto* localized = audio->Object().GetComponent<engine::LocalizedAudio>()) {
    localized->SetTerm(std::string(key));
    localized->Reapply();
  }
}

void SetTextKey(engine::Text* text, std::string_view key) {
  if (text == nullptr) return;
  if (auto* localized = text->Object().GetComponent<engine::LocalizedText>()) {
    localized->SetTerm(std::string(key));
    localized->Reapply();
  } else {
    text->text = PhraseText(key);
  }
}

std::string PhraseText(std::string_view key) {
  // An entry that exists but is empty is returned without an error; only a missing one reaches the
  // log.
  if (std::optional<std::string> text = engine::Localization::GetText(key)) return *std::move(text);
  engine::Log::Error("levels: {}: no text for the key '{}' in {}", RunningSceneName(), key,
                     engine::Localization::CurrentLanguage());
  return {};
}

engine::Routine TypeOut(engine::Ref<engine::Text> target, std::string text, double step) {
  const std::size_t characters = engine::Utf8Length(text);
  engine::Cadence typing;
  // The bound is inclusive, so "abc" is written in four passes: "", "a", "ab", "abc". An empty
  // text still clears the box once.
  for (std::size_t shown = 0; shown <= characters; ++shown) {
    // The reference is resolved on each pass because the box may go away while the routine waits;
    // the typing then runs on without writing.
    if (engine::Text* box = target.Get()) box->text = engine::Utf8Prefix(text, shown);
    // The wait follows the last character too, so a caller awaiting three characters at 0.05
    // resumes after four waits, about 0.2 seconds.
    co_await typing.Next(step);
  }
}

void PlayClip(const engine::Ref<engine::AudioSource>& audio, const std::shared_ptr<engine::AudioClip>& clip) {
  if (engine::AudioSource* source = audio.Get()) {
    source->SetClip(clip);
    source->Play();
  }
}

void SetBool(const engine::Ref<engine::Animator>& animator, const std::string& name, bool value) {
  if (engine::Animator* target = animator.Get()) target->SetBool(name, value);
}

void GiveRepeatPlaceToSkip() {
  engine::SceneObject* repeat = engine::FindObjectInScene("RepeatButton");
  SetVisible(repeat, false);
  // Hiding the repeat control leaves its transform in place, so its position can still be read
  // here. Without a repeat control the skip control stays where it is.
  if (engine::SceneObject* skip = engine::FindObjectInScene("SkipButton"); skip != nullptr && repeat != nullptr) {
    skip->GetTransform().SetPosition(repeat->GetTransform().Position());
  }
}

void SetVisible(engine::SceneObject* object, bool visible) {
  if (object != nullptr) object->SetActive(visible);
}

void SetVisible(const engine::Ref<engine::SceneObject>& object, bool visible) { SetVisible(object.Get(), visible); }

std::string RunningSceneName() {
  engine::Engine* engine = engine::Engine::Current();
  // With no engine running the name is empty, so a log message can still be put together.
  return engine ? engine->Scenes().ActiveSceneName() : std::string();
}

void AddClickHandler(std::string_view buttonName, engine::Component& owner, std::string_view typeName,
                     std::string_view method, bool inFront) {
  engine::SceneObject* object = engine::FindObjectInScene(buttonName);
  engine::Button* button = object ? object->GetComponent<engine::Button>() : nullptr;
  if (button == nullptr) {
    engine::Log::Error("levels: {}: {} on '{}' finds no button '{}' for its {}", RunningSceneName(), typeName,
                       owner.Object().Name(), buttonName, method);
    return;
  }
  engine::UiEventBinding binding;
  binding.target = owner.Object().Self();
  binding.targetPath = owner.Object().Name();
  binding.component = std::string(typeName);
  binding.method = std::string(method);
  auto& handlers = button->onClick;
  // With handlers A and B present, inFront gives new, A, B; otherwise A, B, new. Nothing looks for
  // an equal binding, so a second call adds a second one.
  handlers.insert(inFront ? handlers.begin() : handlers.end(), std::move(binding));
}

}  // namespace game::levels
