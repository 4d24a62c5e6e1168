#include "engine/render/RenderSystem.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Terrain.h"
#include "engine/render/Camera.h"
#include "engine/render/GLBackend.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Renderer.h"
#include "engine/render/SkidmarkStrip.h"
#include "engine/render/Window.h"

namespace eng {

namespace detail {
void SetRenderedFrame(int f);  // Renderer.cpp
}

namespace {

RenderSystem g_system;

struct Plane {
  Vec3 n;
  float d;
};

// Frustum planes of a GL clip-space matrix (inside: dot(n, p) + d >= 0).
void ExtractPlanes(const Mat4& m, Plane out[6]) {
  Vec4 r0 = m.GetRow(0), r1 = m.GetRow(1), r2 = m.GetRow(2), r3 = m.GetRow(3);
  Vec4 p[6] = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
  for (int i = 0; i < 6; ++i) {
    Vec3 n{p[i].x, p[i].y, p[i].z};
    float len = n.magnitude();
    if (len < 1e-20f) len = 1e-20f;
    out[i] = {n / len, p[i].w / len};
  }
}

bool BoxInside(const Plane pl[6], const Bounds& b) {
  for (int i = 0; i < 6; ++i) {
    const Plane& p = pl[i];
    // Distance of the box corner furthest along the plane normal.
    float r = b.extents.x * std::fabs(p.n.x) + b.extents.y * std::fabs(p.n.y) + b.extents.z * std::fabs(p.n.z);
    if (Vec3::Dot(p.n, b.center) + p.d + r < 0) return false;
  }
  return true;
}

const std::shared_ptr<Material>& DefaultMaterial(const Renderer* r) {
  static auto standard = std::make_shared<Material>(Shader::Find("Standard"));
  static auto line = std::make_shared<Material>(Shader::Find("Unlit/Texture"));
  static auto particles = std::make_shared<Material>(Shader::Find("Particles/Alpha Blended"));
  static auto skid = std::make_shared<Material>(Shader::Find("Skidmarks"));
  if (dynamic_cast<const LineRenderer*>(r)) return line;
  if (dynamic_cast<const ParticleSystem*>(r)) return particles;
  if (dynamic_cast<const SkidmarkStrip*>(r)) return skid;
  return standard;
}

// Each object about to be drawn hears it once per camera, through every live component that
// overrides the call. Indexes, not iterators: the call may add components to the object.
int CallWillRender(GameObject* go) {
  int calls = 0;
  const auto& comps = go->components();
  for (size_t i = 0; i < comps.size(); ++i) {
    Component* c = comps[i].get();
    if ((c->callbackMask() & callbacks::kWillRender) && c->isActiveAndEnabled()) {
      c->OnWillRenderObject();
      ++calls;
    }
  }
  return calls;
}

// ---- terrain drawing -------------------------------------------------------------------------
struct TerrainGpu {
  Mesh mesh;
  std::shared_ptr<Texture> control;
  unsigned version = 0;
  int step = 0;
  uint32_t lastFrame = 0;
};
std::unordered_map<const Terrain*, TerrainGpu>& TerrainCache() {
  static std::unordered_map<const Terrain*, TerrainGpu> c;
  return c;
}

void BuildTerrain(const Terrain& t, int step, TerrainGpu& g) {
  const int n = t.heightmapResolution;
  g.version = t.version();
  g.step = step;
  g.mesh.Clear();
  if (n < 2 || static_cast<int>(t.heights.size()) < n * n) return;
  // Every step-th post, always keeping the last row and column so the edges match the collider.
  std::vector<int> idx;
  for (int i = 0; i < n - 1; i += step) idx.push_back(i);
  idx.push_back(n - 1);
  const int m = static_cast<int>(idx.size());
  std::vector<Vec3> v;
  std::vector<Vec2> uv;
  v.reserve(static_cast<size_t>(m) * m);
  for (int zi = 0; zi < m; ++zi)
    for (int xi = 0; xi < m; ++xi) {
      int ix = idx[static_cast<size_t>(xi)], iz = idx[static_cast<size_t>(zi)];
      float fx = static_cast<float>(ix) / (n - 1), fz = static_cast<float>(iz) / (n - 1);
      v.push_back({fx * t.size.x, t.heights[static_cast<size_t>(iz * n + ix)] * t.size.y, fz * t.size.z});
      uv.push_back({fx, fz});
    }
  std::vector<int> tri;
  tri.reserve(static_cast<size_t>(m - 1) * (m - 1) * 6);
  for (int z = 0; z + 1 < m; ++z)
    for (int x = 0; x + 1 < m; ++x) {
      int a = z * m + x, b = a + 1, c = a + m, d = c + 1;
      // Split along (ix+1, iz)-(ix, iz+1), as the collider does.
      tri.insert(tri.end(), {a, c, b, b, c, d});
    }
  g.mesh.SetVertices(std::move(v));
  g.mesh.SetUVs(std::move(uv));
  g.mesh.SetTriangles(std::move(tri));
  g.mesh.RecalculateNormals();

  // Control map: the first four layers' weights as RGBA.
  const int am = t.alphamapResolution;
  const int layers = static_cast<int>(t.layers.size());
  std::vector<uint8_t> px;
  if (am > 0 && layers > 0 && static_cast<int>(t.alphamaps.size()) >= am * am * layers) {
    px.assign(static_cast<size_t>(am) * am * 4, 0);
    for (int cz = 0; cz < am; ++cz)
      for (int cx = 0; cx < am; ++cx)
        for (int l = 0; l < std::min(layers, 4); ++l)
          px[(static_cast<size_t>(cz) * am + cx) * 4 + l] = static_cast<uint8_t>(
              Mathf::Clamp01(t.alphamaps[(static_cast<size_t>(cz) * am + cx) * layers + l]) * 255.f + 0.5f);
    g.control = Texture::Create(am, am, std::move(px));
  } else {
    g.control = Texture::Create(1, 1, Color{1, 0, 0, 0});  // all layer 0
  }
  if (g.control) g.control->repeat = false;
}

}  // namespace

RenderSystem* RenderSystem::Install() {
  Engine& e = Engine::Get();
  if (!e.FindSystem<RenderSystem>()) e.AddSystem(&g_system);
  return &g_system;
}

RenderSystem* RenderSystem::Get() { return Engine::Get().FindSystem<RenderSystem>(); }

void RenderSystem::SceneLoaded(Scene& scene) {
  RenderSettings::Reset();
  const json& s = scene.settings();
  LoadContext ctx;
  ctx.file = scene.name();
  if (s.contains("fog")) {
    const json& f = s["fog"];
    if (f.is_boolean()) {
      RenderSettings::fog = f.get<bool>();
    } else if (f.is_object()) {
      // value() with a default throws when the member has another type; a scene file is outside input.
      if (!f.contains("enabled")) RenderSettings::fog = true;
      else if (f["enabled"].is_boolean()) RenderSettings::fog = f["enabled"].get<bool>();
      else ctx.errors.push_back("settings.fog.enabled: expected true or false, got " + JsonKind(f["enabled"]));
      if (f.contains("color")) Codec<Color>::Load(RenderSettings::fogColor, f["color"], ctx);
      if (f.contains("start")) FiniteNumber(f["start"], RenderSettings::fogStartDistance);
      if (f.contains("end")) FiniteNumber(f["end"], RenderSettings::fogEndDistance);
      if (f.contains("density")) FiniteNumber(f["density"], RenderSettings::fogDensity);
      std::string mode = "linear";
      if (f.contains("mode") && f["mode"].is_string()) mode = f["mode"].get<std::string>();
      else if (f.contains("mode")) mode = "(" + JsonKind(f["mode"]) + ")";
      if (mode == "linear") RenderSettings::fogMode = FogMode::Linear;
      else if (mode == "exponential") RenderSettings::fogMode = FogMode::Exponential;
      else if (mode == "exponentialSquared") RenderSettings::fogMode = FogMode::ExponentialSquared;
      else ctx.errors.push_back("settings.fog.mode: \"" + mode + "\" is not linear, exponential or exponentialSquared");
    } else {
      ctx.errors.push_back("settings.fog: expected true/false or {\"enabled\", \"color\", \"start\", \"end\"}");
    }
  }
  if (s.contains("ambient")) Codec<Color>::Load(RenderSettings::ambientLight, s["ambient"], ctx);
  for (auto& e : ctx.errors) Debug::LogError(scene.name(), ": ", e);
}

void RenderSystem::Render() {
  stats_ = {};
  detail::SetRenderedFrame(Time::frameCount);
  if (Window::IsOpen()) gl::ResetDrawCalls();
  const auto& cams = Camera::allCameras();
  // Index loop: an about-to-draw call may enable or disable cameras.
  for (size_t i = 0; i < cams.size(); ++i) {
    Camera* c = cams[i];
    if (c && c->isActiveAndEnabled()) RenderCamera(*c);
  }
  if (Window::IsOpen() && stats_.cameras == 0) {
    // No camera: a black screen rather than whatever the last frame left behind.
    glViewport(0, 0, Window::width(), Window::height());
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  if (Window::IsOpen()) stats_.drawCalls = gl::drawCalls();
  std::erase(Renderer::all(), nullptr);
  // Forget terrains that are gone.
  auto& tc = TerrainCache();
  for (auto it = tc.begin(); it != tc.end();) {
    const auto& live = Terrain::activeTerrains();
    if (std::find(live.begin(), live.end(), it->first) == live.end()) it = tc.erase(it);
    else ++it;
  }
}

void RenderSystem::Cull(Camera& cam, const Mat4& viewProj) {
  Plane planes[6];
  ExtractPlanes(viewProj, planes);
  opaque_.clear();
  blended_.clear();
  const Mat4 view = cam.viewMatrix();
  auto& list = Renderer::all();
  for (size_t i = 0; i < list.size(); ++i) {
    Renderer* r = list[i];
    if (!r || !r->isActiveAndEnabled()) continue;
    GameObject* go = r->gameObject();
    if (!(cam.cullingMask & (1 << (go->layer & 31)))) {
      ++stats_.culled;
      continue;
    }
    Bounds b = r->bounds();
    bool empty = b.extents.x == 0 && b.extents.y == 0 && b.extents.z == 0;
    auto* ps = dynamic_cast<ParticleSystem*>(r);
    if ((ps && ps->particleCount() == 0) || (!ps && empty && !dynamic_cast<MeshRenderer*>(r)) || !BoxInside(planes, b)) {
      ++stats_.culled;
      continue;
    }
    r->visibleFrame_ = Time::frameCount;
    stats_.willRenderCalls += CallWillRender(go);
    // The call may have switched this renderer off or destroyed things.
    if (list[i] != r || !r->isActiveAndEnabled()) continue;
    Material* mat = r->sharedMaterial().get();
    if (!mat) mat = DefaultMaterial(r).get();
    DrawItem item{r, nullptr, mat, Mat4::Identity(), 0.f};
    if (auto* mr = dynamic_cast<MeshRenderer*>(r)) {
      item.mesh = mr->mesh();
      if (!item.mesh) continue;
      item.model = go->transform()->localToWorldMatrix();
    }
    ++stats_.visible;
    if (mat->transparent()) {
      item.sortKey = view.MultiplyPoint3x4(b.center).z;
      blended_.push_back(item);
    } else {
      item.sortKey = static_cast<float>(static_cast<int>(mat->shader()->kind()));
      opaque_.push_back(item);
    }
  }
  std::sort(opaque_.begin(), opaque_.end(), [](const DrawItem& a, const DrawItem& b) {
    if (a.sortKey != b.sortKey) return a.sortKey < b.sortKey;
    return a.material < b.material;
  });
  // Far to near, so nearer see-through things blend over farther ones.
  std::sort(blended_.begin(), blended_.end(), [](const DrawItem& a, const DrawItem& b) { return a.sortKey > b.sortKey; });
}

void RenderSystem::RenderCamera(Camera& cam) {
  ++stats_.cameras;
  const Mat4 view = cam.viewMatrix();
  const Mat4 proj = cam.projectionMatrix();
  Cull(cam, proj * view);
  if (!Window::IsOpen()) return;  // headless: culling and the about-to-draw calls only
  if (!gl::EnsurePrograms()) return;
  Draw(cam, view, proj);
}

void RenderSystem::Draw(Camera& cam, const Mat4& view, const Mat4& proj) {
  glViewport(0, 0, cam.pixelWidth(), cam.pixelHeight());
  if (cam.clearFlags == CameraClearFlags::SolidColor) {
    glDepthMask(GL_TRUE);
    glClearColor(cam.clearColor.r, cam.clearColor.g, cam.clearColor.b, 1.f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  } else if (cam.clearFlags == CameraClearFlags::Depth) {
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
  }
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  // Front faces wind clockwise as the camera sees them (left-handed world).
  glFrontFace(GL_CW);
  glCullFace(GL_BACK);

  FrameUniforms u;
  u.view = view;
  u.proj = proj;
  u.cameraPos = cam.transform()->position();
  // The brightest enabled directional light; a scene without one gets a soft sun from the
  // upper left so untextured placeholder scenes still show their shapes.
  const Light* sun = nullptr;
  for (const Light* l : Light::allLights())
    if (l->type == LightType::Directional && l->isActiveAndEnabled() && (!sun || l->intensity > sun->intensity)) sun = l;
  if (sun) {
    u.lightDir = sun->transform()->forward();
    u.lightColor = sun->color * sun->intensity;
  } else {
    u.lightDir = Vec3{0.35f, -1.f, 0.55f}.normalized();
    u.lightColor = Color{0.9f, 0.88f, 0.82f, 1.f};
  }
  u.ambient = RenderSettings::ambientLight;
  u.fog = RenderSettings::fog;
  u.fogMode = static_cast<int>(RenderSettings::fogMode);
  u.fogColor = RenderSettings::fogColor;
  u.fogStart = RenderSettings::fogStartDistance;
  u.fogEnd = RenderSettings::fogEndDistance;
  u.fogDensity = RenderSettings::fogDensity;
  u.specular = QualitySettings::current().specular;
  gl::BeginPass(u);

  gl::SetBlended(false, false);
  DrawTerrains(cam, view, proj);
  Vec3 camRight = cam.transform()->right(), camUp = cam.transform()->up();
  auto drawItem = [&](DrawItem& it) {
    Mesh* mesh = it.mesh;
    bool twoSided = false;
    if (!mesh) {
      twoSided = true;
      if (auto* lr = dynamic_cast<LineRenderer*>(it.renderer)) {
        lr->BuildRibbon(u.cameraPos, lr->ribbon());
        mesh = &lr->ribbon();
      } else if (auto* ps = dynamic_cast<ParticleSystem*>(it.renderer)) {
        ps->BuildBillboards(camRight, camUp, ps->billboards());
        mesh = &ps->billboards();
      } else if (auto* sk = dynamic_cast<SkidmarkStrip*>(it.renderer)) {
        mesh = &sk->mesh();
      }
    }
    if (!mesh) return;
    // Closed see-through meshes keep back-face culling, or their far side would blend in twice.
    gl::SetBlended(it.material->transparent(), twoSided);
    gl::UseMaterial(*it.material, it.model);
    gl::DrawMesh(*mesh);
  };
  for (DrawItem& it : opaque_) drawItem(it);
  for (DrawItem& it : blended_) drawItem(it);
  gl::SetBlended(false, false);
  glBindVertexArray(0);
}

void RenderSystem::DrawTerrains(Camera& cam, const Mat4& view, const Mat4& proj) {
  auto& cache = TerrainCache();
  const int step = QualitySettings::current().terrainStep;
  for (Terrain* t : Terrain::activeTerrains()) {
    if (!t || !t->isActiveAndEnabled()) continue;
    if (!(cam.cullingMask & (1 << (t->gameObject()->layer & 31)))) continue;
    TerrainGpu& g = cache[t];
    if (g.version != t->version() || g.step != step) BuildTerrain(*t, step, g);
    if (g.mesh.vertexCount() == 0) continue;
    Texture* layers[4] = {nullptr, nullptr, nullptr, nullptr};
    Vec2 tiling[4];
    int count = std::min<int>(static_cast<int>(t->layers.size()), 4);
    for (int i = 0; i < count; ++i) {
      const TerrainLayer& l = t->layers[static_cast<size_t>(i)];
      auto tex = l.texture.empty() ? nullptr : Texture::Load(l.texture);  // cached after the first frame
      layers[i] = tex.get();
      tiling[i] = {l.tileSize, l.tileSize};
    }
    if (count == 0) {
      static auto grass = Texture::Load("builtin:grass");
      layers[0] = grass.get();
      tiling[0] = {10.f, 10.f};
      count = 1;
    }
    gl::UseTerrain(g.control.get(), layers, tiling, count, Mat4::Translate(t->transform()->position()));
    gl::DrawMesh(g.mesh);
  }
}

}  // namespace eng
