#pragma once
// Colliders. A collider belongs to the nearest Rigidbody on its object or a parent (compounded
// into that body's shape at its pose relative to the body), or, without one, is a static collider
// that follows its transform when code moves it. Sizes are in the object's local space and scaled
// by its world scale.
//
// Triggers (isTrigger) push nothing; they report OnTriggerEnter/OnTriggerExit(Collider* other) to
// the components of both objects (and of the bodies' objects when those differ) once when another
// collider starts to overlap and once when it stops. Static triggers do not report other static
// colliders. A WheelCollider counts as a sphere of its radius at the wheel centre for triggers.
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/math/Bounds.h"
#include "engine/math/Vec3.h"
#include "engine/physics/PhysicMaterial.h"

namespace eng {

class Rigidbody;
namespace physics_detail { struct Shape; }

class Collider : public Component {
 public:
  Collider();
  ~Collider() override;

  bool isTrigger = false;
  std::shared_ptr<PhysicMaterial> sharedMaterial;  // null: default friction 0.6, no bounce

  // The body this collider is part of (null for a static collider).
  Rigidbody* attachedRigidbody() const;
  // World-space axis-aligned box around the collider (its shape at its current pose).
  Bounds bounds() const;

  void OnEnable() override;
  void OnDisable() override;

  // Call after changing a shape field (center, size, radius, ...) from code; the physics step
  // picks the change up. Scene files need not: fields are read when the collider is enabled.
  void MarkDirty();

  physics_detail::Shape* shape() const { return shape_; }

  // Internal: the physics system's record, set while enabled. Not for game code.
  physics_detail::Shape* shape_ = nullptr;
};

class BoxCollider : public Collider {
 public:
  Vec3 center;                  // local
  Vec3 size = Vec3::one();      // local, full edge lengths
};

class SphereCollider : public Collider {
 public:
  Vec3 center;
  float radius = 0.5f;
};

class CapsuleCollider : public Collider {
 public:
  Vec3 center;
  float radius = 0.5f;
  float height = 2.f;  // end to end, caps included
  int direction = 1;   // axis of the capsule: 0 X, 1 Y, 2 Z
};

// A triangle mesh given as data. convex: the convex hull of the vertices (works on moving bodies);
// otherwise the exact triangles, which only static colliders support (a non-convex mesh on a
// moving body is used as its hull, with a warning).
class MeshCollider : public Collider {
 public:
  std::vector<Vec3> vertices;  // local
  std::vector<int> triangles;  // three vertex indices per triangle
  bool convex = false;
  void SetMesh(std::vector<Vec3> v, std::vector<int> tris) {
    vertices = std::move(v);
    triangles = std::move(tris);
    MarkDirty();
  }
};

}  // namespace eng
