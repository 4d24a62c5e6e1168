#include "engine/render/Weather.h"

#include <epoxy/gl.h>

#include <cmath>
#include <memory>

#include "engine/math/Mathf.h"
#include "engine/render/Camera.h"
#include "engine/render/GLBackend.h"
#include "engine/render/Mesh.h"
#include "engine/render/QualitySettings.h"

namespace eng::weather {

namespace {

// Share of the drops each quality level keeps: phones at the low end get a hint of rain, not
// thousands of streaks to fill.
constexpr float kQualityShare[4] = {0.f, 0.3f, 0.65f, 1.f};

// The most drops any look draws; one buffer serves both.
constexpr int kMaxDrops = 6000;

// Quad per drop: the vertex positions are the drop's seed in [0,1)^3 (its place in the box), the
// UVs the quad's corner, the colour's r a brightness and g a phase for speed and sway.
Mesh& DropMesh() {
  static std::unique_ptr<Mesh> mesh = [] {
    auto m = std::make_unique<Mesh>();
    m->name = "precipitation";
    std::vector<Vec3> v;
    std::vector<Vec2> uv;
    std::vector<Color> c;
    std::vector<int> t;
    v.reserve(kMaxDrops * 4);
    uint32_t s = 0x2545F491u;
    auto next = [&s] {
      s ^= s << 13;
      s ^= s >> 17;
      s ^= s << 5;
      return static_cast<float>(s >> 8) / 16777216.f;
    };
    const Vec2 corners[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < kMaxDrops; ++i) {
      const Vec3 seed{next(), next(), next()};
      const Color k{0.6f + 0.4f * next(), next(), 0, 1};
      const int base = static_cast<int>(v.size());
      for (const Vec2& corner : corners) {
        v.push_back(seed);
        uv.push_back(corner);
        c.push_back(k);
      }
      t.insert(t.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    m->SetVertices(std::move(v));
    m->SetUVs(std::move(uv));
    m->SetColors(std::move(c));
    m->SetTriangles(std::move(t));
    return m;
  }();
  return *mesh;
}

void DrawOne(const PrecipitationLook& look, int drops, const Camera& cam, const FrameUniforms& u, Color tint) {
  const unsigned program = gl::UseExtraProgram("precipitation");
  if (!program || drops <= 0) return;
  auto loc = [program](const char* name) { return glGetUniformLocation(program, name); };
  // The box reaches a little behind the camera and mostly ahead of it, where the drops show.
  const Vec3 centre = u.cameraPos + cam.transform()->forward() * (look.boxSize * 0.3f);
  glUniform3f(loc("uBoxCentre"), centre.x, centre.y, centre.z);
  glUniform1f(loc("uBoxSize"), look.boxSize);
  glUniform3f(loc("uFall"), look.fall.x, look.fall.y, look.fall.z);
  glUniform1f(loc("uStreak"), look.streak);
  glUniform1f(loc("uDropWidth"), look.width);
  glUniform1f(loc("uSway"), look.sway);
  glUniform4f(loc("uTint"), tint.r, tint.g, tint.b, look.opacity);
  static const Mat4 identity = Mat4::Identity();
  for (int c = 0; c < 4; ++c) glVertexAttrib4fv(5 + c, identity.data() + c * 4);
  gl::DrawMeshPart(DropMesh(), drops * 6);
}

}  // namespace

const PrecipitationLook& Rain() {
  // Heavy drops fall at about 9 m/s; the wind leans them a little.
  static const PrecipitationLook look{kMaxDrops, 22.f, Vec3{1.2f, -9.f, 0.6f}, 0.05f, 0.016f, 0.f, 0.5f};
  return look;
}

const PrecipitationLook& Snow() {
  // Flakes sink at about 1 m/s and wander on the air.
  static const PrecipitationLook look{kMaxDrops * 2 / 3, 20.f, Vec3{0.5f, -1.1f, 0.2f}, 0.f, 0.05f, 0.35f, 0.9f};
  return look;
}

int DropCount(const PrecipitationLook& look, int quality, float strength) {
  const float share = kQualityShare[Mathf::Clamp(quality, 0, 3)];
  return static_cast<int>(static_cast<float>(std::min(look.maxDrops, kMaxDrops)) * share * Mathf::Clamp01(strength));
}

void DrawPrecipitation(const Camera& cam, const FrameUniforms& u, float rain, float snow) {
  const int quality = QualitySettings::GetQualityLevel();
  const int rainDrops = DropCount(Rain(), quality, rain), snowDrops = DropCount(Snow(), quality, snow);
  if (rainDrops <= 0 && snowDrops <= 0) return;
  gl::SetBlended(true, true);
  // Rain takes the grey sky's light; snow is white lit by the sky and the sun.
  if (rainDrops > 0) DrawOne(Rain(), rainDrops, cam, u, u.skyHorizon * 1.6f + u.lightColor * 0.2f);
  if (snowDrops > 0) DrawOne(Snow(), snowDrops, cam, u, u.ambientSky * 1.4f + u.lightColor * 0.55f);
  gl::SetBlended(false, false);
}

}  // namespace eng::weather
