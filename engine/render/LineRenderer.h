#pragma once
// A ribbon through a list of points, turned to face the camera, with width and colour blended
// from start to end along the line. Points are world positions when useWorldSpace, else local to
// the object. The ribbon is rebuilt into one dynamic mesh when it is drawn.
#include <memory>
#include <vector>

#include "engine/render/Renderer.h"

namespace eng {

class LineRenderer : public Renderer {
 public:
  LineRenderer() { kind_ = Kind::Line; }
  std::vector<Vec3> positions;
  float startWidth = 0.1f;
  float endWidth = 0.1f;
  Color startColor = Color::white();
  Color endColor = Color::white();
  bool useWorldSpace = true;

  int positionCount() const { return static_cast<int>(positions.size()); }
  void SetPositionCount(int n);
  // Out of range indices are ignored with a log line.
  void SetPosition(int i, Vec3 p);
  Vec3 GetPosition(int i) const;

  Bounds bounds() const override;
  // Fills `mesh` with the camera-facing ribbon (renderer internals; reuses the arrays).
  void BuildRibbon(Vec3 cameraPos, Mesh& mesh) const;
  Mesh& ribbon() { return ribbon_; }

 private:
  Mesh ribbon_;
};

}  // namespace eng
