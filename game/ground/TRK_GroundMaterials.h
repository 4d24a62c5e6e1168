#pragma once
// The ground-material table: a designer asset in data/TRKAssets/TRK_GroundMaterials.json, loaded
// once (Instance()). Each row ties a physics material (compared by identity) to tyre grip, the
// wheel's damping rate, a particle template and a ground sound. A row whose forwardStiffness is
// below 1 is mud.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/TypeRegistry.h"
#include "engine/physics/PhysicMaterial.h"
#include "engine/res/Resources.h"

#include "engine/audio/AudioClip.h"

struct GroundMaterialFrictions {
  std::shared_ptr<eng::PhysicMaterial> groundMaterial;
  float forwardStiffness = 1.f;
  float sidewaysStiffness = 1.f;
  float slip = 0.25f;   // slip above which this ground's particles emit
  float damp = 1.f;     // wheel damping rate on this ground
  std::string groundParticles;  // prefab path of a particle-system template ("" for none)
  std::shared_ptr<eng::AudioClip> groundSound;
};

class TRK_GroundMaterials {
 public:
  static constexpr const char* kResourcePath = "TRKAssets/TRK_GroundMaterials";
  // The cached table. A missing file is logged once and an empty table is used.
  static std::shared_ptr<TRK_GroundMaterials> Instance();
  static void ResetInstance();

  std::vector<GroundMaterialFrictions> frictions;
  bool useTerrainSplatMapForGroundFrictions = false;
  std::shared_ptr<eng::PhysicMaterial> terrainPhysicMaterial;
  // For each terrain texture layer, the index of its row in `frictions`.
  std::vector<int> terrainSplatMapIndex;
};

namespace eng {
template <> struct Codec<std::shared_ptr<TRK_GroundMaterials>> : Resources::AssetCodec<TRK_GroundMaterials> {};
}  // namespace eng
