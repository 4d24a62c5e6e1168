#pragma once
// A marker released by a sign: glides along the sign's route in 5 s, facing the way it goes, and
// is removed at 97 % of the way, before it reaches the last point.
#include "engine/core/GameObject.h"

class Tabela;

class TabelaObj : public eng::Component {
 public:
  static constexpr float kTravelSeconds = 5.f;
  static constexpr float kEnd = 0.97f;   // removed from here on
  static constexpr float kAhead = 0.01f; // looks at the route this far ahead

  eng::Ref<Tabela> myt;
  float percent = 0.f;

  void Awake() override;
  void Start() override;
  void Update() override;

 private:
  float startPercent_ = 0.f;  // where the template starts: a marker sent again starts there too
};
