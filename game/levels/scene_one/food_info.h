// FoodInfo: one food of level one, as its food list holds it.
#pragma once

#include <string>
#include <utility>

namespace game {

struct FoodInfo {
  FoodInfo(std::string tag, std::string dialogoueText)
      : Tag(std::move(tag)), DialogoueText(std::move(dialogoueText)) {}

  // The food tag: also the exact name of the food's scene object and of its pointer ("Apples").
  std::string Tag;
  // The girl's prompt for this food, looked up once from the phrase table.
  std::string DialogoueText;
};

}  // namespace game
