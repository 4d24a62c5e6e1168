#include "engine/render/Grass.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/math/Quat.h"
#include "engine/physics/Terrain.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/Camera.h"
#include "engine/render/GLBackend.h"
#include "engine/render/Mesh.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/Texture.h"

namespace eng {

namespace {

// Whole-number hash of a grid cell and a salt, to [0, 1).
float CellHash(int x, int z, uint32_t salt) {
  uint32_t h = static_cast<uint32_t>(x) * 0x8DA6B343u ^ static_cast<uint32_t>(z) * 0xD8163841u ^ salt * 0xCB1AB31Fu;
  h ^= h >> 13;
  h *= 0x5BD1E995u;
  h ^= h >> 15;
  return static_cast<float>(h >> 8) / 16777216.f;
}

// Three cards, 60 degrees apart, standing on their bottom edge; v runs from the ground (0) to the
// tips (1), which the bending and the shading read.
Mesh& TuftMesh() {
  static std::unique_ptr<Mesh> mesh = [] {
    auto m = std::make_unique<Mesh>();
    m->name = "grass tuft";
    std::vector<Vec3> v, n;
    std::vector<Vec2> uv;
    std::vector<int> t;
    const float halfWidth = 0.3f, height = 0.3f;
    for (int card = 0; card < 3; ++card) {
      const float a = static_cast<float>(card) * 60.f * Mathf::Deg2Rad;
      const Vec3 side{std::cos(a) * halfWidth, 0, std::sin(a) * halfWidth};
      const int base = static_cast<int>(v.size());
      v.insert(v.end(), {-side, side, side + Vec3{0, height, 0}, -side + Vec3{0, height, 0}});
      uv.insert(uv.end(), {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
      // Lit as the ground they grow from, not as flat cards that go dark edge-on.
      for (int i = 0; i < 4; ++i) n.push_back(Vec3::up());
      t.insert(t.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    m->SetVertices(std::move(v));
    m->SetNormals(std::move(n));
    m->SetUVs(std::move(uv));
    m->SetTriangles(std::move(t));
    return m;
  }();
  return *mesh;
}

// Blades of grass cut out of a card, a few with a pale flower head: drawn here, not loaded.
Texture* TuftTexture() {
  static std::shared_ptr<Texture> tex = [] {
    constexpr int W = 64, H = 64;
    std::vector<uint8_t> px(W * H * 4, 0);
    auto put = [&](int x, int y, Color c) {
      if (x < 0 || x >= W || y < 0 || y >= H) return;
      uint8_t* p = &px[static_cast<size_t>((y * W + x) * 4)];
      p[0] = static_cast<uint8_t>(Mathf::Clamp01(c.r) * 255.f);
      p[1] = static_cast<uint8_t>(Mathf::Clamp01(c.g) * 255.f);
      p[2] = static_cast<uint8_t>(Mathf::Clamp01(c.b) * 255.f);
      p[3] = 255;
    };
    constexpr int kBlades = 14;
    for (int b = 0; b < kBlades; ++b) {
      const float x0 = 4.f + 56.f * CellHash(b, 1, 7), lean = (CellHash(b, 2, 7) - 0.5f) * 26.f;
      const float tall = 0.55f + 0.45f * CellHash(b, 3, 7), shade = CellHash(b, 4, 7);
      const int rows = static_cast<int>(tall * H);
      for (int r = 0; r < rows; ++r) {
        const float f = static_cast<float>(r) / static_cast<float>(rows);  // 0 at the root
        const float x = x0 + lean * f * f;
        const float half = 1.8f * (1.f - f) + 0.3f;
        const Color c = Color{0.24f + 0.16f * shade, 0.42f + 0.2f * shade, 0.12f, 1} * (0.8f + 0.35f * f);
        for (int dx = static_cast<int>(std::floor(x - half)); dx <= static_cast<int>(std::ceil(x + half)); ++dx)
          if (std::fabs(static_cast<float>(dx) - x) <= half) put(dx, H - 1 - r, c);  // rows top first
      }
      if (b % 5 == 0) {
        const int fx = static_cast<int>(x0 + lean), fy = H - rows;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) put(fx + dx, fy + dy, Color{0.95f, 0.9f, 0.55f, 1});
      }
    }
    auto t = Texture::Create(W, H, std::move(px));
    if (t) t->repeat = false;
    return t;
  }();
  return tex.get();
}

}  // namespace

float GrassField::Reach(int quality) {
  static constexpr float kReach[4] = {0.f, 9.f, 14.f, 20.f};
  return kReach[Mathf::Clamp(quality, 0, 3)];
}

bool GrassField::IsGrassLayer(const Terrain& t, size_t layer) {
  if (layer >= t.layers.size()) return false;
  const TerrainLayer& l = t.layers[layer];
  auto says = [](const std::string& s) { return s.find("grass") != std::string::npos; };
  return says(l.name) || says(l.texture);
}

void GrassField::Place(const std::vector<Terrain*>& terrains, Vec3 centre, float reach, std::vector<Mat4>& out) {
  out.clear();
  if (reach <= 0) return;
  const int r = static_cast<int>(std::ceil(reach / kCell));
  const int cx = static_cast<int>(std::floor(centre.x / kCell)), cz = static_cast<int>(std::floor(centre.z / kCell));
  for (Terrain* t : terrains) {
    if (!t || !t->isActiveAndEnabled()) continue;
    std::vector<size_t> grass;
    for (size_t l = 0; l < t->layers.size(); ++l)
      if (IsGrassLayer(*t, l)) grass.push_back(l);
    if (grass.empty()) continue;
    const Vec3 origin = t->transform()->position();
    for (int z = cz - r; z <= cz + r; ++z)
      for (int x = cx - r; x <= cx + r; ++x) {
        // Where in its cell the tuft stands, how it is turned and sized: fixed per cell.
        Vec3 p{(static_cast<float>(x) + CellHash(x, z, 1)) * kCell, 0, (static_cast<float>(z) + CellHash(x, z, 2)) * kCell};
        const float dx = p.x - centre.x, dz = p.z - centre.z;
        if (dx * dx + dz * dz > reach * reach) continue;
        if (p.x < origin.x || p.z < origin.z || p.x > origin.x + t->size.x || p.z > origin.z + t->size.z) continue;
        float w = 0;
        for (size_t l : grass) w += t->GetTextureWeight(p, l);
        // Thin where the grass layer fades into another, none under a quarter.
        if (CellHash(x, z, 3) > (w - 0.25f) * 0.9f) continue;
        p.y = origin.y + t->SampleHeight(p);
        const float scale = 0.7f + 0.6f * CellHash(x, z, 4);
        const Quat yaw = Quat::Euler(0, CellHash(x, z, 5) * 360.f, 0);
        out.push_back(Mat4::TRS(p, yaw, Vec3{scale, scale * (0.8f + 0.5f * CellHash(x, z, 6)), scale}));
      }
  }
}

void GrassField::Draw(const Camera& cam, const FrameUniforms& u) {
  const float reach = Reach(QualitySettings::GetQualityLevel());
  const auto& terrains = Terrain::activeTerrains();
  if (reach <= 0 || terrains.empty()) {
    tufts_.clear();
    placedReach_ = -1;
    return;
  }
  unsigned version = 0;
  for (const Terrain* t : terrains)
    if (t) version = version * 31u + t->version();
  // Placed again once the camera has moved a few cells: the far edge, which is faded out, is
  // all that changes.
  const Vec3 at = u.cameraPos;
  const float dx = at.x - placedAt_.x, dz = at.z - placedAt_.z;
  if (placedReach_ != reach || version != placedVersion_ || dx * dx + dz * dz > 1.5f * 1.5f) {
    Place(terrains, at, reach, tufts_);
    placedAt_ = at;
    placedReach_ = reach;
    placedVersion_ = version;
  }
  if (tufts_.empty()) return;
  const unsigned program = gl::UseExtraProgram("grass");
  if (!program) return;
  // The wheels are looked up now and then, not every frame: a scene walk costs more than a draw.
  const float now = static_cast<float>(Time::unscaledTime);
  if (now - wheelsFoundAt_ > 2.f || now < wheelsFoundAt_) {
    wheels_.clear();
    for (WheelCollider* w : FindObjectsOfType<WheelCollider>()) wheels_.emplace_back(w);
    wheelsFoundAt_ = now;
  }
  float bend[kBendPoints * 4] = {};
  int n = 0;
  for (const auto& ref : wheels_) {
    WheelCollider* w = ref.get();
    if (!w || !w->isActiveAndEnabled() || n >= kBendPoints) continue;
    Vec3 pos;
    Quat rot;
    w->GetWorldPose(pos, rot);
    if ((pos - at).sqrMagnitude() > (reach + 3.f) * (reach + 3.f)) continue;
    // The tyre's bottom, where it presses the grass.
    bend[n * 4] = pos.x;
    bend[n * 4 + 1] = pos.y - w->radius;
    bend[n * 4 + 2] = pos.z;
    bend[n * 4 + 3] = w->radius;
    ++n;
  }
  glUniform4fv(glGetUniformLocation(program, "uBend"), kBendPoints, bend);
  glUniform1i(glGetUniformLocation(program, "uBendCount"), n);
  glUniform1f(glGetUniformLocation(program, "uReach"), reach);
  glUniform1i(glGetUniformLocation(program, "uMainTex"), 0);
  glActiveTexture(GL_TEXTURE0);
  Texture* tex = TuftTexture();
  glBindTexture(GL_TEXTURE_2D, tex ? tex->glTexture() : 0);
  (void)cam;
  // Cards show both faces.
  gl::SetBlended(false, true);
  gl::DrawMeshInstanced(TuftMesh(), tufts_.data(), static_cast<int>(tufts_.size()));
  gl::SetBlended(false, false);
}

}  // namespace eng
