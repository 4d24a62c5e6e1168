// The glTF model reader: any bytes as a .gltf or .glb file (binary when they start with "glTF"),
// in a data folder that links the game's models and textures, so relative buffer and image URIs
// resolve as in the game and URIs that leave the folder are met. A refused file always says why;
// an accepted one is turned into the renderer's meshes and materials as a prefab would use it.
#include <filesystem>
#include <string>

#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/ModelAssets.h"
#include "engine/res/ModelFile.h"
#include "fuzz/targets/FuzzSupport.h"

namespace {
namespace fs = std::filesystem;

void FillDataDir(const fs::path& game, const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir / "models", ec);
  fuzz::LinkEntries(game, dir, {"textures"});
  // The game's models beside the input, so a URI naming one of their buffers finds it.
  if (fs::exists(game / "models"))
    for (const auto& e : fs::directory_iterator(game / "models", ec))
      fs::create_symlink(e.path(), dir / "models" / e.path().filename(), ec);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::DataFolderOnce(FillDataDir);
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::string error;
  auto model = eng::res::ReadModel(bytes, "models/fuzz_input.gltf", error);
  if (!model) {
    if (error.empty()) __builtin_trap();  // refused without a reason
    return 0;
  }
  // What an accepted file promises: every index inside its vertex array, every reference valid.
  for (size_t i = 0; i < model->nodes.size(); ++i) {
    const auto& n = model->nodes[i];
    if (n.mesh < 0) continue;
    if (static_cast<size_t>(n.mesh) >= model->meshes.size()) __builtin_trap();
    for (const auto& p : model->meshes[static_cast<size_t>(n.mesh)].primitives)
      for (uint32_t k : p.indices)
        if (k >= p.positions.size()) __builtin_trap();
    auto mesh = eng::BuildModelMesh(*model, static_cast<int>(i), -1);
    if (!mesh || !mesh->Valid()) __builtin_trap();
  }
  for (int r : model->roots)
    if (r < 0 || static_cast<size_t>(r) >= model->nodes.size()) __builtin_trap();
  fuzz::QuietLog();
  return 0;
}
