// IARManagerLoader: the loader of a scene's switched-on AR set-up.
#pragma once

#include "game/ar/i_ar_custom_event_dispatcher.h"

namespace game {

class IARManagerLoader {
 public:
  virtual ~IARManagerLoader() = default;
  // The dispatcher whose visibility events describe this scene's diorama; nullptr until set.
  virtual IARCustomEventDispatcher* ActiveAREventDispatcher() const = 0;
  // True once the loader has configured its back-end's objects.
  virtual bool Ready() const = 0;
};

}  // namespace game
