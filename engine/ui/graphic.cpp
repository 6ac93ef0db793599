// Images with their opacity fades, and texts.
#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/ui/ui.h"

namespace engine {

namespace {

// Frame times added up can land a hair below the duration; without this slack the fade would take
// one more frame.
constexpr double kFadeTimeEpsilon = 1e-6;

const std::vector<std::pair<std::string, int>>& AlignmentNames() {
  // Static because a reference is returned. The numbers run row by row, three to a row:
  // MiddleRight is 1 * 3 + 2 = 5.
  static const std::vector<std::pair<std::string, int>> names = {
      {"UpperLeft", 0},  {"UpperCenter", 1},  {"UpperRight", 2},
      {"MiddleLeft", 3}, {"MiddleCenter", 4}, {"MiddleRight", 5},
      {"LowerLeft", 6},  {"LowerCenter", 7},  {"LowerRight", 8},
  };
  return names;
}

}  // namespace

void Image::Describe(TypeBuilder<Image>& type) {
  type.Field("sprite", &Image::sprite)
      .Field("color", &Image::color)
      .Field("opacity", &Image::opacity_)
      .Field("raycastTarget", &Image::raycastTarget)
      .Field("preserveAspect", &Image::preserveAspect);
}

void Image::SetOpacity(float opacity) {
  opacity_ = std::clamp(opacity, 0.0f, 1.0f);
  // An opacity set directly ends a running fade, which would otherwise overwrite it on the next
  // frame.
  fading_ = false;
}

void Image::CrossFadeAlpha(float target, float duration, bool ignoreTimeScale) {
  target = std::clamp(target, 0.0f, 1.0f);
  const bool shown = Object().ActiveInHierarchy();
  // A hidden image takes the target at once. One hidden later, in mid-fade, is held by the UI
  // system instead.
  if (duration <= 0.0f || !shown) {
    SetOpacity(target);
    return;
  }
  fading_ = true;
  // Starts from the opacity shown now, so a fade that replaces another does not jump.
  fadeFrom_ = opacity_;
  fadeTarget_ = target;
  fadeDuration_ = duration;
  fadeElapsed_ = 0.0;
  fadeUnscaled_ = ignoreTimeScale;
  // Both clocks are stamped so that the first AdvanceFadeTo counts only time since this call.
  if (const Engine* engine = Engine::Current()) {
    fadeSyncedUnscaled_ = engine->UnscaledTime();
    fadeSyncedGame_ = engine->Time();
  }
  if (UiSystem* system = UiSystem::Find()) system->StartedFade(*this);
}

void Image::AdvanceFadeTo(double unscaledNow, double gameNow, bool hold) {
  const double unscaled = unscaledNow - fadeSyncedUnscaled_;
  const double game = gameNow - fadeSyncedGame_;
  // Stamped even while holding, so hidden time is dropped: held until 5 s and advanced at 5.1 s,
  // the fade moves on by 0.1 s.
  fadeSyncedUnscaled_ = unscaledNow;
  fadeSyncedGame_ = gameNow;
  if (!hold) AdvanceFade(static_cast<float>(std::max(0.0, unscaled)), static_cast<float>(std::max(0.0, game)));
}

void Image::AdvanceFade(float unscaledSeconds, float gameSeconds) {
  if (!fading_) return;
  fadeElapsed_ += fadeUnscaled_ ? unscaledSeconds : gameSeconds;
  // The same tolerance as the engine's timed waits, so a fade and a wait of the same length
  // started together end in the same frame.
  const bool done = fadeElapsed_ + kFadeTimeEpsilon >= fadeDuration_;
  const float progress = done ? 1.0f : static_cast<float>(fadeElapsed_ / fadeDuration_);
  // From 1 to 0 over 2 s, 0.5 s in, progress is 0.25 and the opacity 0.75.
  opacity_ = fadeFrom_ + (fadeTarget_ - fadeFrom_) * progress;
  if (done) {
    opacity_ = fadeTarget_;
    fading_ = false;
  }
}

void Text::Describe(TypeBuilder<Text>& type) {
  type.Field("text", &Text::text)
      .Field("fontSize", &Text::fontSize)
      .Field("color", &Text::color)
      .EnumField("alignment", &Text::alignment, AlignmentNames())
      .Field("wrap", &Text::wrap)
      .Field("bold", &Text::bold)
      .Field("raycastTarget", &Text::raycastTarget);
}

}  // namespace engine
