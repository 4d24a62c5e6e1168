#include "game/extras/MenuShaker.h"

#include "engine/core/Random.h"

using namespace eng;

void MenuShaker::Start() { mh = GetComponent<HingeJoint>(); }

void MenuShaker::Update() {
  if (!shake) StartCoroutine(Shake());
}

// Deactivation drops the running pulse: start clean, motor off, when the object comes back.
void MenuShaker::OnDisable() {
  shake = false;
  if (HingeJoint* h = mh.get()) h->useMotor = false;
}

Routine MenuShaker::Shake() {
  shake = true;
  if (HingeJoint* h = mh.get()) h->useMotor = true;
  co_await WaitForSeconds{Random::Range(0.01f, 0.02f)};
  if (HingeJoint* h = mh.get()) h->useMotor = false;
  co_await WaitForSeconds{Random::Range(0.01f, 0.02f)};
  shake = false;
}

ENG_REGISTER(MenuShaker) {
  // The hinge found at start and whether a pulse is on: run-time state, read-only.
  r.accessor<eng::Ref<eng::HingeJoint>>("mh", [](const MenuShaker& m) { return eng::Ref<eng::HingeJoint>(m.hinge()); },
                                        nullptr)
      .accessor<bool>("shake", [](const MenuShaker& m) { return m.shaking(); }, nullptr)
      .op("Shake", &MenuShaker::Shake);
}
