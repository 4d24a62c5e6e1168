#pragma once
// Base of everything a Ref<T> can point at: game objects and components.
#include <string>

#include "engine/core/Handle.h"
#include "engine/core/SmallBlocks.h"

namespace eng {

namespace detail {
struct PoolCore;
}

class Object {
 public:
  Object() : handle_(HandleTable::Register(this)) {}
  virtual ~Object() { HandleTable::Unregister(handle_); }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  // Objects and components come and go with debris and effects: their memory comes from the
  // small-block lists (engine/core/SmallBlocks.h). Deleting through the virtual destructor hands
  // back the size of the class that was made.
  static void* operator new(std::size_t size) { return detail::TakeBlock(size); }
  static void operator delete(void* p, std::size_t size) noexcept { detail::GiveBlock(p, size); }

  Handle handle() const { return handle_; }
  // Stable for the object's life; unique within a run.
  uint64_t instanceId() const { return (uint64_t(handle_.gen) << 32) | handle_.index; }
  // True once Destroy() was called on it (it still exists until the end of the frame).
  bool destroyRequested() const { return destroyRequested_; }

 private:
  friend class Engine;
  friend void Destroy(Object*, float);
  friend struct detail::PoolCore;
  // A pooled copy coming back gets a new handle, so Refs to its last life read null.
  void RenewHandle() {
    HandleTable::Unregister(handle_);
    handle_ = HandleTable::Register(this);
  }
  Handle handle_;
  bool destroyRequested_ = false;
};

template <class T>
Ref<T>::Ref(T* p) : h_(p ? static_cast<const Object*>(p)->handle() : Handle{}) {}

}  // namespace eng
