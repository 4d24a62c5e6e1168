// Models: what it costs to load every model level 2 uses, and the sizes the issue budgets.
//   FIGURE model_load_ms <t>      every model file level 2 and its prefabs name, read and checked,
//                                 and every node they draw turned into a mesh and a material
//                                 (headless, nothing cached between rounds)
//   FIGURE model_load_vs_tinygltf <x>  the same files read by tinygltf alone (no checks, no
//                                 conversion): the reader's overhead over the library under it
//   FIGURE truck_triangles <n>    triangles the truck prefab draws (its six wheels included)
//   FIGURE data_megabytes <n>     the data folder
#include <benchmark/benchmark.h>
#include <tiny_gltf.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/ModelAssets.h"
#include "engine/render/Render.h"
#include "engine/res/ModelFile.h"
#include "engine/res/Resources.h"
#include "engine/res/SceneFile.h"

using namespace eng;
namespace fs = std::filesystem;

namespace {

// Every "models/..." string in a scene or prefab file and in the prefabs it places, by name.
void CollectRefs(const json& j, std::set<std::string>& refs, std::set<std::string>& prefabs) {
  if (j.is_string()) {
    const std::string& s = j.get_ref<const std::string&>();
    if (res::IsModelRef(s) && s.find('#') != std::string::npos) refs.insert(s);  // not texture names
  } else if (j.is_object()) {
    if (auto p = j.find("prefab"); p != j.end() && p->is_string() && prefabs.insert(p->get<std::string>()).second) {
      auto text = Resources::ReadText(p->get<std::string>() + ".json", true);
      std::string err;
      if (text)
        if (auto doc = Resources::ParseJson(*text, "", err)) CollectRefs(*doc, refs, prefabs);
    }
    for (const auto& [k, v] : j.items()) CollectRefs(v, refs, prefabs);
  } else if (j.is_array()) {
    for (const auto& v : j) CollectRefs(v, refs, prefabs);
  }
}

std::set<std::string> g_refs, g_files;

// The data folder: $TRUCK_DATA, else the checkout's data/ this program was built from.
std::string DataFolder() {
  const char* env = std::getenv("TRUCK_DATA");
  return env && *env ? env : BENCH_DATA_DIR;
}

void Gather() {
  Resources::SetDataDir(DataFolder());
  auto text = Resources::ReadText("scenes/Level2.json");
  std::string err;
  auto doc = Resources::ParseJson(*text, "scenes/Level2.json", err);
  std::set<std::string> prefabs;
  CollectRefs(*doc, g_refs, prefabs);
  for (const std::string& r : g_refs) g_files.insert(res::SplitModelRef(r).path);
}

void ClearAll() {
  res::ClearModelCache();
  Mesh::ClearCache();
  Material::ClearCache();
}

void BM_LoadLevel2Models(benchmark::State& state) {
  size_t meshes = 0;
  for (auto _ : state) {
    ClearAll();
    for (const std::string& r : g_refs) {
      auto m = Mesh::Load(r);
      auto mat = Material::Load(r);
      meshes += m && mat;
    }
  }
  if (meshes != g_refs.size() * size_t(state.iterations())) state.SkipWithError("a model did not load");
  state.counters["files"] = double(g_files.size());
  state.counters["nodes"] = double(g_refs.size());
}
BENCHMARK(BM_LoadLevel2Models)->Unit(benchmark::kMillisecond);

bool NoImages(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int, void*) {
  return true;
}

void BM_TinyGltfAlone(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::string& f : g_files) {
      tinygltf::TinyGLTF loader;
      loader.SetImageLoader(NoImages, nullptr);
      tinygltf::Model model;
      std::string err, warn;
      if (!loader.LoadBinaryFromFile(&model, &err, &warn, Resources::PathOf(f + ".glb")))
        state.SkipWithError(("tinygltf refused " + f).c_str());
      benchmark::DoNotOptimize(model.meshes.size());
    }
  }
}
BENCHMARK(BM_TinyGltfAlone)->Unit(benchmark::kMillisecond);

class FigureReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.benchmark_name() == "BM_LoadLevel2Models") ours = r.GetAdjustedCPUTime();
      if (r.benchmark_name() == "BM_TinyGltfAlone") peer = r.GetAdjustedCPUTime();
    }
  }
  double ours = 0, peer = 0;
};

// The truck's own triangles (every mesh under the prefab but the crew's figures) and the crew's.
struct Triangles {
  size_t truck = 0, crew = 0;
};
Triangles TruckTriangles() {
  Engine::Reset();
  ClearAll();
  Triangles t;
  GameObject* truck = res::InstantiatePrefab("prefabs/Truck");
  if (truck)
    for (MeshFilter* f : truck->GetComponentsInChildren<MeshFilter>(true))
      if (f->mesh) {
        const bool crew = f->mesh->name.rfind("models/Fesk", 0) == 0 || f->mesh->name.rfind("models/Kivro", 0) == 0;
        (crew ? t.crew : t.truck) += f->mesh->triangles().size() / 3;
      }
  return t;
}

double DataMegabytes() {
  uintmax_t bytes = 0;
  for (const auto& e : fs::recursive_directory_iterator(DataFolder()))
    if (e.is_regular_file()) bytes += e.file_size();
  return double(bytes) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  SetLogEcho(false);
  Gather();
  std::printf("level 2 draws %zu model nodes from %zu files\n", g_refs.size(), g_files.size());
  benchmark::Initialize(&argc, argv);
  FigureReporter rep;
  benchmark::RunSpecifiedBenchmarks(&rep);
  std::printf("FIGURE model_load_ms %.1f\n", rep.ours);
  std::printf("FIGURE model_load_vs_tinygltf %.2f\n", rep.peer > 0 ? rep.ours / rep.peer : 0.0);
  const Triangles tri = TruckTriangles();
  std::printf("the crew in the cab: %zu triangles more\n", tri.crew);
  std::printf("FIGURE truck_triangles %zu\n", tri.truck);
  std::printf("FIGURE data_megabytes %.1f\n", DataMegabytes());
  return 0;
}
