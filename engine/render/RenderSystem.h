#pragma once
// Draws the 3D scene once per frame (order 100, before the UI at 200). For every enabled camera
// in depth order: cull the renderers (layer in cullingMask, bounds inside the frustum between near
// and far clip), call OnWillRenderObject on the live components of each object about to be drawn,
// then draw opaque objects (grouped by shader) and blended ones (back to front), with the linear
// fog of RenderSettings. Objects wholly past the end of linear fog hear their call but are not
// drawn (they would show only the fog's colour). Terrains are drawn with the opaque pass.
// Headless (no window) it does no GL work but still culls and makes the about-to-draw calls, so the
// game behaves the same.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/math/Bounds.h"
#include "engine/math/Mat4.h"

namespace eng {

class Camera;
class Renderer;
class Material;
class Mesh;
struct FrameUniforms;

class RenderSystem : public System {
 public:
  // Adds the system to the engine if it is not there yet (again after Engine::Reset).
  static RenderSystem* Install();
  static RenderSystem* Get();  // null when not installed

  int order() const override { return 100; }
  void Render() override;
  void SceneLoaded(Scene& scene) override;

  struct Stats {
    int cameras = 0;
    int visible = 0;    // renderer draws submitted (summed over cameras)
    int culled = 0;
    int drawCalls = 0;  // GL draws issued
    int willRenderCalls = 0;
    int fogCulled = 0;        // seen by the camera but wholly beyond the fog's end: not drawn
    int shadowDrawCalls = 0;  // of drawCalls, those into the sun's shadow map
    int postDrawCalls = 0;    // of drawCalls, the full-screen passes after the scene
    long long triangles = 0;  // submitted, shadow passes included
    double shadowSeconds = 0; // wall time of the shadow passes (only while timePasses is on)
  };
  // Benchmarks: wait for the GPU at the end of each shadow pass, so shadowSeconds holds the
  // passes' whole cost (with a software rasteriser, its drawing too). Off in the game.
  bool timePasses = false;
  // Off: frames are culled and hear their about-to-draw calls as in a headless run, but nothing
  // is drawn. Screenshot runs draw only their last frames this way; the game plays the same.
  bool drawScene = true;
  const Stats& stats() const { return stats_; }

  // Draws one camera now (tests, tools). Frame() does this for every camera.
  void RenderCamera(Camera& cam);

  // What a renderer that draws `mesh` with `material` at `model` shows to a camera at cameraPos:
  // its level of detail there (Mesh::lods; a null mesh draws nothing) and the material to draw
  // it with. A level with a material of its own draws with the object's material carrying that
  // material's textures (one shared copy per pair, so the copies of a tree still draw as one).
  struct Drawn {
    Mesh* mesh;
    Material* material;
  };
  static Drawn LevelOf(Renderer* renderer, Mesh* mesh, Material* material, const Mat4& model, Vec3 cameraPos);

 private:
  struct DrawItem {
    Renderer* renderer;
    Mesh* mesh;
    Material* material;
    Mat4 model;
    float sortKey;  // view depth for blended, shader kind for opaque
    float depth = 0;  // view depth of the bounds' centre (opaque: near to far within a shader)
  };
  // sortForDraw: put the lists in draw order (skipped when nothing will be drawn).
  void Cull(Camera& cam, const Mat4& viewProj, bool sortForDraw);
  void Draw(Camera& cam, const Mat4& view, const Mat4& proj);
  void DrawTerrains(Camera& cam, const Mat4& view, const Mat4& proj);
  // The sun's shadow map for this camera (quality permitting); fills u.shadow.
  void DrawShadows(Camera& cam, FrameUniforms& u);
  struct Caster {
    Mesh* mesh;
    Material* cutout;  // the material when it cuts out (its texture's alpha shapes the shadow)
    Mat4 model;
    Bounds bounds;
    float shadowDepth = 0;  // view depth its shadow can reach at most (m)
  };
  // The opaque pass draws plain meshes in batches: every copy of one mesh (at its distance's
  // level of detail) with one material is one instanced draw.
  struct BatchItem {
    int kind;
    Material* material;
    Mesh* mesh;
    bool water;
    float depth;
    Mat4 model;
  };
  struct Batch {
    size_t first, count;  // into batchItems_
    float depth;          // of the batch's nearest copy
  };
  void DrawOpaque(const Vec3& camPos, const std::function<void(DrawItem&)>& drawOne);
  std::vector<DrawItem> opaque_, blended_;
  std::vector<BatchItem> batchItems_;
  std::vector<Batch> batches_;
  std::vector<Caster> casters_;
  std::vector<Mat4> models_;  // scratch: one instanced draw's matrices
  float rainShown_ = 0;       // RenderSettings::rain eased over a few seconds
  float snowShown_ = 0;       // RenderSettings::snow, eased the same way
  int sceneFrame_ = -1000;    // frame of the last scene load: a stage opens in its own weather
  int lastWeatherFrame_ = -1;
  Stats stats_;
};

}  // namespace eng
