/*
 * Shares one lazily loaded table between callers and registers the fields of the table and its
 * rows by name.
 */
#include "game/ground/TRK_GroundMaterials.h"

#include "engine/core/Log.h"
#include "engine/res/Resources.h"

using namespace eng;

namespace {
std::shared_ptr<TRK_GroundMaterials>& Cached() {
  // Constructed on the first call, so static initialisation order does not matter.
  static std::shared_ptr<TRK_GroundMaterials> g;
  return g;
}
}  // namespace

std::shared_ptr<TRK_GroundMaterials> TRK_GroundMaterials::Instance() {
  auto& c = Cached();
  if (!c) {
    c = Resources::Load<TRK_GroundMaterials>(kResourcePath);
    if (!c) {
      Debug::LogError("TRK_GroundMaterials: no ground-material asset at ", kResourcePath, "; using an empty table");
      // Caching the empty table keeps later calls from retrying the load and logging again.
      c = std::make_shared<TRK_GroundMaterials>();
    }
  }
  return c;
}

// Drops only the cache's reference: holders of the old table keep it alive, and the next
// Instance() asks Resources again.
void TRK_GroundMaterials::ResetInstance() { Cached().reset(); }

ENG_REGISTER(GroundMaterialFrictions) {
  r.field("groundMaterial", &GroundMaterialFrictions::groundMaterial)
      .field("forwardStiffness", &GroundMaterialFrictions::forwardStiffness)
      .field("sidewaysStiffness", &GroundMaterialFrictions::sidewaysStiffness)
      .field("slip", &GroundMaterialFrictions::slip)
      .field("damp", &GroundMaterialFrictions::damp)
      .field("groundParticles", &GroundMaterialFrictions::groundParticles)
      .field("groundSound", &GroundMaterialFrictions::groundSound);
}

ENG_REGISTER(TRK_GroundMaterials) {
  // Row order matters: wheels fall back to row 0 when nothing matches, and terrainSplatMapIndex
  // names rows by position.
  r.field("frictions", &TRK_GroundMaterials::frictions)
      .field("useTerrainSplatMapForGroundFrictions", &TRK_GroundMaterials::useTerrainSplatMapForGroundFrictions)
      .field("terrainPhysicMaterial", &TRK_GroundMaterials::terrainPhysicMaterial)
      .field("terrainSplatMapIndex", &TRK_GroundMaterials::terrainSplatMapIndex);
}
