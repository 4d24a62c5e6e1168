#pragma once
// Tufts of grass and small plants on the terrain's grass layer near the camera: one instanced
// draw of a generated tuft (three crossed cards with blades cut out of a generated texture),
// placed on a fixed world grid so they do not crawl as the camera moves, thinning out with
// distance, and pressed down and aside where a wheel stands on them.
#include <vector>

#include "engine/core/Handle.h"
#include "engine/math/Mat4.h"
#include "engine/math/Vec3.h"

namespace eng {

class Camera;
class Terrain;
class WheelCollider;
struct FrameUniforms;

class GrassField {
 public:
  // Metres from the camera the tufts reach at a quality level (0: none).
  static float Reach(int quality);
  // Side of one grid cell (metres); each cell holds at most one tuft.
  static constexpr float kCell = 0.45f;
  // Most wheels that bend the grass at once.
  static constexpr int kBendPoints = 8;

  // The tufts round `centre` out to `reach` on the grass layers of the terrains (world matrices,
  // each a yaw and a scale at a ground point). Public for tests; Draw keeps them between frames.
  static void Place(const std::vector<Terrain*>& terrains, Vec3 centre, float reach, std::vector<Mat4>& out);
  // True for a terrain layer whose name or texture says grass.
  static bool IsGrassLayer(const Terrain& t, size_t layer);

  void Draw(const Camera& cam, const FrameUniforms& u);
  int tuftCount() const { return static_cast<int>(tufts_.size()); }

 private:
  std::vector<Mat4> tufts_;
  Vec3 placedAt_;
  float placedReach_ = -1;
  unsigned placedVersion_ = 0;
  std::vector<Ref<WheelCollider>> wheels_;
  float wheelsFoundAt_ = -1e9f;
};

}  // namespace eng
