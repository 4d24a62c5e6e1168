// The mud patch's one application (nearest corner, its seam copies, rut and ridge, upload and
// bounds) on a 129 x 129 patch cut into tiles with seam copies, against one plain pass that reads
// every vertex of the same patch, in the same run.
#include "bench/AllocCounter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Mesh.h"
#include "engine/render/Renderer.h"
#include "game/ground/VertexEditer.h"

using namespace eng;

namespace {

// 128 x 128 cells, 0.08 m apart, in tiles of 32 cells along X: 129 rows of 129 columns plus the
// three seam columns kept twice.
std::shared_ptr<Mesh> TiledGrid() {
  const int cells = 128, tile = 32;
  const float step = 0.08f, x0 = -0.5f * cells * step;
  std::vector<Vec3> v;
  for (int c0 = 0; c0 < cells; c0 += tile)
    for (int z = 0; z <= cells; ++z)
      for (int x = c0; x <= c0 + tile; ++x) v.push_back({x0 + x * step, 0.f, x0 + z * step});
  auto m = std::make_shared<Mesh>();
  m->SetVertices(std::move(v));
  return m;
}

struct Patch {
  VertexEditer* mud = nullptr;
  Transform* wheel = nullptr;
  int pass = 0;
  Patch() {
    Engine::Reset();
    GameObject* go = GameObject::Create("Patch");
    go->tag = "Wheel";
    go->AddComponent<MeshFilter>()->mesh = TiledGrid();
    mud = go->AddComponent<VertexEditer>();
    wheel = GameObject::Create("Wheel")->transform();
    Engine::Get().Frame(1.f / 60);
  }
  // A wheel rolling across the patch, one application a call.
  void Apply() {
    const float t = float(pass++ % 200) / 200.f;
    wheel->SetPosition({-4.f + 8.f * t, 0.45f, -3.f + 6.f * t});
    mud->ApplyMud(wheel, 40.f, 0.3f, 0.55f);
  }
  float Sweep() const {
    float s = 0.f;
    for (const Vec3& v : mud->vertices) s += v.y;
    return s;
  }
};

double g_applyNs = 0, g_sweepNs = 0, g_allocs = 0;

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
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();

  Patch p;
  for (int i = 0; i < 20; ++i) p.Apply();  // warm
  std::vector<double> ra, rs;
  volatile float sink = 0.f;
  for (int round = 0; round < 7; ++round) {
    ra.push_back(TimeNs([&] { p.Apply(); }, 200));
    rs.push_back(TimeNs([&] { sink = sink + p.Sweep(); }, 200));
  }
  std::sort(ra.begin(), ra.end());
  std::sort(rs.begin(), rs.end());
  g_applyNs = ra[ra.size() / 2];
  g_sweepNs = rs[rs.size() / 2];
  const int n = 500;
  const long long a0 = bench::Allocs();
  for (int i = 0; i < n; ++i) p.Apply();
  g_allocs = double(bench::Allocs() - a0) / n;
  std::printf("%zu vertices: ApplyMud %.0f ns, plain sweep %.0f ns\n", p.mud->vertices.size(), g_applyNs, g_sweepNs);
  std::printf("FIGURE mud_apply_vs_sweep %.3f\n", g_applyNs / g_sweepNs);
  std::printf("FIGURE mud_allocs_per_apply %.2f\n", g_allocs);
  benchmark::Shutdown();
  return 0;
}
