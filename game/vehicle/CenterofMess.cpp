/*
 * Overrides the rigidbody's centre of mass once at start; without Com or a body nothing changes.
 */
#include "game/vehicle/CenterofMess.h"

#include "engine/physics/Rigidbody.h"

using namespace eng;

void CenterofMess::Start() {
  if (auto* rb = GetComponent<Rigidbody>(); rb && Com) rb->SetCenterOfMass(Com->localPosition());
}

ENG_REGISTER(CenterofMess) { r.field("Com", &CenterofMess::Com); }
