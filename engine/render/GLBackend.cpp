#include "engine/render/GLBackend.h"

#include <epoxy/gl.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"
#include "engine/render/Window.h"

namespace eng {

// ---- mesh buffers ----------------------------------------------------------------------------
// Interleaved vertex: position 3, normal 3, uv 2, colour 4, uv2 2 floats. Missing arrays are filled
// with defaults (normal up, uv 0, colour white) so every shader sees all five inputs.
namespace {
constexpr int kFloatsPerVertex = 14;
std::vector<float>& Scratch() {
  static std::vector<float> s;
  return s;
}
}  // namespace

void MeshGpuAccess::Free(Mesh::Gpu* g) {
  if (!g) return;
  if (g->contextGen == Window::contextGeneration() && Window::IsOpen()) {
    if (g->vao) glDeleteVertexArrays(1, &g->vao);
    if (g->vbo) glDeleteBuffers(1, &g->vbo);
    if (g->ebo) glDeleteBuffers(1, &g->ebo);
  }
  delete g;
}

bool MeshGpuAccess::Prepare(Mesh& m) {
  if (m.vertices_.empty() || m.triangles_.empty()) return false;
  if (!m.gpu_) m.gpu_ = new Mesh::Gpu();
  Mesh::Gpu& g = *m.gpu_;
  uint32_t gen = Window::contextGeneration();
  if (g.contextGen != gen) {
    g = Mesh::Gpu{};
    g.contextGen = gen;
  }
  if (g.vao && g.version == m.version_) return g.indexCount > 0;
  if (!m.Valid()) {
    if (g.version != m.version_) Debug::LogError("mesh \"", m.name, "\": triangle indices do not fit its ", m.vertexCount(), " vertices; not drawn");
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
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ebo);
    const GLsizei stride = kFloatsPerVertex * sizeof(float);
    const int sizes[5] = {3, 3, 2, 4, 2};
    size_t off = 0;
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
  if (ibytes == g.eboBytes) glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, ibytes, m.triangles_.data());
  else glBufferData(GL_ELEMENT_ARRAY_BUFFER, ibytes, m.triangles_.data(), GL_DYNAMIC_DRAW);
  g.vboBytes = vbytes;
  g.eboBytes = ibytes;
  g.indexCount = static_cast<int>(m.triangles_.size());
  g.version = m.version_;
  return g.indexCount > 0;
}

namespace gl {
namespace {

const char* kVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUV;
layout(location = 3) in vec4 aColor;
layout(location = 4) in vec2 aUV2;
uniform mat4 uModel;
uniform mat4 uView;
uniform mat4 uProj;
uniform mat3 uNormalMat;
out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vUV;
out vec4 vColor;
out float vViewDepth;
void main() {
  vec4 w = uModel * vec4(aPos, 1.0);
  vWorldPos = w.xyz;
  vec4 v = uView * w;
  vViewDepth = v.z;
  vNormal = uNormalMat * aNormal;
  vUV = aUV;
  vColor = aColor;
  gl_Position = uProj * v;
}
)";

const char* kFragment = R"(
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUV;
in vec4 vColor;
in float vViewDepth;
uniform vec4 uColor;
uniform sampler2D uMainTex;
uniform sampler2D uBlendTex;
uniform float uBlend;
uniform float uSnowAmount;
uniform vec4 uSnowColor;
uniform float uGloss;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform vec3 uCameraPos;
uniform int uSpecular;
uniform int uFogMode;
uniform vec3 uFogColor;
uniform vec3 uFogParams;
uniform sampler2D uControl;
uniform sampler2D uLayer0;
uniform sampler2D uLayer1;
uniform sampler2D uLayer2;
uniform sampler2D uLayer3;
uniform vec2 uTiling[4];
uniform int uLayerCount;
out vec4 fragColor;

float FogFactor(float d) {
  if (uFogMode == 1) {
    if (uFogParams.y <= uFogParams.x) return d < uFogParams.y ? 1.0 : 0.0;
    return clamp((uFogParams.y - d) / (uFogParams.y - uFogParams.x), 0.0, 1.0);
  }
  if (uFogMode == 2) return clamp(exp(-uFogParams.z * d), 0.0, 1.0);
  if (uFogMode == 3) { float x = uFogParams.z * d; return clamp(exp(-x * x), 0.0, 1.0); }
  return 1.0;
}

void main() {
  vec4 base;
#if defined(KIND_TERRAIN)
  vec4 w = texture(uControl, vUV);
  vec2 p = vWorldPos.xz;
  vec4 c0 = texture(uLayer0, p / uTiling[0]);
  vec4 acc = c0 * w.r;
  float sum = w.r;
  if (uLayerCount > 1) { acc += texture(uLayer1, p / uTiling[1]) * w.g; sum += w.g; }
  if (uLayerCount > 2) { acc += texture(uLayer2, p / uTiling[2]) * w.b; sum += w.b; }
  if (uLayerCount > 3) { acc += texture(uLayer3, p / uTiling[3]) * w.a; sum += w.a; }
  base = sum > 0.001 ? acc / sum : c0;
  base *= uColor;
#elif defined(KIND_BLEND2)
  base = mix(texture(uMainTex, vUV), texture(uBlendTex, vUV), clamp(uBlend, 0.0, 1.0)) * uColor;
#elif defined(KIND_UNLIT_COLOR)
  base = uColor;
#else
  base = texture(uMainTex, vUV) * uColor;
#endif
  base *= vColor;
#if defined(LIT)
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
#if defined(KIND_SNOW)
  // 0 = bare, 20 = covered: upward faces take snow first, steep faces last.
  float cover = clamp(uSnowAmount / 20.0, 0.0, 1.0);
  float edge = 1.0 - 1.6 * cover;
  float s = cover > 0.0 ? smoothstep(edge - 0.15, edge + 0.15, n.y) : 0.0;
  base.rgb = mix(base.rgb, uSnowColor.rgb, s * uSnowColor.a);
#endif
  float diff = max(dot(n, -uLightDir), 0.0);
  vec3 lit = base.rgb * (uAmbient + uLightColor * diff);
  if (uSpecular == 1 && diff > 0.0) {
    vec3 v = normalize(uCameraPos - vWorldPos);
    vec3 h = normalize(v - uLightDir);
    lit += uLightColor * pow(max(dot(n, h), 0.0), 8.0 + uGloss * 56.0) * uGloss * 0.5;
  }
  base.rgb = lit;
#endif
  base.rgb = mix(uFogColor, base.rgb, FogFactor(vViewDepth));
  fragColor = base;
}
)";

struct Program {
  GLuint id = 0;
  GLint model, view, proj, normalMat, color, blend, snowAmount, snowColor, gloss, lightDir, lightColor, ambient,
      cameraPos, specular, fogMode, fogColor, fogParams, tiling, layerCount;
};

constexpr int kKinds = 9;
Program g_programs[kKinds];
uint32_t g_gen = 0;
bool g_failed = false;
const Program* g_current = nullptr;
FrameUniforms g_frame;
int g_drawCalls = 0;

const char* Defines(ShaderKind k) {
  switch (k) {
    case ShaderKind::Standard: return "#define LIT\n";
    case ShaderKind::UnlitColor: return "#define KIND_UNLIT_COLOR\n";
    case ShaderKind::UnlitTexture: return "";
    case ShaderKind::TransparentDiffuse: return "#define LIT\n";
    case ShaderKind::Blend2: return "#define LIT\n#define KIND_BLEND2\n";
    case ShaderKind::Snow: return "#define LIT\n#define KIND_SNOW\n";
    case ShaderKind::Particles: return "";
    case ShaderKind::Skidmarks: return "";
    case ShaderKind::Terrain: return "#define LIT\n#define KIND_TERRAIN\n";
  }
  return "";
}

GLuint Compile(GLenum type, const char* defines, const char* body, const char* what) {
  GLuint s = glCreateShader(type);
  const char* parts[3] = {Window::shaderPrologue(), defines, body};
  glShaderSource(s, 3, parts, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    Debug::LogError("renderer: shader \"", what, "\" does not compile: ", log);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

bool Build(ShaderKind k, const char* name, Program& p) {
  GLuint vs = Compile(GL_VERTEX_SHADER, "", kVertex, name);
  GLuint fs = Compile(GL_FRAGMENT_SHADER, Defines(k), kFragment, name);
  if (!vs || !fs) return false;
  p.id = glCreateProgram();
  glAttachShader(p.id, vs);
  glAttachShader(p.id, fs);
  glLinkProgram(p.id);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(p.id, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(p.id, sizeof log, nullptr, log);
    Debug::LogError("renderer: shader \"", name, "\" does not link: ", log);
    return false;
  }
  auto loc = [&](const char* n) { return glGetUniformLocation(p.id, n); };
  p.model = loc("uModel"); p.view = loc("uView"); p.proj = loc("uProj"); p.normalMat = loc("uNormalMat");
  p.color = loc("uColor"); p.blend = loc("uBlend"); p.snowAmount = loc("uSnowAmount"); p.snowColor = loc("uSnowColor");
  p.gloss = loc("uGloss"); p.lightDir = loc("uLightDir"); p.lightColor = loc("uLightColor"); p.ambient = loc("uAmbient");
  p.cameraPos = loc("uCameraPos"); p.specular = loc("uSpecular"); p.fogMode = loc("uFogMode");
  p.fogColor = loc("uFogColor"); p.fogParams = loc("uFogParams"); p.tiling = loc("uTiling");
  p.layerCount = loc("uLayerCount");
  glUseProgram(p.id);
  const char* samplers[7] = {"uMainTex", "uBlendTex", "uControl", "uLayer0", "uLayer1", "uLayer2", "uLayer3"};
  for (int i = 0; i < 7; ++i) glUniform1i(loc(samplers[i]), i);
  return true;
}

void NormalMatrix(const Mat4& m, float out[9]) {
  // Inverse transpose of the upper 3x3, so normals stay perpendicular under non-uniform scale.
  float a = m(0, 0), b = m(0, 1), c = m(0, 2), d = m(1, 0), e = m(1, 1), f = m(1, 2), g = m(2, 0), h = m(2, 1), i = m(2, 2);
  float A = e * i - f * h, B = -(d * i - f * g), C = d * h - e * g;
  float det = a * A + b * B + c * C;
  if (std::fabs(det) < 1e-12f) det = 1e-12f;
  float inv = 1.f / det;
  // Column-major mat3 of inverse(M)^T: element (r, c) = cofactor(r, c) / det.
  float cof[3][3] = {{A, B, C},
                     {-(b * i - c * h), a * i - c * g, -(a * h - b * g)},
                     {b * f - c * e, -(a * f - c * d), a * e - b * d}};
  for (int col = 0; col < 3; ++col)
    for (int row = 0; row < 3; ++row) out[col * 3 + row] = cof[row][col] * inv;
}

const Program& Use(ShaderKind k) {
  const Program& p = g_programs[static_cast<int>(k)];
  if (g_current != &p) {
    glUseProgram(p.id);
    g_current = &p;
    const FrameUniforms& u = g_frame;
    glUniformMatrix4fv(p.view, 1, GL_FALSE, u.view.data());
    glUniformMatrix4fv(p.proj, 1, GL_FALSE, u.proj.data());
    glUniform3f(p.lightDir, u.lightDir.x, u.lightDir.y, u.lightDir.z);
    glUniform3f(p.lightColor, u.lightColor.r, u.lightColor.g, u.lightColor.b);
    glUniform3f(p.ambient, u.ambient.r, u.ambient.g, u.ambient.b);
    glUniform3f(p.cameraPos, u.cameraPos.x, u.cameraPos.y, u.cameraPos.z);
    glUniform1i(p.specular, u.specular ? 1 : 0);
    glUniform1i(p.fogMode, u.fog ? u.fogMode : 0);
    glUniform3f(p.fogColor, u.fogColor.r, u.fogColor.g, u.fogColor.b);
    glUniform3f(p.fogParams, u.fogStart, u.fogEnd, u.fogDensity);
  }
  return p;
}

void SetModel(const Program& p, const Mat4& model) {
  float nm[9];
  NormalMatrix(model, nm);
  glUniformMatrix4fv(p.model, 1, GL_FALSE, model.data());
  glUniformMatrix3fv(p.normalMat, 1, GL_FALSE, nm);
}

Texture* DefaultTexture(const Shader& s, std::string_view prop) {
  static std::shared_ptr<Texture> white = Texture::Load("builtin:white");
  for (const ShaderProperty& sp : s.properties())
    if (sp.type == PropertyType::Texture && sp.name == prop) {
      if (sp.texture == "builtin:white") return white.get();
      auto t = Texture::Load(sp.texture);  // cached after the first call
      return t ? t.get() : white.get();
    }
  return white.get();
}

void BindTexture(int unit, Texture* t) {
  glActiveTexture(GL_TEXTURE0 + unit);
  glBindTexture(GL_TEXTURE_2D, t ? t->glTexture() : 0);
}

}  // namespace

bool EnsurePrograms() {
  uint32_t gen = Window::contextGeneration();
  if (g_gen == gen) return !g_failed;
  g_gen = gen;
  g_failed = false;
  g_current = nullptr;
  for (Shader* s : Shader::All()) {
    Program& p = g_programs[static_cast<int>(s->kind())];
    p = Program{};
    if (!Build(s->kind(), s->name().c_str(), p)) g_failed = true;
  }
  return !g_failed;
}

void BeginPass(const FrameUniforms& u) {
  g_frame = u;
  g_current = nullptr;  // every program takes the new frame values on its first use
}

void UseMaterial(const Material& m, const Mat4& model) {
  const Shader& s = *m.shader();
  const Program& p = Use(s.kind());
  SetModel(p, model);
  Color color = Color::white();
  float blend = 0, snow = 0, gloss = 0.3f;
  Color snowColor = Color::white();
  Texture* mainTex = nullptr;
  Texture* blendTex = nullptr;
  for (const Material::Prop& pr : m.props()) {
    switch (pr.type) {
      case PropertyType::Float:
        if (pr.name == "_Blend") blend = pr.f;
        else if (pr.name == "_SnowAmount") snow = pr.f;
        else if (pr.name == "_Glossiness") gloss = pr.f;
        break;
      case PropertyType::Color:
        if (pr.name == "_Color") color = pr.c;
        else if (pr.name == "_SnowColor") snowColor = pr.c;
        break;
      case PropertyType::Texture:
        if (pr.name == "_MainTex") mainTex = pr.tex.get();
        else if (pr.name == "_BlendTex") blendTex = pr.tex.get();
        break;
    }
  }
  if (!mainTex) mainTex = DefaultTexture(s, "_MainTex");
  if (!blendTex) blendTex = DefaultTexture(s, "_BlendTex");
  glUniform4f(p.color, color.r, color.g, color.b, color.a);
  glUniform1f(p.blend, blend);
  glUniform1f(p.snowAmount, snow);
  glUniform4f(p.snowColor, snowColor.r, snowColor.g, snowColor.b, snowColor.a);
  glUniform1f(p.gloss, gloss);
  BindTexture(0, mainTex);
  if (s.kind() == ShaderKind::Blend2) BindTexture(1, blendTex);
}

void UseTerrain(Texture* control, Texture* const layers[4], const Vec2 tiling[4], int layerCount, const Mat4& model) {
  const Program& p = Use(ShaderKind::Terrain);
  SetModel(p, model);
  glUniform4f(p.color, 1, 1, 1, 1);
  glUniform1f(p.gloss, 0.05f);
  float t[8];
  for (int i = 0; i < 4; ++i) {
    t[i * 2] = tiling[i].x > 0 ? tiling[i].x : 10.f;
    t[i * 2 + 1] = tiling[i].y > 0 ? tiling[i].y : 10.f;
  }
  glUniform2fv(p.tiling, 4, t);
  glUniform1i(p.layerCount, layerCount);
  BindTexture(2, control);
  static std::shared_ptr<Texture> white = Texture::Load("builtin:white");
  for (int i = 0; i < 4; ++i) BindTexture(3 + i, layers[i] ? layers[i] : white.get());
}

void DrawMesh(Mesh& m) {
  if (!MeshGpuAccess::Prepare(m)) return;
  glBindVertexArray(m.gpu()->vao);
  glDrawElements(GL_TRIANGLES, m.gpu()->indexCount, GL_UNSIGNED_INT, nullptr);
  ++g_drawCalls;
}

void SetBlended(bool blended, bool twoSided) {
  if (blended) {
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
  } else {
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
  }
  if (twoSided) glDisable(GL_CULL_FACE);
  else glEnable(GL_CULL_FACE);
}

int drawCalls() { return g_drawCalls; }
void ResetDrawCalls() { g_drawCalls = 0; }

}  // namespace gl
}  // namespace eng
