// The stepped Bullet world: static objects left out of the per-step walks, and a solver order
// that does not depend on the broadphase (see StepWorld.h).
#include "engine/physics/StepWorld.h"

#include <algorithm>
#include <tuple>

namespace eng::physics_detail {

namespace {

int Uid(const btCollisionObject* o) {
  const btBroadphaseProxy* p = o->getBroadphaseHandle();
  return p ? p->m_uniqueId : -1;
}

// The order key of a manifold: its two objects by broadphase id, then the shape parts of its
// first contact (compound children, triangles) as seen from the lower id; empty manifolds give
// the solver nothing, so their place among equals does not matter.
struct ManifoldKey {
  int lo, hi, part0, index0, part1, index1;
  explicit ManifoldKey(const btPersistentManifold* m) {
    int a = Uid(m->getBody0()), b = Uid(m->getBody1());
    const bool flip = b < a;
    lo = flip ? b : a;
    hi = flip ? a : b;
    part0 = index0 = part1 = index1 = -1;
    if (m->getNumContacts() > 0) {
      const btManifoldPoint& p = m->getContactPoint(0);
      part0 = flip ? p.m_partId1 : p.m_partId0;
      index0 = flip ? p.m_index1 : p.m_index0;
      part1 = flip ? p.m_partId0 : p.m_partId1;
      index1 = flip ? p.m_index0 : p.m_index1;
    }
  }
  bool operator<(const ManifoldKey& o) const {
    return std::tie(lo, hi, part0, index0, part1, index1) < std::tie(o.lo, o.hi, o.part0, o.index0, o.part1, o.index1);
  }
};

}  // namespace

void OrderedDispatcher::dispatchAllCollisionPairs(btOverlappingPairCache* pairs, const btDispatcherInfo& info,
                                                  btDispatcher* dispatcher) {
  btCollisionDispatcher::dispatchAllCollisionPairs(pairs, info, dispatcher);
  const int n = m_manifoldsPtr.size();
  if (n < 2) return;
  scratch_.assign(&m_manifoldsPtr[0], &m_manifoldsPtr[0] + n);
  // Stable insertion sort: the same order std::stable_sort gives, without the buffer it takes from
  // the heap on every step; the list comes nearly sorted from the step before.
  for (size_t i = 1; i < scratch_.size(); ++i) {
    btPersistentManifold* m = scratch_[i];
    const auto key = ManifoldKey(m);
    size_t j = i;
    for (; j > 0 && key < ManifoldKey(scratch_[j - 1]); --j) scratch_[j] = scratch_[j - 1];
    scratch_[j] = m;
  }
  // Each manifold knows its slot: releasing one swaps the last into it.
  for (int i = 0; i < n; ++i) {
    m_manifoldsPtr[i] = scratch_[size_t(i)];
    m_manifoldsPtr[i]->m_index1a = i;
  }
}

// As Bullet's own, over the moving objects only (static ones keep island tag -1 from their
// creation), and with the unions made in sorted pair order.
void MovingIslands::updateActivationState(btCollisionWorld* world, btDispatcher*) {
  int index = 0;
  for (btCollisionObject* o : world_.movers()) {
    if (!o->isStaticOrKinematicObject()) o->setIslandTag(index++);
    o->setCompanionId(-1);
    o->setHitFraction(1.f);
  }
  initUnionFind(index);
  unions_.clear();
  btOverlappingPairCache* cache = world->getPairCache();
  const int np = cache->getNumOverlappingPairs();
  const btBroadphasePair* pairs = np ? cache->getOverlappingPairArrayPtr() : nullptr;
  for (int i = 0; i < np; ++i) {
    const auto* a = static_cast<const btCollisionObject*>(pairs[i].m_pProxy0->m_clientObject);
    const auto* b = static_cast<const btCollisionObject*>(pairs[i].m_pProxy1->m_clientObject);
    if (a && b && a->mergesSimulationIslands() && b->mergesSimulationIslands())
      unions_.emplace_back(std::min(a->getIslandTag(), b->getIslandTag()), std::max(a->getIslandTag(), b->getIslandTag()));
  }
  std::sort(unions_.begin(), unions_.end());
  for (const auto& [p, q] : unions_) getUnionFind().unite(p, q);
}

void MovingIslands::storeIslandActivationState(btCollisionWorld*) {
  int index = 0;
  for (btCollisionObject* o : world_.movers()) {
    if (!o->isStaticOrKinematicObject()) {
      o->setIslandTag(getUnionFind().find(index));
      getUnionFind().getElement(index).m_sz = o->getWorldArrayIndex();
      o->setCompanionId(-1);
      ++index;
    } else {
      o->setIslandTag(-1);
      o->setCompanionId(-2);
    }
  }
}

StepWorld::StepWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
                     btCollisionConfiguration* config)
    : btDiscreteDynamicsWorld(dispatcher, broadphase, solver, config) {
  // Our island manager instead of the one Bullet made (it allocates it aligned, owned).
  m_islandManager->~btSimulationIslandManager();
  btAlignedFree(m_islandManager);
  m_islandManager = &islands_;
  m_ownsIslandManager = false;
  setForceUpdateAllAabbs(false);
}

StepWorld::~StepWorld() = default;

const std::vector<btCollisionObject*>& StepWorld::movers() {
  if (moversDirty_) {
    moversDirty_ = false;
    movers_.clear();
    for (int i = 0; i < m_collisionObjects.size(); ++i)
      if (!m_collisionObjects[i]->isStaticObject()) movers_.push_back(m_collisionObjects[i]);
  }
  return movers_;
}

// Every moving object's box, asleep or not, as Bullet does with all boxes forced; static ones
// were set when they were added or moved. Objects without contact response (wheel probes, a
// body's triggers) get a loose box: set with some slack around the shape and left alone while
// the shape stays inside it, since re-setting a box that moved out of its tree leaf re-inserts
// the leaf and searches both trees for new pairs (six wheel probes were as much as the body's
// own step). Their pairs are only candidates: the narrow phase tells the overlap from the shapes.
void StepWorld::updateAabbs() {
  for (btCollisionObject* o : movers()) {
    btBroadphaseProxy* proxy = o->getBroadphaseHandle();
    if (o->hasContactResponse() || !proxy) {
      updateSingleAabb(o);
      continue;
    }
    btVector3 mn, mx;
    o->getCollisionShape()->getAabb(o->getWorldTransform(), mn, mx);
    const btVector3 reach(gContactBreakingThreshold, gContactBreakingThreshold, gContactBreakingThreshold);
    mn -= reach;
    mx += reach;
    // A box that is not finite or absurdly large goes Bullet's way (it warns and parks the object).
    if (!((mx - mn).length2() < btScalar(1e12))) {
      updateSingleAabb(o);
      continue;
    }
    const btVector3 keptMin = proxy->m_aabbMin, keptMax = proxy->m_aabbMax;
    if (mn.x() >= keptMin.x() && mn.y() >= keptMin.y() && mn.z() >= keptMin.z() && mx.x() <= keptMax.x() &&
        mx.y() <= keptMax.y() && mx.z() <= keptMax.z()) {
      // The same box again: the tree leaf still holds it, so this costs a containment test, and
      // keeps the object among the moving ones (a box the broadphase sees unchanged for two
      // steps moves to its static tree, and back at the next change, rebuilding that tree).
      m_broadphasePairCache->setAabb(proxy, keptMin, keptMax, m_dispatcher1);
      continue;
    }
    const btVector3 slack(kLooseSlack, kLooseSlack, kLooseSlack);
    m_broadphasePairCache->setAabb(proxy, mn - slack, mx + slack, m_dispatcher1);
  }
}

void StepWorld::saveKinematicState(btScalar timeStep) {
  for (btCollisionObject* o : movers())
    if (btRigidBody* body = btRigidBody::upcast(o); body && body->getActivationState() != ISLAND_SLEEPING &&
                                                     body->isKinematicObject())
      body->saveKinematicState(timeStep);
}

void StepWorld::addCollisionObject(btCollisionObject* o, int group, int mask) {
  btDiscreteDynamicsWorld::addCollisionObject(o, group, mask);
  moversDirty_ = true;
}
void StepWorld::removeCollisionObject(btCollisionObject* o) {
  btDiscreteDynamicsWorld::removeCollisionObject(o);
  moversDirty_ = true;
}
void StepWorld::addRigidBody(btRigidBody* body) {
  btDiscreteDynamicsWorld::addRigidBody(body);
  moversDirty_ = true;
}
void StepWorld::addRigidBody(btRigidBody* body, int group, int mask) {
  btDiscreteDynamicsWorld::addRigidBody(body, group, mask);
  moversDirty_ = true;
}
void StepWorld::removeRigidBody(btRigidBody* body) {
  btDiscreteDynamicsWorld::removeRigidBody(body);
  moversDirty_ = true;
}

}  // namespace eng::physics_detail
