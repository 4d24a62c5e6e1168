/*
 * Start() only schedules MakeCrow() by name, and the template is looked up when the delay has run
 * out.
 */
#include "game/extras/CrowMaker.h"

#include "engine/core/Log.h"

using namespace eng;

void CrowMaker::Start() { Invoke("MakeCrow", delay); }

void CrowMaker::MakeCrow() {
  const GameObject* tmpl = crowTemplate.get();
  if (!tmpl) {
    Debug::LogWarning("CrowMaker: no crow template");
    return;
  }
  const Transform* at = perch ? perch.get() : transform();
  GameObject* crow = Instantiate(tmpl, at->position(), at->rotation());
  // The copy is switched on if it came out inactive; the template itself stays untouched.
  if (crow && !crow->activeSelf()) crow->SetActive(true);
}

ENG_REGISTER(CrowMaker) {
  r.field("crowTemplate", &CrowMaker::crowTemplate)
      .field("perch", &CrowMaker::perch)
      .field("delay", &CrowMaker::delay)
      .op("MakeCrow", &CrowMaker::MakeCrow);
}
