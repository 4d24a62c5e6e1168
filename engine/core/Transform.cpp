/*
 * Keeps a local pose per node and works out world values by walking up the parent links; world
 * setters turn their argument into the parent's space and store that. Pose and parent changes here
 * are followed by Written(), since the cached world matrix is rebuilt only when the chain's write
 * stamp differs. The hierarchy methods keep three things in step: the node's parent link, the
 * parent's child list and the scene's list of roots, where an object belongs only while it has no
 * parent.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/core/TypeRegistry.h"

namespace eng {

Transform::~Transform() = default;

Vec3 Transform::position() const {
  return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}
Quat Transform::rotation() const {
  return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}
// Multiplies the scales axis by axis and ignores rotation, so under a rotated parent with uneven
// scale it only approximates the true world scale.
Vec3 Transform::lossyScale() const {
  return parent_ ? Vec3::Scale(parent_->lossyScale(), localScale_) : localScale_;
}
void Transform::SetPosition(const Vec3& p) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
  Written();
}
void Transform::SetRotation(const Quat& q) {
  // Undoing the parent's rotation first makes parent * local come out as q again. Normalizing
  // keeps rounding errors from building up over repeated writes.
  localRotation_ = (parent_ ? parent_->rotation().Inverse() * q : q).normalized();
  Written();
}
void Transform::SetPositionAndRotation(const Vec3& p, const Quat& q) {
  SetPosition(p);
  SetRotation(q);
}

Mat4 Transform::localToWorldMatrix() const {
  // Kept until a write on the chain: the renderers, the listener and the sources ask every frame,
  // and the parts of a figure on the truck each multiply the whole chain above them. The stamp
  // only grows, so an unchanged stamp means the same matrix as computing it again.
  const uint64_t stamp = chainWriteStamp();
  if (stamp != worldStamp_) {
    const Mat4 local = Mat4::TRS(localPosition_, localRotation_, localScale_);
    // The parent answers from its own cache, so after a write only the nodes whose stamp changed
    // are multiplied again.
    world_ = parent_ ? parent_->localToWorldMatrix() * local : local;
    worldStamp_ = stamp;
  }
  return world_;
}
Mat4 Transform::worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }

Vec3 Transform::TransformPoint(const Vec3& p) const {
  // Scale, then rotation, then offset: with scale 2, no rotation and position (1, 0, 0), the point
  // (3, 0, 0) becomes (7, 0, 0).
  Vec3 v = localRotation_ * Vec3::Scale(localScale_, p) + localPosition_;
  return parent_ ? parent_->TransformPoint(v) : v;
}
Vec3 Transform::InverseTransformPoint(const Vec3& p) const {
  // Undoes TransformPoint from the outermost parent inwards, so each node's steps run in reverse:
  // offset, rotation, scale.
  Vec3 v = parent_ ? parent_->InverseTransformPoint(p) : p;
  v = localRotation_.Inverse() * (v - localPosition_);
  // An axis scaled to zero has no inverse; it gives 0 here instead of infinity or NaN.
  auto safe = [](float s) { return s == 0.f ? 0.f : 1.f / s; };
  return {v.x * safe(localScale_.x), v.y * safe(localScale_.y), v.z * safe(localScale_.z)};
}
Vec3 Transform::InverseTransformDirection(const Vec3& d) const { return rotation().Inverse() * d; }
// Applies rotation and scale but no position, so it suits offsets between points;
// InverseTransformDirection above leaves scale out as well.
Vec3 Transform::TransformVector(const Vec3& v) const {
  Vec3 r = localRotation_ * Vec3::Scale(localScale_, v);
  return parent_ ? parent_->TransformVector(r) : r;
}
Vec3 Transform::InverseTransformVector(const Vec3& v) const {
  Vec3 r = parent_ ? parent_->InverseTransformVector(v) : v;
  r = localRotation_.Inverse() * r;
  auto safe = [](float s) { return s == 0.f ? 0.f : 1.f / s; };
  return {r.x * safe(localScale_.x), r.y * safe(localScale_.y), r.z * safe(localScale_.z)};
}

void Transform::Translate(const Vec3& d, Space space) {
  if (space == Space::Self) SetPosition(position() + TransformDirection(d));
  else SetPosition(position() + d);
}
void Transform::Rotate(const Vec3& eulers, Space space) {
  Quat q = Quat::Euler(eulers);
  // Multiplying on the right turns about the node's own axes, and the parent is not needed. The
  // world case multiplies on the left of the world rotation.
  if (space == Space::Self) localRotation_ = (localRotation_ * q).normalized(), Written();
  else SetRotation(q * rotation());
}
void Transform::Rotate(const Vec3& axis, float angle, Space space) {
  if (space == Space::Self) localRotation_ = (localRotation_ * Quat::AngleAxis(angle, axis)).normalized(), Written();
  else SetRotation(Quat::AngleAxis(angle, axis) * rotation());
}
void Transform::RotateAround(const Vec3& point, const Vec3& axis, float angle) {
  Quat q = Quat::AngleAxis(angle, axis);
  // Swings the offset from the pivot: 180 degrees about y around (1, 0, 0) takes (3, 0, 0) to (-1,
  // 0, 0). The rotation read on the next line is still the old one, because moving does not change
  // it.
  SetPosition(point + q * (position() - point));
  SetRotation(q * rotation());
}
void Transform::LookAt(const Vec3& p, const Vec3& worldUp) {
  Vec3 d = p - position();
  // Closer than about 1e-6 units there is no usable direction, so the rotation stays as it is.
  if (d.sqrMagnitude() < 1e-12f) return;
  SetRotation(Quat::LookRotation(d, worldUp));
}

Transform* Transform::root() {
  Transform* t = this;
  while (t->parent_) t = t->parent_;
  return t;
}
Transform* Transform::GetChild(int i) const {
  return i >= 0 && i < childCount() ? children_[static_cast<size_t>(i)] : nullptr;
}

// Children are looked up in the parent's list, roots in the scene's. Without a parent or a scene
// the answer is 0.
int Transform::GetSiblingIndex() const {
  if (parent_) {
    auto& c = parent_->children_;
    return static_cast<int>(std::find(c.begin(), c.end(), this) - c.begin());
  }
  if (Scene* s = gameObject()->scene()) {
    auto& r = s->roots_;
    return static_cast<int>(std::find(r.begin(), r.end(), gameObject()) - r.begin());
  }
  return 0;
}

void Transform::SetSiblingIndex(int i) {
  auto move = [i](auto& vec, auto* item) {
    auto it = std::find(vec.begin(), vec.end(), item);
    if (it == vec.end()) return;
    vec.erase(it);
    // The range is taken after the erase, so i is the final index: moving A to 1 in A, B, C gives
    // B, A, C. Values past the end land last, which SetAsLastSibling relies on.
    size_t at = static_cast<size_t>(std::clamp(i, 0, static_cast<int>(vec.size())));
    vec.insert(vec.begin() + static_cast<std::ptrdiff_t>(at), item);
  };
  if (parent_) move(parent_->children_, this);
  else if (Scene* s = gameObject()->scene()) move(s->roots_, gameObject());
}
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

// Takes the first child of each name and never backtracks, so a later sibling of the same name is
// not tried. An empty path gives null, not this node.
Transform* Transform::Find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty() && cur) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* c : cur->children_)
      if (c->gameObject()->name == part) {
        next = c;
        break;
      }
    cur = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  return const_cast<Transform*>(cur == this ? nullptr : cur);
}

// A node counts as a child of itself, which is how SetParent also refuses to make a node its own
// parent.
bool Transform::IsChildOf(const Transform* p) const {
  for (const Transform* t = this; t; t = t->parent_)
    if (t == p) return true;
  return false;
}

// Leaves the object in neither a child list nor the roots; the caller must link it again. The
// local pose is untouched, so the world pose changes when the parent had one.
void Transform::DetachFromParent() {
  if (parent_) {
    auto& c = parent_->children_;
    c.erase(std::remove(c.begin(), c.end(), this), c.end());
    parent_ = nullptr;
    Written();
  } else if (Scene* s = gameObject()->scene()) {
    s->RemoveRoot(gameObject());
  }
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == parent_) return;
  if (newParent && newParent->IsChildOf(this)) return;  // would make a loop
  // The world pose has to be read before detaching, while the old parent chain still defines it.
  Vec3 wp = position();
  Quat wr = rotation();
  Vec3 ws = lossyScale();
  DetachFromParent();
  GameObject* go = gameObject();
  if (newParent) {
    Scene* target = newParent->gameObject()->scene();
    if (target && target != go->scene()) {
      GameObject::MoveToScene(go, target);
      // The object is about to become a child, so it must not stay listed as a root of the target
      // scene.
      target->RemoveRoot(go);
    }
    parent_ = newParent;
    Written();
    newParent->children_.push_back(this);
  } else if (Scene* s = go->scene()) {
    // AddRoot ignores objects that have a parent, so this works only because the detach above
    // cleared the link.
    s->AddRoot(go);
  }
  if (worldPositionStays) {
    SetPosition(wp);
    SetRotation(wr);
    Vec3 ps = parent_ ? parent_->lossyScale() : Vec3::one();
    auto div = [](float a, float b) { return b == 0.f ? a : a / b; };
    // Divides out the new parent's scale: world scale 6 under a parent of 2 gives local 3. A zero
    // parent scale cannot be divided out, so the world value is stored as it is.
    localScale_ = {div(ws.x, ps.x), div(ws.y, ps.y), div(ws.z, ps.z)};
    Written();
  }
  // Active state also depends on the ancestors, so this waits until the new links are in place.
  Engine::Get().RefreshActivity(go);
}

void Transform::DetachChildren() {
  // SetParent removes each child from children_, so the loop walks a copy.
  auto kids = children_;
  for (Transform* c : kids) c->SetParent(nullptr, true);
}

// Puts this node in the old one's place in the tree, with the same local pose, parent and
// children, and leaves old with no links.
void Transform::TakeOver(Transform& old) {
  localPosition_ = old.localPosition_;
  localRotation_ = old.localRotation_;
  localScale_ = old.localScale_;
  parent_ = old.parent_;
  children_ = std::move(old.children_);
  old.children_.clear();
  for (Transform* c : children_) c->parent_ = this;
  watched_ = old.watched_;
  Written();
  // Overwrites the old entry in place, which keeps the sibling order. Roots need no such step, as
  // the scene lists game objects rather than transforms.
  if (parent_)
    for (auto& c : parent_->children_)
      if (c == &old) c = this;
  old.parent_ = nullptr;
}

}  // namespace eng

namespace eng {

// The pose lives in members with their own setters (and in the object's node of a scene file), so
// the registry reaches it through accessors: the runner, tests and tools read and write it by name.
// Rotations read as quaternions (x, y, z, w) and take Euler degrees (x, y, z) too.
ENG_REGISTER(Transform) {
  using T = Transform;
  // Setters go through the methods above, so writes by name also mark the pose as written.
  // lossyScale and forward are derived values and get no setter.
  r.accessor<Vec3>("position", [](const T& t) { return t.position(); }, [](T& t, Vec3 v) { t.SetPosition(v); })
      .accessor<Vec3>("localPosition", [](const T& t) { return t.localPosition(); },
                      [](T& t, Vec3 v) { t.SetLocalPosition(v); })
      .accessor<Vec3>("eulerAngles", [](const T& t) { return t.eulerAngles(); },
                      [](T& t, Vec3 v) { t.SetEulerAngles(v); })
      .accessor<Vec3>("localEulerAngles", [](const T& t) { return t.localEulerAngles(); },
                      [](T& t, Vec3 v) { t.SetLocalEulerAngles(v); })
      .accessor<Quat>("rotation", [](const T& t) { return t.rotation(); }, [](T& t, Quat q) { t.SetRotation(q); })
      .accessor<Quat>("localRotation", [](const T& t) { return t.localRotation(); },
                      [](T& t, Quat q) { t.SetLocalRotation(q); })
      .accessor<Vec3>("localScale", [](const T& t) { return t.localScale(); },
                      [](T& t, Vec3 v) { t.SetLocalScale(v); })
      .accessor<Vec3>("lossyScale", [](const T& t) { return t.lossyScale(); }, nullptr)
      .accessor<Vec3>("forward", [](const T& t) { return t.forward(); }, nullptr);
}

}  // namespace eng
