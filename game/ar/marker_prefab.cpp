/*
 * Converts a marker prefab from its scene-file map and into display text. Set reads into a local
 * value and assigns it only after every check has passed, so a failed read leaves the field as it
 * was.
 */
#include "game/ar/marker_prefab.h"

namespace engine {

bool FieldTraits<game::MarkerPrefab>::Set(game::MarkerPrefab& field, const Value& value, FieldContext& context,
                                          std::string& error) {
  if (!value.IsMap()) {
    error = "expected a map with 'marker' and 'prefab'";
    return false;
  }
  game::MarkerPrefab read;
  for (const auto& [key, member] : value.members) {
    if (key == "marker") {
      if (!FieldTraits<std::string>::Set(read.marker, member, context, error)) return false;
    } else if (key == "prefab") {
      if (!FieldTraits<std::shared_ptr<Template>>::Set(read.prefab, member, context, error)) return false;
    } else {
      error = "unknown key '" + key + "' (a marker prefab has 'marker' and 'prefab')";
      return false;
    }
  }
  // Catches a missing key as well as an empty name. A missing prefab is accepted, and Format then
  // gives, for example, "CardWolf -> none".
  if (read.marker.empty()) {
    error = "a marker prefab needs a 'marker' name";
    return false;
  }
  field = std::move(read);
  return true;
}

std::string FieldTraits<game::MarkerPrefab>::Format(const game::MarkerPrefab& field) {
  return field.marker + " -> " + (field.prefab ? field.prefab->path : std::string("none"));
}

}  // namespace engine
