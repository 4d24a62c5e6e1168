#pragma once
// The GL side of the UI (only UISystem uses it). Each frame every root canvas is turned into one
// vertex list in its own space (pixels for screen-space canvases, world units for world-space
// ones) in hierarchy order; runs of quads with the same texture and clip box are one draw call.
// Screen-space canvases draw without depth over the 3D scene; world-space canvases draw with the
// main camera, depth-tested against the scene but not writing depth.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Mat4.h"
#include "engine/math/Vec2.h"
#include "engine/math/Vec3.h"
#include "engine/ui/UISystem.h"

namespace eng {

class Texture;
class Transform;
class Graphic;
class Image;
class RawImage;
class Text;

struct UISystem::Renderer {
  struct Vertex {
    float x, y, z;
    float u, v;
    float r, g, b, a;
  };
  struct Clip {
    bool on = false;
    int x = 0, y = 0, w = 0, h = 0;  // window pixels, origin bottom-left
  };
  struct Batch {
    unsigned tex;
    int first, count;
    Clip clip;
  };

  Renderer();
  ~Renderer();
  void Draw(UISystem& sys, UISystem::Stats& stats);

 private:
  bool EnsureGl();
  void Walk(Transform* t, float alpha, Clip clip, Canvas* canvas, const Mat4& toScreen, UISystem::Stats& stats);
  void EmitImage(const Image& img, const Mat4& m, Color c);
  void EmitRaw(const RawImage& img, const Mat4& m, Color c);
  void EmitText(const Text& txt, const Mat4& m, Color c, UISystem::Stats& stats);
  void EmitFocusRing(Canvas* canvas);
  void Quad(unsigned tex, const Mat4& m, Vec2 p0, Vec2 p1, Vec2 uv0, Vec2 uv1, Color c);
  void Tri(unsigned tex, const Mat4& m, const Vec2 p[3], const Vec2 uv[3], Color c);
  void Push(unsigned tex, const Vertex* v, int n);
  void Flush(const Mat4& mvp, bool depthTest, UISystem::Stats& stats);

  std::vector<Vertex> verts_;
  std::vector<Batch> batches_;
  Clip clip_;
  unsigned program_ = 0, vao_ = 0, vbo_ = 0;
  int uMvp_ = -1, uTex_ = -1;
  size_t vboBytes_ = 0;
  uint32_t contextGen_ = 0;
  bool failed_ = false;
  std::shared_ptr<Texture> white_;
};

}  // namespace eng
