// Component sides of the physics layer: rigid bodies, colliders, hinges, materials; their
// registrations.
#include <cmath>
#include <map>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Terrain.h"
#include "engine/res/Resources.h"

namespace eng {
using namespace physics_detail;

// ---- Rigidbody ---------------------------------------------------------------------------------

Rigidbody::Rigidbody() = default;
// RemoveBody runs both here and in OnDisable, so it has to accept a component whose record is
// already gone. The same pairing holds for colliders and hinges below.
Rigidbody::~Rigidbody() { RemoveBody(this); }

void Rigidbody::OnEnable() {
  PhysicsSystem::Install();
  // An existing record is kept, so enabling twice does not register the body a second time.
  if (!body_) AddBody(this);
}
void Rigidbody::OnDisable() { RemoveBody(this); }

// Guards the setters below: one NaN or infinity in a Bullet velocity or force would carry on into
// the body's pose and whatever it touches.
static bool Finite(Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

Vec3 Rigidbody::velocity() const { return body_ ? V(body_->rb->getLinearVelocity()) : Vec3{}; }
// Without a record the call is dropped, not remembered for later. Bullet does not integrate
// sleeping bodies, so the body is woken or the new velocity would have no effect.
void Rigidbody::SetVelocity(Vec3 v) {
  if (!body_ || !Finite(v)) return;
  body_->rb->setLinearVelocity(BT(v));
  body_->rb->activate(true);
}
Vec3 Rigidbody::angularVelocity() const { return body_ ? V(body_->rb->getAngularVelocity()) : Vec3{}; }
void Rigidbody::SetAngularVelocity(Vec3 w) {
  if (!body_ || !Finite(w)) return;
  body_->rb->setAngularVelocity(BT(w));
  body_->rb->activate(true);
}

// Pending collider changes can still shift the centre, so they are synced before it is read.
Vec3 Rigidbody::centerOfMass() const {
  if (!body_) return {};
  SyncTopology();
  return body_->com;
}
void Rigidbody::SetCenterOfMass(Vec3 p) {
  if (!body_ || !Finite(p)) return;
  SyncTopology();
  // Keep the object where it is: re-place the rigid body around the new centre.
  Pose pose = body_->ObjectPose();
  body_->comExplicit = true;
  // The pose above had to be read first: ObjectPose undoes the shift of the current com, so with
  // the new value already stored it would give a displaced object.
  body_->com = p;
  body_->SetObjectPose(pose.p, pose.q);
  body_->dirty = true;
  MarkTopologyDirty();
}
// Only flags the body. com keeps its old value until the next sync, which centerOfMass() triggers
// itself.
void Rigidbody::ResetCenterOfMass() {
  if (!body_) return;
  body_->comExplicit = false;
  body_->dirty = true;
  MarkTopologyDirty();
}
// Bullet keeps a rigid body's origin at its centre of mass, so the origin is the answer. Without a
// record the object's position stands in.
Vec3 Rigidbody::worldCenterOfMass() const {
  if (!body_) return transform()->position();
  SyncTopology();
  return V(body_->rb->getWorldTransform().getOrigin());
}

// Force and Acceleration accumulate in Bullet until the step integrates them; Impulse and
// VelocityChange alter the velocity at once, so velocity() shows them right after the call. With
// mass 2 and f = 10 along Z, Force gives 5 m/s^2, Acceleration 10 m/s^2, Impulse adds 5 m/s and
// VelocityChange 10 m/s.
void Rigidbody::AddForce(Vec3 f, ForceMode mode) {
  if (!body_ || !Finite(f) || isKinematic) return;
  btRigidBody* rb = body_->rb.get();
  // The floor keeps f / m finite when the mass field is zero or negative.
  float m = std::max(mass, 1e-4f);
  switch (mode) {
    case ForceMode::Force: rb->applyCentralForce(BT(f)); break;
    case ForceMode::Acceleration: rb->applyCentralForce(BT(f * m)); break;
    case ForceMode::Impulse: rb->setLinearVelocity(rb->getLinearVelocity() + BT(f / m)); break;
    case ForceMode::VelocityChange: rb->setLinearVelocity(rb->getLinearVelocity() + BT(f)); break;
  }
  rb->activate(true);
}
// f is in the object's axes and is turned into world axes; scale plays no part.
void Rigidbody::AddRelativeForce(Vec3 f, ForceMode mode) { AddForce(rotation() * f, mode); }

void Rigidbody::AddForceAtPosition(Vec3 f, Vec3 p, ForceMode mode) {
  if (!body_ || !Finite(f) || !Finite(p) || isKinematic) return;
  btRigidBody* rb = body_->rb.get();
  // Bullet wants the lever arm from the centre of mass in world axes, not the world point. A force
  // whose line misses the centre also turns the body.
  btVector3 rel = BT(p) - rb->getWorldTransform().getOrigin();
  float m = std::max(mass, 1e-4f);
  switch (mode) {
    case ForceMode::Force: rb->applyForce(BT(f), rel); break;
    case ForceMode::Acceleration: rb->applyForce(BT(f * m), rel); break;
    case ForceMode::Impulse: rb->applyImpulse(BT(f), rel); break;
    // applyImpulse divides by the mass, so multiplying first cancels it: mass 2 and f = 3 give an
    // impulse of 6 and a 3 m/s change at the centre. The spin still depends on the inertia.
    case ForceMode::VelocityChange: rb->applyImpulse(BT(f * m), rel); break;
  }
  rb->activate(true);
}

void Rigidbody::AddTorque(Vec3 t, ForceMode mode) {
  if (!body_ || !Finite(t) || isKinematic) return;
  btRigidBody* rb = body_->rb.get();
  switch (mode) {
    case ForceMode::Force: rb->applyTorque(BT(t)); break;
    // Goes through the inertia and changes the spin at once, whereas VelocityChange below adds t
    // in rad/s whatever the inertia.
    case ForceMode::Impulse: rb->applyTorqueImpulse(BT(t)); break;
    case ForceMode::Acceleration: {
      // Torque that gives this angular acceleration: I * a, in world axes.
      btMatrix3x3 invI = rb->getInvInertiaTensorWorld();
      btVector3 a = BT(t);
      rb->applyTorque(invI.inverse() * a);
      break;
    }
    case ForceMode::VelocityChange: rb->setAngularVelocity(rb->getAngularVelocity() + BT(t)); break;
  }
  rb->activate(true);
}
void Rigidbody::AddRelativeTorque(Vec3 t, ForceMode mode) { AddTorque(rotation() * t, mode); }

// Linear velocity plus the part due to spin, angular velocity cross the arm from the centre of
// mass. A point at rest on a spinning wheel rim therefore has a nonzero result.
Vec3 Rigidbody::GetPointVelocity(Vec3 p) const {
  if (!body_) return {};
  btRigidBody* rb = body_->rb.get();
  return V(rb->getVelocityInLocalPoint(BT(p) - rb->getWorldTransform().getOrigin()));
}

Vec3 Rigidbody::position() const { return transform()->position(); }
Quat Rigidbody::rotation() const { return transform()->rotation(); }

// Nothing moves here. The target waits on the record behind its flag, and a second call before it
// is used replaces the first.
void Rigidbody::MovePosition(Vec3 p) {
  if (!body_ || !Finite(p)) return;
  body_->hasMovePos = true;
  body_->movePos = p;
}
void Rigidbody::MoveRotation(Quat q) {
  if (!body_) return;
  body_->hasMoveRot = true;
  // Normalized so that the stored target is a pure rotation even if q has drifted from unit
  // length.
  body_->moveRot = q.normalized();
}
void Rigidbody::Sleep() {
  if (!body_) return;
  // Velocities are cleared first, otherwise the body would resume its old motion when something
  // wakes it.
  body_->rb->setLinearVelocity(btVector3(0, 0, 0));
  body_->rb->setAngularVelocity(btVector3(0, 0, 0));
  body_->rb->setActivationState(ISLAND_SLEEPING);
}
void Rigidbody::WakeUp() {
  if (body_) body_->rb->activate(true);
}
bool Rigidbody::IsSleeping() const { return body_ && body_->rb->getActivationState() == ISLAND_SLEEPING; }

// ---- Collider ----------------------------------------------------------------------------------

Collider::Collider() = default;
Collider::~Collider() { RemoveShape(this); }

void Collider::OnEnable() {
  PhysicsSystem::Install();
  AddShape(this);
}
void Collider::OnDisable() { RemoveShape(this); }
void Collider::MarkDirty() { ShapeChanged(this); }

Rigidbody* Collider::attachedRigidbody() const {
  // Fast path for solid colliders compounded into a body. Triggers and colliders not yet synced
  // fall through to the parent walk below.
  if (shape_ && shape_->body) return shape_->body->owner;
  if (auto* w = dynamic_cast<const WheelCollider*>(this); w && w->wheel() && w->wheel()->body)
    return w->wheel()->body->owner;
  // Starts at the collider's own object, so a body there wins over one on a parent. A Rigidbody
  // without a physics record is passed over and the search goes on upward.
  for (Transform* t = transform(); t; t = t->parent())
    if (auto r = t->gameObject()->GetComponent<Rigidbody>())
      if (r->body()) return r;
  return nullptr;
}

Bounds Collider::bounds() const {
  if (auto* w = dynamic_cast<const WheelCollider*>(this)) {
    Vec3 p;
    Quat q;
    w->GetWorldPose(p, q);
    // The radius is used on all three axes, so steering and rolling do not change the box.
    return Bounds{p, Vec3{w->radius, w->radius, w->radius}};
  }
  SyncTopology();
  Shape* s = shape_;
  // With no built shape the result is an empty box at the object's position.
  if (!s || !s->shape) return Bounds{transform()->position(), Vec3{}};
  btTransform t;
  // Built from the physics body's pose, not the collider's own transform, and the local offset is
  // rotated before it is added. A body at (10, 0, 0) turned 180 degrees about Y, with the collider
  // at (1, 0, 0) on it and no shape offset, puts the shape at (9, 0, 0).
  if (s->body) {
    Pose bp = s->body->ObjectPose();
    Pose r = RelativePose(transform(), s->body->owner->transform());
    Quat q = bp.q * r.q;
    t.setRotation(BT(q));
    t.setOrigin(BT(bp.p + bp.q * r.p + q * s->shapeOffset));
  } else {
    Transform* tr = transform();
    // Terrain ignores its transform's rotation and stays aligned with the world axes.
    Quat q = dynamic_cast<const TerrainCollider*>(this) ? Quat::Identity() : tr->rotation();
    t.setRotation(BT(q));
    t.setOrigin(BT(tr->position() + q * s->shapeOffset));
  }
  btVector3 mn, mx;
  s->shape->getAabb(t, mn, mx);
  return Bounds::FromMinMax(V(mn), V(mx));
}

// ---- HingeJoint --------------------------------------------------------------------------------

HingeJoint::HingeJoint() = default;
HingeJoint::~HingeJoint() { RemoveJoint(this); }
void HingeJoint::OnEnable() {
  PhysicsSystem::Install();
  if (!joint_) AddJoint(this);
}
void HingeJoint::OnDisable() { RemoveJoint(this); }
float HingeJoint::angle() const {
  // Bullet reports radians. A hinge that is disabled or not yet built reads 0.
  return joint_ && joint_->hinge ? float(joint_->hinge->getHingeAngle()) * Mathf::Rad2Deg : 0.f;
}
float HingeJoint::velocity() const {
  if (!joint_ || !joint_->hinge || !joint_->a) return 0.f;
  // Bullet hinges turn about the Z axis of their frame, which is column 2 of the basis; body a's
  // rotation takes it to world space.
  btVector3 axis = joint_->a->rb->getWorldTransform().getBasis() *
                   joint_->hinge->getAFrame().getBasis().getColumn(2);
  btVector3 w = joint_->a->rb->getAngularVelocity();
  // Speed is relative to the connected body; with none, the world counts as still. If a spins at 3
  // rad/s about the axis and b at 1, the result is 2 rad/s, about 114.6 deg/s.
  if (joint_->b) w -= joint_->b->rb->getAngularVelocity();
  return float(w.dot(axis)) * Mathf::Rad2Deg;
}

// ---- PhysicMaterial ----------------------------------------------------------------------------

namespace {
// The map is never destroyed, so it stays usable while other statics are torn down at exit.
// std::less<> lets find take a string_view without building a string.
std::map<std::string, std::shared_ptr<PhysicMaterial>, std::less<>>& Materials() {
  static auto* m = new std::map<std::string, std::shared_ptr<PhysicMaterial>, std::less<>>();
  return *m;
}
}  // namespace

std::shared_ptr<PhysicMaterial> PhysicMaterial::Find(std::string_view name) {
  auto& reg = Materials();
  if (auto it = reg.find(name); it != reg.end()) return it->second;
  auto m = std::make_shared<PhysicMaterial>();
  m->name = std::string(name);
  std::string path = "physics/" + m->name + ".json";
  if (auto text = Resources::ReadText(path, true)) {
    std::string err;
    auto j = Resources::ParseJson(*text, path, err);
    if (!j || !j->is_object()) {
      Debug::LogWarning("physics material ", path, ": ", err.empty() ? "not a json object" : err);
    } else {
      // A missing key keeps the default silently; a value of the wrong type keeps it with a
      // warning, and the other keys are still read.
      auto num = [&](const char* k, float& out) {
        if (!j->contains(k)) return;
        if ((*j)[k].is_number()) out = (*j)[k].get<float>();
        else Debug::LogWarning("physics material ", path, ": ", k, " must be a number");
      };
      num("dynamicFriction", m->dynamicFriction);
      num("staticFriction", m->staticFriction);
      num("bounciness", m->bounciness);
    }
  } else {
    Debug::LogWarning("physics material \"", m->name, "\" has no file ", path, "; using defaults");
  }
  // Registered even when the file was missing or malformed, so later lookups return this same
  // instance without reading or warning again.
  reg.emplace(m->name, m);
  return m;
}

std::shared_ptr<PhysicMaterial> PhysicMaterial::Create(std::string_view name, float df, float sf, float b) {
  auto& reg = Materials();
  // When the name is taken the given numbers are ignored: if "Mud" was loaded with friction 0.6,
  // Create("Mud", 0.2f) returns the 0.6 one.
  if (auto it = reg.find(name); it != reg.end()) return it->second;
  auto m = std::make_shared<PhysicMaterial>();
  m->name = std::string(name);
  m->dynamicFriction = df;
  m->staticFriction = sf;
  m->bounciness = b;
  reg.emplace(m->name, m);
  return m;
}

// Colliders holding a material keep it alive, but the next Find makes a new instance, so an old
// and a new "Mud" no longer compare equal.
void PhysicMaterial::ClearRegistry() { Materials().clear(); }

json Codec<std::shared_ptr<PhysicMaterial>>::Save(const std::shared_ptr<PhysicMaterial>& v, SaveContext&) {
  // Only the name is saved; friction or bounciness changed in code is lost unless the material's
  // file says the same.
  return v ? json(v->name) : json(nullptr);
}
// Loading by name can read the material's file on first use. A value of any other kind reports an
// error and leaves v as it was.
void Codec<std::shared_ptr<PhysicMaterial>>::Load(std::shared_ptr<PhysicMaterial>& v, const json& j,
                                                  LoadContext& ctx) {
  if (j.is_null()) v.reset();
  else if (j.is_string()) v = PhysicMaterial::Find(j.get<std::string>());
  else ctx.Error("expected a physics material name, got " + JsonKind(j));
}

}  // namespace eng


// ---- registrations -------------------------------------------------------------------------------
using namespace eng;

// The strings are the names the data uses, so renaming one breaks existing scenes. The centre of
// mass is not among them: one set from code is not stored through these fields.
ENG_REGISTER(Rigidbody) {
  r.field("mass", &Rigidbody::mass)
      .field("drag", &Rigidbody::drag)
      .field("angularDrag", &Rigidbody::angularDrag)
      .field("useGravity", &Rigidbody::useGravity)
      .field("isKinematic", &Rigidbody::isKinematic)
      .field("interpolation", &Rigidbody::interpolation)
      .field("maxAngularVelocity", &Rigidbody::maxAngularVelocity)
      .op("WakeUp", &Rigidbody::WakeUp)
      .op("Sleep", &Rigidbody::Sleep);
}
// The shared fields are registered once here; the collider types below pull them in through
// base<Collider>().
ENG_REGISTER(Collider) {
  r.field("isTrigger", &Collider::isTrigger).field("sharedMaterial", &Collider::sharedMaterial);
}
ENG_REGISTER(BoxCollider) { r.base<Collider>().field("center", &BoxCollider::center).field("size", &BoxCollider::size); }
ENG_REGISTER(SphereCollider) {
  r.base<Collider>().field("center", &SphereCollider::center).field("radius", &SphereCollider::radius);
}
ENG_REGISTER(CapsuleCollider) {
  r.base<Collider>()
      .field("center", &CapsuleCollider::center)
      .field("radius", &CapsuleCollider::radius)
      .field("height", &CapsuleCollider::height)
      .field("direction", &CapsuleCollider::direction);
}
ENG_REGISTER(MeshCollider) {
  r.base<Collider>()
      .field("vertices", &MeshCollider::vertices)
      .field("triangles", &MeshCollider::triangles)
      .field("convex", &MeshCollider::convex);
}
// JointMotor and JointLimits are registered as types of their own because HingeJoint holds them as
// nested fields.
ENG_REGISTER(JointMotor) {
  r.field("targetVelocity", &JointMotor::targetVelocity)
      .field("force", &JointMotor::force)
      .field("freeSpin", &JointMotor::freeSpin);
}
ENG_REGISTER(JointLimits) {
  r.field("min", &JointLimits::min).field("max", &JointLimits::max).field("bounciness", &JointLimits::bounciness);
}
ENG_REGISTER(HingeJoint) {
  r.field("connectedBody", &HingeJoint::connectedBody)
      .field("anchor", &HingeJoint::anchor)
      .field("axis", &HingeJoint::axis)
      .field("useMotor", &HingeJoint::useMotor)
      .field("motor", &HingeJoint::motor)
      .field("useLimits", &HingeJoint::useLimits)
      .field("limits", &HingeJoint::limits);
}
// Colliders do not write these fields: a shared_ptr to a material goes through the Codec above,
// which stores just the name.
ENG_REGISTER(PhysicMaterial) {
  r.field("name", &PhysicMaterial::name)
      .field("dynamicFriction", &PhysicMaterial::dynamicFriction)
      .field("staticFriction", &PhysicMaterial::staticFriction)
      .field("bounciness", &PhysicMaterial::bounciness);
}
