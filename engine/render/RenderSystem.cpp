#include "engine/render/RenderSystem.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/physics/Terrain.h"
#include "engine/render/Camera.h"
#include "engine/render/GLBackend.h"
#include "engine/render/Grass.h"
#include "engine/render/LineRenderer.h"
#include "engine/render/ParticleSystem.h"
#include "engine/render/PostProcess.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Renderer.h"
#include "engine/render/SkidmarkStrip.h"
#include "engine/render/WaterWakes.h"
#include "engine/render/Weather.h"
#include "engine/render/Window.h"
#include "engine/res/Resources.h"

namespace eng {

namespace detail {
void SetRenderedFrame(int f);  // Renderer.cpp
}

namespace {

RenderSystem g_system;
GrassField g_grass;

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

struct DefaultMaterials {
  std::shared_ptr<Material> standard = std::make_shared<Material>(Shader::Find("Standard"));
  std::shared_ptr<Material> line = std::make_shared<Material>(Shader::Find("Unlit/Texture"));
  std::shared_ptr<Material> particles = std::make_shared<Material>(Shader::Find("Particles/Alpha Blended"));
  std::shared_ptr<Material> skid = std::make_shared<Material>(Shader::Find("Skidmarks"));
};
const DefaultMaterials& Defaults() {
  static const DefaultMaterials d;
  return d;
}

const std::shared_ptr<Material>& DefaultMaterial(const Renderer* r) {
  const DefaultMaterials& d = Defaults();
  switch (r->kind()) {
    case Renderer::Kind::Line: return d.line;
    case Renderer::Kind::Particles: return d.particles;
    case Renderer::Kind::Skid: return d.skid;
    default: return d.standard;
  }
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


// ---- sky and weather -------------------------------------------------------------------------
float Luminance(Color c) { return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b; }
Color Mix(Color a, Color b, float t) { return a + (b - a) * t; }

// The linear light that the filmic curve (common.glsl's ToneMap) shows as this display value, so
// the horizon on screen is the very fog colour the level's designer chose.
float InverseToneMap(float display) {
  const float y = Mathf::Clamp(display, 0.f, 0.98f);
  const float a = 2.43f * y - 2.51f, b = 0.59f * y - 0.03f, c = 0.14f * y;
  return (-b - std::sqrt(std::max(b * b - 4.f * a * c, 0.f))) / (2.f * a);
}
Color InverseToneMap(Color display, float exposure) {
  return Color{InverseToneMap(display.r), InverseToneMap(display.g), InverseToneMap(display.b), 1.f} / exposure;
}

// The sky's colours from the scene's fog colour (its horizon), the sun's height and the weather:
// rain greys everything towards the horizon's brightness and flattens the gradient.
// Snow greys it nearly as much, for a flat, white-grey winter light.
void SkyFromWeather(FrameUniforms& u, Color sunColor, const Camera& cam, float rain, float snow) {
  const float overcast = Mathf::Clamp01(std::max({RenderSettings::overcast, rain * 0.9f, snow * 0.8f}));
  // Surfaces soak up over the rain's first seconds and dry as slowly.
  u.wetness = rain;
  const float sunHeight = Mathf::Clamp01(-u.lightDir.y);
  Color horizon = InverseToneMap(SrgbToLinear(RenderSettings::fog ? RenderSettings::fogColor : cam.clearColor),
                                 RenderSettings::exposure);
  // A clear zenith is a deeper blue than the haze at the horizon, and darker with a low sun.
  Color zenith = Mix(horizon, Color{0.09f, 0.22f, 0.55f, 1.f}, 0.65f) * (0.55f + 0.45f * sunHeight);
  const float grey = Luminance(horizon);
  zenith = Mix(zenith, Color{grey, grey, grey, 1.f} * 0.8f, overcast);
  horizon = Mix(horizon, Color{grey, grey, grey, 1.f}, overcast * 0.7f);
  u.skyZenith = zenith;
  u.skyHorizon = horizon;
  u.skyGround = horizon * Color{0.45f, 0.42f, 0.38f, 1.f};
  u.overcast = overcast;
  // Under cloud the sun's direct light gives way to a brighter, flatter sky light.
  u.lightColor = sunColor * (1.f - 0.65f * overcast);
  Color ambient = SrgbToLinear(RenderSettings::ambientLight);
  u.ambientSky = ambient * (1.1f + 0.5f * overcast) + zenith * 0.35f;
  u.ambientGround = ambient * Color{0.5f, 0.46f, 0.4f, 1.f};
  u.exposure = RenderSettings::exposure;
}

// ---- terrain drawing -------------------------------------------------------------------------
struct TerrainGpu {
  Mesh mesh;
  std::shared_ptr<Texture> control;
  std::shared_ptr<Texture> heights;  // for the water above it: 16 bits per post in R (high) and G
  unsigned version = 0;
  int step = 0;
  uint32_t lastFrame = 0;
};
std::unordered_map<const Terrain*, TerrainGpu>& TerrainCache() {
  static std::unordered_map<const Terrain*, TerrainGpu> c;
  return c;
}

// Deep, walled-in hollows (a ravine's floor, a gully between hills) are bare rock: at each drawn
// post, how far the ground lies under the highest ground within kReach metres. Handed to the
// shader as the vertex colour's alpha: 1 where the layers show, 0 where the rock does.
std::vector<Color> SunkenRock(const Terrain& t, const std::vector<int>& idx) {
  constexpr float kReach = 24.f, kRockFrom = 12.f, kRockFull = 16.f;  // metres
  const int n = t.heightmapResolution;
  const float spacing = std::max(t.size.x, t.size.z) / static_cast<float>(n - 1);
  const int r = std::max(1, static_cast<int>(std::lround(kReach / std::max(spacing, 0.01f))));
  auto h = [&](int x, int z) { return t.heights[static_cast<size_t>(z * n + x)] * t.size.y; };
  // Separable running maximum: along x, then along z.
  std::vector<float> rowMax(static_cast<size_t>(n) * n), boxMax(static_cast<size_t>(n) * n);
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) {
      float m = h(x, z);
      for (int k = std::max(0, x - r); k <= std::min(n - 1, x + r); ++k) m = std::max(m, h(k, z));
      rowMax[static_cast<size_t>(z * n + x)] = m;
    }
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) {
      float m = rowMax[static_cast<size_t>(z * n + x)];
      for (int k = std::max(0, z - r); k <= std::min(n - 1, z + r); ++k) m = std::max(m, rowMax[static_cast<size_t>(k * n + x)]);
      boxMax[static_cast<size_t>(z * n + x)] = m;
    }
  std::vector<Color> c;
  c.reserve(idx.size() * idx.size());
  for (int iz : idx)
    for (int ix : idx) {
      const float depth = boxMax[static_cast<size_t>(iz * n + ix)] - h(ix, iz);
      const float rock = Mathf::SmoothStep(0.f, 1.f, Mathf::Clamp01((depth - kRockFrom) / (kRockFull - kRockFrom)));
      c.push_back({1.f, 1.f, 1.f, 1.f - rock});
    }
  return c;
}

// The detail textures of one ground layer: albedo (its alpha the surface height) and normal map.
struct GroundDetail {
  std::shared_ptr<Texture> albedo, normal;
};
bool HasDataTexture(const std::string& name) {
  std::string why;
  return Resources::CheckDataFile(Resources::PathOf("textures/" + name + ".png"), why);
}
// A layer naming a stock ground ("builtin:dirt") draws the generated detail set
// (data/textures/terrain/dirt.png and dirt_normal.png) when the data folder has it, the built-in
// picture otherwise; a layer naming a file takes its "normalMap", or "<file>_normal" when there.
const GroundDetail& DetailFor(const std::string& texture, const std::string& normalMap) {
  static std::unordered_map<std::string, GroundDetail> cache;
  static unsigned generation = 0;
  if (generation != Resources::DataGeneration()) {
    cache.clear();
    generation = Resources::DataGeneration();
  }
  const std::string key = texture + "|" + normalMap;
  if (auto it = cache.find(key); it != cache.end()) return it->second;
  GroundDetail d;
  std::string albedo = texture;
  if (texture.rfind("builtin:", 0) == 0 && HasDataTexture("terrain/" + texture.substr(8))) albedo = "terrain/" + texture.substr(8);
  d.albedo = albedo.empty() ? nullptr : Texture::Load(albedo);
  if (!normalMap.empty()) d.normal = Texture::Load(normalMap);
  else if (albedo.rfind("builtin:", 0) != 0 && !albedo.empty() && HasDataTexture(albedo + "_normal"))
    d.normal = Texture::Load(albedo + "_normal");
  return cache[key] = std::move(d);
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
  g.mesh.SetColors(SunkenRock(t, idx));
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

  std::vector<uint8_t> hp(static_cast<size_t>(n) * n * 4, 0);
  for (size_t i = 0; i < static_cast<size_t>(n) * n; ++i) {
    const auto v = static_cast<uint32_t>(Mathf::Clamp01(t.heights[i]) * 65535.f + 0.5f);
    hp[i * 4] = static_cast<uint8_t>(v >> 8);
    hp[i * 4 + 1] = static_cast<uint8_t>(v & 0xff);
    hp[i * 4 + 3] = 255;
  }
  g.heights = Texture::Create(n, n, std::move(hp));
  if (g.heights) {
    g.heights->repeat = false;
    g.heights->filterLinear = false;  // the water reads whole posts and blends them itself
  }
}

// ---- levels of detail with a material of their own ---------------------------------------------
// The object's material with a level's textures (a tree's material with its impostor's baked
// picture), made once per pair and again when either changes: an ordinary tree then draws its
// impostor as the model made it, and a snowed one keeps its snow on the picture.
struct LevelLook {
  std::weak_ptr<Material> object, level;
  uint32_t objectVersion = 0, levelVersion = 0;
  std::shared_ptr<Material> drawn;
};
std::map<std::pair<const Material*, const Material*>, LevelLook>& LevelLooks() {
  static std::map<std::pair<const Material*, const Material*>, LevelLook> looks;
  return looks;
}

Material* LevelMaterial(const Renderer* r, Material* object, const std::shared_ptr<Material>& level) {
  std::shared_ptr<Material> own = r ? r->sharedMaterial() : nullptr;
  if (!own || own.get() != object) return level.get();  // a built-in default: the level's as it is
  LevelLook& look = LevelLooks()[{object, level.get()}];
  if (look.object.lock() != own || look.level.lock() != level || look.objectVersion != own->version() ||
      look.levelVersion != level->version()) {
    auto m = std::make_shared<Material>(*own);
    // Every map of the level: the picture's cards have none of the object's normal or other maps.
    for (const Material::Prop& p : level->props())
      if (p.type == PropertyType::Texture) m->SetTexture(p.name, p.tex);
    if (level->GetFloat("_Cutoff") > 0) m->SetFloat("_Cutoff", level->GetFloat("_Cutoff"));
    m->name = own->name + " with " + level->name;
    look = {own, level, own->version(), level->version(), std::move(m)};
  }
  return look.drawn.get();
}

// The largest scale along the matrix's axes.
float LargestScale(const Mat4& m) {
  const Vec3 x = m.MultiplyVector({1, 0, 0}), y = m.MultiplyVector({0, 1, 0}), z = m.MultiplyVector({0, 0, 1});
  return std::max({x.magnitude(), y.magnitude(), z.magnitude()});
}

}  // namespace

RenderSystem::Drawn RenderSystem::LevelOf(Renderer* renderer, Mesh* mesh, Material* material, const Mat4& model,
                                          Vec3 cameraPos) {
  if (!mesh || mesh->lods.empty()) return {mesh, material};
  // From the object's origin, in the model's own metres: the parts of one tree (trunk and crown)
  // switch together, at distances that grow with the tree.
  const float scale = std::max(LargestScale(model), 1e-6f);
  const float distance = (model.MultiplyPoint3x4(Vec3::zero()) - cameraPos).magnitude() / scale;
  const Mesh::Lod* level = mesh->LevelFor(distance);
  if (!level) return {mesh, material};
  if (!level->mesh) return {nullptr, material};
  return {level->mesh.get(), level->material ? LevelMaterial(renderer, material, level->material) : material};
}

RenderSystem* RenderSystem::Install() {
  Engine& e = Engine::Get();
  if (!e.FindSystem<RenderSystem>()) e.AddSystem(&g_system);
  return &g_system;
}

RenderSystem* RenderSystem::Get() { return Engine::Get().FindSystem<RenderSystem>(); }

void RenderSystem::SceneLoaded(Scene& scene) {
  // Made while the scene loads rather than in the first frame that needs them: the stand-in
  // materials and room in the draw lists for every renderer there is.
  (void)Defaults();
  opaque_.reserve(Renderer::all().size());
  blended_.reserve(Renderer::all().size());
  RenderSettings::Reset();
  sceneFrame_ = Time::frameCount;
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
  auto number = [&](const json& obj, const char* key, float lo, float hi, float& out) {
    if (!obj.contains(key)) return;
    if (!obj[key].is_number()) {
      ctx.errors.push_back(std::string("settings: ") + key + " is not a number");
      return;
    }
    out = Mathf::Clamp(obj[key].get<float>(), lo, hi);
  };
  if (s.contains("sky")) {
    if (!s["sky"].is_object()) ctx.errors.push_back("settings.sky: expected {\"overcast\", \"exposure\"}");
    else {
      number(s["sky"], "overcast", 0.f, 1.f, RenderSettings::overcast);
      number(s["sky"], "exposure", 0.05f, 20.f, RenderSettings::exposure);
    }
  }
  if (s.contains("heightFog")) {
    if (!s["heightFog"].is_object()) ctx.errors.push_back("settings.heightFog: expected {\"base\", \"thickness\", \"strength\"}");
    else {
      number(s["heightFog"], "base", -1e5f, 1e5f, RenderSettings::heightFogBase);
      number(s["heightFog"], "thickness", 0.f, 1e4f, RenderSettings::heightFogThickness);
      number(s["heightFog"], "strength", 0.f, 1.f, RenderSettings::heightFogStrength);
    }
  }
  for (auto& e : ctx.errors) Debug::LogError(scene.name(), ": ", e);
  // Forget the level looks of materials that are gone.
  std::erase_if(LevelLooks(), [](const auto& kv) { return kv.second.object.expired() || kv.second.level.expired(); });
}

void RenderSystem::Render() {
  stats_ = {};
  // Weather comes and goes over a few seconds, not from one frame to the next.
  if (lastWeatherFrame_ != Time::frameCount) {
    const float ease = Mathf::Clamp01(Time::unscaledDeltaTime / 4.f);
    rainShown_ += (Mathf::Clamp01(RenderSettings::rain) - rainShown_) * ease;
    snowShown_ += (Mathf::Clamp01(RenderSettings::snow) - snowShown_) * ease;
    // Snow is the stage's own: in its first seconds the sky is already white-grey, not fading
    // there from a clear blue.
    if (Time::frameCount - sceneFrame_ < 120) snowShown_ = Mathf::Clamp01(RenderSettings::snow);
    lastWeatherFrame_ = Time::frameCount;
  }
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
  if (Window::IsOpen()) {
    stats_.drawCalls = gl::drawCalls();
    stats_.shadowDrawCalls = gl::shadowDrawCalls();
    stats_.postDrawCalls = gl::postDrawCalls();
    stats_.triangles = gl::triangles();
  }
  std::erase(Renderer::all(), nullptr);
  // Forget terrains that are gone.
  auto& tc = TerrainCache();
  for (auto it = tc.begin(); it != tc.end();) {
    const auto& live = Terrain::activeTerrains();
    if (std::find(live.begin(), live.end(), it->first) == live.end()) it = tc.erase(it);
    else ++it;
  }
}

void RenderSystem::Cull(Camera& cam, const Mat4& viewProj, bool sortForDraw) {
  Plane planes[6];
  ExtractPlanes(viewProj, planes);
  opaque_.clear();
  blended_.clear();
  const Mat4 view = cam.viewMatrix();
  const Vec3 camPos = cam.transform()->position();
  const float fogCull = RenderSettings::fog && RenderSettings::fogMode == FogMode::Linear &&
                                RenderSettings::fogEndDistance > RenderSettings::fogStartDistance
                            ? RenderSettings::fogEndDistance
                            : 0.f;
  auto& list = Renderer::all();
  for (size_t i = 0; i < list.size(); ++i) {
    Renderer* r = list[i];
    if (!r || !r->isActiveAndEnabled()) continue;
    GameObject* go = r->gameObject();
    if (!(cam.cullingMask & (1 << (go->layer & 31)))) {
      ++stats_.culled;
      continue;
    }
    const Renderer::Kind kind = r->kind();
    // Mesh renderers keep their world box and matrix until something on their chain moves.
    auto* mr = kind == Renderer::Kind::Mesh ? static_cast<MeshRenderer*>(r) : nullptr;
    if (kind == Renderer::Kind::Particles && static_cast<ParticleSystem*>(r)->particleCount() == 0) {
      ++stats_.culled;
      continue;
    }
    const Bounds b = r->bounds();
    const bool empty = b.extents.x == 0 && b.extents.y == 0 && b.extents.z == 0;
    if ((empty && kind != Renderer::Kind::Mesh && kind != Renderer::Kind::Particles) || !BoxInside(planes, b)) {
      ++stats_.culled;
      continue;
    }
    r->visibleFrame_ = Time::frameCount;
    stats_.willRenderCalls += CallWillRender(go);
    // The call may have switched this renderer off or destroyed things.
    if (list[i] != r || !r->isActiveAndEnabled()) continue;
    // Wholly past the end of linear fog it would show only the fog's colour, which is the sky's
    // behind it: it has heard its about-to-draw call, but it is not drawn.
    if (fogCull > 0 && (b.center - camPos).magnitude() - b.extents.magnitude() > fogCull) {
      ++stats_.fogCulled;
      continue;
    }
    Material* mat = r->sharedMaterial().get();
    if (!mat) mat = DefaultMaterial(r).get();
    DrawItem item{r, nullptr, mat, Mat4::Identity(), 0.f};
    if (mr) {
      // Asked again: the about-to-draw call may have changed the filter's mesh or moved the object.
      item.mesh = mr->mesh();
      if (!item.mesh) continue;
      item.model = mr->worldMatrix();
    }
    ++stats_.visible;
    if (mat->transparent()) {
      item.sortKey = view.MultiplyPoint3x4(b.center).z;
      blended_.push_back(item);
    } else {
      item.sortKey = static_cast<float>(static_cast<int>(mat->shader()->kind()));
      item.depth = view.MultiplyPoint3x4(b.center).z;
      opaque_.push_back(item);
    }
  }
  if (!sortForDraw) return;  // headless: the lists are not drawn, their order does not matter
  // By shader, then near to far: nearer surfaces fill the depth buffer first, so less of what they
  // hide gets shaded.
  std::sort(opaque_.begin(), opaque_.end(), [](const DrawItem& a, const DrawItem& b) {
    if (a.sortKey != b.sortKey) return a.sortKey < b.sortKey;
    return a.depth < b.depth;
  });
  // Far to near, so nearer see-through things blend over farther ones.
  std::sort(blended_.begin(), blended_.end(), [](const DrawItem& a, const DrawItem& b) { return a.sortKey > b.sortKey; });
}

void RenderSystem::RenderCamera(Camera& cam) {
  ++stats_.cameras;
  const Mat4 view = cam.viewMatrix();
  const Mat4 proj = cam.projectionMatrix();
  const bool draw = Window::IsOpen() && drawScene;
  Cull(cam, proj * view, draw);
  if (!draw) return;  // headless: culling and the about-to-draw calls only
  if (!gl::EnsurePrograms()) return;
  Draw(cam, view, proj);
}

void RenderSystem::Draw(Camera& cam, const Mat4& view, const Mat4& proj) {

  FrameUniforms u;
  u.view = view;
  u.proj = proj;
  u.cameraPos = cam.transform()->position();
  // The brightest enabled directional light; a scene without one gets a soft sun from the
  // upper left so untextured placeholder scenes still show their shapes.
  const Light* sun = nullptr;
  for (const Light* l : Light::allLights())
    if (l->type == LightType::Directional && l->isActiveAndEnabled() && (!sun || l->intensity > sun->intensity)) sun = l;
  Color sunColor;
  if (sun) {
    u.lightDir = sun->transform()->forward();
    sunColor = SrgbToLinear(sun->color) * sun->intensity;
  } else {
    u.lightDir = Vec3{0.35f, -1.f, 0.55f}.normalized();
    sunColor = SrgbToLinear(Color{0.9f, 0.88f, 0.82f, 1.f});
  }
  SkyFromWeather(u, sunColor, cam, rainShown_, snowShown_);
  u.fog = RenderSettings::fog;
  u.fogMode = static_cast<int>(RenderSettings::fogMode);
  u.fogStart = RenderSettings::fogStartDistance;
  u.fogEnd = RenderSettings::fogEndDistance;
  u.fogDensity = RenderSettings::fogDensity;
  u.heightFog = {RenderSettings::heightFogBase, RenderSettings::heightFogThickness, RenderSettings::heightFogStrength};
  u.specular = QualitySettings::current().specular;
  u.time = Time::time;
  {
    static_assert(WaterWakes::kMax == 8, "the water shader takes eight wakes");
    WaterWake wakes[WaterWakes::kMax];
    u.wakeCount = WaterWakes::Strongest(wakes);
    for (int i = 0; i < u.wakeCount; ++i) {
      const WaterWake& w = wakes[i];
      float* p = u.wakePoint + i * 4;
      float* m = u.wakeMotion + i * 4;
      const float point[4] = {w.point.x, w.point.y, w.point.z, w.radius};
      const float motion[4] = {w.direction.x, w.direction.y, w.strength, 0.f};
      std::copy(point, point + 4, p);
      std::copy(motion, motion + 4, m);
    }
  }
  {
    const auto t0 = std::chrono::steady_clock::now();
    DrawShadows(cam, u);
    if (timePasses) {
      glFinish();
      stats_.shadowSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
  }
  // A camera that clears to a colour over the whole window draws the full scene: it gets the
  // passes after the scene (a camera over another's picture draws straight onto it).
  const bool post = cam.clearFlags == CameraClearFlags::SolidColor && cam.pixelWidth() == Window::width() &&
                    cam.pixelHeight() == Window::height() && post::Begin(cam.pixelWidth(), cam.pixelHeight());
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
  gl::BeginPass(u);

  gl::SetBlended(false, false);
  Vec3 camRight = cam.transform()->right(), camUp = cam.transform()->up();
  auto drawItem = [&](DrawItem& it) {
    Mesh* mesh = it.mesh;
    bool twoSided = false, soft = false;
    if (!mesh) {
      twoSided = true;
      if (auto* lr = dynamic_cast<LineRenderer*>(it.renderer)) {
        lr->BuildRibbon(u.cameraPos, lr->ribbon());
        mesh = &lr->ribbon();
      } else if (auto* ps = dynamic_cast<ParticleSystem*>(it.renderer)) {
        ps->BuildBillboards(camRight, camUp, ps->billboards());
        mesh = &ps->billboards();
        soft = true;
      } else if (auto* sk = dynamic_cast<SkidmarkStrip*>(it.renderer)) {
        mesh = &sk->mesh();
      }
    }
    if (!mesh) return;
    // Closed see-through meshes keep back-face culling, or their far side would blend in twice.
    gl::SetBlended(it.material->transparent(), twoSided);
    gl::UseMaterial(*it.material, it.model, it.renderer->gameObject()->CompareTag("Water"));
    if (soft) gl::SetSoftParticles(true);
    gl::DrawMesh(*mesh);
  };
  DrawOpaque(u.cameraPos, drawItem);
  // The ground after the things standing on it: the depth test then skips the ground hidden
  // under them before it is shaded.
  gl::SetBlended(false, false);
  DrawTerrains(cam, view, proj);
  g_grass.Draw(cam, u);
  // The water sees the ground under it (its depth tints it and thins its edges).
  {
    Terrain* ground = Terrain::activeTerrain();
    auto it = ground ? TerrainCache().find(ground) : TerrainCache().end();
    if (it != TerrainCache().end() && it->second.heights)
      gl::SetWaterGround(it->second.heights.get(), ground->transform()->position(), ground->size);
    else
      gl::SetWaterGround(nullptr, {}, {});
  }
  // The sky fills what the opaque pass left at the far plane, before see-through things blend
  // over it. It stands in for the clear colour of an outdoor scene (one with fog).
  if (cam.clearFlags == CameraClearFlags::SolidColor && RenderSettings::fog) gl::DrawSky((proj * view).inverse());
  // Soft particles fade against the depth of what is drawn so far: copied once, only when some
  // are about to be drawn and the quality allows.
  if (QualitySettings::GetQualityLevel() >= 2 &&
      std::any_of(blended_.begin(), blended_.end(), [](const DrawItem& it) { return dynamic_cast<ParticleSystem*>(it.renderer); }))
    gl::CaptureSceneDepth(cam.pixelWidth(), cam.pixelHeight(), cam.nearClipPlane, cam.farClipPlane);
  for (DrawItem& it : blended_) drawItem(it);
  weather::DrawPrecipitation(cam, u, rainShown_, Mathf::Clamp01(RenderSettings::snow));
  gl::SetBlended(false, false);
  if (post) post::Finish();
  glBindVertexArray(0);
}

void RenderSystem::DrawOpaque(const Vec3& camPos, const std::function<void(DrawItem&)>& drawOne) {
  batchItems_.clear();
  batches_.clear();
  for (DrawItem& it : opaque_) {
    if (!it.mesh) {  // lines, particles and skid marks build their own meshes
      drawOne(it);
      continue;
    }
    const Drawn d = LevelOf(it.renderer, it.mesh, it.material, it.model, camPos);
    if (!d.mesh) continue;
    batchItems_.push_back({static_cast<int>(d.material->shader()->kind()), d.material, d.mesh,
                           it.renderer->gameObject()->CompareTag("Water"), it.depth, it.model});
  }
  // Copies of one mesh with one material side by side, each run near to far.
  std::sort(batchItems_.begin(), batchItems_.end(), [](const BatchItem& a, const BatchItem& b) {
    if (a.kind != b.kind) return a.kind < b.kind;
    if (a.material != b.material) return a.material < b.material;
    if (a.mesh != b.mesh) return a.mesh < b.mesh;
    if (a.water != b.water) return a.water < b.water;
    return a.depth < b.depth;
  });
  for (size_t i = 0; i < batchItems_.size();) {
    size_t j = i + 1;
    const BatchItem& a = batchItems_[i];
    while (j < batchItems_.size() && batchItems_[j].material == a.material && batchItems_[j].mesh == a.mesh &&
           batchItems_[j].water == a.water)
      ++j;
    batches_.push_back({i, j - i, a.depth});
    i = j;
  }
  // By shader, then the batches near to far: nearer surfaces fill the depth buffer first, so
  // less of what they hide gets shaded.
  std::sort(batches_.begin(), batches_.end(), [&](const Batch& a, const Batch& b) {
    const int ka = batchItems_[a.first].kind, kb = batchItems_[b.first].kind;
    if (ka != kb) return ka < kb;
    return a.depth < b.depth;
  });
  models_.clear();
  for (const Batch& b : batches_) {
    const BatchItem& first = batchItems_[b.first];
    models_.resize(b.count);
    for (size_t k = 0; k < b.count; ++k) models_[k] = batchItems_[b.first + k].model;
    gl::SetBlended(false, false);
    gl::UseMaterial(*first.material, models_[0], first.water);
    gl::DrawMeshInstanced(*first.mesh, models_.data(), static_cast<int>(b.count));
  }
}

// ---- sun shadows -----------------------------------------------------------------------------
// Cascades split the view between the near plane and the shadow distance, half evenly and half by
// ratio, so the near cascade is sharp. Each cascade is a sphere round its slice of the view,
// seen by an orthographic camera along the sunlight whose position moves in whole texels: the
// shadow does not crawl or shimmer as the camera turns or drives.
void RenderSystem::DrawShadows(Camera& cam, FrameUniforms& u) {
  const QualityLevel& q = QualitySettings::current();
  u.shadow.cascades = 0;
  if (q.shadowCascades <= 0 || q.shadowMapSize <= 0) return;
  const int cascades = std::min(q.shadowCascades, 3);
  float distance = std::min(q.shadowDistance, cam.farClipPlane);
  // Beyond the end of linear fog nothing shows, so there is nothing to shade.
  if (RenderSettings::fog && RenderSettings::fogMode == FogMode::Linear && RenderSettings::fogEndDistance > 1.f)
    distance = std::min(distance, RenderSettings::fogEndDistance + 2.f);
  const float nearZ = cam.nearClipPlane;
  if (distance <= nearZ + 1.f) return;

  // Casters: solid lit meshes of the camera's layers near enough to throw a shadow into view.
  casters_.clear();
  const Vec3 camPos = u.cameraPos;
  const Vec3 camFwd = cam.transform()->forward();
  // How far towards the sun casters may stand (tall trees and the hill above a ravine).
  const float behindSun = 80.f;
  // Rise over run of the sunlight (a low sun throws long shadows), kept off zero.
  const float sunSlope = std::max(-u.lightDir.y / std::max(std::sqrt(u.lightDir.x * u.lightDir.x + u.lightDir.z * u.lightDir.z), 1e-3f), 0.2f);
  for (Renderer* r : Renderer::all()) {
    auto* mr = dynamic_cast<MeshRenderer*>(r);
    if (!mr || !mr->isActiveAndEnabled()) continue;
    if (!(cam.cullingMask & (1 << (mr->gameObject()->layer & 31)))) continue;
    Material* mat = mr->sharedMaterial().get();
    if (!mat) mat = DefaultMaterial(mr).get();
    if (mat->transparent() || !mat->shader()->lit()) continue;
    Mesh* mesh = mr->mesh();
    if (!mesh) continue;
    Bounds b = mr->bounds();
    const float away = (b.center - camPos).magnitude();
    if (away > distance + b.extents.magnitude() + 30.f) continue;
    // The level the camera pass draws casts the shadow, cut out as that level's material is.
    const Drawn level = LevelOf(mr, mesh, mat, mr->worldMatrix(), camPos);
    mesh = level.mesh;
    mat = level.material;
    if (!mesh) continue;
    const float cutoff = mat->GetFloat("_Cutoff");
    // Its far side's view depth, plus how far its shadow can fall beyond it: the length of the
    // shadow of something its own height (and a margin for ground falling away) under this sun.
    const float farDepth = Vec3::Dot(b.center - camPos, camFwd) + std::fabs(b.extents.x * camFwd.x) +
                           std::fabs(b.extents.y * camFwd.y) + std::fabs(b.extents.z * camFwd.z);
    const float reach = std::min(behindSun, (2.f * b.extents.y + 4.f) / sunSlope);
    casters_.push_back({mesh, cutoff > 0 ? mat : nullptr, mr->gameObject()->transform()->localToWorldMatrix(), b,
                        farDepth + reach});
  }
  // Same mesh (and same cut-out material) next to each other: one instanced draw each.
  std::sort(casters_.begin(), casters_.end(), [](const Caster& a, const Caster& b) {
    if (a.cutout != b.cutout) return a.cutout < b.cutout;
    return a.mesh < b.mesh;
  });

  const int size = q.shadowMapSize;
  const float aspect = cam.aspect();
  const float tanY = std::tan(cam.fieldOfView * 0.5f * Mathf::Deg2Rad), tanX = tanY * aspect;
  const Transform* ct = cam.transform();
  const Vec3 fwd = ct->forward(), right = ct->right(), up = ct->up();
  const Quat lightRot = Quat::LookRotation(u.lightDir, std::fabs(u.lightDir.y) > 0.99f ? Vec3::forward() : Vec3::up());
  const Mat4 lightView = Mat4::View(Vec3::zero(), lightRot);
  const Mat4 bias = Mat4::Translate({0.5f, 0.5f, 0.5f}) * Mat4::Scale({0.5f, 0.5f, 0.5f});
  const float behind = behindSun;

  float splitNear = nearZ;
  for (int c = 0; c < cascades; ++c) {
    const float t = static_cast<float>(c + 1) / static_cast<float>(cascades);
    const float splitFar = 0.5f * (nearZ * std::pow(distance / nearZ, t)) + 0.5f * (nearZ + (distance - nearZ) * t);
    // The slice's bounding sphere: centred on the view axis where it is nearest both far corners.
    const float farHalfDiag2 = (tanX * tanX + tanY * tanY) * splitFar * splitFar;
    const float nearHalfDiag2 = (tanX * tanX + tanY * tanY) * splitNear * splitNear;
    float centreZ = 0.5f * (splitNear + splitFar) + (farHalfDiag2 - nearHalfDiag2) / (2.f * (splitFar - splitNear));
    centreZ = std::min(centreZ, splitFar);
    const float radius = std::ceil(std::sqrt((splitFar - centreZ) * (splitFar - centreZ) + farHalfDiag2) * 4.f) / 4.f;
    (void)right;
    (void)up;
    Vec3 centre = camPos + fwd * centreZ;
    Vec3 lc = lightView.MultiplyPoint3x4(centre);
    const float texel = 2.f * radius / static_cast<float>(size);
    lc.x = std::floor(lc.x / texel) * texel;
    lc.y = std::floor(lc.y / texel) * texel;
    const Mat4 proj = Mat4::Ortho(lc.x - radius, lc.x + radius, lc.y - radius, lc.y + radius, lc.z - radius - behind, lc.z + radius);
    u.shadow.lightViewProj[c] = proj * lightView;
    u.shadow.matrix[c] = bias * u.shadow.lightViewProj[c];
    u.shadow.end[c] = splitFar;
    u.shadow.normalOffset[c] = texel * 1.5f;
    splitNear = splitFar;
  }
  for (int c = cascades; c < 3; ++c) u.shadow.end[c] = 1e9f;

  if (!gl::BeginShadowMap(size, cascades)) return;
  u.shadow.cascades = cascades;
  u.shadow.size = size;
  for (int c = 0; c < cascades; ++c) {
    Plane planes[6];
    ExtractPlanes(u.shadow.lightViewProj[c], planes);
    // No near plane: casters between the sun and the box still throw their shadow into it.
    planes[4] = planes[5];
    gl::BeginShadowCascade(c, u.shadow.lightViewProj[c]);
    // Receivers nearer than this use an earlier cascade: a caster whose shadow cannot reach past
    // it has nothing to darken in this one.
    const float sliceStart = c > 0 ? u.shadow.end[c - 1] : 0.f;
    for (size_t i = 0; i < casters_.size();) {
      size_t j = i;
      models_.clear();
      for (; j < casters_.size() && casters_[j].mesh == casters_[i].mesh && casters_[j].cutout == casters_[i].cutout; ++j)
        if (casters_[j].shadowDepth >= sliceStart && BoxInside(planes, casters_[j].bounds)) models_.push_back(casters_[j].model);
      if (!models_.empty()) {
        static const Material solid(Shader::Find("Standard"));
        gl::UseShadowCaster(casters_[i].cutout ? *casters_[i].cutout : solid, models_[0]);
        gl::DrawMeshInstanced(*casters_[i].mesh, models_.data(), static_cast<int>(models_.size()));
      }
      i = j;
    }
  }
  gl::EndShadowMap();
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
    gl::TerrainLook look;
    int count = std::min<int>(static_cast<int>(t->layers.size()), 4);
    for (int i = 0; i < count; ++i) {
      const TerrainLayer& l = t->layers[static_cast<size_t>(i)];
      const GroundDetail& d = DetailFor(l.texture, l.normalMap);  // cached after the first frame
      look.layers[i] = d.albedo.get();
      look.normals[i] = d.normal.get();
      look.tiling[i] = {l.tileSize, l.tileSize};
    }
    if (count == 0) {
      const GroundDetail& d = DetailFor("builtin:grass", "");
      look.layers[0] = d.albedo.get();
      look.normals[0] = d.normal.get();
      look.tiling[0] = {10.f, 10.f};
      count = 1;
    }
    look.layerCount = count;
    const GroundDetail& rock = DetailFor("builtin:rock", "");
    look.rock = rock.albedo.get();
    look.rockNormal = rock.normal.get();
    gl::UseTerrain(g.control.get(), look, Mat4::Translate(t->transform()->position()));
    int mud = -1;
    for (int i = 0; i < count && i < static_cast<int>(t->layers.size()); ++i)
      if (t->layers[static_cast<size_t>(i)].name.find("mud") != std::string::npos) mud = i;
    gl::SetTerrainMudLayer(mud);
    gl::DrawMesh(g.mesh);
  }
}

}  // namespace eng
