// The levels' fords, as the game loads them: wherever a ford's water mesh ends, the bank stands
// over the water there (or the river's next stretch of water goes on from it), so the ground hides
// the mesh's edge and the water meets the banks along the line where they dip under it, not along
// the straight edge of a rectangle of water.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/sim/ScriptRunner.h"
#include "engine/core/GameObject.h"
#include "engine/physics/Terrain.h"
#include "engine/render/Renderer.h"
#include "game/ground/VertexEditWater.h"

namespace {

using namespace eng;

TEST(WaterEdges, EveryFordEndsUnderItsBanks) {
  for (const char* level : {"Level1", "Level2", "Level3"}) {
    SCOPED_TRACE(level);
    std::ostringstream out, err;
    sim::ScriptRunner run(out, err);
    sim::Options options;
    options.dataDir = TRUCK_DATA_DIR;
    ASSERT_TRUE(run.Setup(options)) << err.str();
    ASSERT_EQ(run.RunText(std::string("load ") + level + "\nframes 1\n"), 0) << err.str();
    Terrain* ground = Terrain::activeTerrain();
    ASSERT_NE(ground, nullptr);
    // The other water surfaces' boxes: a rim edge where one goes on from the ford is no shore.
    std::vector<std::pair<const Renderer*, Bounds>> others;
    for (Renderer* r : FindObjectsOfType<Renderer>(true))
      if (r->gameObject()->CompareTag("Water") && !r->GetComponent<VertexEditWater>()) others.push_back({r, r->bounds()});
    auto continued = [&](Vec3 p) {
      for (const auto& [r, b] : others)
        if (std::fabs(p.x - b.center.x) <= b.extents.x + 0.05f && std::fabs(p.z - b.center.z) <= b.extents.z + 0.05f &&
            std::fabs(p.y - b.center.y) <= b.extents.y + 0.05f)
          return true;
      return false;
    };
    int fords = 0;
    for (VertexEditWater* water : FindObjectsOfType<VertexEditWater>(true)) {
      auto* filter = water->GetComponent<MeshFilter>();
      ASSERT_TRUE(filter && filter->mesh);
      const Mesh& mesh = *filter->mesh;
      ++fords;
      // The mesh's rim: the edges only one triangle has.
      std::map<std::pair<int, int>, int> edges;
      const auto& t = mesh.triangles();
      for (size_t i = 0; i + 2 < t.size(); i += 3)
        for (int k = 0; k < 3; ++k) {
          int a = t[i + k], b = t[i + (k + 1) % 3];
          ++edges[{std::min(a, b), std::max(a, b)}];
        }
      const Transform* tr = water->transform();
      const float surface = tr->position().y;
      int rim = 0, low = 0;
      float worst = 1e9f;
      for (const auto& [e, n] : edges) {
        if (n != 1) continue;
        ++rim;
        const Vec3 mid = tr->TransformPoint((mesh.vertices()[size_t(e.first)] + mesh.vertices()[size_t(e.second)]) * 0.5f);
        const float bank = ground->transform()->position().y + ground->SampleHeight(mid) - surface;
        if (bank >= 0.05f || continued(mid)) continue;
        worst = std::min(worst, bank);
        ++low;
      }
      EXPECT_GT(rim, 0);
      EXPECT_EQ(low, 0) << water->gameObject()->name << ": " << low << " of its " << rim
                        << " rim edges lie over ground under the water (lowest bank " << worst << " m over it)";
    }
    EXPECT_GE(fords, 1);
  }
}

}  // namespace
