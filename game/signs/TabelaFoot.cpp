/*
 * Start replaces tt with the parent's sign; without one it is null and draws do nothing.
 */
#include "game/signs/TabelaFoot.h"

using namespace eng;

void TabelaFoot::Start() {
  Transform* parent = transform()->parent();
  tt = parent ? parent->gameObject()->GetComponent<Tabela>() : nullptr;
}

void TabelaFoot::OnWillRenderObject() {
  if (Tabela* sign = tt.get()) sign->work = true;
}

ENG_REGISTER(TabelaFoot) { r.field("tt", &TabelaFoot::tt); }
