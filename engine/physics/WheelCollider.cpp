// The ray-cast wheel: suspension, tyre friction and wheel spin. The model is described in
// WheelCollider.h; this file follows it step by step.
#include "engine/physics/WheelCollider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Terrain.h"
#include "engine/physics/TerrainField.h"

namespace eng {
using namespace physics_detail;

float WheelFrictionCurve::Evaluate(float slip) const {
  float s = std::fabs(slip);
  if (!std::isfinite(s)) return asymptoteValue;
  if (extremumSlip > 0.f && s < extremumSlip) return extremumValue * s / extremumSlip;
  if (asymptoteSlip > extremumSlip && s < asymptoteSlip) {
    float t = (s - extremumSlip) / (asymptoteSlip - extremumSlip);
    float k = t * t * (3.f - 2.f * t);
    return extremumValue + (asymptoteValue - extremumValue) * k;
  }
  return asymptoteValue;
}

WheelCollider::WheelCollider() = default;
WheelCollider::~WheelCollider() { RemoveWheel(this); }

void WheelCollider::OnEnable() {
  PhysicsSystem::Install();
  AddWheel(this);
}
void WheelCollider::OnDisable() { RemoveWheel(this); }

float WheelCollider::rpm() const { return wheel_ ? wheel_->omega * 60.f / (2.f * Mathf::PI) : 0.f; }
bool WheelCollider::isGrounded() const { return wheel_ && wheel_->grounded; }
float WheelCollider::sprungMass() const { return wheel_ ? wheel_->sprungMass : 0.f; }
float WheelCollider::compression() const { return wheel_ ? wheel_->compression : 0.f; }

void WheelCollider::GetWorldPose(Vec3& pos, Quat& quat) const {
  if (!wheel_ || !wheel_->body) {
    // Not simulated yet: hanging fully extended under the object.
    Transform* t = transform();
    Quat q = t->rotation();
    pos = t->TransformPoint(center) - q * Vec3::up() * suspensionDistance;
    quat = q * Quat::AngleAxis(steerAngle, Vec3::up());
    return;
  }
  pos = wheel_->centerWorld;
  quat = wheel_->rotWorld * Quat::AngleAxis(wheel_->rollAngle, Vec3::right());
}

StepGround WheelCollider::GroundUnder(Vec3 origin, Vec3 up, float reach, Vec3& point, Collider*& ground) const {
  ground = nullptr;
  // Farther than this from where the step looked, the contact plane says nothing (a teleport);
  // a step at 120 km/h moves the wheel 0.67 m.
  constexpr float kCarryLimit = 1.f;
  if (!wheel_ || !wheel_->stepped || !wheel_->body) return StepGround::Unknown;
  if (!((origin - wheel_->stepMount).sqrMagnitude() <= kCarryLimit * kCarryLimit)) return StepGround::Unknown;
  // In the air at the step: ground it has come down on since is out of the step's sight.
  if (!wheel_->grounded) return StepGround::Unknown;
  const Vec3 n = wheel_->hit.normal;
  const float facing = Vec3::Dot(up, n);
  if (!(facing > 0.1f)) return StepGround::Unknown;  // turned far over since the step
  // Distance along -up from origin to the plane through the hit point.
  float s = Vec3::Dot(origin - wheel_->hit.point, n) / facing;
  if (!(s <= reach)) return StepGround::Clear;
  ground = wheel_->hit.collider;
  // On a terrain the plane is only the triangle the step's ray met: a few Newton steps along the
  // line onto the terrain's own triangles make it exact there too (slope changes between
  // triangles would otherwise show as a centimetre or so at speed).
  const Shape* sh = ground ? ground->shape() : nullptr;
  if (const Terrain* t = sh && sh->terrain ? sh->terrain->GetComponent<Terrain>() : nullptr) {
    const float base = t->transform()->position().y;
    const float rate = n.y / facing;  // metres along the line per metre of height mismatch
    for (int i = 0; i < 4; ++i) {
      const Vec3 p = origin - up * s;
      const float f = p.y - (base + t->SampleHeight(p));
      if (std::fabs(f) < 1e-5f) break;
      s += f * rate;
    }
    if (!(s <= reach)) return StepGround::Clear;
  }
  point = origin - up * s;
  return StepGround::Hit;
}

bool WheelCollider::GetGroundHit(WheelHit& hit) const {
  if (!wheel_ || !wheel_->grounded) {
    hit = WheelHit{};
    return false;
  }
  hit = wheel_->hit;
  return true;
}

namespace physics_detail {

namespace {

// What a wheel's ray can stand on: solid objects other than its own body.
bool WheelRayMeets(const btBroadphaseProxy* proxy, const btCollisionObject* self) {
  if (static_cast<const btCollisionObject*>(proxy->m_clientObject) == self) return false;
  return (proxy->m_collisionFilterGroup & (kDynamic | kStatic | kKinematic)) != 0;
}

struct WheelRay : btCollisionWorld::ClosestRayResultCallback {
  const btCollisionObject* self;
  WheelRay(const btVector3& a, const btVector3& b, const btCollisionObject* s)
      : ClosestRayResultCallback(a, b), self(s) {
    m_collisionFilterGroup = btBroadphaseProxy::AllFilter;
    m_collisionFilterMask = kDynamic | kStatic | kKinematic;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override { return WheelRayMeets(proxy, self); }
};

// The objects whose broadphase boxes meet the box around all of a body's wheel rays and that a
// wheel ray would test (filtered as the broadphase's own ray walk filters them): one tree walk
// for all the wheels instead of one per ray.
struct RayCandidates : btBroadphaseAabbCallback {
  const btCollisionObject* self;
  std::vector<btCollisionObject*>& out;
  RayCandidates(const btCollisionObject* s, std::vector<btCollisionObject*>& o) : self(s), out(o) {}
  bool process(const btBroadphaseProxy* proxy) override {
    if (WheelRayMeets(proxy, self)) out.push_back(static_cast<btCollisionObject*>(proxy->m_clientObject));
    return true;
  }
};

// A wheel ray against the candidates: each one whose broadphase box the ray crosses before the
// closest hit so far is tested, as the broadphase's ray walk does leaf by leaf.
void CastWheelRay(const std::vector<btCollisionObject*>& candidates, const btVector3& from, const btVector3& to,
                  WheelRay& ray) {
  btTransform a = btTransform::getIdentity(), b = btTransform::getIdentity();
  a.setOrigin(from);
  b.setOrigin(to);
  for (btCollisionObject* o : candidates) {
    if (ray.m_closestHitFraction == 0.f) return;
    const auto* proxy = static_cast<const btDbvtProxy*>(o->getBroadphaseHandle());
    if (!proxy || !proxy->leaf) continue;
    btScalar lambda = ray.m_closestHitFraction;
    btVector3 normal;
    if (!btRayAabb(from, to, proxy->leaf->volume.Mins(), proxy->leaf->volume.Maxs(), lambda, normal)) continue;
    const btCollisionShape* shape = o->getCollisionShape();
    if (shape->getShapeType() == TERRAIN_SHAPE_PROXYTYPE && shape->getUserIndex() == TerrainField::kMark)
      static_cast<const TerrainField*>(shape)->RayTest(o, o->getWorldTransform(), from, to, ray);
    else
      btCollisionWorld::rayTestSingle(a, b, o, o->getCollisionShape(), o->getWorldTransform(), ray);
  }
}

float Peak(const WheelFrictionCurve& c, float slip) {
  float s = std::fabs(slip);
  float v = s <= c.extremumSlip ? c.extremumValue : c.Evaluate(s);
  return std::max(0.f, v) * std::max(0.f, c.stiffness);
}

float Finite(float v, float fallback = 0.f) { return std::isfinite(v) ? v : fallback; }

// Ground more than 60 degrees off the wheel's up gives no contact, and the force fades out from
// 45 degrees: a truck on its side is not pushed along the ground by its own springs.
constexpr float kCosFullContact = 0.70710678f;  // cos 45
constexpr float kCosNoContact = 0.5f;           // cos 60

}  // namespace

void ComputeSprungMasses(Body& b, Vec3 gravity) {
  size_t n = b.wheels.size();
  if (n == 0) return;
  float M = std::max(b.owner->mass, 1e-4f);
  // Wheel contact positions around the centre of mass, in the body's plane (x right, z forward).
  double sx = 0, sz = 0, sxx = 0, szz = 0, sxz = 0;
  for (Wheel* w : b.wheels) {
    Vec3 p = w->rel.p + w->rel.q * w->owner->center - b.com;
    sx += p.x;
    sz += p.z;
    sxx += double(p.x) * p.x;
    szz += double(p.z) * p.z;
    sxz += double(p.x) * p.z;
  }
  // Least-squares shares: minimise sum m_i^2 subject to sum m_i = M, sum m_i x_i = 0, sum m_i z_i = 0.
  // m_i = y0 + y1 x_i + y2 z_i with (A A^T) y = (M, 0, 0).
  double a[3][3] = {{double(n), sx, sz}, {sx, sxx, sxz}, {sz, sxz, szz}};
  double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) +
               a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
  double y0 = M / double(n), y1 = 0, y2 = 0;
  double scale = 1.0 + sxx + szz;
  if (std::fabs(det) > 1e-9 * scale * scale * n) {
    // First column of the inverse times M.
    y0 = M * (a[1][1] * a[2][2] - a[1][2] * a[2][1]) / det;
    y1 = -M * (a[1][0] * a[2][2] - a[1][2] * a[2][0]) / det;
    y2 = M * (a[1][0] * a[2][1] - a[1][1] * a[2][0]) / det;
  }
  double sum = 0;
  for (Wheel* w : b.wheels) {
    Vec3 p = w->rel.p + w->rel.q * w->owner->center - b.com;
    double m = std::max(0.0, y0 + y1 * p.x + y2 * p.z);
    w->sprungMass = float(m);
    sum += m;
  }
  for (Wheel* w : b.wheels) w->sprungMass = sum > 0 ? float(w->sprungMass * M / sum) : M / float(n);
  (void)gravity;
}

static bool Same(Quat a, Quat b) { return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w; }

static bool SprungMassesHold(const Body& b) {
  if (b.sprungKeys.size() != b.wheels.size() || !(b.sprungCom == b.com) || !(b.sprungForMass == b.owner->mass))
    return false;
  for (size_t i = 0; i < b.wheels.size(); ++i) {
    const Body::SprungKey& k = b.sprungKeys[i];
    const Wheel* w = b.wheels[i];
    if (k.wheel != w || !(k.rel.p == w->rel.p) || !Same(k.rel.q, w->rel.q) || !(k.center == w->owner->center))
      return false;
  }
  return true;
}

static void KeepSprungKeys(Body& b) {
  b.sprungKeys.clear();
  for (const Wheel* w : b.wheels) b.sprungKeys.push_back({w, w->rel, w->owner->center});
  b.sprungCom = b.com;
  b.sprungForMass = b.owner->mass;
}

void StepWheels(Body& b, float dt, Vec3 gravity) {
  btRigidBody* rb = b.rb.get();
  btDiscreteDynamicsWorld* world = DynamicsWorld();
  const bool push = !b.owner->isKinematic;
  Transform* bt = b.owner->transform();
  Pose bp = b.ObjectPose();
  for (Wheel* w : b.wheels) w->rel = RelativePose(w->owner->transform(), bt);
  if (!SprungMassesHold(b)) {
    ComputeSprungMasses(b, gravity);
    KeepSprungKeys(b);
  }
  const float g = gravity.magnitude();
  const float M = std::max(b.owner->mass, 1e-4f);
  const btVector3 com = rb->getWorldTransform().getOrigin();
  int grounded = 0;

  // Where each wheel's ray runs: from a radius above the wheel centre at full compression down
  // through the travel and the tyre; and what the rays may meet, found in one broadphase walk.
  btVector3 raysMin(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), raysMax = -raysMin;
  for (Wheel* w : b.wheels) {
    WheelCollider* wc = w->owner;
    const float r = std::max(Finite(wc->radius, 0.5f), 0.01f), d = std::max(Finite(wc->suspensionDistance), 0.f);
    const Quat wq = bp.q * w->rel.q;
    w->mountRot = wq;
    w->up = wq * Vec3::up();
    w->stepMount = bp.p + bp.q * w->rel.p + wq * wc->center;
    w->top = w->stepMount + w->up * r;
    w->rayEnd = w->top - w->up * (d + 2.f * r);
    for (const btVector3& e : {BT(w->top), BT(w->rayEnd)}) {
      raysMin.setMin(e);
      raysMax.setMax(e);
    }
  }
  b.rayCandidates.clear();
  RayCandidates candidates(rb, b.rayCandidates);
  world->getBroadphase()->aabbTest(raysMin, raysMax, candidates);

  // Pass 1: rays and suspension forces.
  for (Wheel* w : b.wheels) {
    WheelCollider* wc = w->owner;
    float r = std::max(Finite(wc->radius, 0.5f), 0.01f);
    float d = std::max(Finite(wc->suspensionDistance), 0.f);
    Vec3 up = w->up;
    Vec3 c = w->stepMount;
    w->stepped = true;
    const float steer = Finite(wc->steerAngle);
    if (!(steer == w->steerFor)) {
      w->steerRot = Quat::AngleAxis(steer, Vec3::up());
      w->steerFor = steer;
    }
    w->rotWorld = w->mountRot * w->steerRot;
    float len = d + 2.f * r;
    btVector3 from = BT(w->top), to = BT(w->rayEnd);
    WheelRay ray(from, to, rb);
    CastWheelRay(b.rayCandidates, from, to, ray);
    w->grounded = ray.hasHit();
    w->ground = nullptr;
    Vec3 normal = up;
    float share = 1.f;  // of the suspension force the ground can take at this angle
    if (w->grounded) {
      normal = V(ray.m_hitNormalWorld).normalized();
      if (normal.sqrMagnitude() < 0.5f) normal = up;
      const float facing = Vec3::Dot(normal, up);
      if (facing < kCosNoContact) w->grounded = false;  // a wall or the ground beside a wheel on its side
      else share = std::clamp((facing - kCosNoContact) / (kCosFullContact - kCosNoContact), 0.f, 1.f);
    }
    if (!w->grounded) {
      w->compression = 0.f;
      w->centerWorld = c - up * d;
      w->load = 0.f;
      w->hit = WheelHit{};
    } else {
      float t = float(ray.m_closestHitFraction) * len;
      float e = t - 2.f * r;  // extension below full compression
      float pen = std::max(0.f, -e);
      float ext = std::clamp(e, 0.f, d);
      float x = d - ext;
      w->compression = x;
      w->centerWorld = c - up * ext;
      Vec3 point = V(ray.m_hitPointWorld);
      const btRigidBody* grb = btRigidBody::upcast(ray.m_collisionObject);
      if (grb && !grb->isStaticObject()) w->ground = const_cast<btRigidBody*>(grb);
      btVector3 vp = rb->getVelocityInLocalPoint(BT(point) - com);
      if (w->ground) vp -= w->ground->getVelocityInLocalPoint(BT(point) - w->ground->getWorldTransform().getOrigin());
      float xdot = -float(vp.dot(BT(up)));
      const JointSpring& s = wc->suspensionSpring;
      float k = std::max(Finite(s.spring), 0.f), cd = std::max(Finite(s.damper), 0.f);
      float xt = (1.f - std::clamp(Finite(s.targetPosition, 0.5f), 0.f, 1.f)) * d;
      float F = w->sprungMass * g + k * (x - xt) + cd * xdot;
      if (pen > 0.f) {
        // Bump stop: the tyre itself is being squashed.
        float kb = std::max(10.f * k, 100.f * w->sprungMass * g / r);
        F += kb * pen + 2.f * cd * std::max(xdot, 0.f);
      }
      F = std::clamp(Finite(F) * share, 0.f, M * g * 20.f + 1e4f);
      w->load = F;
      w->forcePoint = point + up * Finite(wc->forceAppPointDistance);
      if (push) rb->applyForce(BT(up * F), BT(w->forcePoint) - com);
      if (w->ground && w->ground->getInvMass() > 0)
        w->ground->applyForce(BT(up * -F), BT(point) - w->ground->getWorldTransform().getOrigin());
      w->hit.point = point;
      w->hit.normal = normal;
      w->hit.force = F;
      w->hit.collider = ColliderOf(ray.m_collisionObject, -1);
      ++grounded;
    }
    // Trigger probe: a sphere of the radius at the wheel centre.
    btTransform pt;
    pt.setIdentity();
    pt.setOrigin(BT(w->centerWorld));
    w->probe->setWorldTransform(pt);
    if (std::fabs(w->probeShape->getLocalScaling().x() - r) > 1e-6f) w->probeShape->setLocalScaling(btVector3(r, r, r));
  }

  // Velocity the body will have after the step without tyre forces (gravity, forces so far,
  // suspension included). The tyres then work against that, so a braked body on a slope holds.
  btVector3 vLin = rb->getLinearVelocity(), vAng = rb->getAngularVelocity();
  if (push) {
    vLin += rb->getTotalForce() * rb->getInvMass() * dt;
    if (b.owner->useGravity) vLin += BT(gravity) * dt;
    vAng += rb->getInvInertiaTensorWorld() * rb->getTotalTorque() * dt;
  }
  const btMatrix3x3& invI = rb->getInvInertiaTensorWorld();
  const float invM = push ? float(rb->getInvMass()) : 0.f;
  auto effMass = [&](const btVector3& rel, Vec3 dir) {
    if (!push) return 1e9f;
    btVector3 rc = rel.cross(BT(dir));
    float k = invM + float((invI * rc).dot(rc));
    return k > 1e-12f ? 1.f / k : 1e9f;
  };
  auto groundVel = [](const Wheel* w) {
    return w->ground ? w->ground->getVelocityInLocalPoint(BT(w->hit.point) - w->ground->getWorldTransform().getOrigin())
                     : btVector3(0, 0, 0);
  };

  // Pass 2: set up each grounded wheel's contact; spin of wheels in the air.
  for (Wheel* w : b.wheels) {
    WheelCollider* wc = w->owner;
    float r = std::max(Finite(wc->radius, 0.5f), 0.01f);
    float I = std::max(0.5f * std::max(Finite(wc->mass, 20.f), 0.01f) * r * r, 1e-4f);
    float motor = Finite(wc->motorTorque);
    float Bc = std::max(Finite(wc->brakeTorque), 0.f) * dt;  // angular impulse the brake can give
    float damp = std::max(Finite(wc->wheelDampingRate), 0.f);
    float w0 = w->omega;
    float w1 = (w0 + motor * dt / I) / (1.f + damp * dt / I);
    w->s.r = r;
    w->s.I = I;
    if (!w->grounded) {
      float dwb = Bc / I;
      w->omega = std::fabs(w1) <= dwb ? 0.f : w1 - std::copysign(dwb, w1);
      w->rollAngle = std::fmod(w->rollAngle + w->omega * dt * Mathf::Rad2Deg, 360.f);
      continue;
    }
    Vec3 n = w->hit.normal;
    Vec3 f0 = w->rotWorld * Vec3::forward();
    Vec3 fwd = (f0 - n * Vec3::Dot(n, f0)).normalized();
    if (fwd.sqrMagnitude() < 0.5f) fwd = f0;
    Vec3 side = Vec3::Cross(n, fwd).normalized();
    btVector3 rel = BT(w->forcePoint) - com;
    btVector3 v0 = rb->getVelocityInLocalPoint(rel) - groundVel(w);
    btVector3 vp = vLin + vAng.cross(rel) - groundVel(w);
    float vf0 = float(v0.dot(BT(fwd))), vs0 = float(v0.dot(BT(side)));
    float vf = float(vp.dot(BT(fwd)));
    w->hit.forwardSlip = Finite((w0 * r - vf0) / std::max(std::max(std::fabs(vf0), std::fabs(w0 * r)), 1.f));
    w->hit.sidewaysSlip = Finite(std::atan(vs0 / std::max(std::fabs(vf0), 1.f)));
    w->hit.forwardDir = fwd;
    w->hit.sidewaysDir = side;
    w->s.rel = rel;
    w->s.mf = effMass(rel, fwd);
    w->s.ms = effMass(rel, side);
    w->s.kf = w->s.r * w->s.r / w->s.I + 1.f / w->s.mf;
    w->s.fwd = BT(fwd);
    w->s.side = BT(side);
    w->s.Lf = w->load * Peak(wc->forwardFriction, w->hit.forwardSlip) * dt;
    w->s.Ls = w->load * Peak(wc->sidewaysFriction, w->hit.sidewaysSlip) * dt;
    w->s.J = w->s.Js = 0.f;
    w->s.locked = false;
    // Brake: can it hold the wheel still against what the tyre will ask of it (this wheel's share
    // of stopping the contact)? Then the wheel counts as locked; otherwise the brake gives its
    // whole torque and the wheel turns freely under it.
    float wStart = w1;
    if (Bc > 0.f && std::fabs(w1) * I <= Bc) {
      float Jh = std::clamp(-vf * w->s.mf / float(grounded), -w->s.Lf, w->s.Lf);
      float tau = -I * w1 + Jh * r;
      if (std::fabs(tau) <= Bc) w->s.locked = true;
      else wStart = w1 + std::copysign(Bc, tau) / I;
    } else if (Bc > 0.f) {
      wStart = w1 - std::copysign(Bc / I, w1);
    }
    w->s.w = wStart;
  }

  // Pass 3: tyre impulses, a few rounds over the wheels, each working on the velocity the others
  // leave (accumulated impulses clamped to the friction limits and ellipse).
  for (int it = 0; it < 6; ++it) {
    for (Wheel* w : b.wheels) {
      if (!w->grounded) continue;
      WheelScratch& c = w->s;
      btVector3 v = vLin + vAng.cross(c.rel);
      if (w->ground) v -= groundVel(w);
      float vf = float(v.dot(c.fwd)), vs = float(v.dot(c.side));
      float dJ = c.locked ? -vf * c.mf : (c.w * c.r - vf) / c.kf;
      float dJs = -vs * c.ms;
      float J = c.J + dJ, Js = c.Js + dJs;
      J = std::clamp(J, -c.Lf, c.Lf);
      Js = std::clamp(Js, -c.Ls, c.Ls);
      if (c.Lf > 0.f && c.Ls > 0.f) {
        float e = (J / c.Lf) * (J / c.Lf) + (Js / c.Ls) * (Js / c.Ls);
        if (e > 1.f) {
          float k = 1.f / std::sqrt(e);
          J *= k;
          Js *= k;
        }
      }
      dJ = J - c.J;
      dJs = Js - c.Js;
      c.J = J;
      c.Js = Js;
      if (!c.locked) c.w -= dJ * c.r / c.I;
      if (push) {
        btVector3 imp = c.fwd * dJ + c.side * dJs;
        vLin += imp * invM;
        vAng += invI * c.rel.cross(imp);
      }
    }
  }
  for (Wheel* w : b.wheels) {
    if (!w->grounded) continue;
    WheelScratch& c = w->s;
    btVector3 F = (BT(w->hit.forwardDir) * c.J + BT(w->hit.sidewaysDir) * c.Js) / dt;
    if (push) rb->applyForce(F, c.rel);
    if (w->ground && w->ground->getInvMass() > 0)
      w->ground->applyForce(-F, BT(w->hit.point) - w->ground->getWorldTransform().getOrigin());
    w->omega = c.locked ? 0.f : Finite(c.w);
    w->rollAngle = std::fmod(w->rollAngle + w->omega * dt * Mathf::Rad2Deg, 360.f);
  }
  if (push && grounded > 0) rb->activate(true);
}

}  // namespace physics_detail
}  // namespace eng

using namespace eng;
ENG_REGISTER(WheelFrictionCurve) {
  r.field("extremumSlip", &WheelFrictionCurve::extremumSlip)
      .field("extremumValue", &WheelFrictionCurve::extremumValue)
      .field("asymptoteSlip", &WheelFrictionCurve::asymptoteSlip)
      .field("asymptoteValue", &WheelFrictionCurve::asymptoteValue)
      .field("stiffness", &WheelFrictionCurve::stiffness);
}
ENG_REGISTER(JointSpring) {
  r.field("spring", &JointSpring::spring)
      .field("damper", &JointSpring::damper)
      .field("targetPosition", &JointSpring::targetPosition);
}
ENG_REGISTER(WheelCollider) {
  r.base<Collider>()
      .field("center", &WheelCollider::center)
      .field("radius", &WheelCollider::radius)
      .field("suspensionDistance", &WheelCollider::suspensionDistance)
      .field("suspensionSpring", &WheelCollider::suspensionSpring)
      .field("mass", &WheelCollider::mass)
      .field("wheelDampingRate", &WheelCollider::wheelDampingRate)
      .field("forceAppPointDistance", &WheelCollider::forceAppPointDistance)
      .field("forwardFriction", &WheelCollider::forwardFriction)
      .field("sidewaysFriction", &WheelCollider::sidewaysFriction)
      .field("motorTorque", &WheelCollider::motorTorque)
      .field("brakeTorque", &WheelCollider::brakeTorque)
      .field("steerAngle", &WheelCollider::steerAngle);
}
