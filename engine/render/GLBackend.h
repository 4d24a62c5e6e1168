#pragma once
// Renderer internals: GL programs for the built-in shaders and the per-mesh buffers. Only the
// render folder includes this.
#include <cstdint>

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

// What every draw in one camera pass shares.
struct FrameUniforms {
  Mat4 view, proj;
  Vec3 cameraPos;
  Vec3 lightDir{0, -1, 0};  // direction the light travels
  Color lightColor = Color::white();
  Color ambient;
  bool fog = false;
  int fogMode = 1;
  Color fogColor;
  float fogStart = 0, fogEnd = 300, fogDensity = 0.01f;
  bool specular = true;
};

namespace gl {
// Compiles the programs of this context on first use. False (and one log line) if one fails.
bool EnsurePrograms();
void BeginPass(const FrameUniforms& u);
// Binds the program and material values; model is object to world.
void UseMaterial(const Material& m, const Mat4& model);
// Terrain: the splat control map and up to four layer textures with their tiling (metres per
// texture repeat); model maps the heightmap mesh into the world.
void UseTerrain(Texture* control, Texture* const layers[4], const Vec2 tiling[4], int layerCount, const Mat4& model);
void DrawMesh(Mesh& m);
// Render state for the two passes.
void SetBlended(bool blended, bool twoSided);
int drawCalls();
void ResetDrawCalls();
}  // namespace gl

}  // namespace eng
