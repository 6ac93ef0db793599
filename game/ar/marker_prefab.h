// MarkerPrefab: pairs the name of a reference image with the template of the model shown on it.
//
// Scene-file form, as an item of ARMultiPrefabManager.markerPrefabCombos:
//   - marker: CardWolf            # a reference image's name in the tracked-image library
//     prefab: puzzlebox/Wolf      # a template (content/templates/puzzlebox/Wolf.yaml)
#pragma once

#include <memory>
#include <string>

#include "engine/core/registry.h"
#include "engine/scene/scene.h"

namespace game {

struct MarkerPrefab {
  std::string marker;
  std::shared_ptr<engine::Template> prefab;
};

}  // namespace game

namespace engine {

template <>
struct FieldTraits<game::MarkerPrefab> {
  static constexpr bool kIsReference = false;
  static std::string Name() { return "marker prefab"; }
  static bool Set(game::MarkerPrefab& field, const Value& value, FieldContext& context, std::string& error);
  static std::string Format(const game::MarkerPrefab& field);
};

}  // namespace engine
