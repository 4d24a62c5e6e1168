// The mud patch's one application (nearest corner, its seam copies, rut and ridge, index refresh
// and bounds) on the in-game patch (77 x 77 vertices, 0.25 m apart, as level 1's MudPatch0),
// against one plain pass that reads every vertex of the same patch, in the same run; and the
// cost that remains after it: the renderer re-uploading the changed mesh (every vertex
// interleaved again and written to its GL buffer), timed the same way when a display is there
// (xvfb-run: a hidden GL window); without one the upload is left out and says so.
#include "bench/AllocCounter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
// The renderer's own upload step, called directly so that no drawing is timed with it.
#include "engine/render/GLBackend.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "engine/render/Window.h"
#include "game/ground/VertexEditer.h"

using namespace eng;

namespace {

// 76 x 76 cells, 0.25 m apart (19 m square), with normals, UVs and triangles like the level's
// patch, so the upload moves as many bytes as in the game.
constexpr int kCells = 76;
std::shared_ptr<Mesh> PatchGrid() {
  const float step = 0.25f, x0 = -0.5f * kCells * step;
  std::vector<Vec3> v, n;
  std::vector<Vec2> uv;
  std::vector<int> tris;
  for (int z = 0; z <= kCells; ++z)
    for (int x = 0; x <= kCells; ++x) {
      v.push_back({x0 + x * step, 0.f, x0 + z * step});
      n.push_back(Vec3::up());
      uv.push_back({float(x) / kCells, float(z) / kCells});
    }
  const int row = kCells + 1;
  for (int z = 0; z < kCells; ++z)
    for (int x = 0; x < kCells; ++x) {
      const int a = z * row + x;
      tris.insert(tris.end(), {a, a + row, a + 1, a + 1, a + row, a + row + 1});
    }
  auto m = std::make_shared<Mesh>();
  m->SetVertices(std::move(v));
  m->SetNormals(std::move(n));
  m->SetUVs(std::move(uv));
  m->SetTriangles(std::move(tris));
  return m;
}

bool g_windowed = false;

struct Patch {
  VertexEditer* mud = nullptr;
  Transform* wheel = nullptr;
  int pass = 0;
  Patch() {
    Engine::Reset();
    GameObject* go = GameObject::Create("Patch");
    go->tag = "Wheel";
    go->AddComponent<MeshFilter>()->mesh = PatchGrid();
    mud = go->AddComponent<VertexEditer>();
    wheel = GameObject::Create("Wheel")->transform();
    Engine::Get().Frame(1.f / 60);
  }
  // A wheel rolling across the patch, one application a call.
  void Apply() {
    const float t = float(pass++ % 200) / 200.f;
    wheel->SetPosition({-8.f + 16.f * t, 0.45f, -6.f + 12.f * t});
    mud->ApplyMud(wheel, 40.f, 0.3f, 0.55f);
  }
  // What the renderer does with the changed mesh before its next draw.
  void Upload() { MeshGpuAccess::Prepare(*mud->gameObject()->GetComponent<MeshFilter>()->mesh); }
  float Sweep() const {
    float s = 0.f;
    for (const Vec3& v : mud->vertices) s += v.y;
    return s;
  }
};

double g_applyNs = 0, g_sweepNs = 0, g_uploadNs = 0, g_allocs = 0;

template <class F> double TimeNs(F&& f, int n) {
  const auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) f();
  return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - t0).count() / n;
}

void BM_ApplyMud(benchmark::State& st) {
  Patch p;
  for (auto _ : st) p.Apply();
}
BENCHMARK(BM_ApplyMud);

void BM_PlainSweep(benchmark::State& st) {
  Patch p;
  for (auto _ : st) benchmark::DoNotOptimize(p.Sweep());
}
BENCHMARK(BM_PlainSweep);

}  // namespace

int main(int argc, char** argv) {
  SetLogEcho(false);
  const char* d = std::getenv("DISPLAY");
  g_windowed = d && *d && Window::Open(320, 240, "mud bench", false);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();

  Patch p;
  for (int i = 0; i < 20; ++i) p.Apply();  // warm
  if (g_windowed) p.Upload();  // the buffers exist before the timing, as in a running level
  std::vector<double> ra, rs, ru;
  volatile float sink = 0.f;
  for (int round = 0; round < 7; ++round) {
    ra.push_back(TimeNs([&] { p.Apply(); }, 200));
    rs.push_back(TimeNs([&] { sink = sink + p.Sweep(); }, 200));
    // Application and upload together, less the application's own median so far: the upload of
    // a mesh that really changed (an unchanged one is not uploaded at all).
    if (g_windowed) ru.push_back(TimeNs([&] { p.Apply(); p.Upload(); }, 200));
  }
  std::sort(ra.begin(), ra.end());
  std::sort(rs.begin(), rs.end());
  std::sort(ru.begin(), ru.end());
  g_applyNs = ra[ra.size() / 2];
  g_sweepNs = rs[rs.size() / 2];
  if (g_windowed) g_uploadNs = std::max(0.0, ru[ru.size() / 2] - g_applyNs);
  const int n = 500;
  const long long a0 = bench::Allocs();
  for (int i = 0; i < n; ++i) p.Apply();
  g_allocs = double(bench::Allocs() - a0) / n;
  std::printf("%zu vertices: ApplyMud %.0f ns, plain sweep %.0f ns\n", p.mud->vertices.size(), g_applyNs, g_sweepNs);
  if (g_windowed) std::printf("upload after an application: %.0f ns\n", g_uploadNs);
  else std::printf("upload not measured: no display (run under xvfb-run for it)\n");
  std::printf("FIGURE mud_apply_vs_sweep %.3f\n", g_applyNs / g_sweepNs);
  if (g_windowed) std::printf("FIGURE mud_upload_vs_sweep %.3f\n", g_uploadNs / g_sweepNs);
  std::printf("FIGURE mud_allocs_per_apply %.2f\n", g_allocs);
  benchmark::Shutdown();
  Window::Close();
  return 0;
}
