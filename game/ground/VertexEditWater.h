#pragma once
// A water surface that bulges where the truck body's box lies in it. The object carries the tag
// "Water", a MeshFilter with the surface mesh and the trigger volume the body meets; the body's
// WheelMudder applies the body's box collider about every 0.15 s. Each pass lifts every vertex
// inside the box's world bounds to 0.35 above its rest height and puts every other vertex back at
// rest, so the water settles once the box has left.
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"

namespace eng {
class Mesh;
class BoxCollider;
}  // namespace eng

class VertexEditWater : public eng::Component {
 public:
  std::shared_ptr<eng::Mesh> myMesh;   // the surface's own copy of its mesh
  std::vector<eng::Vec3> vertices;     // working copy of the vertices, surface-local
  std::vector<float> verticesStart;    // each vertex's world height at start (rest height)
  int currentVertex = -1;
  eng::Ref<eng::BoxCollider> myColer;  // the body box applied last

  // How far the water rises inside the box, metres.
  static constexpr float kBulge = 0.35f;

  void Start() override;
  // Applies the body box `mycol`; `other`, `speed` and `performance` do not change the result.
  void ApplyMud(eng::Transform* other, float speed, float performance, eng::BoxCollider* mycol);
  // The bulge step. `speed` is not used.
  void Doit(float speed);
};
