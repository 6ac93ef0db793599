// Generational handles: Ref<T> names a scene object or a component without owning it.
//
// A Ref reads as none once its target is destroyed, so nothing holds a dangling pointer across
// frames. Every object and component takes a slot in one process-wide table; a slot's generation
// grows each time it is reused. Depends on nothing but the standard library.
#pragma once

#include <cassert>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace engine {

class SceneObject;
class Component;

struct HandleId {
  std::uint32_t index = 0;  // 0 is "none"
  std::uint32_t generation = 0;
  friend bool operator==(HandleId, HandleId) = default;
};

class HandleTable {
 public:
  static HandleId Allocate(void* target);
  static void Release(HandleId id);
  // The live target of `id`, or nullptr once released.
  static void* Resolve(HandleId id);

 private:
  struct Slot {
    void* target = nullptr;
    std::uint32_t generation = 0;
  };
  static std::vector<Slot>& Slots();
  static std::vector<std::uint32_t>& FreeSlots();
};

// A weak handle to a SceneObject or to a Component of type T. Resolve with Get(); null once gone.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target);  // defined in scene_object.h, where T is complete

  T* Get() const {
    void* target = HandleTable::Resolve(id_);
    if (target == nullptr) return nullptr;
    if constexpr (std::is_same_v<T, SceneObject>) {
      return static_cast<SceneObject*>(target);
    } else {
      return static_cast<T*>(static_cast<Component*>(target));
    }
  }
  T* operator->() const {
    T* target = Get();
    assert(target != nullptr && "Ref<T>: dereferenced a handle whose target is gone");
    return target;
  }
  T& operator*() const { return *operator->(); }
  explicit operator bool() const { return Get() != nullptr; }
  HandleId Id() const { return id_; }
  friend bool operator==(const Ref& a, const Ref& b) { return a.id_ == b.id_; }

 private:
  HandleId id_;
};

}  // namespace engine
