// The ray-cast wheel: suspension, tyre friction and wheel spin. The model is described in
// WheelCollider.h; this file follows it step by step.
#include "engine/physics/WheelCollider.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/physics/PhysicsInternal.h"
#include "engine/physics/PhysicsSystem.h"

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

struct WheelRay : btCollisionWorld::ClosestRayResultCallback {
  const btCollisionObject* self;
  WheelRay(const btVector3& a, const btVector3& b, const btCollisionObject* s)
      : ClosestRayResultCallback(a, b), self(s) {
    m_collisionFilterGroup = btBroadphaseProxy::AllFilter;
    m_collisionFilterMask = kDynamic | kStatic | kKinematic;
  }
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    if (static_cast<const btCollisionObject*>(proxy->m_clientObject) == self) return false;
    return (proxy->m_collisionFilterGroup & m_collisionFilterMask) != 0;
  }
};

float Peak(const WheelFrictionCurve& c, float slip) {
  float s = std::fabs(slip);
  float v = s <= c.extremumSlip ? c.extremumValue : c.Evaluate(s);
  return std::max(0.f, v) * std::max(0.f, c.stiffness);
}

float Finite(float v, float fallback = 0.f) { return std::isfinite(v) ? v : fallback; }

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

void StepWheels(Body& b, float dt, Vec3 gravity) {
  btRigidBody* rb = b.rb.get();
  btDiscreteDynamicsWorld* world = DynamicsWorld();
  const bool push = !b.owner->isKinematic;
  Transform* bt = b.owner->transform();
  Pose bp = b.ObjectPose();
  for (Wheel* w : b.wheels) w->rel = RelativePose(w->owner->transform(), bt);
  ComputeSprungMasses(b, gravity);
  const float g = gravity.magnitude();
  const float M = std::max(b.owner->mass, 1e-4f);
  const btVector3 com = rb->getWorldTransform().getOrigin();
  int grounded = 0;

  // Pass 1: rays and suspension forces.
  for (Wheel* w : b.wheels) {
    WheelCollider* wc = w->owner;
    float r = std::max(Finite(wc->radius, 0.5f), 0.01f);
    float d = std::max(Finite(wc->suspensionDistance), 0.f);
    Quat wq = bp.q * w->rel.q;
    Vec3 up = wq * Vec3::up();
    Vec3 c = bp.p + bp.q * w->rel.p + wq * wc->center;
    w->up = up;
    w->rotWorld = wq * Quat::AngleAxis(Finite(wc->steerAngle), Vec3::up());
    Vec3 top = c + up * r;
    float len = d + 2.f * r;
    btVector3 from = BT(top), to = BT(top - up * len);
    WheelRay ray(from, to, rb);
    world->rayTest(from, to, ray);
    w->grounded = ray.hasHit();
    w->ground = nullptr;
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
      Vec3 normal = V(ray.m_hitNormalWorld).normalized();
      if (normal.sqrMagnitude() < 0.5f) normal = up;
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
      F = std::clamp(Finite(F), 0.f, M * g * 20.f + 1e4f);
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

  // Velocity change the step will bring anyway (gravity, forces so far, suspension included).
  btVector3 dvLin(0, 0, 0), dw(0, 0, 0);
  if (push) {
    dvLin = rb->getTotalForce() * rb->getInvMass() * dt;
    if (b.owner->useGravity) dvLin += BT(gravity) * dt;
    dw = rb->getInvInertiaTensorWorld() * rb->getTotalTorque() * dt;
  }
  const btMatrix3x3& invI = rb->getInvInertiaTensorWorld();
  float invM = float(rb->getInvMass());

  // Pass 2: tyres and wheel spin.
  for (Wheel* w : b.wheels) {
    WheelCollider* wc = w->owner;
    float r = std::max(Finite(wc->radius, 0.5f), 0.01f);
    float I = std::max(0.5f * std::max(Finite(wc->mass, 20.f), 0.01f) * r * r, 1e-4f);
    float motor = Finite(wc->motorTorque);
    float Bc = std::max(Finite(wc->brakeTorque), 0.f) * dt;  // angular impulse the brake can give
    float damp = std::max(Finite(wc->wheelDampingRate), 0.f);
    float w0 = w->omega;
    float w1 = (w0 + motor * dt / I) / (1.f + damp * dt / I);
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
    btVector3 v0 = rb->getVelocityInLocalPoint(rel);
    if (w->ground) v0 -= w->ground->getVelocityInLocalPoint(BT(w->hit.point) - w->ground->getWorldTransform().getOrigin());
    btVector3 vp = v0 + dvLin + dw.cross(rel);
    float vf0 = float(v0.dot(BT(fwd))), vs0 = float(v0.dot(BT(side)));
    float vf = float(vp.dot(BT(fwd))), vs = float(vp.dot(BT(side)));
    float fSlip = (w0 * r - vf0) / std::max(std::max(std::fabs(vf0), std::fabs(w0 * r)), 1.f);
    float sSlip = std::atan(vs0 / std::max(std::fabs(vf0), 1.f));
    // Effective mass of the body at the contact along each direction, shared among the
    // grounded wheels so that together they do not overshoot.
    auto effMass = [&](Vec3 dir) {
      btVector3 rc = rel.cross(BT(dir));
      float k = invM + float((invI * rc).dot(rc));
      return k > 1e-12f ? 1.f / k / float(std::max(grounded, 1)) : 0.f;
    };
    float mf = push ? effMass(fwd) : 1e9f, ms = push ? effMass(side) : 1e9f;
    float load = w->load;
    float Lf = load * Peak(wc->forwardFriction, fSlip) * dt;
    float Ls = load * Peak(wc->sidewaysFriction, sSlip) * dt;
    float J = 0.f, w2 = w1, wPre = w1;
    bool locked = false;
    auto freeSolve = [&](float wStart) {
      wPre = wStart;
      float j = (wStart * r - vf) / (r * r / I + (mf > 0 ? 1.f / mf : 0.f));
      J = std::clamp(j, -Lf, Lf);
      w2 = wStart - J * r / I;
    };
    if (Bc > 0.f && std::fabs(w1) * I <= Bc) {
      // The brake can hold the wheel: try the locked wheel first.
      float Jh = std::clamp(-vf * mf, -Lf, Lf);
      float tau = -I * w1 + Jh * r;
      if (std::fabs(tau) <= Bc) {
        J = Jh;
        w2 = 0.f;
        locked = true;
      } else {
        freeSolve(w1 + std::copysign(Bc, tau) / I);
      }
    } else {
      freeSolve(Bc > 0.f ? w1 - std::copysign(Bc / I, w1) : w1);
    }
    float Js = std::clamp(-vs * ms, -Ls, Ls);
    if (Lf > 0.f && Ls > 0.f) {
      float e = (J / Lf) * (J / Lf) + (Js / Ls) * (Js / Ls);
      if (e > 1.f) {
        float s = 1.f / std::sqrt(e);
        J *= s;
        Js *= s;
        if (!locked) w2 = wPre - J * r / I;
      }
    }
    btVector3 F = (BT(fwd) * J + BT(side) * Js) / dt;
    if (push) rb->applyForce(F, rel);
    if (w->ground && w->ground->getInvMass() > 0)
      w->ground->applyForce(-F, BT(w->hit.point) - w->ground->getWorldTransform().getOrigin());
    w->omega = Finite(w2);
    w->rollAngle = std::fmod(w->rollAngle + w->omega * dt * Mathf::Rad2Deg, 360.f);
    w->hit.forwardDir = fwd;
    w->hit.sidewaysDir = side;
    w->hit.forwardSlip = Finite(fSlip);
    w->hit.sidewaysSlip = Finite(sSlip);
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
