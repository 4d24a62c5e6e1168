#pragma once
// Fades one renderer of a tree to 20 % opacity and, 9 s (game time) later, restores it, puts the
// object back on layer 0 and removes itself. `StabilMaterial` is the renderer's own instance.
// A see-through material fades itself (`TempMaterial` is the same instance); an opaque one, which
// would ignore the alpha, fades through a blended copy that the renderer draws meanwhile, and the
// restore gives the renderer its own material back with the copy's colour at alpha 1.
#include <memory>

#include "engine/core/GameObject.h"
#include "engine/core/Routine.h"
#include "engine/render/Material.h"

class MatChangeScr : public eng::Component {
 public:
  std::shared_ptr<eng::Material> StabilMaterial;  // restored at the end
  std::shared_ptr<eng::Material> TempMaterial;    // faded: the same instance, or its blended copy
  float TS = 1.f;                                 // current opacity, 0..1

  void Start() override;
  void Update() override;
  eng::Routine Restore();
};
