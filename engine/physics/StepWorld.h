#pragma once
// The Bullet world the physics layer steps, with two changes to Bullet's own:
//
// Static objects cost nothing per step. Bullet's world walks every collision object each step:
// it refreshes every bounding box (a tree's capsule box and its broadphase leaf, about 300
// instructions), saves kinematic states and numbers the simulation islands. Here those walks
// cover the moving objects only (bodies, wheel probes, body triggers); a static object's box is
// refreshed when the physics layer moves or rebuilds it (updateSingleAabb), never otherwise.
//
// The solver's order does not depend on the broadphase's. Which pairs the broadphase finds
// first depends on how its trees were refreshed and rebalanced; Bullet hands contacts to the
// solver in the order their pairs were first met and unites islands in pair order, and a
// sequential-impulse solver's result depends on that order (a truck on a knife edge tips one
// way or the other). So after the narrow phase the contact manifolds are sorted by the two
// objects' broadphase ids (creation order) and the contact's shape parts, and islands are united
// in the same sorted order. (When a pair is first met still follows the broadphase, and with it
// the narrow phase's warm start, so results can differ in the last bits; not in the order.)
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>

namespace eng::physics_detail {

// Keeps its contact manifolds in a fixed order (above) after every narrow phase.
class OrderedDispatcher : public btCollisionDispatcher {
 public:
  using btCollisionDispatcher::btCollisionDispatcher;
  void dispatchAllCollisionPairs(btOverlappingPairCache* pairs, const btDispatcherInfo& info,
                                 btDispatcher* dispatcher) override;

 private:
  std::vector<btPersistentManifold*> scratch_;
};

class StepWorld;

// Island numbering over the moving objects only, united in a fixed pair order.
class MovingIslands : public btSimulationIslandManager {
 public:
  explicit MovingIslands(StepWorld& world) : world_(world) {}
  void updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher) override;
  void storeIslandActivationState(btCollisionWorld* world) override;

 private:
  StepWorld& world_;
  std::vector<std::pair<int, int>> unions_;
};

class StepWorld : public btDiscreteDynamicsWorld {
 public:
  StepWorld(btDispatcher* dispatcher, btBroadphaseInterface* broadphase, btConstraintSolver* solver,
            btCollisionConfiguration* config);
  ~StepWorld() override;

  void updateAabbs() override;
  void addCollisionObject(btCollisionObject* o, int group, int mask) override;
  void removeCollisionObject(btCollisionObject* o) override;
  void addRigidBody(btRigidBody* body) override;
  void addRigidBody(btRigidBody* body, int group, int mask) override;
  void removeRigidBody(btRigidBody* body) override;

  // Objects that are not static, in the world's array order (rebuilt after any add or remove).
  const std::vector<btCollisionObject*>& movers();

  // Metres of slack around a loose box (see updateAabbs): at 50 steps a second a wheel at
  // 30 km/h leaves it every fourth step, at 60 km/h every second one, a parked one never.
  static constexpr float kLooseSlack = 0.6f;

 protected:
  void saveKinematicState(btScalar timeStep) override;

 private:
  std::vector<btCollisionObject*> movers_;
  bool moversDirty_ = true;
  MovingIslands islands_{*this};
};

}  // namespace eng::physics_detail
