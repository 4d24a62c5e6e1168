// Convex shapes against terrains, skipping the triangles whose plane keeps them apart (see
// TerrainField.h).
#include "engine/physics/TerrainField.h"

#include <cmath>

#include <BulletCollision/CollisionDispatch/btCollisionCreateFunc.h>
#include <BulletCollision/CollisionDispatch/btConvexConcaveCollisionAlgorithm.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>

namespace eng::physics_detail {

bool PlaneSeparates(const btVector3* t, const btConvexShape& convex, const btTransform& convexToLocal, float reach) {
  btVector3 n = (t[1] - t[0]).cross(t[2] - t[0]);
  const btScalar len2 = n.length2();
  if (!(len2 > btScalar(1e-12))) return false;  // a sliver: GJK decides
  n /= std::sqrt(len2);
  const btMatrix3x3& basis = convexToLocal.getBasis();
  // The shape's farthest points along -n and +n, in the terrain's frame.
  const btVector3 low = convexToLocal(convex.localGetSupportingVertex(-n * basis));
  if (n.dot(low - t[0]) > reach) return true;  // wholly above the plane
  const btVector3 high = convexToLocal(convex.localGetSupportingVertex(n * basis));
  return n.dot(high - t[0]) < -reach;  // wholly beneath it
}

TerrainField::TerrainField(int width, int length, const float* heights, float minHeight, float maxHeight)
    : btHeightfieldTerrainShape(width, length, heights, minHeight, maxHeight, 1, false) {
  setUserIndex(kMark);
}

namespace {

// Bullet's bridge from the triangle ray test to a world ray callback (as rayTestSingle's).
struct FieldRay : btTriangleRaycastCallback {
  btCollisionWorld::RayResultCallback* result;
  const btCollisionObject* object;
  btTransform pose;
  FieldRay(const btVector3& from, const btVector3& to, btCollisionWorld::RayResultCallback* r,
           const btCollisionObject* o, const btTransform& p)
      : btTriangleRaycastCallback(from, to, r->m_flags), result(r), object(o), pose(p) {}
  btScalar reportHit(const btVector3& normalLocal, btScalar fraction, int part, int index) override {
    btCollisionWorld::LocalShapeInfo info;
    info.m_shapePart = part;
    info.m_triangleIndex = index;
    const btVector3 normalWorld = pose.getBasis() * normalLocal;
    btCollisionWorld::LocalRayResult hit(object, &info, normalWorld, fraction);
    return result->addSingleResult(hit, true);
  }
};

}  // namespace

btVector3 TerrainField::Corner(int x, int z) const {
  const btScalar h = m_heightfieldDataFloat[z * m_heightStickWidth + x];
  btVector3 v((-m_width / btScalar(2.0)) + x, h - m_localOrigin.getY(), (-m_length / btScalar(2.0)) + z);
  v *= m_localScaling;
  return v;
}

void TerrainField::RayTest(const btCollisionObject* object, const btTransform& pose, const btVector3& from,
                           const btVector3& to, btCollisionWorld::RayResultCallback& ray) const {
  const bool plain = m_upAxis == 1 && m_heightDataType == PHY_FLOAT && !m_flipQuadEdges && !m_useDiamondSubdivision &&
                     !m_useZigzagSubdivision && !m_flipTriangleWinding &&
                     !(ray.m_flags & btTriangleRaycastCallback::kF_DisableHeightfieldAccelerator);
  const btTransform toLocal = pose.inverse();
  const btVector3 a = toLocal * from, b = toLocal * to;
  // The grid cell of each end, as Bullet's raycast finds it.
  const btVector3 ga = a / m_localScaling + m_localOrigin, gb = b / m_localScaling + m_localOrigin;
  // Ends far outside any grid (or not numbers) go Bullet's way rather than through a cast to int.
  constexpr btScalar kFar = btScalar(1e8);
  const bool near = std::fabs(ga.x()) < kFar && std::fabs(ga.z()) < kFar && std::fabs(gb.x()) < kFar &&
                    std::fabs(gb.z()) < kFar;
  const int x = near ? int(std::floor(ga.x())) : 0, z = near ? int(std::floor(ga.z())) : 0;
  if (!plain || !near || x != int(std::floor(gb.x())) || z != int(std::floor(gb.z()))) {
    btTransform f = btTransform::getIdentity(), t = btTransform::getIdentity();
    f.setOrigin(from);
    t.setOrigin(to);
    btCollisionWorld::rayTestSingle(f, t, const_cast<btCollisionObject*>(object), this, pose, ray);
    return;
  }
  FieldRay cb(a, b, &ray, object, pose);
  cb.m_hitFraction = ray.m_closestHitFraction;
  if (x < 0 || z < 0 || x >= m_heightStickWidth - 1 || z >= m_heightStickLength - 1) return;
  // The cell's two triangles, corners in Bullet's order, split from (x+1, z) to (x, z+1).
  btVector3 t[3] = {Corner(x, z), Corner(x, z + 1), Corner(x + 1, z)};
  cb.btTriangleRaycastCallback::processTriangle(t, x, z);
  t[0] = t[2];
  t[2] = Corner(x + 1, z + 1);
  cb.btTriangleRaycastCallback::processTriangle(t, x, z);
}

bool BoxFaceSeparates(const btVector3* t, const btTransform& toBox, const btVector3& boxMin, const btVector3& boxMax) {
  const btVector3 a = toBox(t[0]), b = toBox(t[1]), c = toBox(t[2]);
  for (int i = 0; i < 3; ++i) {
    if (a[i] < boxMin[i] && b[i] < boxMin[i] && c[i] < boxMin[i]) return true;
    if (a[i] > boxMax[i] && b[i] > boxMax[i] && c[i] > boxMax[i]) return true;
  }
  return false;
}

CulledTriangles::CulledTriangles(btTriangleCallback* in, const btConvexShape& shape, const btTransform& pose, float r)
    : inner(in), convex(&shape), convexToLocal(pose), reach(r), localToConvex_(pose.inverse()) {
  shape.getAabb(btTransform::getIdentity(), boxMin_, boxMax_);  // margin included
  boxMin_ -= btVector3(r, r, r);
  boxMax_ += btVector3(r, r, r);
}

void CulledTriangles::processTriangle(btVector3* t, int part, int index) {
  // The box faces first: three corners moved, no support points.
  if (BoxFaceSeparates(t, localToConvex_, boxMin_, boxMax_)) return;
  if (PlaneSeparates(t, *convex, convexToLocal, reach)) return;
  inner->processTriangle(t, part, index);
}

void TerrainField::processAllTriangles(btTriangleCallback* callback, const btVector3& aabbMin,
                                       const btVector3& aabbMax) const {
  CulledTriangles* c = cull;
  cull = nullptr;  // for this call only
  if (c) {
    c->inner = callback;  // Bullet's own per-triangle work, for the triangles kept
    btHeightfieldTerrainShape::processAllTriangles(c, aabbMin, aabbMax);
  } else {
    btHeightfieldTerrainShape::processAllTriangles(callback, aabbMin, aabbMax);
  }
}

namespace {

// Bullet's convex-concave algorithm, with the plane test in front of its per-triangle work when
// the concave side is a TerrainField.
class TerrainContactAlgorithm : public btConvexConcaveCollisionAlgorithm {
 public:
  TerrainContactAlgorithm(const btCollisionAlgorithmConstructionInfo& ci, const btCollisionObjectWrapper* a,
                          const btCollisionObjectWrapper* b, bool swapped)
      : btConvexConcaveCollisionAlgorithm(ci, a, b, swapped), swapped_(swapped) {}

  void processCollision(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                        const btDispatcherInfo& info, btManifoldResult* out) override {
    const btCollisionObjectWrapper* convexWrap = swapped_ ? b : a;
    const btCollisionObjectWrapper* fieldWrap = swapped_ ? a : b;
    const btCollisionShape* fs = fieldWrap->getCollisionShape();
    const btCollisionShape* cs = convexWrap->getCollisionShape();
    // One list for every algorithm (the physics steps on one thread): it grows once, not once
    // per pair that comes and goes.
    static btManifoldArray manifolds;
    manifolds.resize(0);
    if (fs->getShapeType() == TERRAIN_SHAPE_PROXYTYPE && fs->getUserIndex() == TerrainField::kMark &&
        cs->isConvex()) {
      getAllContactManifolds(manifolds);
      if (manifolds.size() == 1) {
        const auto* field = static_cast<const TerrainField*>(fs);
        // How far a triangle's contact can reach: the margin Bullet gives the triangles (the
        // field's), the manifold's breaking distance, any closest-point distance asked for, and
        // a millimetre for rounding.
        const float reach = float(field->getMargin() + manifolds[0]->getContactBreakingThreshold() +
                                  out->m_closestPointDistanceThreshold) + 1e-3f;
        CulledTriangles cull(nullptr, *static_cast<const btConvexShape*>(cs),
                             fieldWrap->getWorldTransform().inverseTimes(convexWrap->getWorldTransform()), reach);
        field->cull = &cull;
        btConvexConcaveCollisionAlgorithm::processCollision(a, b, info, out);
        field->cull = nullptr;
        return;
      }
    }
    btConvexConcaveCollisionAlgorithm::processCollision(a, b, info, out);
  }

 private:
  bool swapped_;
};

template <bool Swapped> struct TerrainContactCreateFunc : btCollisionAlgorithmCreateFunc {
  btCollisionAlgorithm* CreateCollisionAlgorithm(btCollisionAlgorithmConstructionInfo& ci,
                                                 const btCollisionObjectWrapper* a,
                                                 const btCollisionObjectWrapper* b) override {
    void* mem = ci.m_dispatcher1->allocateCollisionAlgorithm(sizeof(TerrainContactAlgorithm));
    return new (mem) TerrainContactAlgorithm(ci, a, b, Swapped);
  }
};

}  // namespace

struct TerrainContactTests::Funcs {
  TerrainContactCreateFunc<false> convexFirst;
  TerrainContactCreateFunc<true> fieldFirst;
};

TerrainContactTests::TerrainContactTests(btCollisionDispatcher& dispatcher) : funcs_(std::make_unique<Funcs>()) {
  for (int type = 0; type < CONCAVE_SHAPES_START_HERE; ++type) {
    if (!btBroadphaseProxy::isConvex(type)) continue;
    dispatcher.registerCollisionCreateFunc(type, TERRAIN_SHAPE_PROXYTYPE, &funcs_->convexFirst);
    dispatcher.registerCollisionCreateFunc(TERRAIN_SHAPE_PROXYTYPE, type, &funcs_->fieldFirst);
  }
}

TerrainContactTests::~TerrainContactTests() = default;

}  // namespace eng::physics_detail
