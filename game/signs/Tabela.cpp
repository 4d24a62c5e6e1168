#include "game/signs/Tabela.h"

#include "engine/core/Time.h"
#include "game/signs/TabelaObj.h"

using namespace eng;

void Tabela::Start() {
  // As many as are on the route at once: one every kInterval, each for kEnd of kTravelSeconds.
  constexpr size_t kOnRoute = size_t(TabelaObj::kTravelSeconds * TabelaObj::kEnd / kInterval) + 1;
  markers_.Prewarm(TabelaObjer.get(), kOnRoute);
}

void Tabela::Update() {
  if (!work) return;
  if (timer <= 0.f) Uret();
  else timer -= Time::deltaTime;
}

void Tabela::Uret() {
  timer = kInterval;
  if (const GameObject* tmpl = TabelaObjer.get()) {
    GameObject* marker = markers_.Take(tmpl, Vec3::zero(), Quat::Identity());
    if (marker) {
      if (auto* m = marker->GetComponent<TabelaObj>()) m->myt = this;
      // Templates usually wait inactive in the scene; the copy goes to work.
      if (!marker->activeSelf()) marker->SetActive(true);
    }
  }
  work = false;
}

ENG_REGISTER(Tabela) {
  r.field("Path", &Tabela::Path)
      .field("TabelaObjer", &Tabela::TabelaObjer)
      .field("timer", &Tabela::timer)
      .field("work", &Tabela::work)
      .op("Uret", &Tabela::Uret);
}
