#include "game/ground/TreeMatChanger.h"

#include "engine/render/Renderer.h"
#include "game/ground/MatChangeScr.h"

using namespace eng;

void TreeMatChanger::Awake() {
  // Parts that already fade keep their running fade; only the layer timer starts again.
  for (MeshRenderer* mr : GetComponentsInChildren<MeshRenderer>(false)) {
    if (!mr->enabled()) continue;
    if (!mr->gameObject()->GetComponent<MatChangeScr>()) mr->gameObject()->AddComponent<MatChangeScr>();
  }
  StartCoroutine(BackToLayer0());
}

Routine TreeMatChanger::BackToLayer0() {
  // Real time: the tree must come back into the camera's look even while the game is paused.
  co_await WaitForSecondsRealtime{10.f};
  gameObject()->layer = 0;
  Destroy(this);
}

ENG_REGISTER(TreeMatChanger) { r.op("BackToLayer0", &TreeMatChanger::BackToLayer0); }
