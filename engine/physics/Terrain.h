#pragma once
// Terrain: a heightfield with texture layers. The object's position is the terrain's corner
// (minimum x and z, height 0); the terrain spans [0, size.x] along X and [0, size.z] along Z from
// there and rises to size.y. The object's rotation and scale are not used.
//
// Data, all public so the renderer can draw it:
//   heightmapResolution  N samples per side (N >= 2); sample (ix, iz) sits at
//                        position + (ix * size.x / (N-1), h * size.y, iz * size.z / (N-1))
//   heights              N*N values 0..1, row-major by z: heights[iz * N + ix]
//   alphamapResolution   M cells per side; cell (cx, cz) covers x in [cx, cx+1) * size.x / M
//   layers               texture layers (splat layers), in order
//   alphamaps            M*M*L weights, heights-like order: alphamaps[(cz * M + cx) * L + l]
// Each grid cell is two triangles split along the diagonal from (ix+1, iz) to (ix, iz+1); the
// collider and SampleHeight use the same triangles, so bodies rest exactly at SampleHeight.
//
// From a scene file, either give "heights" (and "alphamaps") explicitly, or leave them empty and
// give a "recipe": heights are then generated from it when the component wakes. Without alphamaps
// every cell is all layer 0. After changing data from code call SetHeights / SetAlphamaps (or
// MarkChanged); the collider rebuilds at the next step.
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/math/Vec3.h"

namespace eng {

struct TerrainLayer {
  std::string name;
  std::string texture;  // texture resource name
  float tileSize = 10.f;  // metres one texture repeat covers
  // Tangent-space normal map of the texture; empty: "<texture>_normal" when the data folder has
  // it, else flat. The texture's alpha, where under one, is its surface height for the blend.
  std::string normalMap = {};
};

// Procedural heights: base + rolling hills from smooth value noise, and an optional constant
// slope (rising along +Z by slopeDegrees).
struct TerrainRecipe {
  int seed = 1;
  float base = 0.1f;         // 0..1 of size.y everywhere
  float hills = 0.f;         // 0..1 amplitude of the hills
  float featureSize = 40.f;  // metres between hill tops, roughly
  int octaves = 3;
  float slopeDegrees = 0.f;
};

class Terrain : public Component {
 public:
  int heightmapResolution = 33;
  Vec3 size{100.f, 20.f, 100.f};
  std::vector<float> heights;
  int alphamapResolution = 16;
  std::vector<TerrainLayer> layers;
  std::vector<float> alphamaps;
  TerrainRecipe recipe;

  // The first enabled terrain of the loaded scenes (null when none).
  static Terrain* activeTerrain();
  static const std::vector<Terrain*>& activeTerrains();

  // Height of the surface under worldPos in metres above the terrain object's y (clamped to the
  // terrain's edges). World height = transform()->position().y + SampleHeight(p).
  float SampleHeight(Vec3 worldPos) const;
  // Unit surface normal under worldPos.
  Vec3 GetNormal(Vec3 worldPos) const;
  // Weights of each layer at the alphamap cell under worldPos (clamped to the edges), summing to
  // 1; empty when the terrain has no layers.
  std::vector<float> GetTextureMix(Vec3 worldPos) const;
  // GetTextureMix(worldPos)[layer] without building the list (0 past the last layer): for queries
  // made every step, which must not allocate.
  float GetTextureWeight(Vec3 worldPos, size_t layer) const;

  void SetHeights(int resolution, std::vector<float> h);
  void SetAlphamaps(int resolution, std::vector<float> weights);
  // Heights from `recipe` (and all-layer-0 alphamaps when none are set).
  void Generate();
  void MarkChanged() { ++version_; }
  unsigned version() const { return version_; }

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  float HeightAt(int ix, int iz) const;  // clamped sample, metres
  // The raw weights of the alphamap cell under worldPos; null when the alphamaps do not fit the
  // layers (then the mix is all layer 0).
  const float* CellWeights(Vec3 worldPos) const;
  unsigned version_ = 1;
  // GetTextureWeight's last cell (see there).
  struct WeightMemo {
    Vec3 point, origin;
    unsigned version = 0;
    size_t layers = 0;
    int resolution = 0;
    const float* data = nullptr;
    size_t size = 0;
    const float* cell = nullptr;
    float sum = 0.f;
  };
  mutable WeightMemo weightMemo_;
};

// Collides with the Terrain on the same object (a Bullet heightfield).
class TerrainCollider : public Collider {};

}  // namespace eng
