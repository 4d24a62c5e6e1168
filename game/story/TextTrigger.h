#pragma once
// A volume on the course that says one dialogue line the first time the truck enters it. Kivro
// speaks when `Kivro` is set (whatever `Fesk` says), else Fesk when `Fesk` is set, else the radio.
// Its mesh, if any, is only a marker for editing and is hidden when the level starts.
#include <string>

#include "engine/core/GameObject.h"

class TextTrigger : public eng::Component {
 public:
  std::string s;       // key of the line
  bool once = false;   // has spoken in this run
  bool Kivro = false;
  bool Fesk = false;

  void Start() override;
  void OnTriggerEnter(eng::Collider* other) override;
};
