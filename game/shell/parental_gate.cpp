/*
 * Asks a multiplication question and opens the marker page when the button holding the product is
 * pressed. Each enabling draws a new question, fills the buttons and makes them pressable. The
 * index drawn then is kept, and a later press is judged against it. A press ends with the panel
 * hidden, whether or not the answer was right.
 */
#include "game/shell/parental_gate.h"

#include <filesystem>

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/platform/platform.h"
#include "engine/storage/storage.h"

namespace game {

namespace {
// The gate needs this many answer buttons: the right one is drawn among the first five.
constexpr int kAnswerPositions = 5;
}  // namespace

void ParentalGate::Describe(engine::TypeBuilder<ParentalGate>& type) {
  type.Field("parentalGate", &ParentalGate::parentalGate)
      .Field("AnswerButtons", &ParentalGate::AnswerButtons)
      .Field("mathField", &ParentalGate::mathField)
      .Method("OnClicked", &ParentalGate::OnClicked)
      .Method("TearDown", &ParentalGate::TearDown)
      .Method("GeneratePossibleAnwswers", &ParentalGate::GeneratePossibleAnwswers);
}

std::string ParentalGate::DefaultPrintLinkAddress() {
  std::error_code error;
  std::filesystem::path page =
      std::filesystem::path(engine::PlatformServices::Current().StreamingAssetsPath()) / "print" / "marker.html";
  // This overload reports a failure through error instead of throwing; the unresolved path is then
  // used as it is.
  const std::filesystem::path absolute = std::filesystem::absolute(page, error);
  return engine::FileUrlFromPath(error ? page : absolute.lexically_normal());
}

std::string ParentalGate::PrintLinkAddress() {
  std::string address = engine::Settings::GetString(kPrintLinkSetting);
  return address.empty() ? DefaultPrintLinkAddress() : address;
}

void ParentalGate::OnEnable() {
  GeneratePossibleAnwswers();
  // TearDown may have left the buttons non-interactive, so each showing turns them on again.
  SetAnswerButtonsInteractive(true);
}

engine::Text* ParentalGate::AnswerText(engine::SceneObject& button) {
  return button.GetComponentInChildren<engine::Text>(false);
}

// Range leaves out its upper bound, so both factors run from 3 to 9. With a = 4 and b = 7 the
// field reads "4 x 7", and if the index drawn is 2 the third button ends up showing 28.
void ParentalGate::GeneratePossibleAnwswers() {
  const int a = engine::Random::Range(3, 10);
  const int b = engine::Random::Range(3, 10);
  if (engine::Text* question = mathField.Get()) question->text = std::to_string(a) + " x " + std::to_string(b);
  for (const auto& reference : AnswerButtons) {
    const int distractor = engine::Random::Range(3, 100);
    if (engine::SceneObject* button = reference.Get()) {
      if (engine::Text* text = AnswerText(*button)) text->text = std::to_string(distractor);
    }
  }
  correctButtonIndex = engine::Random::Range(0, kAnswerPositions);
  if (static_cast<int>(AnswerButtons.size()) <= correctButtonIndex) {
    engine::Log::Error("shell: the parental gate has {} answer buttons and needs {}", AnswerButtons.size(),
                       kAnswerPositions);
    return;
  }
  // Has to come after the loop above, which writes a distractor on every button and would
  // overwrite the product.
  if (engine::SceneObject* button = AnswerButtons[correctButtonIndex].Get()) {
    if (engine::Text* text = AnswerText(*button)) text->text = std::to_string(a * b);
  }
}

void ParentalGate::SetAnswerButtonsInteractive(bool newInteractive) {
  for (const auto& reference : AnswerButtons) {
    if (engine::SceneObject* object = reference.Get()) {
      if (engine::Button* button = object->GetComponent<engine::Button>()) button->SetInteractable(newInteractive);
    }
  }
}

void ParentalGate::TearDown() { SetAnswerButtonsInteractive(false); }

void ParentalGate::OnClicked(engine::SceneObject* _button) {
  // An index past the end of the list or an empty reference leaves no right answer, and a press
  // then only closes the panel.
  engine::SceneObject* correct = correctButtonIndex < static_cast<int>(AnswerButtons.size())
                                     ? AnswerButtons[correctButtonIndex].Get()
                                     : nullptr;
  if (correct != nullptr && _button != nullptr && correct->Name() == _button->Name()) {
    engine::PlatformServices::Current().OpenUrl(PrintLinkAddress());
  }
  Close();
}

void ParentalGate::Close() {
  if (engine::SceneObject* panel = parentalGate.Get()) panel->SetActive(false);
}

}  // namespace game
