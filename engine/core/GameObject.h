#pragma once
// A named thing in a scene: tag, layer, own active flag, a Transform and the components on it.
// Owned by its scene. Destroy() removes it at the end of the frame, children with it.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Transform.h"
#include "engine/core/TypeRegistry.h"

namespace eng {

class Scene;

namespace detail {
// Component look-ups by the registry's type id. Every component carries the registry entry of its
// exact class (AddComponent makes one for unregistered classes too), so whether it is a T is
// the same answer for every component of that entry: dynamic_cast decides it once per (entry, T)
// and a table keeps it. Components without an entry, and entries past the table, are cast each time.
template <class T> struct ComponentTypeTable {
  static constexpr uint32_t kSlots = 1024;
  enum : uint8_t { kUnknown = 0, kIsA = 1, kNot = 2 };
  inline static std::atomic<uint8_t> known[kSlots]{};
};
template <class T> T* ComponentAs(Component* c) {
  const TypeInfo* t = c->type();
  if (!t || t->index >= ComponentTypeTable<T>::kSlots) return dynamic_cast<T*>(c);
  std::atomic<uint8_t>& slot = ComponentTypeTable<T>::known[t->index];
  const uint8_t k = slot.load(std::memory_order_relaxed);
  if (k == ComponentTypeTable<T>::kNot) return nullptr;
  if constexpr (std::is_base_of_v<Component, T>)
    if (k == ComponentTypeTable<T>::kIsA) return static_cast<T*>(c);
  T* p = dynamic_cast<T*>(c);
  slot.store(p ? ComponentTypeTable<T>::kIsA : ComponentTypeTable<T>::kNot, std::memory_order_relaxed);
  return p;
}
}  // namespace detail

class GameObject : public Object {
 public:
  // Creates an object at the root of `scene` (the active scene when null).
  static GameObject* Create(std::string name, Scene* scene = nullptr);
  ~GameObject() override;

  std::string name;
  std::string tag = "Untagged";
  int layer = 0;  // 0..31; layer 2 is ignored by ray casts

  Transform* transform() const { return transform_; }
  Scene* scene() const { return scene_; }
  bool CompareTag(std::string_view t) const { return tag == t; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  // Components. T may be a registered component type; a Transform subtype replaces the
  // object's transform (keeping pose, parent and children).
  template <class T> T* AddComponent();
  Component* AddComponent(const TypeInfo& type);
  Component* AddComponent(std::string_view typeName);  // null when the name is not registered

  template <class T> T* GetComponent() const {
    for (auto& c : components_)
      if (auto p = detail::ComponentAs<T>(c.get())) return p;
    return nullptr;
  }
  template <class T> void GetComponents(std::vector<T*>& out) const {
    for (auto& c : components_)
      if (auto p = detail::ComponentAs<T>(c.get())) out.push_back(p);
  }
  template <class T> std::vector<T*> GetComponents() const {
    std::vector<T*> v;
    GetComponents(v);
    return v;
  }
  // Depth first in hierarchy order, this object first.
  template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T> std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  template <class T> T* GetComponentInParent() const;
  Component* GetComponentByTypeName(std::string_view typeName) const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Calls operation `opName` on every component of this object that registered it, before
  // returning. Unhandled messages are ignored.
  void SendMessage(std::string_view opName, const Value& arg = {}) const;

  // Scene-wide look-ups (active scene, then objects that survive scene loads).
  static GameObject* Find(std::string_view nameOrPath);
  static GameObject* FindWithTag(std::string_view tag);
  static std::vector<GameObject*> FindGameObjectsWithTag(std::string_view tag);

 private:
  friend class Scene;
  friend class Engine;
  friend class Transform;
  friend void DontDestroyOnLoad(GameObject* go);
  friend class ObjectPool;
  friend struct detail::PoolCore;
  GameObject() = default;
  Component* Attach(std::unique_ptr<Component> c, const TypeInfo* type);
  void ReplaceTransform(std::unique_ptr<Transform> t, const TypeInfo* type);
  void RemoveComponent(Component* c);
  // Moves a root object (and its subtree) into another scene's ownership.
  static void MoveToScene(GameObject* go, Scene* target);
  void SetSceneRecursive(Scene* s);
  void UpdateActiveInHierarchy();

  Transform* transform_ = nullptr;
  Scene* scene_ = nullptr;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;  // set when it joins a scene
  std::vector<std::unique_ptr<Component>> components_;
  // Set on copies an ObjectPool made: the deferred destroy parks them there instead.
  struct PoolLink {
    std::weak_ptr<detail::PoolCore> pool;
    Handle tmpl;
  } poolLink_;
};

// ---- free functions in the style game code expects -------------------------------------------
// Destroys an object or component at the end of the frame (after `delay` seconds, scaled).
void Destroy(Object* o, float delay = 0.f);
// Destroys at once; for tools and engine internals, not for game code in a callback.
void DestroyImmediate(Object* o);
// Copies a template hierarchy. The copy is named "<name>(Clone)"; references inside the template
// point at the matching objects in the copy, others keep pointing where they did.
GameObject* Instantiate(const GameObject* tmpl, Transform* parent = nullptr,
                        bool worldPositionStays = false);
GameObject* Instantiate(const GameObject* tmpl, const Vec3& position, const Quat& rotation,
                        Transform* parent = nullptr);
template <class T>
T* Instantiate(const T* comp, Transform* parent = nullptr) {
  if (!comp) return nullptr;
  GameObject* go = Instantiate(comp->gameObject(), parent);
  return go ? go->template GetComponent<T>() : nullptr;
}
void DontDestroyOnLoad(GameObject* go);

std::vector<GameObject*> AllLoadedObjects(bool includeInactive);
// The first object in AllLoadedObjects order for which pred(object, ctx) holds, walked in place
// (no list is built: look-ups that run every frame must not allocate). Null when none.
GameObject* FindLoadedObject(bool includeInactive, bool (*pred)(GameObject*, void*), void* ctx);
template <class T> T* FindObjectOfType(bool includeInactive = false) {
  T* found = nullptr;
  FindLoadedObject(
      includeInactive, [](GameObject* go, void* out) { return (*static_cast<T**>(out) = go->GetComponent<T>()) != nullptr; },
      &found);
  return found;
}
template <class T> std::vector<T*> FindObjectsOfType(bool includeInactive = false) {
  std::vector<T*> out;
  for (GameObject* go : AllLoadedObjects(includeInactive)) go->GetComponents(out);
  return out;
}

// ---- template bodies ---------------------------------------------------------------------------
namespace detail {
template <class T, class F> bool WalkChildren(const GameObject* go, bool includeInactive, F&& f) {
  if (!includeInactive && !go->activeInHierarchy()) return false;
  for (auto& c : go->components())
    if (auto p = ComponentAs<T>(c.get()))
      if (f(p)) return true;
  for (Transform* ch : go->transform()->children())
    if (WalkChildren<T>(ch->gameObject(), includeInactive, f)) return true;
  return false;
}
}  // namespace detail

template <class T> T* GameObject::AddComponent() {
  return static_cast<T*>(AddComponent(TypeRegistry::Get<T>()));
}
template <class T> T* GameObject::GetComponentInChildren(bool includeInactive) const {
  T* found = nullptr;
  detail::WalkChildren<T>(this, includeInactive, [&](T* p) { found = p; return true; });
  return found;
}
template <class T> std::vector<T*> GameObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  detail::WalkChildren<T>(this, includeInactive, [&](T* p) { out.push_back(p); return false; });
  return out;
}
template <class T> T* GameObject::GetComponentInParent() const {
  for (Transform* t = transform_; t; t = t->parent())
    if (auto p = t->gameObject()->template GetComponent<T>()) return p;
  return nullptr;
}

template <class T> T* Component::GetComponent() const { return gameObject_->GetComponent<T>(); }
template <class T> T* Component::GetComponentInChildren(bool inc) const {
  return gameObject_->GetComponentInChildren<T>(inc);
}
template <class T> T* Component::GetComponentInParent() const {
  return gameObject_->GetComponentInParent<T>();
}
template <class T> std::vector<T*> Component::GetComponentsInChildren(bool inc) const {
  return gameObject_->GetComponentsInChildren<T>(inc);
}

}  // namespace eng
