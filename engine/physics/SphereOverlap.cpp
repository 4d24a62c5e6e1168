/*
 * Signed sphere distances to boxes and capsules are worked out in the shape's local frame and
 * plugged into Bullet's dispatcher as a collision algorithm. The constructor at the end registers
 * one create function for each shape and object order. When the dispatcher needs an algorithm for
 * such a pair, that function either forwards to the configuration's own one or builds the
 * closed-form one. The latter holds one manifold for its lifetime and offers it at most one
 * contact per call.
 */
#include "engine/physics/SphereOverlap.h"

#include <algorithm>
#include <cmath>

#include <btBulletCollisionCommon.h>
#include <BulletCollision/CollisionDispatch/btActivatingCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>
#include <BulletCollision/CollisionDispatch/btCollisionObjectWrapper.h>
#include <BulletCollision/CollisionDispatch/btManifoldResult.h>

namespace eng::physics_detail {

// Clamping the local centre to the half extents gives the nearest box point. With half extents 1,
// radius 0.5 and local centre (3,0,0), that point is (1,0,0), the gap 2 and the result 1.5. With
// local centre (0.8,0,0) the x face is 0.2 away, so the gap is -0.2 and the result -0.7.
float SphereBoxDistance(const btVector3& centre, float radius, const btBoxShape& box, const btTransform& t,
                        btVector3& pointOnBox, btVector3& normalOnBox) {
  // The box as Bullet sees it in its own tests: the half extents with the margin on.
  const btVector3 h = box.getHalfExtentsWithMargin();
  const btVector3 p = t.invXform(centre);
  const btVector3 q(std::clamp(p.x(), -h.x(), h.x()), std::clamp(p.y(), -h.y(), h.y()),
                    std::clamp(p.z(), -h.z(), h.z()));
  const btVector3 d = p - q;
  const btScalar len2 = d.length2();
  btVector3 n, onBox;
  btScalar gap;
  // Below a length of 1e-6 the offset has no usable direction to normalise; a centre lying on the
  // surface takes the inside branch too, with a gap near zero.
  if (len2 > btScalar(1e-12)) {
    const btScalar len = std::sqrt(len2);
    n = d / len;
    onBox = q;
    gap = len;
  } else {
    // Centre inside: out through the nearest face.
    int axis = 0;
    btScalar best = h[0] - std::fabs(p[0]);
    for (int a = 1; a < 3; ++a) {
      const btScalar in = h[a] - std::fabs(p[a]);
      if (in < best) best = in, axis = a;
    }
    n.setZero();
    // A coordinate of exactly zero exits through the positive face, so the normal is never zero.
    n[axis] = p[axis] < 0 ? btScalar(-1) : btScalar(1);
    onBox = p;
    onBox[axis] = n[axis] * h[axis];
    gap = -best;
  }
  pointOnBox = t * onBox;
  // The normal is a direction, so it takes the rotation without the translation.
  normalOnBox = t.getBasis() * n;
  return float(gap) - radius;
}

// The capsule is a segment with a radius, so a centre inside it needs no branch of its own: the
// length just drops below r. With half 1, r 0.5, sphere radius 0.5 and the centre 3 up the axis,
// the segment point is at 1, the length 2 and the result 1.
float SphereCapsuleDistance(const btVector3& centre, float radius, const btCapsuleShape& capsule,
                            const btTransform& t, btVector3& pointOnCapsule, btVector3& normalOnCapsule) {
  const int up = capsule.getUpAxis();
  const btScalar half = capsule.getHalfHeight(), r = capsule.getRadius();
  const btVector3 p = t.invXform(centre);
  btVector3 axisPoint(0, 0, 0);
  axisPoint[up] = std::clamp(p[up], -half, half);
  btVector3 d = p - axisPoint;
  btScalar len = d.length();
  btVector3 n;
  if (len > btScalar(1e-6)) {
    n = d / len;
  } else {
    // On the axis: any direction across it.
    n.setZero();
    // The next axis round always differs from the capsule's own, so this is a unit vector across
    // it.
    n[(up + 1) % 3] = 1;
    len = 0;
  }
  pointOnCapsule = t * (axisPoint + n * r);
  normalOnCapsule = t.getBasis() * n;
  return float(len - r) - radius;
}

namespace {

// One pair's overlap test: a sphere against a box or a capsule, the sphere either object.
class SphereOverlapAlgorithm : public btActivatingCollisionAlgorithm {
 public:
  SphereOverlapAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* a,
                         const btCollisionObjectWrapper* b, bool sphereIsB)
      : btActivatingCollisionAlgorithm(ci, a, b), sphereIsB_(sphereIsB) {
    manifold_ = m_dispatcher->getNewManifold(a->getCollisionObject(), b->getCollisionObject());
  }
  ~SphereOverlapAlgorithm() override {
    if (manifold_) m_dispatcher->releaseManifold(manifold_);
  }

  void processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                        const btDispatcherInfo&, btManifoldResult* out) override {
    if (!manifold_) return;
    // The result object needs the manifold before contacts can be added or refreshed.
    out->setPersistentManifold(manifold_);
    const btCollisionObjectWrapper* sw = sphereIsB_ ? b : a;
    const btCollisionObjectWrapper* ow = sphereIsB_ ? a : b;
    const auto* sphere = static_cast<const btSphereShape*>(sw->getCollisionShape());
    const btVector3 centre = sw->getWorldTransform().getOrigin();
    const float radius = float(sphere->getRadius());
    btVector3 onOther, normal;
    float gap;
    // Anything that is not a box is cast to a capsule, which holds because only those two shapes
    // are registered below.
    if (ow->getCollisionShape()->getShapeType() == BOX_SHAPE_PROXYTYPE)
      gap = SphereBoxDistance(centre, radius, *static_cast<const btBoxShape*>(ow->getCollisionShape()),
                              ow->getWorldTransform(), onOther, normal);
    else
      gap = SphereCapsuleDistance(centre, radius, *static_cast<const btCapsuleShape*>(ow->getCollisionShape()),
                                  ow->getWorldTransform(), onOther, normal);
    // Bullet's contact convention: the normal on B pointing towards A, the point on B. The
    // result swaps for the manifold's own order.
    if (gap < float(manifold_->getContactBreakingThreshold())) {
      if (sphereIsB_) out->addContactPoint(-normal, centre + normal * radius, gap);
      else out->addContactPoint(normal, onOther, gap);
    }
    // Runs even when nothing was added, so contacts from earlier steps are dropped once the pair
    // separates.
    out->refreshContactPoints();
  }

  btScalar calculateTimeOfImpact(btCollisionObject*, btCollisionObject*, const btDispatcherInfo&,
                                 btManifoldResult*) override {
    // A fraction of 1 reports no hit before the end of the motion.
    return 1;
  }

  void getAllContactManifolds(btManifoldArray& manifolds) override {
    if (manifold_) manifolds.push_back(manifold_);
  }

 private:
  btPersistentManifold* manifold_ = nullptr;
  bool sphereIsB_;
};

bool OverlapOnly(const btCollisionObjectWrapper* w) {
  return w->getCollisionObject()->hasContactResponse() == false;
}

// Picks the closed form for overlap-only pairs, Bullet's own algorithm for solid ones.
struct SphereOverlapCreateFunc : btCollisionAlgorithmCreateFunc {
  btCollisionAlgorithmCreateFunc* solid = nullptr;
  bool sphereIsB = false;
  btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                 const btCollisionObjectWrapper* a,
                                                 const btCollisionObjectWrapper* b) override {
    // One object without contact response is enough for the closed form. The choice lasts as long
    // as the algorithm created here.
    if (!OverlapOnly(a) && !OverlapOnly(b)) return solid->CreateCollisionAlgorithm(ci, a, b);
    // The memory comes from the dispatcher, which also destroys and frees the algorithm; it must
    // not be deleted directly.
    void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(SphereOverlapAlgorithm));
    return new (mem) SphereOverlapAlgorithm(ci, a, b, sphereIsB);
  }
};

}  // namespace

struct SphereOverlapTests::Funcs {
  // Slots are sphere-box, box-sphere, sphere-capsule, capsule-sphere. The dispatcher keeps raw
  // pointers to them, so their addresses must not change.
  SphereOverlapCreateFunc f[4];
};

SphereOverlapTests::SphereOverlapTests(btCollisionDispatcher& dispatcher, btCollisionConfiguration& config)
    : funcs_(std::make_unique<Funcs>()) {
  const int others[2] = {BOX_SHAPE_PROXYTYPE, CAPSULE_SHAPE_PROXYTYPE};
  for (int i = 0; i < 2; ++i) {
    SphereOverlapCreateFunc& ab = funcs_->f[2 * i];
    // Taken from the configuration, which registration on the dispatcher leaves alone, so this
    // cannot fetch the replacement itself.
    ab.solid = config.getCollisionAlgorithmCreateFunc(SPHERE_SHAPE_PROXYTYPE, others[i]);
    ab.sphereIsB = false;
    dispatcher.registerCollisionCreateFunc(SPHERE_SHAPE_PROXYTYPE, others[i], &ab);
    SphereOverlapCreateFunc& ba = funcs_->f[2 * i + 1];
    ba.solid = config.getCollisionAlgorithmCreateFunc(others[i], SPHERE_SHAPE_PROXYTYPE);
    ba.sphereIsB = true;
    dispatcher.registerCollisionCreateFunc(others[i], SPHERE_SHAPE_PROXYTYPE, &ba);
  }
}

// Defined here because the unique_ptr needs the complete Funcs type to delete it.
SphereOverlapTests::~SphereOverlapTests() = default;

}  // namespace eng::physics_detail
