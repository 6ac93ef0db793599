/*
 * Builds a bouquet entry from its colour and starting count.
 */
#include "game/levels/scene_two/bouquet_info.h"

#include <utility>

namespace game {

BouquetInfo::BouquetInfo(std::string tag, std::int32_t count) : Count(count), tag_(std::move(tag)) {}

}  // namespace game
