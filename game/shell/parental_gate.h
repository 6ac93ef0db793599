// ParentalGate: the multiplication question that guards the one way out of the app, the page
// with the printable marker.
//
// Each time its panel is shown the gate asks a new "a x b" (both 3 to 9), writes a distractor
// (3 to 99) on every answer button and the right product on one of the first five. The answer
// is judged by the pressed button's name, never by the number it shows: the right button opens
// the print-link address in the system browser and closes the panel, any other just closes it.
// The address is the setting "PrintLinkAddress"; its default is the marker page shipped with
// the game, and only http, https and file addresses are ever opened.
//
// Depends on engine/core (the shared random generator), engine/ui, engine/storage and
// engine/platform (OpenUrl).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/core/registry.h"
#include "engine/ui/ui.h"

namespace game {

class ParentalGate : public engine::Component {
 public:
  static void Describe(engine::TypeBuilder<ParentalGate>& type);

  // The setting that holds the address of the printable-marker page.
  static constexpr std::string_view kPrintLinkSetting = "PrintLinkAddress";
  // The marker page shipped with the game, as a file:// address.
  static std::string DefaultPrintLinkAddress();
  // The address the right answer opens: the setting, or the shipped page when it is not set.
  static std::string PrintLinkAddress();

  // Bound to every answer button, which passes its own object.
  void OnClicked(engine::SceneObject* _button);
  // Makes every answer button non-interactive.
  void TearDown();
  void SetAnswerButtonsInteractive(bool newInteractive);
  // Makes a new question and new distractors.
  void GeneratePossibleAnwswers();

  engine::Ref<engine::SceneObject> parentalGate;
  std::vector<engine::Ref<engine::SceneObject>> AnswerButtons;
  engine::Ref<engine::Text> mathField;

  int CorrectButtonIndex() const { return correctButtonIndex; }

 protected:
  void OnEnable() override;

 private:
  static engine::Text* AnswerText(engine::SceneObject& button);
  void Close();

  int correctButtonIndex = 0;
};

}  // namespace game
