#pragma once
// Scene queries and global settings of the physics world.
#include <vector>

#include "engine/math/Mathf.h"
#include "engine/math/Vec3.h"

namespace eng {

class Collider;
class Rigidbody;
class Transform;
class GameObject;

struct RaycastHit {
  Vec3 point;
  Vec3 normal;          // unit surface normal at the hit
  float distance = 0.f; // from the ray origin, metres
  Collider* collider = nullptr;
  Rigidbody* rigidbody = nullptr;  // the collider's body, null for static colliders
  Transform* transform = nullptr;  // the collider's transform
};

enum class QueryTriggerInteraction { UseGlobal = 0, Ignore = 1, Collide = 2 };

namespace Physics {

inline constexpr int IgnoreRaycastLayer = 2;
inline constexpr int AllLayers = ~0;
// Every layer except layer 2 ("Ignore Raycast").
inline constexpr int DefaultRaycastLayers = ~(1 << IgnoreRaycastLayer);

// Whether UseGlobal queries hit triggers (false: triggers are hit only when asked with Collide).
bool queriesHitTriggers();
void SetQueriesHitTriggers(bool on);

// Nearest hit along the ray. dir need not be unit length (a zero dir hits nothing). Layer mask
// bits select the layers of the colliders' objects. Wheel colliders are not hit by rays.
bool Raycast(Vec3 origin, Vec3 dir, RaycastHit& hit, float maxDistance = Mathf::Infinity,
             int layerMask = DefaultRaycastLayers,
             QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
bool Raycast(Vec3 origin, Vec3 dir, float maxDistance = Mathf::Infinity,
             int layerMask = DefaultRaycastLayers,
             QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
// Every hit along the ray, nearest first.
std::vector<RaycastHit> RaycastAll(Vec3 origin, Vec3 dir, float maxDistance = Mathf::Infinity,
                                   int layerMask = DefaultRaycastLayers,
                                   QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
// The same into `out` (cleared first; its storage is reused, so a caller that keeps the vector
// casts every frame without allocating). Returns how many hits.
int RaycastAll(Vec3 origin, Vec3 dir, std::vector<RaycastHit>& out, float maxDistance = Mathf::Infinity,
               int layerMask = DefaultRaycastLayers, QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
// Colliders touching or inside the sphere; returns how many were added to `out` (cleared first).
int OverlapSphere(Vec3 center, float radius, std::vector<Collider*>& out,
                  int layerMask = AllLayers,
                  QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);
std::vector<Collider*> OverlapSphere(Vec3 center, float radius, int layerMask = AllLayers,
                                     QueryTriggerInteraction q = QueryTriggerInteraction::UseGlobal);

// World gravity, m/s^2. The scene setting "gravity": [x, y, z] sets it when a scene loads;
// default (0, -9.81, 0).
Vec3 gravity();
void SetGravity(Vec3 g);

// Delivers a trigger enter (or exit) between a trigger object and another object exactly as a
// physics step would: both objects' components (and their bodies' objects) get the call with
// the other side's collider. Uses the first enabled trigger collider on `trigger` and the first
// enabled collider (a wheel counts) on `other`; logs and does nothing when either is missing.
// Returns whether it delivered.
bool DeliverTrigger(GameObject* trigger, GameObject* other, bool enter);

}  // namespace Physics
}  // namespace eng
