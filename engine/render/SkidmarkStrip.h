#pragma once
// Skid marks: a ring buffer of mark sections drawn as one dynamic mesh. Each AddSkidMark lays a
// section; a section joined to the previous one (lastIndex) makes a quad between them. When the
// ring is full the oldest quads are overwritten. Intensity 0..1 is the mark's opacity.
#include <vector>

#include "engine/render/Renderer.h"

namespace eng {

class SkidmarkStrip : public Renderer {
 public:
  SkidmarkStrip() { kind_ = Kind::Skid; }
  int maxMarks = 1024;          // sections kept (quads = sections)
  float markWidth = 0.35f;      // metres across
  float groundOffset = 0.02f;   // lift along the normal against z-fighting
  float minDistance = 0.1f;     // a section closer than this to the last one is not laid

  // Returns the index of the new section (pass it back as lastIndex while the mark continues),
  // or lastIndex when the point is too close to it to lay a new one; -1 on bad input.
  int AddSkidMark(Vec3 pos, Vec3 normal, float intensity, int lastIndex);
  void ClearMarks();

  void Awake() override;
  Bounds bounds() const override;
  Mesh& mesh() { return mesh_; }
  int sectionCount() const { return count_; }

 private:
  struct Section {
    Vec3 pos, normal, left, right;
    float intensity = 0;
    int last = -1;
  };
  void EnsureBuffers();
  std::vector<Section> sections_;
  Mesh mesh_;
  int next_ = 0;
  int count_ = 0;
  Bounds worldBounds_;
  bool haveBounds_ = false;
};

}  // namespace eng
