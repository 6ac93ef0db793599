/*
 * Turns pointers into index-and-generation pairs and back through one static vector, reusing the
 * most recently released index first.
 */
#include "engine/core/handle.h"

namespace engine {

std::vector<HandleTable::Slot>& HandleTable::Slots() {
  static std::vector<Slot> slots(1);  // slot 0 stands for "none"
  return slots;
}

std::vector<std::uint32_t>& HandleTable::FreeSlots() {
  static std::vector<std::uint32_t> free;
  return free;
}

HandleId HandleTable::Allocate(void* target) {
  auto& slots = Slots();
  auto& free = FreeSlots();
  std::uint32_t index;
  if (!free.empty()) {
    index = free.back();
    free.pop_back();
  } else {
    index = static_cast<std::uint32_t>(slots.size());
    slots.emplace_back();
  }
  Slot& slot = slots[index];
  slot.target = target;
  return {index, slot.generation};
}

void HandleTable::Release(HandleId id) {
  auto& slots = Slots();
  if (id.index == 0 || id.index >= slots.size()) return;
  Slot& slot = slots[id.index];
  if (slot.generation != id.generation) return;
  slot.target = nullptr;
  // Outdates the ids already given out: once {3, 0} is released, slot 3 goes out next as {3, 1},
  // and Resolve({3, 0}) gives nullptr. A second Release of {3, 0} returns early instead of
  // queueing the index twice.
  ++slot.generation;
  FreeSlots().push_back(id.index);
}

void* HandleTable::Resolve(HandleId id) {
  const auto& slots = Slots();
  if (id.index == 0 || id.index >= slots.size()) return nullptr;
  const Slot& slot = slots[id.index];
  return slot.generation == id.generation ? slot.target : nullptr;
}

}  // namespace engine
