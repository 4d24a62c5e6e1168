/*
 * Builds game objects, keeps their component lists and passes state changes on to the Engine
 * singleton. A scene owns each object, and the object owns its components through unique_ptr, with
 * transform_ pointing at one entry of that same list. Active and enabled flags are written here
 * first, then an Engine refresh call acts on them; coroutines, delayed calls and destruction are
 * handed to the Engine too. Look-ups walk the active scene before the persistent one.
 */
#include "engine/core/GameObject.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"

namespace eng {

// Ownership passes to the scene before any component is attached, so raw is taken from Adopt once
// go has been moved away. The transform is added with activation suspended, while
// activeInHierarchy_ is still false. A new object has no parent, so its hierarchy flag is simply
// its own flag.
GameObject* GameObject::Create(std::string name, Scene* scene) {
  Engine& e = Engine::Get();
  Scene& s = scene ? *scene : e.activeScene();
  std::unique_ptr<GameObject> go(new GameObject());
  go->name = std::move(name);
  // Most objects carry two to four components: one allocation for the list instead of one per
  // growth (and none when a copy picks up a body in its life, as falling lumps do).
  go->components_.reserve(4);
  GameObject* raw = s.Adopt(std::move(go));
  raw->scene_ = &s;
  e.SuspendActivation();
  raw->AddComponent<Transform>();
  e.ResumeActivation();
  raw->activeInHierarchy_ = raw->activeSelf_;
  s.AddRoot(raw);
  return raw;
}

GameObject::~GameObject() = default;

void GameObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  Engine::Get().RefreshActivity(this);
}

// Reads the parent's cached result instead of climbing to the root, so a parent must be updated
// before its children. With activeSelf_ true under an inactive parent the result is false.
void GameObject::UpdateActiveInHierarchy() {
  Transform* p = transform_ ? transform_->parent() : nullptr;
  activeInHierarchy_ = activeSelf_ && (!p || p->gameObject()->activeInHierarchy_);
}

// Owner, type and mask are filled in before RefreshComponent hands the component to the engine.
// The returned pointer survives later growth of components_, because the list moves only the
// unique_ptrs.
Component* GameObject::Attach(std::unique_ptr<Component> c, const TypeInfo* type) {
  c->gameObject_ = this;
  c->type_ = type;
  c->mask_ = type ? type->callbackMask : 0;
  Component* raw = c.get();
  components_.push_back(std::move(c));
  Engine::Get().RefreshComponent(raw);
  return raw;
}

void GameObject::ReplaceTransform(std::unique_ptr<Transform> t, const TypeInfo* type) {
  t->gameObject_ = this;
  t->type_ = type;
  t->mask_ = type ? type->callbackMask : 0;
  if (transform_) {
    // The old transform leaves the frame lists (and the pending-Start list) before it is freed.
    if (transform_->live_) {
      transform_->enabled_ = false;
      Engine::Get().RefreshComponent(transform_);
    }
    // Must run while the old transform still exists: the assignment in the loop below frees it.
    t->TakeOver(*transform_);
    for (auto& c : components_)
      if (c.get() == transform_) {
        // The new transform takes the old one's place in the list, so component order is kept.
        // transform_ dangles from here until the next line resets it.
        c = std::move(t);
        transform_ = static_cast<Transform*>(c.get());
        break;
      }
  } else {
    transform_ = t.get();
    components_.insert(components_.begin(), std::move(t));
  }
  Engine::Get().RefreshComponent(transform_);
}

// Transform types go through ReplaceTransform, all others through Attach. Asking for the exact
// transform type already present returns the existing one, and the newly created instance is
// dropped.
Component* GameObject::AddComponent(const TypeInfo& type) {
  if (!type.isComponent || !type.createComponent) {
    Debug::LogError("AddComponent: ", type.name, " is not a component type that can be created");
    return nullptr;
  }
  std::unique_ptr<Component> c = type.createComponent();
  if (type.isTransform) {
    // One transform per object: a transform type replaces the current one.
    if (transform_ && transform_->type() == &type) return transform_;
    ReplaceTransform(std::unique_ptr<Transform>(static_cast<Transform*>(c.release())), &type);
    return transform_;
  }
  return Attach(std::move(c), &type);
}

Component* GameObject::AddComponent(std::string_view typeName) {
  const TypeInfo* t = TypeRegistry::Find(typeName);
  if (!t) {
    Debug::LogError("AddComponent: no component type named ", typeName);
    return nullptr;
  }
  return AddComponent(*t);
}

// Matches through IsA, so the name of a base type finds the first component derived from it, in
// list order.
Component* GameObject::GetComponentByTypeName(std::string_view typeName) const {
  const TypeInfo* want = TypeRegistry::Find(typeName);
  if (!want) return nullptr;
  for (auto& c : components_)
    if (c->type() && c->type()->IsA(*want)) return c.get();
  return nullptr;
}

// Erasing the entry frees the component at once, so c must not be used afterwards. A pointer that
// is not in this list changes nothing.
void GameObject::RemoveComponent(Component* c) {
  auto it = std::find_if(components_.begin(), components_.end(),
                         [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
  if (it != components_.end()) components_.erase(it);
}

void GameObject::SendMessage(std::string_view opName, const Value& arg) const {
  // Copy first: a receiver may add or remove components.
  Component* targets[32];
  size_t n = 0;
  for (auto& c : components_)
    if (n < 32) targets[n++] = c.get();
  // Refs rather than raw pointers: if one receiver destroys a later one, that Ref reads null and
  // is skipped. Components added during the calls do not get this message.
  Ref<Component> refs[32];
  for (size_t i = 0; i < n; ++i) refs[i] = Ref<Component>(targets[i]);
  for (size_t i = 0; i < n; ++i) {
    Component* c = refs[i].get();
    if (!c || !c->type()) continue;
    if (const OpInfo* op = c->type()->FindOp(opName)) op->invoke(c, arg);
  }
}

void GameObject::SetSceneRecursive(Scene* s) {
  scene_ = s;
  for (Transform* c : transform_->children()) c->gameObject()->SetSceneRecursive(s);
}

// Gathers the whole subtree before moving anything, then passes ownership object by object, since
// the scene owns children individually as well as roots. Does nothing when the object has no scene
// or is already in the target.
void GameObject::MoveToScene(GameObject* go, Scene* target) {
  Scene* from = go->scene_;
  if (!from || from == target) return;
  std::vector<GameObject*> all;
  std::vector<GameObject*> stack{go};
  while (!stack.empty()) {
    GameObject* g = stack.back();
    stack.pop_back();
    all.push_back(g);
    for (Transform* c : g->transform_->children()) stack.push_back(c->gameObject());
  }
  for (GameObject* g : all) target->Adopt(from->Release(g));
  go->SetSceneRecursive(target);
  if (!go->transform_->parent()) target->AddRoot(go);
}

GameObject* GameObject::Find(std::string_view nameOrPath) {
  Engine& e = Engine::Get();
  if (GameObject* g = e.activeScene().Find(nameOrPath)) return g;
  return e.persistentScene().Find(nameOrPath);
}

namespace {
// Depth first, parent before children. An inactive object ends the search of its branch, because
// nothing below it can be active in the hierarchy.
GameObject* FirstLoaded(GameObject* g, bool includeInactive, bool (*pred)(GameObject*, void*), void* ctx) {
  if (!includeInactive && !g->activeInHierarchy()) return nullptr;
  if (pred(g, ctx)) return g;
  for (Transform* c : g->transform()->children())
    if (GameObject* f = FirstLoaded(c->gameObject(), includeInactive, pred, ctx)) return f;
  return nullptr;
}
}  // namespace

GameObject* FindLoadedObject(bool includeInactive, bool (*pred)(GameObject*, void*), void* ctx) {
  Engine& e = Engine::Get();
  for (const Scene* s : {&e.activeScene(), &e.persistentScene()})
    for (GameObject* r : s->roots())
      if (GameObject* f = FirstLoaded(r, includeInactive, pred, ctx)) return f;
  return nullptr;
}

// Skips inactive objects. Passing the address of the local tag is fine because the walk finishes
// before this returns.
GameObject* GameObject::FindWithTag(std::string_view tag) {
  // FindWithTag runs every frame in several components; walked in place, it does not allocate.
  return FindLoadedObject(
      false, [](GameObject* g, void* t) { return g->tag == *static_cast<std::string_view*>(t); }, &tag);
}

std::vector<GameObject*> GameObject::FindGameObjectsWithTag(std::string_view tag) {
  std::vector<GameObject*> out;
  for (GameObject* g : AllLoadedObjects(false))
    if (g->tag == tag) out.push_back(g);
  return out;
}

std::vector<GameObject*> AllLoadedObjects(bool includeInactive) {
  std::vector<GameObject*> out;
  Engine& e = Engine::Get();
  e.activeScene().CollectAll(out, includeInactive);
  e.persistentScene().CollectAll(out, includeInactive);
  return out;
}

// The flag is set at once even with a delay: after Destroy(o, 2), destroyRequested() is already
// true while the object waits.
void Destroy(Object* o, float delay) {
  if (!o) return;
  o->destroyRequested_ = true;
  Engine::Get().RequestDestroy(o, delay);
}

void DestroyImmediate(Object* o) {
  if (o) Engine::Get().DestroyNow(o);
}

// Moves the whole hierarchy from its root, so calling this on a child also keeps its parents and
// siblings.
void DontDestroyOnLoad(GameObject* go) {
  if (!go) return;
  Transform* root = go->transform()->root();
  GameObject::MoveToScene(root->gameObject(), &Engine::Get().persistentScene());
}

// ---- Component ---------------------------------------------------------------------------------
Component::~Component() = default;
Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }
// Needs an attached component, as do the tag look-ups and SendMessage: gameObject_ is followed
// without a null check, unlike in transform().
const std::string& Component::name() const { return gameObject_->name; }
const std::string& Component::tag() const { return gameObject_->tag; }
bool Component::CompareTag(std::string_view t) const { return gameObject_->tag == t; }

void Component::SetEnabled(bool e) {
  if (enabled_ == e) return;
  enabled_ = e;
  Engine::Get().RefreshComponent(this);
}

RoutineId Component::StartCoroutine(Routine&& r) { return Engine::Get().StartRoutine(this, std::move(r)); }

// Returns 0 when the type has no such operation or the operation is not a routine.
RoutineId Component::StartCoroutine(std::string_view opName, const Value& arg) {
  const OpInfo* op = type_ ? type_->FindOp(opName) : nullptr;
  if (!op || !op->routine) {
    Debug::LogError("StartCoroutine: ", type_ ? type_->name : "?", " has no routine named ", opName);
    return 0;
  }
  op->invoke(this, arg);
  // The result of invoke is not used, so the id is read back from the engine straight after the
  // call.
  return Engine::Get().lastStartedRoutine();
}

void Component::StopCoroutine(RoutineId id) { Engine::Get().StopRoutine(id); }
void Component::StopAllCoroutines() { Engine::Get().StopRoutinesOf(this); }

// Shares AddInvoke with InvokeRepeating; a rate of 0 is what sets the single call apart.
void Component::Invoke(std::string_view opName, float delay) {
  Engine::Get().AddInvoke(this, opName, delay, 0.f);
}
void Component::InvokeRepeating(std::string_view opName, float delay, float rate) {
  Engine::Get().AddInvoke(this, opName, delay, rate);
}
void Component::CancelInvoke() { Engine::Get().CancelInvokes(this, {}); }
void Component::CancelInvoke(std::string_view opName) { Engine::Get().CancelInvokes(this, opName); }
bool Component::IsInvoking(std::string_view opName) const { return Engine::Get().HasInvoke(this, opName); }
void Component::SendMessage(std::string_view opName, const Value& arg) const {
  gameObject_->SendMessage(opName, arg);
}

namespace detail {
void StartRoutineOp(Component* c, Routine&& r) { Engine::Get().StartRoutine(c, std::move(r)); }
}  // namespace detail

}  // namespace eng
