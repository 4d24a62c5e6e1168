#pragma once
// Component: behaviour attached to one game object. Override only the callbacks you need: the
// per-frame ones (Update, LateUpdate, FixedUpdate, OnWillRenderObject, OnAnimatorIK) are detected
// at registration time and only components that override them are put on the frame lists.
// Callbacks must be declared public in the overriding class.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Value.h"
#include "engine/math/Vec2.h"

namespace eng {

class GameObject;
class Transform;
class Collider;     // engine/physics
struct Collision;   // engine/physics
struct TypeInfo;
class Routine;

// A pointer (mouse as a finger, or a real touch) as UI controls see it. Positions in screen
// pixels, origin bottom-left, +Y up.
struct PointerEventData {
  int pointerId = 0;
  Vec2 position;
  Vec2 pressPosition;
  Vec2 delta;
  bool dragging = false;
};

// Identifies one running routine (0 = none).
using RoutineId = uint32_t;

namespace callbacks {
enum : uint32_t {
  kUpdate = 1u << 0,
  kLateUpdate = 1u << 1,
  kFixedUpdate = 1u << 2,
  kWillRender = 1u << 3,
  kAnimatorIK = 1u << 4,
  // Not a frame list: the type overrides a pointer callback (the UI routes events to it).
  kPointer = 1u << 5,
};
}

class Component : public Object {
 public:
  Component() = default;
  ~Component() override;

  // Lifecycle, in the order the engine calls them (see Engine::Frame).
  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  // Physics feedback.
  virtual void OnTriggerEnter(Collider* other) {}
  virtual void OnTriggerExit(Collider* other) {}
  virtual void OnCollisionEnter(const Collision& collision) {}
  // Animator pass; layer index as the animator gives it.
  virtual void OnAnimatorIK(int layerIndex) {}
  // A camera is about to draw this component's object.
  virtual void OnWillRenderObject() {}
  // Pointer events on the object (UI controls, or objects with a pointer area).
  virtual void OnPointerDown(const PointerEventData&) {}
  virtual void OnPointerUp(const PointerEventData&) {}
  virtual void OnPointerClick(const PointerEventData&) {}
  virtual void OnDrag(const PointerEventData&) {}
  virtual void OnEndDrag(const PointerEventData&) {}

  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const;
  const std::string& name() const;
  const std::string& tag() const;
  bool CompareTag(std::string_view t) const;

  // Enabled flag of behaviours (the object's active flag is separate).
  bool enabled() const { return enabled_; }
  void SetEnabled(bool e);
  bool isActiveAndEnabled() const { return live_; }

  template <class T> T* GetComponent() const;
  template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T> T* GetComponentInParent() const;
  template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

  // Routines: run the first part now, then resume from the frame loop. A routine belongs to this
  // component and ends when it is destroyed or its object is deactivated.
  RoutineId StartCoroutine(Routine&& r);
  // By registered operation name with one argument.
  RoutineId StartCoroutine(std::string_view opName, const Value& arg = {});
  void StopCoroutine(RoutineId id);
  void StopAllCoroutines();

  // Calls the registered operation `opName` after `delay` seconds of scaled time.
  void Invoke(std::string_view opName, float delay);
  void InvokeRepeating(std::string_view opName, float delay, float rate);
  void CancelInvoke();
  void CancelInvoke(std::string_view opName);
  bool IsInvoking(std::string_view opName) const;

  // Sends a named message to every component of this object.
  void SendMessage(std::string_view opName, const Value& arg = {}) const;

  const TypeInfo* type() const { return type_; }
  uint32_t callbackMask() const { return mask_; }

 private:
  friend class GameObject;
  friend class Engine;
  friend struct detail::PoolCore;
  GameObject* gameObject_ = nullptr;
  const TypeInfo* type_ = nullptr;
  uint32_t mask_ = 0;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool live_ = false;         // OnEnable delivered and not yet OnDisable
  bool pendingStart_ = false;
  bool destroyed_ = false;    // OnDestroy delivered
};

}  // namespace eng
