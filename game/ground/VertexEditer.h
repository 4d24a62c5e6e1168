#pragma once
// A mud patch whose drawn mesh takes ruts and ridges from the wheels that work it. The patch
// object carries the tag "Wheel", a MeshFilter with its grid mesh and the trigger volume the
// wheels meet; each WheelMudder on a wheel applies its wheel here every 0.3 s.
//
// One application: the patch vertex nearest to the wheel (and every seam copy of it, i.e. every
// vertex at the same local position within 1e-5) is pulled to the height of the tyre's bottom,
// and the vertices ahead of the wheel within one local unit are raised into a ridge that reaches
// the tyre's top at the rut and falls off linearly with distance. A vertex already 0.25 or more
// below its rest height is deep enough and is left alone as a rut. Only the drawn mesh changes:
// the colliders stay as they were, the sinking the truck feels is the wheel's radius. The normals
// round the moved vertices are worked out again (as Mesh::RecalculateNormals would), so the ruts
// and ridges catch the light; the rest of the patch is not walked.
//
// Heights only ever change along the patch's local Y, so a grid over the rest layout's local X/Z
// (MudVertexIndex) finds the nearest vertex, the seam copies and the ridge's neighbours without
// walking the whole array; the results are those of walking it in index order.
#include <memory>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/math/Mat4.h"
#include "game/ground/MudVertexIndex.h"

namespace eng {
class Mesh;
}

class VertexEditer : public eng::Component {
 public:
  std::shared_ptr<eng::Mesh> myMesh;       // the patch's own copy of its mesh
  std::vector<eng::Vec3> vertices;         // working copy of the vertices, patch-local
  eng::Ref<eng::Transform> mywhel;         // the wheel applied last
  std::vector<float> verticesStart;        // each vertex's world height at start (rest height)
  int currentVertex = -1;                  // the vertex being worked, -1 for none
  float radius = 0.f;                      // radius of the wheel applied last
  eng::Vec3 tpos;                          // world position of the wheel applied last

  // A rut deeper than this below rest is left alone.
  static constexpr float kDeepEnough = 0.25f;
  // Ridge vertices already this far above rest are not raised further.
  static constexpr float kRidgeCap = 0.65f;
  // Two vertices closer than this (squared, local) are copies of one corner along a seam.
  static constexpr float kSeamSqr = 1e-10f;
  // The lit material's default roughness, and the wet mud's.
  static constexpr float kDryRoughness = 0.75f;
  static constexpr float kWetRoughness = 0.28f;

  void Start() override;

  // Applies the wheel `other` of radius `radiuss`. `speed` and `performance` are the applicator's
  // rpm and interval; the shape does not depend on them.
  void ApplyMud(eng::Transform* other, float speed, float performance, float radiuss);
  // Works vertex x alone (no caller in the game; kept for scene events and tools).
  void effectMud(int x, float speed);
  // The rut-and-ridge step for currentVertex. `speed` is not used.
  void Doit(float speed);

 private:
  // Patch transform, read once per application.
  void CacheFrame();
  // True when something changed.
  bool DoitAt(int c);
  void SetHeight(int i, float y);
  void Upload();
  // The normals of every vertex that shares a triangle with a moved one.
  void RecomputeNormals();
  void LookWet();

  MudVertexIndex index_;
  std::vector<int> copies_;  // scratch: the nearest corner's candidate copies
  eng::Mat4 toWorld_, toLocal_;
  bool frameCached_ = false;
  bool changed_ = false;
  // Vertex to triangles, packed: the triangles of vertex i are faces_[faceStart_[i] .. faceStart_[i+1]).
  std::vector<int> faceStart_, faces_;
  std::vector<int> moved_;              // vertices moved since the last upload, each once
  std::vector<uint32_t> movedMark_;     // the batch that last listed a vertex in moved_
  std::vector<uint32_t> normalMark_;    // the batch that last renormalised a vertex
  uint32_t batch_ = 1;
};
