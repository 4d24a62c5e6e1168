/*
 * Draws the engine's meshes, terrain, sky, shadows and full-screen passes with OpenGL, keeping
 * programs, textures and counters in file-wide state that assumes one context and one thread.
 * EnsurePrograms builds the programs once per context generation. A shadow pass runs from
 * BeginShadowMap to EndShadowMap, then BeginPass stores the frame's values, a Use call binds a
 * program with its material, and a Draw call uploads the mesh if it changed and draws it. GL names
 * from an earlier context are forgotten, not deleted, because they mean nothing in the new one.
 */
#include "engine/render/GLBackend.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/math/Mathf.h"
#include "engine/render/Material.h"
#include "engine/render/ShaderSource.h"
#include "engine/render/Texture.h"
#include "engine/render/Window.h"

namespace eng {

// ---- mesh buffers ----------------------------------------------------------------------------
// Interleaved vertex: position 3, normal 3, uv 2, colour 4, uv2 2 floats. Missing arrays are filled
// with defaults (normal up, uv 0, colour white) so every shader sees all five inputs.
namespace {
// The sum 3+3+2+4+2, so one vertex takes 56 bytes. It has to agree with the sizes array and with
// the fourteen writes per vertex in Prepare.
constexpr int kFloatsPerVertex = 14;
// One staging array shared by all uploads, so that its capacity is kept and dynamic meshes do not
// allocate each frame. Its contents last only until the next upload.
std::vector<float>& Scratch() {
  static std::vector<float> s;
  return s;
}
}  // namespace

// Accepts null. The GL objects are deleted only while the context that made them is still the
// current one: after a context change the same numbers could name another mesh's buffers, so then
// just the struct is freed.
void MeshGpuAccess::Free(Mesh::Gpu* g) {
  if (!g) return;
  if (g->contextGen == Window::contextGeneration() && Window::IsOpen()) {
    if (g->vao) glDeleteVertexArrays(1, &g->vao);
    if (g->vbo) glDeleteBuffers(1, &g->vbo);
    if (g->ebo) glDeleteBuffers(1, &g->ebo);
  }
  delete g;
}

// Brings the mesh's GPU copy up to date and tells whether there is something to draw. The Draw
// functions call it first, and for an unchanged mesh it stops at the version check. It does not
// promise that the vertex array is left bound, so callers bind it themselves.
bool MeshGpuAccess::Prepare(Mesh& m) {
  if (m.vertices_.empty() || m.triangles_.empty()) return false;
  if (!m.gpu_) m.gpu_ = new Mesh::Gpu();
  Mesh::Gpu& g = *m.gpu_;
  uint32_t gen = Window::contextGeneration();
  // The handles came from another context, so they are dropped without glDelete calls, and the
  // empty record makes the code below create and fill everything again.
  if (g.contextGen != gen) {
    g = Mesh::Gpu{};
    g.contextGen = gen;
  }
  // An index count of 0 under the current version marks a mesh already found invalid, which stays
  // undrawn until its version changes.
  if (g.vao && g.version == m.version_) return g.indexCount > 0;
  if (!m.Valid()) {
    if (g.version != m.version_) Debug::LogError("mesh \"", m.name, "\": triangle indices do not fit its ", m.vertexCount(), " vertices; not drawn");
    // Recording the version of a bad mesh keeps the error to one message per version instead of
    // one per frame.
    g.version = m.version_;
    g.indexCount = 0;
    return false;
  }
  if (!g.vao) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
    glGenBuffers(1, &g.ebo);
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
    // The vertex array remembers its element buffer, so later uploads need not bind it again.
    // GL_ARRAY_BUFFER is not part of that state, which is why the other branch binds the vertex
    // buffer once more.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    const GLsizei stride = kFloatsPerVertex * sizeof(float);
    const int sizes[5] = {3, 3, 2, 4, 2};
    size_t off = 0;
    // Attributes 0 to 4 start at floats 0, 3, 6, 8 and 12, that is at bytes 0, 12, 24, 32 and 48.
    // Locations 5 to 8 are left for the model matrix, see SetModel.
    for (int a = 0; a < 5; ++a) {
      glEnableVertexAttribArray(a);
      glVertexAttribPointer(a, sizes[a], GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(off * sizeof(float)));
      off += sizes[a];
    }
  } else {
    glBindVertexArray(g.vao);
    glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  }
  const size_t n = m.vertices_.size();
  std::vector<float>& s = Scratch();
  s.resize(n * kFloatsPerVertex);
  // An optional array counts only if it has exactly one entry per vertex; one of another length is
  // ignored as a whole, which also keeps the loop from reading past its end.
  const bool hasN = m.normals_.size() == n, hasUV = m.uv_.size() == n, hasC = m.colors_.size() == n,
             hasUV2 = m.uv2_.size() == n;
  float* o = s.data();
  for (size_t i = 0; i < n; ++i, o += kFloatsPerVertex) {
    const Vec3& p = m.vertices_[i];
    Vec3 nn = hasN ? m.normals_[i] : Vec3::up();
    Vec2 uv = hasUV ? m.uv_[i] : Vec2{};
    Color c = hasC ? m.colors_[i] : Color::white();
    Vec2 uv2 = hasUV2 ? m.uv2_[i] : Vec2{};
    o[0] = p.x; o[1] = p.y; o[2] = p.z;
    o[3] = nn.x; o[4] = nn.y; o[5] = nn.z;
    o[6] = uv.x; o[7] = uv.y;
    o[8] = c.r; o[9] = c.g; o[10] = c.b; o[11] = c.a;
    o[12] = uv2.x; o[13] = uv2.y;
  }
  size_t vbytes = s.size() * sizeof(float), ibytes = m.triangles_.size() * sizeof(int);
  // Same size: overwrite in place (dynamic meshes change every frame at a fixed size).
  if (vbytes == g.vboBytes) glBufferSubData(GL_ARRAY_BUFFER, 0, vbytes, s.data());
  else glBufferData(GL_ARRAY_BUFFER, vbytes, s.data(), GL_DYNAMIC_DRAW);
  // The element buffer reached here is the one held by the vertex array bound above, so that
  // vertex array must stay bound until this upload is done.
  if (ibytes == g.eboBytes) glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, ibytes, m.triangles_.data());
  else glBufferData(GL_ELEMENT_ARRAY_BUFFER, ibytes, m.triangles_.data(), GL_DYNAMIC_DRAW);
  g.vboBytes = vbytes;
  g.eboBytes = ibytes;
  g.indexCount = static_cast<int>(m.triangles_.size());
  // Set last, once both buffers hold the new data, so that the early return above can trust it.
  g.version = m.version_;
  return g.indexCount > 0;
}

namespace gl {
namespace {

// Uniforms any program may have; a program keeps -1 for those it does not use.
enum Uniform {
  // These values index both Program::loc and kUniformNames, so a new uniform goes at the same
  // position in the enum and the name table, before kUniformCount.
  uView, uProj, uColor, uBlend, uSnowAmount, uSnowColor, uCutoff, uFadeDither, uMetallic, uRoughness, uBumpScale,
  uHasBumpMap, uEmissionColor, uLightDir, uLightColor, uAmbientSky, uAmbientGround, uSpecular, uExposure, uSunDir,
  uSunColor, uSkyZenith, uSkyHorizon, uSkyGround, uOvercast, uFogMode, uFogParams, uHeightFog, uCameraPos,
  uShadowMat, uCascadeEnd, uShadowNormalOffset, uCascadeCount, uShadowTexel, uTiling, uLayerCount,
  uLightViewProj, uInvViewProj, uTime, uWind, uWetness, uGroundOrigin, uGroundSize, uHasGround,
  uWakeCount, uWakePoint, uWakeMotion, kUniformCount
};
const char* const kUniformNames[kUniformCount] = {
    "uView", "uProj", "uColor", "uBlend", "uSnowAmount", "uSnowColor", "uCutoff", "uFadeDither", "uMetallic",
    "uRoughness", "uBumpScale", "uHasBumpMap", "uEmissionColor", "uLightDir", "uLightColor", "uAmbientSky",
    "uAmbientGround", "uSpecular", "uExposure", "uSunDir", "uSunColor", "uSkyZenith", "uSkyHorizon", "uSkyGround",
    "uOvercast", "uFogMode", "uFogParams", "uHeightFog", "uCameraPos", "uShadowMat", "uCascadeEnd",
    "uShadowNormalOffset", "uCascadeCount", "uShadowTexel", "uTiling", "uLayerCount", "uLightViewProj",
    "uInvViewProj", "uTime", "uWind", "uWetness", "uGroundOrigin", "uGroundSize", "uHasGround",
    "uWakeCount", "uWakePoint", "uWakeMotion"};

// Texture units, the same in every program.
// (The terrain program leaves the material maps out: GLSL ES 3.00 promises only 16 samplers to
// one fragment stage.)
enum Unit { kMainTex, kBlendTex, kControl, kLayer0, kLayer1, kLayer2, kLayer3, kBumpMap, kMetalRoughMap, kOcclusionMap,
            // The order fixes the unit numbers. The four layers and the four layer normals must
            // each stay consecutive, because UseTerrain addresses them as kLayer0 + i and kNormal0
            // + i.
            kEmissionMap, kShadowMap, kRock, kNormal0, kNormal1, kNormal2, kNormal3, kRockNormal, kGroundHeight,
            kUnitCount };
// Build points sampler i at unit i, so this order must follow Unit exactly.
const char* const kSamplerNames[kUnitCount] = {"uMainTex", "uBlendTex", "uControl", "uLayer0", "uLayer1", "uLayer2",
                                               "uLayer3", "uBumpMap", "uMetalRoughMap", "uOcclusionMap",
                                               "uEmissionMap", "uShadowMap", "uRockTex", "uLayerNormal0",
                                               "uLayerNormal1", "uLayerNormal2", "uLayerNormal3", "uRockNormal",
                                               "uGroundHeight"};

// The locations in loc mean something only after Build has returned true for this program.
struct Program {
  GLuint id = 0;
  GLint loc[kUniformCount];
};

// Bounds the ShaderKind values, which are used directly as the first index of g_programs.
constexpr int kKinds = 10;
Program g_programs[kKinds][2];  // [kind][cut-out variant]
Program g_shadowProgram, g_skyProgram;
Program g_postPrograms[3];  // post/bright, post/blur, post/composite
const char* const kPostNames[3] = {"post/bright", "post/blur", "post/composite"};
// The context generation that the GL names held here belong to; EnsurePrograms compares it to find
// out whether they can still be used.
uint32_t g_gen = 0;
bool g_failed = false;
// The program last bound through Use, compared by address. Code that calls glUseProgram directly,
// or changes the frame's values, must set it to null, or Use would skip a bind or upload that is
// needed.
const Program* g_current = nullptr;
FrameUniforms g_frame;
int g_drawCalls = 0, g_shadowDrawCalls = 0, g_postDrawCalls = 0;
// Not owned: the texture has to live until SetWaterGround replaces it or the last water draw is
// done.
Texture* g_waterGround = nullptr;
Vec3 g_waterGroundOrigin, g_waterGroundSize;
long long g_triangles = 0;
// Decides which counter the Draw functions raise, so the same functions serve the shadow and the
// camera passes.
bool g_inShadowPass = false;
GLuint g_instanceBuffer = 0;
// The reserved size of the instance buffer, not the part in use; it only grows until a new context
// sets it back to 0.
size_t g_instanceBytes = 0;
// A vertex array without attributes, for the draws that have no mesh; a core profile refuses to
// draw with none bound.
GLuint g_emptyVao = 0;
// The shadow map: cascades side by side in one depth texture.
GLuint g_shadowFbo = 0, g_shadowTex = 0;
int g_shadowSize = 0, g_shadowCascades = 0;

// Returns the shader's name, or 0 after logging why it failed; the caller owns the shader. An
// empty assembled source counts as failure, with the reason in error.
GLuint Compile(GLenum type, const std::string& file, const std::string& defines, const std::string& what) {
  std::string error;
  std::string src = shader_source::Assemble(file, Window::glslEs() ? GlslDialect::Es300 : GlslDialect::Desktop330, defines, error);
  if (src.empty()) {
    Debug::LogError("renderer: shader \"", what, "\": ", error);
    return 0;
  }
  GLuint s = glCreateShader(type);
  const char* text = src.c_str();
  glShaderSource(s, 1, &text, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    Debug::LogError("renderer: shader \"", what, "\" (", file, ") does not compile: ", log);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

// Compiles both stages before testing either, so that errors in both are logged in one run. After
// linking it looks up the uniforms and sets the samplers once, since a program keeps its sampler
// units.
bool Build(const ShaderProgramSource& src, Program& p) {
  GLuint vs = Compile(GL_VERTEX_SHADER, src.vertex, src.defines, src.name);
  GLuint fs = Compile(GL_FRAGMENT_SHADER, src.fragment, src.defines, src.name);
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return false;
  }
  p.id = glCreateProgram();
  glAttachShader(p.id, vs);
  glAttachShader(p.id, fs);
  glLinkProgram(p.id);
  // A shader attached to a program is only marked for deletion here and goes away with the
  // program, so nothing else has to track it.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(p.id, sizeof log, nullptr, log);
    Debug::LogError("renderer: shader \"", src.name, "\" does not link: ", log);
    return false;
  }
  for (int i = 0; i < kUniformCount; ++i) p.loc[i] = glGetUniformLocation(p.id, kUniformNames[i]);
  // glUniform calls act on the bound program, so it must be bound first. This bypasses Use, which
  // is why EnsurePrograms clears g_current. Samplers the program lacks give location -1, which GL
  // ignores.
  glUseProgram(p.id);
  for (int i = 0; i < kUnitCount; ++i) glUniform1i(glGetUniformLocation(p.id, kSamplerNames[i]), i);
  return true;
}

void Set3(const Program& p, Uniform u, Vec3 v) { glUniform3f(p.loc[u], v.x, v.y, v.z); }
void Set3(const Program& p, Uniform u, Color c) { glUniform3f(p.loc[u], c.r, c.g, c.b); }

// Leaves the given unit active. A null texture unbinds the unit.
void BindTexture(int unit, Texture* t) {
  glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_2D, t ? t->glTexture() : 0);
}

// Knows three names and gives white for any other. The static pointers hold the textures for the
// whole run, so the raw pointers handed out stay valid.
Texture* Builtin(const char* name) {
  static std::shared_ptr<Texture> white = Texture::Load("builtin:white"), normal = Texture::Load("builtin:normal"),
                                  black = Texture::Load("builtin:black");
  if (std::strcmp(name, "builtin:normal") == 0) return normal.get();
  return std::strcmp(name, "builtin:black") == 0 ? black.get() : white.get();
}

// What every program of the frame shares, set the first time it is used in a pass.
void SetFrameUniforms(const Program& p) {
  const FrameUniforms& u = g_frame;
  // The matrices go up untransposed, so data() has to be in column order. Values a program does
  // not use have location -1 and are ignored, so one function serves all programs.
  glUniformMatrix4fv(p.loc[uView], 1, GL_FALSE, u.view.data());
  glUniformMatrix4fv(p.loc[uProj], 1, GL_FALSE, u.proj.data());
  Set3(p, uLightDir, u.lightDir);
  Set3(p, uLightColor, u.lightColor);
  Set3(p, uAmbientSky, u.ambientSky);
  Set3(p, uAmbientGround, u.ambientGround);
  Set3(p, uCameraPos, u.cameraPos);
  glUniform1i(p.loc[uSpecular], u.specular ? 1 : 0);
  glUniform1f(p.loc[uExposure], u.exposure);
  // The same light as above seen from the other side: lightDir is the way the light travels, so
  // its negative points at the sun.
  Set3(p, uSunDir, -u.lightDir);
  Set3(p, uSunColor, u.lightColor);
  Set3(p, uSkyZenith, u.skyZenith);
  Set3(p, uSkyHorizon, u.skyHorizon);
  Set3(p, uSkyGround, u.skyGround);
  glUniform1f(p.loc[uOvercast], u.overcast);
  glUniform1i(p.loc[uFogMode], u.fog ? u.fogMode : 0);
  glUniform3f(p.loc[uFogParams], u.fogStart, u.fogEnd, u.fogDensity);
  Set3(p, uHeightFog, u.heightFog);
  // Without a shadow texture the count is forced to 0 whatever the frame asks for, so shaders do
  // not sample an unbound map.
  const int cascades = g_shadowTex ? u.shadow.cascades : 0;
  glUniform1i(p.loc[uCascadeCount], cascades);
  if (cascades > 0) {
    // Room for three matrices of 16 floats. All three are sent even if fewer cascades are in use.
    float mats[48];
    for (int i = 0; i < 3; ++i) std::memcpy(mats + i * 16, u.shadow.matrix[i].data(), sizeof(float) * 16);
    glUniformMatrix4fv(p.loc[uShadowMat], 3, GL_FALSE, mats);
    glUniform3f(p.loc[uCascadeEnd], u.shadow.end[0], u.shadow.end[1], u.shadow.end[2]);
    glUniform3f(p.loc[uShadowNormalOffset], u.shadow.normalOffset[0], u.shadow.normalOffset[1], u.shadow.normalOffset[2]);
    // The width of one texel within a single cascade, not within the whole strip: 1/2048 for a
    // size of 2048, even if three cascades make the texture 6144 wide.
    glUniform1f(p.loc[uShadowTexel], 1.f / static_cast<float>(u.shadow.size));
  }
  glUniform1f(p.loc[uTime], u.time);
  glUniform2f(p.loc[uWind], u.wind.x, u.wind.y);
  glUniform1f(p.loc[uWetness], u.wetness);
  glUniform1i(p.loc[uWakeCount], u.wakeCount);
  // The wake arrays are sent only when there are any. With a count of 0 the program keeps older
  // points, so the count is what limits their use.
  if (u.wakeCount > 0) {
    glUniform4fv(p.loc[uWakePoint], u.wakeCount, u.wakePoint);
    glUniform4fv(p.loc[uWakeMotion], u.wakeCount, u.wakeMotion);
  }
}

// Binds the program only on a change and then sends the frame's values as well. Only the current
// program is remembered, so drawing with A, B and A again sends them three times; grouping draws
// by program saves that. The shadow program is left out because its pass gets its matrix from
// BeginShadowCascade.
const Program& Use(const Program& p) {
  if (g_current != &p) {
    glUseProgram(p.id);
    g_current = &p;
    if (&p != &g_shadowProgram) SetFrameUniforms(p);
  }
  return p;
}
// A kind with no source under the matching name has program id 0, for instance a shader without a
// cut-out variant.
const Program& Use(ShaderKind k, bool cutout = false) { return Use(g_programs[static_cast<int>(k)][cutout ? 1 : 0]); }

// A single draw's model matrix: the instance attributes' constant value.
void SetModel(const Mat4& model) {
  const float* m = model.data();
  // Attributes 5 to 8 take the four columns, four floats each. The constants count only while the
  // arrays at these locations are disabled, which is why DrawMeshInstanced disables them again.
  for (int c = 0; c < 4; ++c) glVertexAttrib4fv(5 + c, m + c * 4);
}

// Gives the texture the shader declares for a property, and white if the property is undeclared or
// its texture does not load, so the result can be bound without a null check.
Texture* DefaultTexture(const Shader& s, std::string_view prop) {
  for (const ShaderProperty& sp : s.properties())
    if (sp.type == PropertyType::Texture && sp.name == prop) {
      if (sp.texture == "builtin:white" || sp.texture == "builtin:normal") return Builtin(sp.texture.c_str());
      auto t = Texture::Load(sp.texture);  // cached after the first call
      return t ? t.get() : Builtin("builtin:white");
    }
  return Builtin("builtin:white");
}

constexpr float kDefaultRoughness = 0.75f;  // as Shader.cpp gives every lit shader

// The values one material gives its program.
struct MaterialValues {
  // These defaults hold for every property the material does not set. A gloss of -1 means not
  // given, as a real one is 0 or more, and null textures are replaced by defaults when bound.
  Color color = Color::white(), snowColor = Color::white(), emission = Color::black();
  float blend = 0, snow = 0, metallic = 0, roughness = kDefaultRoughness, bumpScale = 1, cutoff = 0, gloss = -1;
  Texture *mainTex = nullptr, *blendTex = nullptr, *bump = nullptr, *metalRough = nullptr, *occlusion = nullptr,
          *emissionMap = nullptr;
};

// Walks the material's properties once and picks those known by name and type, ignoring the rest.
// The texture pointers are borrowed from the material, so use the result while the material is
// unchanged.
MaterialValues Read(const Material& m) {
  MaterialValues v;
  for (const Material::Prop& pr : m.props()) {
    switch (pr.type) {
      case PropertyType::Float:
        if (pr.name == "_Blend") v.blend = pr.f;
        else if (pr.name == "_SnowAmount") v.snow = pr.f;
        else if (pr.name == "_Metallic") v.metallic = pr.f;
        else if (pr.name == "_Roughness") v.roughness = pr.f;
        else if (pr.name == "_Glossiness") v.gloss = pr.f;
        else if (pr.name == "_BumpScale") v.bumpScale = pr.f;
        else if (pr.name == "_Cutoff") v.cutoff = pr.f;
        break;
      case PropertyType::Color:
        if (pr.name == "_Color") v.color = pr.c;
        else if (pr.name == "_SnowColor") v.snowColor = pr.c;
        else if (pr.name == "_EmissionColor") v.emission = pr.c;
        break;
      case PropertyType::Texture:
        if (pr.name == "_MainTex") v.mainTex = pr.tex.get();
        else if (pr.name == "_BlendTex") v.blendTex = pr.tex.get();
        else if (pr.name == "_BumpMap") v.bump = pr.tex.get();
        else if (pr.name == "_MetallicGlossMap") v.metalRough = pr.tex.get();
        else if (pr.name == "_OcclusionMap") v.occlusion = pr.tex.get();
        else if (pr.name == "_EmissionMap") v.emissionMap = pr.tex.get();
        break;
    }
  }
  // The older spelling: a material that says how glossy it is, and leaves "_Roughness" at the
  // shader's default, gets the matching roughness.
  if (v.gloss >= 0 && v.roughness == kDefaultRoughness) v.roughness = 1.f - Mathf::Clamp01(v.gloss) * 0.9f;
  return v;
}

// The programs UseExtraProgram binds, by name.
constexpr const char* kExtraNames[] = {"precipitation", "grass"};
constexpr int kExtraCount = static_cast<int>(sizeof kExtraNames / sizeof kExtraNames[0]);
Program g_extras[kExtraCount];
// Soft particles: the scene's depth as the opaque pass left it.
GLuint g_depthFbo = 0, g_depthTex = 0;
int g_depthW = 0, g_depthH = 0;
bool g_depthReady = false, g_depthBroken = false;
int g_depthWay = -1;  // how this context copies depth (CaptureSceneDepth), -1 not found yet
float g_depthNear = 0.1f, g_depthFar = 1000.f;

// Builds the programs named in kExtraNames and also forgets the captured depth, including a
// verdict that copying does not work, because a new context may allow another way.
void BuildExtraPrograms(const std::vector<ShaderProgramSource>& sources) {
  for (int i = 0; i < kExtraCount; ++i) {
    g_extras[i] = Program{};
    for (const ShaderProgramSource& src : sources)
      if (src.name == kExtraNames[i] && !Build(src, g_extras[i])) g_failed = true;
  }
  g_depthFbo = g_depthTex = 0;
  g_depthW = g_depthH = 0;
  g_depthReady = g_depthBroken = false;
  g_depthWay = -1;
}

void SetupInstanceBuffer() {
  if (!g_instanceBuffer) glGenBuffers(1, &g_instanceBuffer);
}

}  // namespace

// Cheap to call every frame: with an unchanged context it only returns the earlier result, so
// failed shaders are not compiled again until the context changes. A failure does not stop the
// loops, so all broken shaders are reported together.
bool EnsurePrograms() {
  uint32_t gen = Window::contextGeneration();
  if (g_gen == gen) return !g_failed;
  g_gen = gen;
  g_failed = false;
  g_current = nullptr;
  g_instanceBuffer = 0;
  g_instanceBytes = 0;
  g_emptyVao = 0;
  g_shadowFbo = g_shadowTex = 0;
  g_shadowSize = g_shadowCascades = 0;
  const auto& sources = shader_source::Programs();
  for (Shader* s : Shader::All())
    for (int cut = 0; cut < 2; ++cut) {
      Program& p = g_programs[static_cast<int>(s->kind())][cut];
      p = Program{};
      // The second variant is looked up by suffix, so a shader named "Water" would take its
      // cut-out program from a source named "Water/cutout".
      const std::string name = cut ? s->name() + "/cutout" : s->name();
      for (const ShaderProgramSource& src : sources)
        if (src.name == name && !Build(src, p)) g_failed = true;
    }
  for (const ShaderProgramSource& src : sources) {
    if (src.name == "shadow" && !Build(src, g_shadowProgram)) g_failed = true;
    if (src.name == "sky" && !Build(src, g_skyProgram)) g_failed = true;
    for (int i = 0; i < 3; ++i) {
      if (src.name != kPostNames[i]) continue;
      g_postPrograms[i] = Program{};
      if (!Build(src, g_postPrograms[i])) g_failed = true;
    }
  }
  BuildExtraPrograms(sources);
  SetupInstanceBuffer();
  glGenVertexArrays(1, &g_emptyVao);
  return !g_failed;
}

// Copies the frame's values, so later changes to the caller's struct have no effect until the next
// call. Call it after the shadow pass and before the first Use of the pass.
void BeginPass(const FrameUniforms& u) {
  g_frame = u;
  g_depthReady = false;  // each camera pass copies its own depth, or has none
  g_current = nullptr;  // every program takes the new frame values on its first use
}

// Binds the program, values and textures for the draws that follow. Uniforms stay in a program
// between materials, so each value the program may read is written every time, or the previous
// material's would show through.
void UseMaterial(const Material& m, const Mat4& model, bool water) {
  // With water set, only materials of the plain transparent kind switch to the Water shader. The
  // properties still come from the material, while default textures come from the chosen shader.
  const Shader& s = water && m.shader()->kind() == ShaderKind::TransparentDiffuse ? *Shader::Find("Water") : *m.shader();
  MaterialValues v = Read(m);
  // An opaque surface with a colour alpha under one is fading out (trees the camera looks
  // through): drawn with a screen-door pattern, so it needs no sorting and keeps its depth.
  const bool fade = !m.transparent() && v.color.a < 0.999f;
  // Both fading and alpha cut-out discard pixels, so they share the variant that can; the opaque
  // one is kept for everything else.
  const Program& p = Use(s.kind(), fade || v.cutoff > 0);
  SetModel(model);
  glUniform4f(p.loc[uColor], v.color.r, v.color.g, v.color.b, v.color.a);
  glUniform1f(p.loc[uCutoff], v.cutoff);
  glUniform1i(p.loc[uFadeDither], fade ? 1 : 0);
  BindTexture(kMainTex, v.mainTex ? v.mainTex : DefaultTexture(s, "_MainTex"));
  if (s.kind() == ShaderKind::Blend2) {
    glUniform1f(p.loc[uBlend], v.blend);
    BindTexture(kBlendTex, v.blendTex ? v.blendTex : DefaultTexture(s, "_BlendTex"));
  }
  if (s.kind() == ShaderKind::Snow) {
    glUniform1f(p.loc[uSnowAmount], v.snow);
    glUniform4f(p.loc[uSnowColor], v.snowColor.r, v.snowColor.g, v.snowColor.b, v.snowColor.a);
  }
  // Unlit shaders are done here: the surface values, maps and shadow map below are for lit ones
  // only.
  if (!s.lit()) return;
  glUniform1f(p.loc[uMetallic], v.metallic);
  glUniform1f(p.loc[uRoughness], v.roughness);
  glUniform1f(p.loc[uBumpScale], v.bumpScale);
  // The built-in flat normal map counts as having none, so the shader is told to leave out bump
  // mapping, though a valid texture is still bound to the unit.
  glUniform1i(p.loc[uHasBumpMap], v.bump && v.bump != Builtin("builtin:normal") ? 1 : 0);
  Color e = SrgbToLinear(v.emission);
  glUniform3f(p.loc[uEmissionColor], e.r, e.g, e.b);
  BindTexture(kBumpMap, v.bump ? v.bump : Builtin("builtin:normal"));
  BindTexture(kMetalRoughMap, v.metalRough ? v.metalRough : Builtin("builtin:white"));
  BindTexture(kOcclusionMap, v.occlusion ? v.occlusion : Builtin("builtin:white"));
  BindTexture(kEmissionMap, v.emissionMap ? v.emissionMap : Builtin("builtin:white"));
  if (s.kind() == ShaderKind::Water) {
    glUniform1i(p.loc[uHasGround], g_waterGround ? 1 : 0);
    Set3(p, uGroundOrigin, g_waterGroundOrigin);
    Set3(p, uGroundSize, g_waterGroundSize);
    BindTexture(kGroundHeight, g_waterGround ? g_waterGround : Builtin("builtin:black"));
  }
  // The shadow map is a raw GL name rather than a Texture, so BindTexture cannot take it. It is 0
  // when there is none, which goes with the cascade count of 0.
  glActiveTexture(GL_TEXTURE0 + kShadowMap);
  glBindTexture(GL_TEXTURE_2D, g_shadowTex);
}

// Takes effect at the next UseMaterial with a water shader. A null texture, or one at most 1 texel
// wide, means no ground heights.
void SetWaterGround(Texture* heights, Vec3 origin, Vec3 size) {
  g_waterGround = heights && heights->width() > 1 ? heights : nullptr;
  g_waterGroundOrigin = origin;
  g_waterGroundSize = size;
}

// Sets the surface values a material would give to fixed ones, and fills all four layer slots even
// if layerCount is smaller, so no texture of an earlier draw remains in them.
void UseTerrain(Texture* control, const TerrainLook& look, const Mat4& model) {
  const Program& p = Use(ShaderKind::Terrain);
  SetModel(model);
  glUniform4f(p.loc[uColor], 1, 1, 1, 1);
  glUniform1f(p.loc[uCutoff], 0.f);
  glUniform1i(p.loc[uFadeDither], 0);
  glUniform1f(p.loc[uMetallic], 0.f);
  glUniform1f(p.loc[uRoughness], 0.9f);
  glUniform1i(p.loc[uHasBumpMap], 0);
  glUniform3f(p.loc[uEmissionColor], 0, 0, 0);
  float t[8];
  for (int i = 0; i < 4; ++i) {
    // A tiling of zero or less is taken as unset and becomes 10. Layer i fills t[2i] and t[2i +
    // 1], so layer 2 uses t[4] and t[5].
    t[i * 2] = look.tiling[i].x > 0 ? look.tiling[i].x : 10.f;
    t[i * 2 + 1] = look.tiling[i].y > 0 ? look.tiling[i].y : 10.f;
  }
  glUniform2fv(p.loc[uTiling], 4, t);
  glUniform1i(p.loc[uLayerCount], look.layerCount);
  BindTexture(kControl, control);
  for (int i = 0; i < 4; ++i) {
    BindTexture(kLayer0 + i, look.layers[i] ? look.layers[i] : Builtin("builtin:white"));
    BindTexture(kNormal0 + i, look.normals[i] ? look.normals[i] : Builtin("builtin:normal"));
  }
  BindTexture(kRock, look.rock ? look.rock : Builtin("builtin:white"));
  BindTexture(kRockNormal, look.rockNormal ? look.rockNormal : Builtin("builtin:normal"));
  glActiveTexture(GL_TEXTURE0 + kShadowMap);
  glBindTexture(GL_TEXTURE_2D, g_shadowTex);
}

// Draws with whatever program, material and model matrix are current, so a Use call has to come
// first. A mesh that cannot be prepared is skipped and not counted.
void DrawMesh(Mesh& m) {
  if (!MeshGpuAccess::Prepare(m)) return;
  glBindVertexArray(m.gpu()->vao);
  glDrawElements(GL_TRIANGLES, m.gpu()->indexCount, GL_UNSIGNED_INT, nullptr);
  ++(g_inShadowPass ? g_shadowDrawCalls : g_drawCalls);
  g_triangles += m.gpu()->indexCount / 3;
}

// Draws count copies in one call, with the matrices read from a buffer instead of the constants
// SetModel sets. A single copy takes the plain path, which spares the buffer upload.
void DrawMeshInstanced(Mesh& m, const Mat4* models, int count) {
  if (count <= 0 || !MeshGpuAccess::Prepare(m)) return;
  if (count == 1) {
    SetModel(models[0]);
    DrawMesh(m);
    return;
  }
  glBindVertexArray(m.gpu()->vao);
  glBindBuffer(GL_ARRAY_BUFFER, g_instanceBuffer);
  const size_t bytes = sizeof(Mat4) * static_cast<size_t>(count);
  // Orphan and refill: the driver hands out fresh storage while earlier draws still read the old.
  if (bytes > g_instanceBytes) g_instanceBytes = bytes * 2;
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(g_instanceBytes), nullptr, GL_STREAM_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), models);
  for (int c = 0; c < 4; ++c) {
    glEnableVertexAttribArray(5 + c);
    // Records the instance buffer in this mesh's vertex array. It is set on every instanced draw
    // because each mesh has its own vertex array, and a divisor of 1 moves to the next matrix per
    // instance rather than per vertex.
    glVertexAttribPointer(5 + c, 4, GL_FLOAT, GL_FALSE, sizeof(Mat4), reinterpret_cast<void*>(sizeof(float) * 4 * c));
    glVertexAttribDivisor(5 + c, 1);
  }
  glDrawElementsInstanced(GL_TRIANGLES, m.gpu()->indexCount, GL_UNSIGNED_INT, nullptr, count);
  // Back to one matrix per draw for this mesh's next plain draw.
  for (int c = 0; c < 4; ++c) glDisableVertexAttribArray(5 + c);
  ++(g_inShadowPass ? g_shadowDrawCalls : g_drawCalls);
  g_triangles += static_cast<long long>(m.gpu()->indexCount / 3) * count;
}

// Makes the depth strip if the size or cascade count changed, then clears it and sets the state
// for casting. On false no shadow pass has begun, so the caller should skip the cascades and
// EndShadowMap.
bool BeginShadowMap(int size, int cascades) {
  if (cascades <= 0 || size <= 0) return false;
  if (g_shadowSize != size || g_shadowCascades != cascades || !g_shadowTex) {
    if (g_shadowTex) glDeleteTextures(1, &g_shadowTex);
    if (!g_shadowFbo) glGenFramebuffers(1, &g_shadowFbo);
    glGenTextures(1, &g_shadowTex);
    glBindTexture(GL_TEXTURE_2D, g_shadowTex);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size * cascades, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // With comparison on, a lookup returns how far the reference depth passes the test, and linear
    // filtering can blend neighbouring results into a softer edge. The shader has to use a shadow
    // sampler.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindFramebuffer(GL_FRAMEBUFFER, g_shadowFbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, g_shadowTex, 0);
    GLenum none = GL_NONE;
    // The framebuffer has no colour attachment, so drawing to and reading from colour are turned
    // off.
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      Debug::LogError("renderer: the ", size * cascades, "x", size, " shadow map cannot be made; no shadows");
      glBindFramebuffer(GL_FRAMEBUFFER, 0);
      glDeleteTextures(1, &g_shadowTex);
      g_shadowTex = 0;
      g_shadowSize = g_shadowCascades = -1;  // do not try again every frame
      return false;
    }
    g_shadowSize = size;
    g_shadowCascades = cascades;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, g_shadowFbo);
  glViewport(0, 0, size * cascades, size);
  glDepthMask(GL_TRUE);
  // The clear ignores the viewport and wipes all cascades at once, so it belongs here and not in
  // BeginShadowCascade.
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_BLEND);
  // Both faces cast (thin cards, open meshes); the slope bias keeps lit faces off their own shadow.
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(1.5f, 2.f);
  g_inShadowPass = true;
  g_current = nullptr;
  return true;
}

// Call once per cascade before its casters. With a size of 2048, cascade 1 covers x from 2048 to
// 4095 of the strip.
void BeginShadowCascade(int cascade, const Mat4& lightViewProj) {
  glViewport(cascade * g_shadowSize, 0, g_shadowSize, g_shadowSize);
  const Program& p = Use(g_shadowProgram);
  glUniformMatrix4fv(p.loc[uLightViewProj], 1, GL_FALSE, lightViewProj.data());
}

// Relies on BeginShadowCascade having bound the shadow program. The cutoff is set even when 0, to
// clear the previous caster's, and the texture is bound only if its alpha can cut holes.
void UseShadowCaster(const Material& m, const Mat4& model) {
  const Program& p = g_shadowProgram;
  SetModel(model);
  MaterialValues v = Read(m);
  glUniform1f(p.loc[uCutoff], v.cutoff);
  if (v.cutoff > 0) BindTexture(kMainTex, v.mainTex ? v.mainTex : DefaultTexture(*m.shader(), "_MainTex"));
}

// Returns to the default framebuffer but restores neither viewport, culling nor blending; the next
// pass sets its own.
void EndShadowMap() {
  glDisable(GL_POLYGON_OFFSET_FILL);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  g_inShadowPass = false;
  g_current = nullptr;
}

// True while a shadow texture exists, which lasts across frames; it does not tell whether this
// frame has drawn into it.
bool shadowMapReady() { return g_shadowTex != 0; }

// One triangle with no vertex data, so the vertex shader must derive the corners from the vertex
// index. Depth writes are off so the sky cannot hide anything drawn later; blending and culling
// stay disabled afterwards.
void DrawSky(const Mat4& invViewProj) {
  const Program& p = Use(g_skyProgram);
  glUniformMatrix4fv(p.loc[uInvViewProj], 1, GL_FALSE, invViewProj.data());
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glBindVertexArray(g_emptyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++g_drawCalls;
  ++g_triangles;
  glDepthMask(GL_TRUE);
}

// Binds the program past Use and returns its name for the caller to set uniforms, or 0 for an
// unknown name. Clearing g_current makes the next Use bind its program again.
unsigned PostProgram(std::string_view name) {
  for (int i = 0; i < 3; ++i)
    if (name == kPostNames[i]) {
      glUseProgram(g_postPrograms[i].id);
      g_current = nullptr;
      return g_postPrograms[i].id;
    }
  return 0;
}

void DrawFullScreen() {
  glBindVertexArray(g_emptyVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++g_drawCalls;
  // Counted here in addition to g_drawCalls, so postDrawCalls is a part of drawCalls and must not
  // be added to it.
  ++g_postDrawCalls;
  ++g_triangles;
}

void SetBlended(bool blended, bool twoSided) {
  if (blended) {
    glEnable(GL_BLEND);
    // Alpha gets its own factors so that coverage adds up: alpha 0.5 over an opaque 1 stays 1,
    // where the colour factors would give 0.75. Depth writes are off so blended surfaces do not
    // hide those behind them that are drawn later.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
  } else {
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
  }
  if (twoSided) glDisable(GL_CULL_FACE);
  else glEnable(GL_CULL_FACE);
}

// Returns 0 without binding anything if the name is unknown or the program has no id. As it goes
// through Use, SetSoftParticles can follow it directly.
unsigned UseExtraProgram(const char* name) {
  for (int i = 0; i < kExtraCount; ++i)
    if (std::strcmp(kExtraNames[i], name) == 0) {
      if (!g_extras[i].id) return 0;
      Use(g_extras[i]);
      // The grass takes the sun's shadow (a program without the sampler ignores the binding).
      glActiveTexture(GL_TEXTURE0 + kShadowMap);
      glBindTexture(GL_TEXTURE_2D, g_shadowTex);
      return g_extras[i].id;
    }
  return 0;
}

// Draws the first part of the index list, cut down to whole triangles and to the mesh's length:
// 100 asks for 99 indices, and zero or a negative count draws nothing.
void DrawMeshPart(Mesh& m, int indexCount) {
  if (!MeshGpuAccess::Prepare(m)) return;
  const int n = std::min(indexCount - indexCount % 3, m.gpu()->indexCount);
  if (n <= 0) return;
  glBindVertexArray(m.gpu()->vao);
  glDrawElements(GL_TRIANGLES, n, GL_UNSIGNED_INT, nullptr);
  ++(g_inShadowPass ? g_shadowDrawCalls : g_drawCalls);
  g_triangles += n / 3;
}

// Copies the depth of the framebuffer bound for drawing into a texture for SetSoftParticles. Call
// it after BeginPass, which discards the last capture, and after the opaque draws. Once a way has
// worked it is kept; if that way fails later, or none works, copying stays off until the context
// changes.
bool CaptureSceneDepth(int width, int height, float nearClip, float farClip) {
  g_depthReady = false;
  if (g_depthBroken || width <= 0 || height <= 0) return false;
  GLint drawn = 0;
  // The helpers below bind other framebuffers, so the caller's is remembered and bound again after
  // each step.
  glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawn);
  // The ways to copy, tried in turn until one works here: a copy into a depth texture (desktop GL
  // converts the window's depth format), then blits, which need the very format the window has
  // (the ES and browser contexts allow only these).
  static constexpr int kWays = 3;
  // Way 0 is the direct copy, way 1 a blit into 24-bit depth with 8-bit stencil, way 2 a blit into
  // 24-bit depth alone. Only the blits need the texture attached to a framebuffer.
  auto makeTexture = [&](int way) {
    if (g_depthTex) glDeleteTextures(1, &g_depthTex);
    glGenTextures(1, &g_depthTex);
    glBindTexture(GL_TEXTURE_2D, g_depthTex);
    if (way == 1)
      glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH24_STENCIL8, width, height, 0, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, nullptr);
    else
      glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, width, height, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (way > 0) {
      if (!g_depthFbo) glGenFramebuffers(1, &g_depthFbo);
      glBindFramebuffer(GL_FRAMEBUFFER, g_depthFbo);
      glFramebufferTexture2D(GL_FRAMEBUFFER, way == 1 ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D,
                             g_depthTex, 0);
      GLenum none = GL_NONE;
      glDrawBuffers(1, &none);
      glReadBuffer(GL_NONE);
      glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(drawn));
    }
    g_depthW = width;
    g_depthH = height;
  };
  auto copy = [&](int way) {
    // Drains errors left by earlier calls, so the check after the copy judges this copy alone.
    while (glGetError() != GL_NO_ERROR) {
    }
    if (way == 0) {
      if (Window::glslEs()) return false;
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, g_depthTex);
      glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(drawn));
      glCopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, width, height);
    } else {
      glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(drawn));
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, g_depthFbo);
      glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    }
    const bool ok = glGetError() == GL_NO_ERROR;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(drawn));
    return ok;
  };
  bool ok = false;
  if (g_depthWay >= 0) {
    // A new texture is needed only when the size changes; otherwise each frame copies into the
    // same one.
    if (!g_depthTex || g_depthW != width || g_depthH != height) makeTexture(g_depthWay);
    ok = copy(g_depthWay);
  }
  // The search runs only while no way is known. Each attempt replaces the texture, since the ways
  // differ in format.
  for (int way = 0; !ok && way < kWays && g_depthWay < 0; ++way) {
    makeTexture(way);
    if (copy(way)) {
      g_depthWay = way;
      ok = true;
    }
  }
  if (!ok) {
    Debug::LogWarning("renderer: the scene's depth cannot be copied; particles are drawn without soft edges");
    g_depthBroken = true;
    return false;
  }
  g_depthNear = nearClip;
  g_depthFar = farClip;
  g_depthReady = true;
  return true;
}

// Acts on the program bound last through Use, so call it right after UseTerrain. The name is not
// in the uniform table, so it is looked up on each call.
void SetTerrainMudLayer(int layer) {
  if (g_current) glUniform1i(glGetUniformLocation(g_current->id, "uMudLayer"), layer);
}

// Sets the current program's soft-edge values and needs UseExtraProgram or another Use call first.
// Without a depth copy from this pass it turns the effect off, so particles are still drawn, with
// hard edges.
void SetSoftParticles(bool on) {
  if (!g_current) return;
  const GLuint id = g_current->id;
  const bool soft = on && g_depthReady;
  glUniform1i(glGetUniformLocation(id, "uSoft"), soft ? 1 : 0);
  if (!soft) return;
  // The depth texture takes unit 19, the first one after those in Unit, so it does not displace a
  // material or shadow texture.
  glUniform1i(glGetUniformLocation(id, "uSceneDepth"), kUnitCount);
  glUniform2f(glGetUniformLocation(id, "uDepthRange"), g_depthNear, g_depthFar);
  glActiveTexture(GL_TEXTURE0 + kUnitCount);
  glBindTexture(GL_TEXTURE_2D, g_depthTex);
  glActiveTexture(GL_TEXTURE0);
}

int drawCalls() { return g_drawCalls + g_shadowDrawCalls; }
int shadowDrawCalls() { return g_shadowDrawCalls; }
int postDrawCalls() { return g_postDrawCalls; }
long long triangles() { return g_triangles; }
// Call once per frame, before the shadow pass, if the counts are to cover a whole frame.
void ResetDrawCalls() {
  g_drawCalls = g_shadowDrawCalls = g_postDrawCalls = 0;
  g_triangles = 0;
}

}  // namespace gl
}  // namespace eng
