// Terrain data: heights, layers, the procedural recipe, height and texture-mix queries.
#include "engine/physics/Terrain.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/core/Log.h"
#include "engine/physics/PhysicsSystem.h"

namespace eng {

namespace {
// The list is allocated once and never deleted, so it stays valid for a terrain disabled during
// program exit. Terrains sit in the order they were enabled, which makes the front one the active
// terrain.
std::vector<Terrain*>& Active() {
  static auto* v = new std::vector<Terrain*>();
  return *v;
}

// Smooth value noise on an integer lattice, 0..1.
float Hash(int x, int z, int seed) {
  // Unsigned arithmetic wraps, so negative lattice coordinates hash as repeatably as positive
  // ones.
  uint32_t h = uint32_t(x) * 374761393u + uint32_t(z) * 668265263u + uint32_t(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  h ^= h >> 16;
  // 24 bits fit a float exactly, so both 0 and 1 can be reached and nothing lies outside them.
  return float(h & 0xffffff) / float(0xffffff);
}
// Blends the hashes of the four surrounding lattice points. The smoothstep weights are flat at
// both ends (0.25 becomes 0.15625), so neighbouring cells join without a crease; floor, unlike a
// cast, also keeps the fractions in 0..1 for negative coordinates.
float ValueNoise(float x, float z, int seed) {
  int ix = int(std::floor(x)), iz = int(std::floor(z));
  float fx = x - ix, fz = z - iz;
  float sx = fx * fx * (3 - 2 * fx), sz = fz * fz * (3 - 2 * fz);
  float a = Hash(ix, iz, seed), b = Hash(ix + 1, iz, seed);
  float c = Hash(ix, iz + 1, seed), d = Hash(ix + 1, iz + 1, seed);
  return (a + (b - a) * sx) + ((c + (d - c) * sx) - (a + (b - a) * sx)) * sz;
}
}  // namespace

Terrain* Terrain::activeTerrain() { return Active().empty() ? nullptr : Active().front(); }
const std::vector<Terrain*>& Terrain::activeTerrains() { return Active(); }

void Terrain::Awake() {
  // Clamping first keeps a negative resolution from turning into a huge unsigned count.
  size_t n = size_t(std::max(heightmapResolution, 0));
  if (heightmapResolution < 2 || heights.size() != n * n) {
    if (!heights.empty())
      Debug::LogWarning("Terrain on ", gameObject()->name, ": heights has ", heights.size(), " values, not ",
                        n * n, "; generating from the recipe");
    Generate();
  }
  if (!layers.empty()) {
    size_t m = size_t(std::max(alphamapResolution, 0));
    // One weight per layer and cell: 16 cells a side with 3 layers need 768 values.
    if (alphamapResolution < 1 || alphamaps.size() != m * m * layers.size()) {
      if (!alphamaps.empty())
        Debug::LogWarning("Terrain on ", gameObject()->name, ": alphamaps has ", alphamaps.size(),
                          " values, not ", m * m * layers.size(), "; using layer 0 everywhere");
      // The empty list makes SetAlphamaps fill every cell with layer 0 and logs no second warning.
      SetAlphamaps(std::max(alphamapResolution, 1), {});
    }
  }
}

void Terrain::OnEnable() {
  PhysicsSystem::Install();
  Active().push_back(this);
}
void Terrain::OnDisable() { std::erase(Active(), this); }

void Terrain::Generate() {
  int n = std::max(heightmapResolution, 2);
  heightmapResolution = n;
  heights.assign(size_t(n) * n, 0.f);
  // The clamp keeps the tangent away from its pole at 90 degrees.
  float slope = std::tan(std::clamp(recipe.slopeDegrees, -80.f, 80.f) * Mathf::Deg2Rad);
  float feature = recipe.featureSize > 0.1f ? recipe.featureSize : 40.f;
  int oct = std::clamp(recipe.octaves, 1, 8);
  for (int iz = 0; iz < n; ++iz)
    for (int ix = 0; ix < n; ++ix) {
      // Dividing by n - 1 puts the last sample exactly on the far edge; n is at least 2 here, so
      // the divisor is never zero.
      float wx = ix * size.x / (n - 1), wz = iz * size.z / (n - 1);
      float h = recipe.base;
      if (recipe.hills > 0.f) {
        float amp = 1.f, freq = 1.f / feature, sum = 0.f, norm = 0.f;
        // Each octave halves the amplitude, doubles the frequency and shifts the seed. Dividing by
        // norm (1.75 for three octaves) brings the sum back to 0..1, so hills alone sets the
        // amplitude.
        for (int o = 0; o < oct; ++o) {
          sum += amp * ValueNoise(wx * freq, wz * freq, recipe.seed + o * 101);
          norm += amp;
          amp *= 0.5f;
          freq *= 2.f;
        }
        h += recipe.hills * sum / norm;
      }
      // The rise is in metres and heights are fractions of size.y: 10 degrees over 100 m climbs
      // about 17.6 m, or 0.88 of a 20 m terrain. Whatever passes 1 is cut to a plateau below.
      if (size.y > 0.f) h += slope * wz / size.y;
      heights[size_t(iz) * n + ix] = std::clamp(h, 0.f, 1.f);
    }
  MarkChanged();
}

// A grid that does not fit leaves the old heights and the version untouched.
void Terrain::SetHeights(int resolution, std::vector<float> h) {
  if (resolution < 2 || h.size() != size_t(resolution) * resolution) {
    Debug::LogWarning("Terrain.SetHeights: ", h.size(), " values do not make a ", resolution, " x ", resolution,
                      " grid; ignored");
    return;
  }
  // The finite test is needed because clamp lets NaN through.
  for (float& v : h) v = std::isfinite(v) ? std::clamp(v, 0.f, 1.f) : 0.f;
  heightmapResolution = resolution;
  heights = std::move(h);
  MarkChanged();
}

// Weights are stored as given; the queries normalise them and discount bad values.
void Terrain::SetAlphamaps(int resolution, std::vector<float> w) {
  size_t L = layers.size();
  size_t m = size_t(std::max(resolution, 1));
  if (L == 0) {
    alphamaps.clear();
    alphamapResolution = int(m);
    return;
  }
  if (w.size() != m * m * L) {
    if (!w.empty())
      Debug::LogWarning("Terrain.SetAlphamaps: ", w.size(), " weights do not fit ", m, " x ", m, " x ", L,
                        "; using layer 0 everywhere");
    w.assign(m * m * L, 0.f);
    for (size_t c = 0; c < m * m; ++c) w[c * L] = 1.f;
  }
  alphamapResolution = int(m);
  alphamaps = std::move(w);
  MarkChanged();
}

// The callers check that heights fits the resolution before asking.
float Terrain::HeightAt(int ix, int iz) const {
  int n = heightmapResolution;
  ix = std::clamp(ix, 0, n - 1);
  iz = std::clamp(iz, 0, n - 1);
  return heights[size_t(iz) * n + ix] * size.y;
}

float Terrain::SampleHeight(Vec3 p) const {
  int n = heightmapResolution;
  if (n < 2 || heights.size() != size_t(n) * n || size.x <= 0 || size.z <= 0) return 0.f;
  Vec3 o = transform()->position();
  float gx = std::clamp((p.x - o.x) / size.x, 0.f, 1.f) * (n - 1);
  float gz = std::clamp((p.z - o.z) / size.z, 0.f, 1.f) * (n - 1);
  // On the far edge gx is n - 1, so the min picks the last cell with a fraction of 1 instead of
  // reading past the grid: with 33 samples, cell 31.
  int ix = std::min(int(gx), n - 2), iz = std::min(int(gz), n - 2);
  float fx = gx - ix, fz = gz - iz;
  float h00 = HeightAt(ix, iz), h10 = HeightAt(ix + 1, iz), h01 = HeightAt(ix, iz + 1), h11 = HeightAt(ix + 1, iz + 1);
  // The cell's two triangles meet on the diagonal (ix+1, iz)-(ix, iz+1), as the collider's.
  if (fx + fz <= 1.f) return h00 + (h10 - h00) * fx + (h01 - h00) * fz;
  // The far triangle is measured back from its own corner h11. On the diagonal both formulas give
  // h10 * fx + h01 * fz, so the surface has no step there.
  return h11 + (h01 - h11) * (1.f - fx) + (h10 - h11) * (1.f - fz);
}

Vec3 Terrain::GetNormal(Vec3 p) const {
  int n = heightmapResolution;
  if (n < 2 || heights.size() != size_t(n) * n) return Vec3::up();
  float dx = size.x / (n - 1), dz = size.z / (n - 1);
  // Samples half a cell either side, so the slope is averaged across triangle edges. With 3.125 m
  // cells, a rise of 0.3125 m gives x = -0.1 before normalising.
  float hl = SampleHeight(p - Vec3{dx * 0.5f, 0, 0}), hr = SampleHeight(p + Vec3{dx * 0.5f, 0, 0});
  float hb = SampleHeight(p - Vec3{0, 0, dz * 0.5f}), hf = SampleHeight(p + Vec3{0, 0, dz * 0.5f});
  return Vec3{-(hr - hl) / dx, 1.f, -(hf - hb) / dz}.normalized();
}

// The result points at L consecutive floats inside alphamaps, so it must not be kept once that
// vector changes.
const float* Terrain::CellWeights(Vec3 p) const {
  size_t L = layers.size();
  int m = alphamapResolution;
  if (L == 0 || m < 1 || alphamaps.size() != size_t(m) * m * L || size.x <= 0 || size.z <= 0) return nullptr;
  Vec3 o = transform()->position();
  // Alphamaps hold cells, not corner samples, hence m and not m - 1: 30 m into 100 m with 16 cells
  // is 4.8, cell 4. The far edge gives 16 and is clamped to 15.
  int cx = std::clamp(int(std::floor((p.x - o.x) / size.x * m)), 0, m - 1);
  int cz = std::clamp(int(std::floor((p.z - o.z) / size.z * m)), 0, m - 1);
  return &alphamaps[(size_t(cz) * m + cx) * L];
}

namespace {
// A stored weight as the mix counts it: negative and non-finite values count as 0.
float Weight(float w) { return std::isfinite(w) ? std::max(w, 0.f) : 0.f; }
}  // namespace

std::vector<float> Terrain::GetTextureMix(Vec3 p) const {
  size_t L = layers.size();
  std::vector<float> mix(L, 0.f);
  if (L == 0) return mix;
  const float* w = CellWeights(p);
  if (!w) {
    mix[0] = 1.f;
    return mix;
  }
  float sum = 0.f;
  for (size_t l = 0; l < L; ++l) {
    mix[l] = Weight(w[l]);
    sum += mix[l];
  }
  // A cell without any positive weight counts as all layer 0, which also avoids dividing by zero.
  if (sum <= 0.f) {
    mix.assign(L, 0.f);
    mix[0] = 1.f;
  } else {
    for (float& v : mix) v /= sum;
  }
  return mix;
}

float Terrain::GetTextureWeight(Vec3 p, size_t layer) const {
  size_t L = layers.size();
  if (layer >= L) return 0.f;
  // A wheel asks for each layer in turn at the same point: the cell and its sum are kept from
  // the last question while the point, the terrain's place and its data are the same.
  WeightMemo& m = weightMemo_;
  const Vec3 origin = transform()->position();
  // The data pointer and size catch a replaced alphamaps vector, but weights edited in place, or a
  // changed terrain size, are noticed only through MarkChanged. A fresh memo has 0 layers and L is
  // at least 1 here, so the first query always fills it.
  if (!(m.point == p && m.origin == origin && m.version == version_ && m.layers == L &&
        m.resolution == alphamapResolution && m.data == alphamaps.data() && m.size == alphamaps.size())) {
    m = WeightMemo{p, origin, version_, L, alphamapResolution, alphamaps.data(), alphamaps.size(),
                   CellWeights(p), 0.f};
    if (m.cell)
      for (size_t l = 0; l < L; ++l) m.sum += Weight(m.cell[l]);  // in layer order, as GetTextureMix sums
  }
  // A null cell is remembered too, with sum 0, and gives the same layer 0 answer as GetTextureMix.
  if (!m.cell || m.sum <= 0.f) return layer == 0 ? 1.f : 0.f;
  return Weight(m.cell[layer]) / m.sum;
}

}  // namespace eng

using namespace eng;
ENG_REGISTER(TerrainLayer) {
  r.field("name", &TerrainLayer::name).field("texture", &TerrainLayer::texture).field("tileSize", &TerrainLayer::tileSize)
      .field("normalMap", &TerrainLayer::normalMap);
}
ENG_REGISTER(TerrainRecipe) {
  r.field("seed", &TerrainRecipe::seed)
      .field("base", &TerrainRecipe::base)
      .field("hills", &TerrainRecipe::hills)
      .field("featureSize", &TerrainRecipe::featureSize)
      .field("octaves", &TerrainRecipe::octaves)
      .field("slopeDegrees", &TerrainRecipe::slopeDegrees);
}
// These strings are the keys a scene file uses, such as "heights" and "recipe", so renaming one
// cuts off existing scenes.
ENG_REGISTER(Terrain) {
  r.field("heightmapResolution", &Terrain::heightmapResolution)
      .field("size", &Terrain::size)
      .field("heights", &Terrain::heights)
      .field("alphamapResolution", &Terrain::alphamapResolution)
      .field("layers", &Terrain::layers)
      .field("alphamaps", &Terrain::alphamaps)
      .field("recipe", &Terrain::recipe)
      .op("Generate", &Terrain::Generate);
}
ENG_REGISTER(TerrainCollider) { r.base<Collider>(); }
