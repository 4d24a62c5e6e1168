#pragma once
// The foot of a sign (a child of the sign's object with a renderer): when a camera is about to
// draw it, the sign on the parent object wakes up.
#include "engine/core/GameObject.h"
#include "game/signs/Tabela.h"

class TabelaFoot : public eng::Component {
 public:
  eng::Ref<Tabela> tt;

  void Start() override;
  void OnWillRenderObject() override;
};
