// BouquetInfo: one bouquet of level two, a colour and how many flowers of it are still needed.
#pragma once

#include <cstdint>
#include <string>

namespace game {

class BouquetInfo {
 public:
  BouquetInfo(std::string tag, std::int32_t count);

  // The bouquet's colour: the name of each flower of that colour and of the colour's display
  // object ("White", "Pink", ...).
  const std::string& Tag() const { return tag_; }
  // Flowers still needed for this bouquet.
  std::int32_t Count = 0;

 private:
  std::string tag_;
};

}  // namespace game
