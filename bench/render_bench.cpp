// Render submission cost: one frame of a scene with 500 meshes (mixed shaders, some blended, a
// line and a particle system), and heap allocations per steady frame.
// Uses a hidden GL window when a display is there (xvfb-run), else the headless path (culling and
// the about-to-draw calls only); the mode is printed with the figures.
// The UI half of the frame (100 elements) joins once engine/ui draws.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "bench/AllocCounter.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Render.h"

using namespace eng;

namespace {

class Spinner : public Component {
 public:
  void OnWillRenderObject() override { ++seen; }
  int seen = 0;
};

bool g_windowed = false;

void BuildScene() {
  Engine::Reset();
  RenderSystem::Install();
  GameObject* cam = GameObject::Create("Main Camera");
  cam->tag = "MainCamera";
  cam->transform()->SetPosition({0, 12, -40});
  cam->transform()->SetEulerAngles({15, 0, 0});
  cam->AddComponent<Camera>()->farClipPlane = 300;
  GameObject::Create("Sun")->AddComponent<Light>()->transform()->SetEulerAngles({50, 30, 0});
  RenderSettings::fog = true;
  RenderSettings::fogEndDistance = 200;

  std::shared_ptr<Material> mats[4];
  mats[0] = std::make_shared<Material>(Shader::Find("Standard"));
  mats[0]->SetMainTexture(Texture::Load("builtin:dirt"));
  mats[1] = std::make_shared<Material>(Shader::Find("Blend 2 Textures"));
  mats[1]->SetTexture("_MainTex", Texture::Load("builtin:tyre"));
  mats[1]->SetTexture("_BlendTex", Texture::Load("builtin:tyre_muddy"));
  mats[2] = std::make_shared<Material>(Shader::Find("Snow"));
  mats[3] = std::make_shared<Material>(Shader::Find("Transparent/Diffuse"));
  mats[3]->SetColor(Color{0.3f, 0.6f, 1.f, 0.5f});
  const char* meshes[3] = {"builtin:cube", "builtin:sphere", "builtin:cylinder"};
  for (int i = 0; i < 500; ++i) {
    GameObject* go = GameObject::Create("Mesh");
    go->transform()->SetPosition({static_cast<float>(i % 25) * 3.f - 36.f, 0, static_cast<float>(i / 25) * 3.f});
    go->AddComponent<MeshFilter>()->mesh = Mesh::Load(meshes[i % 3]);
    go->AddComponent<MeshRenderer>()->SetSharedMaterial(mats[i % 4]);
    if (i % 10 == 0) go->AddComponent<Spinner>();
  }
  GameObject* cable = GameObject::Create("Cable");
  auto* line = cable->AddComponent<LineRenderer>();
  line->SetPositionCount(2);
  line->SetPosition(0, {-5, 1, 0});
  line->SetPosition(1, {5, 3, 20});
  GameObject* smoke = GameObject::Create("Smoke");
  auto* ps = smoke->AddComponent<ParticleSystem>();
  ps->emission.rateOverTime = 50;
  ps->maxParticles = 100;
  // Fill the particle pool so steady frames do not grow it.
  for (int i = 0; i < 240; ++i) Engine::Get().Frame(1.f / 60);
}

void BM_RenderFrame(benchmark::State& state) {
  BuildScene();
  for (auto _ : state) {
    Engine::Get().Frame(1.f / 60);
    if (g_windowed) {
      state.PauseTiming();
      Window::Swap();
      state.ResumeTiming();
    }
  }
  state.counters["draws"] = RenderSystem::Get()->stats().drawCalls;
  state.counters["visible"] = RenderSystem::Get()->stats().visible;
}
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMicrosecond);

class FigureReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs)
      if (r.benchmark_name() == "BM_RenderFrame") frameUs = r.GetAdjustedCPUTime();
  }
  double frameUs = 0;
};

}  // namespace

int main(int argc, char** argv) {
  SetLogEcho(false);
  const char* d = std::getenv("DISPLAY");
  g_windowed = d && *d && Window::Open(1280, 720, "render bench", false);
  if (g_windowed) Window::SetVSync(false);
  benchmark::Initialize(&argc, argv);
  FigureReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);

  // Allocations over steady frames (after warm-up, so caches and pools are full).
  BuildScene();
  for (int i = 0; i < 30; ++i) {
    Engine::Get().Frame(1.f / 60);
    if (g_windowed) Window::Swap();
  }
  const int frames = 200;
  long long before = bench::Allocs();
  for (int i = 0; i < frames; ++i) {
    Engine::Get().Frame(1.f / 60);
    if (g_windowed) Window::Swap();
  }
  double allocs = static_cast<double>(bench::Allocs() - before) / frames;
  // The render pass on its own (the rest of the frame belongs to the core loop).
  before = bench::Allocs();
  for (int i = 0; i < frames; ++i) RenderSystem::Get()->Render();
  double renderAllocs = static_cast<double>(bench::Allocs() - before) / frames;
  std::printf("render pass alone: %.2f allocations per frame\n", renderAllocs);
  std::printf("mode %s\n", g_windowed ? "window (GL)" : "headless (no display: culling only)");
  std::printf("FIGURE render_frame_us %.1f\n", rep.frameUs);
  std::printf("FIGURE render_allocs_per_frame %.2f\n", allocs);
  Window::Close();
  return 0;
}
