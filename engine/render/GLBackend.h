#pragma once
// Renderer internals: GL programs for the built-in shaders and the per-mesh buffers. Only the
// render folder includes this.
#include <cmath>
#include <cstdint>
#include <string_view>

#include "engine/math/Color.h"
#include "engine/math/Mat4.h"
#include "engine/math/Vec2.h"
#include "engine/math/Vec3.h"
#include "engine/render/Mesh.h"
#include "engine/render/Shader.h"

namespace eng {

class Material;
class Texture;

struct Mesh::Gpu {
  unsigned vao = 0, vbo = 0, ebo = 0;
  uint32_t version = 0;  // mesh version the buffers hold
  uint32_t contextGen = 0;
  size_t vboBytes = 0, eboBytes = 0;
  int indexCount = 0;
};

struct MeshGpuAccess {
  static void Free(Mesh::Gpu* g);
  // Makes or refreshes the buffers; false when the mesh cannot be drawn (empty or bad indices).
  static bool Prepare(Mesh& m);
};

// Colours designers set are display (sRGB) values; lighting works on linear ones.
inline Color SrgbToLinear(Color c) {
  auto f = [](float v) { return v <= 0.f ? 0.f : std::pow(v, 2.2f); };
  return {f(c.r), f(c.g), f(c.b), c.a};
}

// The sun's shadow map for one camera pass: up to three cascades.
struct ShadowFrame {
  int cascades = 0;       // 0: no shadows
  int size = 0;           // texels along one cascade's side
  Mat4 matrix[3];         // world to the cascade's [0,1] square and [0,1] depth
  Mat4 lightViewProj[3];  // world to the cascade's clip space (the caster pass)
  float end[3] = {0, 0, 0};           // view depth where each cascade stops (m)
  float normalOffset[3] = {0, 0, 0};  // receiver push along its normal (m)
};

// What every draw in one camera pass shares. Colours here are linear.
struct FrameUniforms {
  Mat4 view, proj;
  Vec3 cameraPos;
  Vec3 lightDir{0, -1, 0};  // direction the light travels
  Color lightColor = Color::white();
  Color ambientSky, ambientGround;
  Color skyZenith, skyHorizon, skyGround;
  float overcast = 0;       // 0 clear .. 1 heavy cloud
  float wetness = 0;        // 0 dry .. 1 soaked: upward faces darker and glossier
  float exposure = 1;
  bool fog = false;
  int fogMode = 1;
  float fogStart = 0, fogEnd = 300, fogDensity = 0.01f;
  Vec3 heightFog{0, 0, 0};  // base height, thickness, strength
  bool specular = true;
  float time = 0;
  Vec2 wind{0.004f, 0.002f};
  ShadowFrame shadow;
  // The water's bow waves (WaterWakes.h), up to eight: where each cuts the surface and its half
  // width, then its direction of travel (x, z), its strength and a spare.
  int wakeCount = 0;
  float wakePoint[8 * 4] = {};
  float wakeMotion[8 * 4] = {};
};

namespace gl {
// Compiles the programs of this context on first use. False (and one log line) if one fails.
bool EnsurePrograms();
void BeginPass(const FrameUniforms& u);
// Binds the program and material values; model is object to world. water: the object is tagged
// "Water", and a "Transparent/Diffuse" material then draws as "Water".
void UseMaterial(const Material& m, const Mat4& model, bool water = false);
// What the ground is drawn with: up to four layers (albedo with the surface height in its alpha,
// a normal map, tiling in metres per texture repeat) and the rock of steep or sunken ground. A
// missing texture draws white, a missing normal map flat.
struct TerrainLook {
  Texture* layers[4] = {nullptr, nullptr, nullptr, nullptr};
  Texture* normals[4] = {nullptr, nullptr, nullptr, nullptr};
  Vec2 tiling[4];
  int layerCount = 0;
  Texture* rock = nullptr;
  Texture* rockNormal = nullptr;
};
// Terrain: the splat control map (the first four layers' weights as RGBA) and the look; model
// maps the heightmap mesh into the world.
void UseTerrain(Texture* control, const TerrainLook& look, const Mat4& model);
// The ground under the water of this pass: the heights texture BuildTerrain makes (16 bits a post
// in R and G, top row z = origin.z) placed at origin with size; null for none (deep everywhere).
void SetWaterGround(Texture* heights, Vec3 origin, Vec3 size);
void DrawMesh(Mesh& m);
// Many copies of one mesh with the material last given to UseMaterial or UseShadowCaster, in one
// draw; models are object to world.
void DrawMeshInstanced(Mesh& m, const Mat4* models, int count);
// The shadow caster pass: BeginShadowMap, then per cascade BeginShadowCascade and the casters
// (UseShadowCaster + DrawMesh/DrawMeshInstanced), then EndShadowMap. False when there is no map.
bool BeginShadowMap(int size, int cascades);
void BeginShadowCascade(int cascade, const Mat4& lightViewProj);
void UseShadowCaster(const Material& m, const Mat4& model);
void EndShadowMap();
// The sky over every pixel the opaque pass left at the far plane.
void DrawSky(const Mat4& invViewProj);
// The program of a pass after the scene ("post/bright", "post/blur", "post/composite"), made
// current; 0 when there is none. Its samplers and uniforms are the caller's to set.
unsigned PostProgram(std::string_view name);
// One triangle over the whole viewport with the current program (counted as a draw).
void DrawFullScreen();
// Render state for the two passes.
void SetBlended(bool blended, bool twoSided);
// Programs with uniforms of their own (rain and snow, grass tufts): bound with the frame's shared
// values set; returns the GL program to look further uniforms up in, 0 when there is none.
unsigned UseExtraProgram(const char* name);
// Draws the first indexCount indices of m (a whole number of triangles) with the bound program.
void DrawMeshPart(Mesh& m, int indexCount);
// Soft particles: copies the depth of the framebuffer drawn so far into a texture the particle
// program reads (false when this context cannot). Call after the opaque pass, before blending.
bool CaptureSceneDepth(int width, int height, float nearClip, float farClip);
// The terrain's mud layer (0..3, -1 none), after UseTerrain: drawn wet.
void SetTerrainMudLayer(int layer);
// With the particle program bound (after UseMaterial): fade against the captured depth or not.
void SetSoftParticles(bool on);
int drawCalls();        // all draws since the reset, shadow draws included
int shadowDrawCalls();
int postDrawCalls();  // of drawCalls, the full-screen passes after the scene (glow, anti-aliasing)
long long triangles();  // triangles submitted, shadow passes included
void ResetDrawCalls();
}  // namespace gl

}  // namespace eng
