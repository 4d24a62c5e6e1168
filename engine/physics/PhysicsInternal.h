#pragma once
// Inside the physics layer: the Bullet objects behind the components. Not for game code.
#include <limits>
#include <memory>
#include <vector>

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btHeightfieldTerrainShape.h>

#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"
#include "engine/physics/Collider.h"
#include "engine/physics/HingeJoint.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"

namespace eng {
class TerrainCollider;
}

namespace eng::physics_detail {

inline btVector3 BT(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 V(const btVector3& v) { return {float(v.x()), float(v.y()), float(v.z())}; }
inline btQuaternion BT(Quat q) { return {q.x, q.y, q.z, q.w}; }
inline Quat Q(const btQuaternion& q) { return {float(q.x()), float(q.y()), float(q.z()), float(q.w())}; }

// Collision filter groups. Static colliders never meet static colliders, kinematic bodies never
// meet static ones (they are moved by code), and wheel probes meet only triggers.
enum Group : int {
  kDynamic = 1,
  kStatic = 2,
  kKinematic = 4,
  kTriggerStatic = 64,
  kTriggerBody = 128,
  kWheelProbe = 256,
};
int MaskOf(int group);

// What a btCollisionObject's user index says it is.
enum ObjectKind : int { kKindBody = 1, kKindShape = 2, kKindWheel = 3 };

struct Body;

// Pose of an object relative to a body's object (scale applied to the position part).
struct Pose {
  Vec3 p;
  Quat q;
};

struct Shape {
  Collider* owner = nullptr;
  Body* body = nullptr;  // the body it is compounded on (solid colliders of a body)
  std::unique_ptr<btCollisionShape> shape;
  std::unique_ptr<btCollisionShape> inner;  // a shape the main one wraps (scaled meshes)
  std::unique_ptr<btTriangleIndexVertexArray> mesh;
  std::vector<float> meshVerts;
  std::vector<int> meshTris;
  std::vector<float> heightData;
  // Own collision object: static colliders and every trigger.
  std::unique_ptr<btCollisionObject> object;
  bool inWorld = false;
  bool built = false;
  unsigned terrainVersion = 0;
  Vec3 shapeOffset;       // shape centre relative to the collider object's origin, world-scaled local
  Pose rel;               // relative to the body's object (body shapes and body triggers)
  Vec3 lastPos;           // last world pose seen (static colliders)
  Quat lastRot;
  Vec3 lastScale;
  uint64_t seenStamp = ~uint64_t(0);  // its transform chain's write stamp when last looked at
  TerrainCollider* terrain = nullptr;  // the owner, when it is a terrain's collider
  float volume = 0.f;
  bool solid() const { return !owner->isTrigger; }
};

// Per-step working values of one wheel's contact.
struct WheelScratch {
  btVector3 rel{0, 0, 0};  // force point relative to the body's centre of mass
  btVector3 fwd{0, 0, 0}, side{0, 0, 0};  // the contact's forward and sideways directions
  float r = 0, I = 0, mf = 0, ms = 0, Lf = 0, Ls = 0, J = 0, Js = 0, w = 0;
  float kf = 0;  // r^2 / I + 1 / mf: what an impulse at the contact does to the slip speed
  bool locked = false;
};

struct Wheel {
  WheelScratch s;
  WheelCollider* owner = nullptr;
  Body* body = nullptr;
  std::unique_ptr<btSphereShape> probeShape;
  std::unique_ptr<btCollisionObject> probe;
  bool inWorld = false;
  // state
  float omega = 0.f;       // rad/s
  float rollAngle = 0.f;   // degrees
  float sprungMass = 0.f;
  float compression = 0.f;
  bool grounded = false;
  WheelHit hit;
  Vec3 centerWorld;        // current wheel centre
  Vec3 stepMount;          // wheel centre at full compression where the last step's ray looked
  bool stepped = false;    // stepped at least once since it joined its body
  Quat rotWorld;           // wheel object's rotation with steer (no roll)
  // per-step scratch
  Quat mountRot;           // wheel object's world rotation (no steer)
  Vec3 up, top, rayEnd, forcePoint;
  float steerFor = std::numeric_limits<float>::quiet_NaN();  // steer angle steerRot was made for
  Quat steerRot;
  float load = 0.f;
  float fwdSlipStart = 0.f, sideSlipStart = 0.f;
  btRigidBody* ground = nullptr;
  Pose rel;
};

struct Body {
  // Falling debris makes and drops bodies all the time: small-block memory, as for components.
  static void* operator new(std::size_t size) { return eng::detail::TakeBlock(size); }
  static void operator delete(void* p, std::size_t size) noexcept { eng::detail::GiveBlock(p, size); }

  Rigidbody* owner = nullptr;
  std::unique_ptr<btRigidBody> rb;
  std::unique_ptr<btCompoundShape> compound;
  std::unique_ptr<btEmptyShape> empty;
  std::vector<Shape*> shapes;     // solid children, compound child order
  std::vector<Shape*> triggers;   // trigger colliders that belong to this body
  std::vector<Wheel*> wheels;
  std::vector<btCollisionObject*> rayCandidates;  // what the wheels' rays may meet this step
  // What the wheels' sprung masses were worked out from; they are worked out again when any of
  // it differs (a wheel came or went or moved on the body, the mass or centre of mass changed).
  struct SprungKey {
    const Wheel* wheel;
    Pose rel;
    Vec3 center;
  };
  std::vector<SprungKey> sprungKeys;
  Vec3 sprungCom;
  float sprungForMass = -1.f;
  bool inWorld = false;
  bool dirty = true;
  bool comExplicit = false;
  Vec3 com;                       // local to the body's object
  // applied settings, to notice changes
  float appliedMass = -1.f;
  int appliedKinematic = -1;
  int appliedGravity = -1;
  float appliedDrag = -1.f, appliedAngularDrag = -1.f, appliedDt = -1.f;
  // poses of the body's object
  Vec3 writtenPos;
  Quat writtenRot;
  Vec3 prevPos, curPos;
  Quat prevRot, curRot;
  bool hasMovePos = false, hasMoveRot = false;
  Vec3 movePos;
  Quat moveRot;
  btVector3 preLin{0, 0, 0}, preAng{0, 0, 0};
  // Object pose from the rigid body (undoing the centre of mass shift).
  Pose ObjectPose() const;
  void SetObjectPose(Vec3 p, Quat q);
};

struct Joint {
  HingeJoint* owner = nullptr;
  std::unique_ptr<btHingeConstraint> hinge;
  Body* a = nullptr;
  Body* b = nullptr;
  bool inWorld = false;
  bool dirty = true;
};

// The world, owned by PhysicsSystem.
struct World;
World& TheWorld();

// Registration from the components.
void AddBody(Rigidbody* r);
void RemoveBody(Rigidbody* r);
void AddShape(Collider* c);
void RemoveShape(Collider* c);
void ShapeChanged(Collider* c);
void AddWheel(WheelCollider* w);
void RemoveWheel(WheelCollider* w);
void AddJoint(HingeJoint* j);
void RemoveJoint(HingeJoint* j);
// Brings new and changed shapes into the world (before queries and steps).
void SyncTopology();
void MarkTopologyDirty();
btDiscreteDynamicsWorld* DynamicsWorld();
// The collider behind a collision object and (for compounds) a child index.
Collider* ColliderOf(const btCollisionObject* o, int childIndex);
Pose RelativePose(const Transform* t, const Transform* ancestor);

// The wheel step (WheelCollider.cpp): suspension pass, then tyre pass, per body.
void StepWheels(Body& b, float dt, Vec3 gravity);
void ComputeSprungMasses(Body& b, Vec3 gravity);

}  // namespace eng::physics_detail
