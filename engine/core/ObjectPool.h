#pragma once
// Reuse for copies that come and go all the time (mud clods thrown by the wheels, raindrops on the
// screen). Each one made by Instantiate costs a hundred-odd heap allocations and as many frees; a
// pool makes them once and then parks and hands out the same objects.
//
//   eng::ObjectPool lumps_;                       // a member of the spawning component
//   GameObject* lump = lumps_.Take(tmpl, pos, rot);
//   ...
//   Destroy(lump);                                // parks it in the pool instead
//
// What the rest of the game sees is what a fresh copy gives:
// - Take returns a copy named "<template>(Clone)" at the root of the active scene, at the given
//   pose, with the template's local scale, its children's local poses, active flags and component
//   enabled flags, and switched on or off as the template is.
// - Its components get OnEnable and Start again when it goes live (Awake ran once, in the first
//   life): a pooled piece sets its state up in Start.
// - Destroy(copy) (the deferred kind) parks it: OnDisable, its routines stopped, its invokes and
//   pending timed destroys dropped, components added during its life removed, and every object and
//   component of it gets a new handle, so Refs held to the old copy read null as after a destroy.
// - Registered fields are not copied back from the template; a piece that changes a field which
//   Start does not set again must put it back itself.
// Copies whose shape changed (a child destroyed or added, a template component removed) are
// destroyed instead of parked, and a parked copy whose template changed shape is thrown away and
// made fresh. DestroyImmediate and scene unloads destroy pooled copies for good.
//
// The pool may die before its copies (the spawner destroyed mid-level): copies still out are then
// destroyed normally, parked ones are destroyed with the pool.
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/core/Handle.h"

namespace eng {

class GameObject;
class Transform;
struct Vec3;
struct Quat;

namespace detail {
struct PoolCore;
}

class ObjectPool {
 public:
  // At most `capacity` parked copies; more coming back are destroyed.
  explicit ObjectPool(size_t capacity = 64);
  ~ObjectPool();
  ObjectPool(const ObjectPool&) = delete;
  ObjectPool& operator=(const ObjectPool&) = delete;

  // A copy of tmpl placed at position/rotation (world), at the root of the active scene. Null when
  // tmpl is null.
  GameObject* Take(const GameObject* tmpl, const Vec3& position, const Quat& rotation);

  // Makes `count` copies of tmpl and parks them (while a level loads), so the first shower or mud
  // hole does not have to make them while the player drives.
  void Prewarm(const GameObject* tmpl, size_t count);

  size_t parkedCount() const;
  // Copies made with Instantiate so far (a pool that works stops counting up).
  size_t madeCount() const;

  // Engine side: called by the deferred destroy for an object a pool handed out. True when the
  // pool took it back (the caller must not destroy it).
  static bool Park(GameObject* go);

 private:
  std::shared_ptr<detail::PoolCore> core_;
};

}  // namespace eng
