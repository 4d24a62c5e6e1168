#include "game/signs/TabelaObj.h"

#include "engine/core/Time.h"
#include "game/common/PathPoint.h"
#include "game/signs/Tabela.h"

using namespace eng;

void TabelaObj::Awake() { startPercent_ = percent; }

// A marker's life starts here, the first time and each time the sign sends it again.
void TabelaObj::Start() { percent = startPercent_; }

void TabelaObj::Update() {
  percent += Time::deltaTime / kTravelSeconds;
  // Removed at the end of the frame; it still moves this frame.
  if (percent >= kEnd) Destroy(gameObject());
  const Tabela* sign = myt.get();
  if (!sign) return;  // the sign is gone: nothing to follow
  transform()->SetPosition(game::PathPoint(sign->Path, percent));
  transform()->LookAt(game::PathPoint(sign->Path, percent + kAhead));
}

ENG_REGISTER(TabelaObj) { r.field("myt", &TabelaObj::myt).field("percent", &TabelaObj::percent); }
