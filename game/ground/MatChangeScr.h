#pragma once
// Fades one renderer of a tree to 20 % opacity and, 9 s (game time) later, restores it, puts the
// object back on layer 0 and removes itself. Both material fields hold the renderer's own
// instance: the fade writes its alpha, the restore writes alpha 1 back into the same material.
// The tree's material needs a transparent shader for the fade to show.
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/render/Material.h"

class MatChangeScr : public eng::Component {
 public:
  std::shared_ptr<eng::Material> StabilMaterial;  // restored at the end
  std::shared_ptr<eng::Material> TempMaterial;    // faded; the same instance
  float TS = 1.f;                                 // current opacity, 0..1

  void Start() override;
  void Update() override;
  eng::Routine Restore();
};
