#include "engine/core/ObjectPool.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace eng {

namespace detail {

struct PoolCore {
  size_t capacity = 64;
  size_t made = 0;
  std::vector<Ref<GameObject>> parked;  // each keeps its template in its pool link

  // Same tree as the template: as many children at every level, and the template's components
  // first, in order and of the same types. extraOk: the copy may carry components added after
  // them (what a copy picks up in its life and Park removes).
  static bool SameShape(const GameObject* copy, const GameObject* tmpl, bool extraOk) {
    const auto& cc = copy->components_;
    const auto& tc = tmpl->components_;
    if (cc.size() < tc.size() || (!extraOk && cc.size() != tc.size())) return false;
    for (size_t i = 0; i < tc.size(); ++i)
      if (cc[i]->type_ != tc[i]->type_) return false;
    const Transform* ct = copy->transform_;
    const Transform* tt = tmpl->transform_;
    if (ct->childCount() != tt->childCount()) return false;
    for (int i = 0; i < tt->childCount(); ++i)
      if (!SameShape(ct->GetChild(i)->gameObject(), tt->GetChild(i)->gameObject(), extraOk)) return false;
    return true;
  }

  // Drops what the last life left that a fresh copy would not have; the copy is switched off.
  static void Clear(GameObject* copy, const GameObject* tmpl) {
    Engine& e = Engine::Get();
    while (copy->components_.size() > tmpl->components_.size())
      e.DestroyNow(copy->components_.back().get());
    copy->destroyRequested_ = false;
    copy->RenewHandle();
    for (auto& c : copy->components_) {
      e.StopRoutinesOf(c.get());
      e.CancelInvokes(c.get(), {});
      c->started_ = false;
      c->pendingStart_ = false;
      c->destroyRequested_ = false;
      c->RenewHandle();
    }
    const Transform* tt = tmpl->transform_;
    for (int i = 0; i < tt->childCount(); ++i)
      Clear(copy->transform_->GetChild(i)->gameObject(), tt->GetChild(i)->gameObject());
  }

  // Puts back what a fresh copy takes from its template: names, children's local poses and
  // active flags, component enabled flags. The root's pose is the caller's.
  static void Restore(GameObject* copy, const GameObject* tmpl, bool root) {
    if (root) {
      copy->name.assign(tmpl->name);
      copy->name += "(Clone)";
      copy->transform_->SetLocalScale(tmpl->transform_->localScale());
    } else {
      copy->name.assign(tmpl->name);
      copy->activeSelf_ = tmpl->activeSelf_;
      Transform* t = copy->transform_;
      const Transform* s = tmpl->transform_;
      t->SetLocalPosition(s->localPosition());
      t->SetLocalRotation(s->localRotation());
      t->SetLocalScale(s->localScale());
    }
    copy->tag.assign(tmpl->tag);
    copy->layer = tmpl->layer;
    for (size_t i = 0; i < tmpl->components_.size(); ++i)
      copy->components_[i]->enabled_ = tmpl->components_[i]->enabled_;
    const Transform* tt = tmpl->transform_;
    for (int i = 0; i < tt->childCount(); ++i)
      Restore(copy->transform_->GetChild(i)->gameObject(), tt->GetChild(i)->gameObject(), false);
  }

  bool Park(GameObject* go, const GameObject* tmpl) {
    if (parked.size() >= capacity || !go->scene_ || !SameShape(go, tmpl, true)) return false;
    if (go->transform_->parent()) go->transform_->SetParent(nullptr, true);
    go->SetActive(false);  // OnDisable; routines stop with the object
    if (!go->scene_) return false;  // an OnDisable destroyed it after all
    Clear(go, tmpl);
    parked.emplace_back(go);
    return true;
  }

  // A fresh copy of tmpl linked to this pool.
  GameObject* Make(const std::shared_ptr<PoolCore>& self, const GameObject* tmpl, const Vec3& position,
                   const Quat& rotation) {
    GameObject* go = Instantiate(tmpl, position, rotation);
    if (!go) return nullptr;
    ++made;
    go->poolLink_.pool = self;
    go->poolLink_.tmpl = tmpl->handle();
    return go;
  }
};

}  // namespace detail

ObjectPool::ObjectPool(size_t capacity) : core_(std::make_shared<detail::PoolCore>()) { core_->capacity = capacity; }

ObjectPool::~ObjectPool() {
  // Copies still out hold only a weak link and are destroyed normally from now on.
  for (auto& p : core_->parked)
    if (GameObject* go = p.get()) Destroy(go);
}

GameObject* ObjectPool::Take(const GameObject* tmpl, const Vec3& position, const Quat& rotation) {
  if (!tmpl) return nullptr;
  auto& parked = core_->parked;
  for (size_t i = parked.size(); i-- > 0;) {
    GameObject* copy = parked[i].get();
    const Object* t = copy ? HandleTable::Resolve(copy->poolLink_.tmpl) : nullptr;
    if (copy && t && t != tmpl) continue;
    parked[i] = parked.back();
    parked.pop_back();
    if (!copy) continue;  // went with its scene
    if (!t || !detail::PoolCore::SameShape(copy, tmpl, false)) {
      copy->poolLink_ = {};
      Destroy(copy);
      continue;
    }
    detail::PoolCore::Restore(copy, tmpl, true);
    copy->transform()->SetPositionAndRotation(position, rotation);
    if (tmpl->activeSelf()) copy->SetActive(true);
    return copy;
  }
  return core_->Make(core_, tmpl, position, rotation);
}

void ObjectPool::Prewarm(const GameObject* tmpl, size_t count) {
  if (!tmpl) return;
  for (size_t i = 0; i < count && core_->parked.size() < core_->capacity; ++i) {
    GameObject* go = core_->Make(core_, tmpl, Vec3::zero(), Quat::Identity());
    if (!go) return;
    if (!core_->Park(go, tmpl)) {
      go->poolLink_ = {};
      Destroy(go);
      return;
    }
  }
}

size_t ObjectPool::parkedCount() const {
  size_t n = 0;
  for (auto& p : core_->parked) n += p.get() != nullptr;
  return n;
}

size_t ObjectPool::madeCount() const { return core_->made; }

bool ObjectPool::Park(GameObject* go) {
  auto core = go->poolLink_.pool.lock();
  if (!core) return false;
  auto* tmpl = static_cast<GameObject*>(HandleTable::Resolve(go->poolLink_.tmpl));
  if (!tmpl || tmpl == go) return false;
  return core->Park(go, tmpl);
}

}  // namespace eng
