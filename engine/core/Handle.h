#pragma once
// Generation-checked handles. Every engine object (game object or component) takes a slot in one
// table when it is created; destroying it bumps the slot's generation, so an old Ref<T> resolves to
// null instead of dangling. Slot 0 is the null handle.
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <vector>

namespace eng {

class Object;

struct Handle {
  uint32_t index = 0;
  uint32_t gen = 0;
  bool operator==(const Handle&) const = default;
};

class HandleTable {
 public:
  static Handle Register(Object* o);
  static void Unregister(Handle h);
  // Ref::get is the engine's most frequent call: it reads a plain pointer and count that Register
  // keeps, with no function-local static to check first.
  static Object* Resolve(Handle h) {
    if (h.index == 0 || h.index >= count_) return nullptr;
    const Slot& slot = table_[h.index];
    return slot.gen == h.gen ? slot.ptr : nullptr;
  }
  static size_t LiveCount();

 private:
  struct Slot {
    Object* ptr = nullptr;
    uint32_t gen = 1;
  };
  static std::vector<Slot>& Slots();
  inline static const Slot* table_ = nullptr;  // Slots().data()
  inline static uint32_t count_ = 0;           // Slots().size()
};

// A handle to an Object subclass T. Reads null once the object is destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p);  // defined in Object.h, which knows Object::handle()
  template <class U>
    requires std::is_base_of_v<T, U>
  Ref(const Ref<U>& o) : h_(o.handle()) {}

  T* get() const { return static_cast<T*>(HandleTable::Resolve(h_)); }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  operator T*() const { return get(); }
  Handle handle() const { return h_; }
  void reset() { h_ = {}; }

  friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
  friend bool operator==(const Ref& a, std::nullptr_t) { return a.get() == nullptr; }
  friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

 private:
  Handle h_;
};

}  // namespace eng
