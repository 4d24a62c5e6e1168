/*
 * Fades a renderer through a material that Start chooses, Update makes more transparent each frame
 * and Restore swaps back after a fixed wait. Both material pointers may share one instance, so
 * Restore sets full opacity explicitly.
 */
#include "game/ground/MatChangeScr.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/render/Renderer.h"

using namespace eng;

namespace {
constexpr int kBlendedQueue = 3000;  // drawn blended, after the opaque objects
}  // namespace

void MatChangeScr::Start() {
  Renderer* r = GetComponent<Renderer>();
  if (!r) {
    Debug::LogWarning("MatChangeScr: ", name(), " has no renderer to fade");
    Destroy(this);
    return;
  }
  StabilMaterial = r->material();
  TempMaterial = StabilMaterial;
  if (StabilMaterial && !StabilMaterial->transparent()) {
    // Copied before the queue changes, so the original keeps its own queue for the restore.
    TempMaterial = std::make_shared<Material>(*StabilMaterial);
    TempMaterial->SetRenderQueue(kBlendedQueue);
  }
  r->SetMaterial(TempMaterial);
  TS = 1.f;
  StartCoroutine(Restore());
}

void MatChangeScr::Update() {
  if (!TempMaterial) return;
  // Closes a share of the remaining gap each frame: at 0.02 s that is a tenth, so 1 becomes 0.92,
  // then 0.848. The clamp stops a long frame from overshooting 0.2.
  TS = TS + (0.2f - TS) * Mathf::Clamp01(5.f * Time::deltaTime);
  Color c = TempMaterial->color();
  c.a = TS;
  TempMaterial->SetColor(c);
}

Routine MatChangeScr::Restore() {
  co_await WaitForSeconds{9.f};
  if (StabilMaterial && TempMaterial) {
    Color c = TempMaterial->color();
    StabilMaterial->SetColor(Color{c.r, c.g, c.b, 1.f});
  }
  if (Renderer* r = GetComponent<Renderer>()) r->SetMaterial(StabilMaterial);
  gameObject()->layer = 0;
  Destroy(this);
}

ENG_REGISTER(MatChangeScr) {
  r.field("StabilMaterial", &MatChangeScr::StabilMaterial)
      .field("TempMaterial", &MatChangeScr::TempMaterial)
      .field("TS", &MatChangeScr::TS)
      .op("Restore", &MatChangeScr::Restore);
}
