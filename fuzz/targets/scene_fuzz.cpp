// The scene and prefab loader: any bytes as a scene, prefab or designer-asset file, in a data
// folder that otherwise holds the game's own files (so prefab instances and asset references
// resolve as in the game), and the same bytes as a level's mesh buffer file. A refused file
// always says why.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/TypeRegistry.h"
#include "engine/render/Mesh.h"
#include "engine/render/MeshBuffer.h"
#include "engine/res/Resources.h"
#include "engine/res/SceneFile.h"
#include "fuzz/targets/FuzzSupport.h"

namespace {
namespace fs = std::filesystem;

const char* kInput = "fuzz_input.json";
const char* kBuffer = "fuzz_input.bin";

// The scratch folder mirrors the game's data folder by links; only the input file is ours.
void FillDataDir(const fs::path& game, const fs::path& dir) {
  fuzz::LinkEntries(game, dir, {"prefabs", "TRKAssets", "scenes", "textures", "sounds", "build.json", "lang.xml"});
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& dir = fuzz::DataFolderOnce(FillDataDir);
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (!fuzz::WriteFile(dir + "/" + kInput, text)) return 0;

  // As a mesh buffer: one of its first meshes (picked by the input's length), built or refused
  // with a reason.
  if (fuzz::WriteFile(dir + "/" + kBuffer, text)) {
    std::string why;
    if (!eng::LoadMeshBuffer(kBuffer, static_cast<long long>(size % 3), why) && why.empty()) __builtin_trap();
  }

  // As scene-check reads it (scene or prefab, by its shape).
  (void)eng::res::CheckFile(kInput);

  // As the game builds a scene from it.
  std::vector<std::string> errors;
  std::unique_ptr<eng::Scene> scene = eng::res::BuildSceneFromText(text, kInput, errors);
  if (!scene && errors.empty()) __builtin_trap();  // refused without a reason
  scene.reset();

  // As the game loads a designer asset from it, as one of the two asset types (picked by the
  // input's length, so every input always meets the same one and the fuzzer reaches both): one
  // asset read a run instead of two, as parsing is most of a run's cost.
  const char* type = size % 2 ? "TRK_GroundMaterials" : "TRK_Settings";
  eng::Resources::ClearCache();
  if (const eng::TypeInfo* t = eng::TypeRegistry::Find(type)) (void)eng::Resources::LoadAsset("fuzz_input", *t);
  eng::Resources::ClearCache();
  fuzz::QuietLog();
  return 0;
}
