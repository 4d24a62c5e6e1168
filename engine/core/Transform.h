#pragma once
// Pose of a game object: local position/rotation/scale relative to its parent, and the children
// in order. World values are computed from the chain of parents when asked.
#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/math/Mat4.h"
#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"

namespace eng {

enum class Space { World, Self };

class Transform : public Component {
 public:
  Transform() = default;
  ~Transform() override;

  // Local pose.
  const Vec3& localPosition() const { return localPosition_; }
  const Quat& localRotation() const { return localRotation_; }
  const Vec3& localScale() const { return localScale_; }
  void SetLocalPosition(const Vec3& p) { localPosition_ = p, Written(); }
  void SetLocalRotation(const Quat& q) { localRotation_ = q.normalized(), Written(); }
  void SetLocalScale(const Vec3& s) { localScale_ = s, Written(); }
  Vec3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void SetLocalEulerAngles(const Vec3& e) { localRotation_ = Quat::Euler(e), Written(); }

  // When the world pose may last have changed: the latest write stamp of this transform and its
  // parents (local pose, scale or parent set). Stamps only grow, so a caller that keeps the value
  // knows nothing on the chain was written while it stays the same (static colliders use it).
  // Transform writes in the whole process so far: unchanged means no pose anywhere was written.
  static uint64_t writeCount() { return writes_; }
  uint64_t chainWriteStamp() const {
    uint64_t s = writeStamp_;
    for (const Transform* t = parent_; t; t = t->parent_) s = t->writeStamp_ > s ? t->writeStamp_ : s;
    return s;
  }

  // Static colliders mark their transform and its parents as watched: a write to a watched
  // transform raises one process-wide flag, so the physics looks at its static colliders again
  // only after such a write (TakeWatchedWrite reads and clears it).
  void MarkWatched() { watched_ = true; }
  static bool TakeWatchedWrite() {
    const bool w = watchedWritten_;
    watchedWritten_ = false;
    return w;
  }

  // World pose.
  Vec3 position() const;
  Quat rotation() const;
  Vec3 lossyScale() const;
  void SetPosition(const Vec3& p);
  void SetRotation(const Quat& q);
  Vec3 eulerAngles() const { return rotation().eulerAngles(); }
  void SetEulerAngles(const Vec3& e) { SetRotation(Quat::Euler(e)); }
  void SetPositionAndRotation(const Vec3& p, const Quat& q);

  Vec3 forward() const { return rotation() * Vec3::forward(); }
  Vec3 right() const { return rotation() * Vec3::right(); }
  Vec3 up() const { return rotation() * Vec3::up(); }
  void SetForward(const Vec3& f) { SetRotation(Quat::LookRotation(f)); }

  Mat4 localToWorldMatrix() const;
  Mat4 worldToLocalMatrix() const;
  Vec3 TransformPoint(const Vec3& p) const;
  Vec3 InverseTransformPoint(const Vec3& p) const;
  Vec3 TransformDirection(const Vec3& d) const { return rotation() * d; }
  Vec3 InverseTransformDirection(const Vec3& d) const;
  Vec3 TransformVector(const Vec3& v) const;
  Vec3 InverseTransformVector(const Vec3& v) const;

  void Translate(const Vec3& d, Space space = Space::Self);
  void Rotate(const Vec3& eulers, Space space = Space::Self);
  void Rotate(const Vec3& axis, float angle, Space space = Space::Self);
  void RotateAround(const Vec3& point, const Vec3& axis, float angle);
  void LookAt(const Vec3& worldPoint, const Vec3& worldUp = Vec3::up());
  void LookAt(const Transform* target, const Vec3& worldUp = Vec3::up()) {
    if (target) LookAt(target->position(), worldUp);
  }

  // Hierarchy.
  Transform* parent() const { return parent_; }
  // worldPositionStays: keep the world pose (the local pose is recomputed), else keep the local.
  void SetParent(Transform* newParent, bool worldPositionStays = true);
  Transform* root();
  int childCount() const { return static_cast<int>(children_.size()); }
  Transform* GetChild(int i) const;
  const std::vector<Transform*>& children() const { return children_; }
  int GetSiblingIndex() const;
  void SetSiblingIndex(int i);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  // Path of child names separated by '/', relative to this transform.
  Transform* Find(std::string_view path) const;
  bool IsChildOf(const Transform* p) const;
  void DetachChildren();

 protected:
  // Copies pose and hierarchy links from another transform (used when a RectTransform replaces
  // a plain one on the same object).
  void TakeOver(Transform& old);

 private:
  friend class GameObject;
  friend class Scene;
  friend class Engine;
  void DetachFromParent();
  void Written() {
    writeStamp_ = ++writes_;
    if (watched_) watchedWritten_ = true;
  }

  inline static uint64_t writes_ = 0;  // every transform write in the process, counted
  inline static bool watchedWritten_ = false;
  uint64_t writeStamp_ = ++writes_;
  bool watched_ = false;
  Vec3 localPosition_;
  Quat localRotation_;
  Vec3 localScale_ = Vec3::one();
  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  // localToWorldMatrix as of chain stamp worldStamp_ (0: not yet worked out). Main thread only.
  mutable Mat4 world_;
  mutable uint64_t worldStamp_ = 0;
};

}  // namespace eng
