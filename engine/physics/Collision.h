#pragma once
// What OnCollisionEnter receives. Delivered after the physics step in which two colliders start
// touching, to the components of each collider's object (and of its rigid body's object, when
// that is another object). "this" below is the side receiving the call.
#include <vector>

#include "engine/math/Vec3.h"

namespace eng {

class Collider;
class Rigidbody;
class GameObject;
class Transform;

struct ContactPoint {
  Vec3 point;               // world position of the contact
  Vec3 normal;              // unit, pointing from the other collider toward this one
  Collider* thisCollider = nullptr;
  Collider* otherCollider = nullptr;
  float separation = 0.f;   // metres; negative while penetrating
};

struct Collision {
  Collider* collider = nullptr;     // the other side's collider (of the first contact)
  Rigidbody* rigidbody = nullptr;   // the other side's body, null for static colliders
  GameObject* gameObject = nullptr; // the other collider's object
  Transform* transform = nullptr;   // its transform
  // Velocity of the other side minus velocity of this side (m/s), both taken just before the
  // step that made the contact, so it is the closing speed of the impact and not the after-bounce
  // rest. Its magnitude is what impact handlers compare.
  Vec3 relativeVelocity;
  std::vector<ContactPoint> contacts;  // at least one
  Vec3 impulse;                         // total impulse the solver applied this step (N s)
};

}  // namespace eng
