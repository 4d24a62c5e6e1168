#pragma once
// A roadside sign that sends markers along a route of points, but only once the player has seen
// it: its foot (TabelaFoot) wakes it when a camera is about to draw the foot, and an awake sign
// releases one marker when its countdown has run out, then sleeps again with a fresh 2 s
// countdown. The countdown only runs while the sign is awake.
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/ObjectPool.h"

class Tabela : public eng::Component {
 public:
  static constexpr float kInterval = 2.f;  // seconds between markers

  std::vector<eng::Ref<eng::Transform>> Path;  // the route, in order (at least two points)
  eng::Ref<eng::GameObject> TabelaObjer;       // the marker template (carries a TabelaObj)
  float timer = 0.f;
  bool work = false;

  void Start() override;
  void Update() override;
  void Uret();

 private:
  // Markers come and go every few seconds for as long as the sign is in view: they are parked
  // when they reach the end and sent again, made while the level loads.
  eng::ObjectPool markers_{8};
};
