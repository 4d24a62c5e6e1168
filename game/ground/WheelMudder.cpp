#include "game/ground/WheelMudder.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "game/common/Tags.h"
#include "game/ground/MudDrag.h"
#include "game/ground/VertexEditWater.h"
#include "game/ground/VertexEditer.h"

using namespace eng;

void WheelMudder::Start() {
  performance = 0.3f;
  if (body) mycol = GetComponent<BoxCollider>();
  else myc = GetComponent<WheelCollider>();
}

void WheelMudder::LateUpdate() {
  // Wheels. A body applicator always counts down here as well as below, so its timer runs at
  // twice the frame time and the water is worked about every 0.15 s.
  if (vrt && timer <= 0.f && !body && myc) {
    rpm = std::min(myc->rpm(), 40.f);
    vrt->ApplyMud(transform(), rpm, performance, myc->radius);
    timer = performance;
  } else {
    timer -= Time::deltaTime;
  }
  // Body.
  if (body) {
    if (wtr && timer <= 0.f) {
      wtr->ApplyMud(transform(), 40.f, performance, mycol.get());
      timer = performance;
    } else {
      timer -= Time::deltaTime;
    }
  }
}

void WheelMudder::AddTruckDrag(float d) {
  if (Rigidbody* rb = transform()->root()->gameObject()->GetComponent<Rigidbody>()) MudDrag::Add(rb, d);
}

void WheelMudder::OnTriggerEnter(Collider* other) {
  if (!other) return;
  GameObject* go = other->gameObject();
  if (!body && go->CompareTag(game::tags::Wheel)) {
    vrt = go->GetComponent<VertexEditer>();
    AddTruckDrag(kMudDrag);
  } else if (body && go->CompareTag(game::tags::Water)) {
    VertexEditWater* w = go->GetComponent<VertexEditWater>();
    if (wtr.get() != w) wtr = w;
  }
}

void WheelMudder::OnTriggerExit(Collider* other) {
  if (!other) return;
  // Leaving keeps the surface: the wheel goes on working the patch it left.
  if (!body && other->gameObject()->CompareTag(game::tags::Wheel)) AddTruckDrag(-kMudDrag);
}

ENG_REGISTER(WheelMudder) {
  r.field("vrt", &WheelMudder::vrt)
      .field("wtr", &WheelMudder::wtr)
      .field("timer", &WheelMudder::timer)
      .field("performance", &WheelMudder::performance)
      .field("body", &WheelMudder::body);
}
