/*
 * Pulses the scale until the countdown ends, then restores it once and removes itself.
 */
#include "game/vehicle/dikkatGecici.h"

#include "engine/core/Time.h"
#include "game/vehicle/buttondikkat.h"

using namespace eng;

void dikkatGecici::Start() {
  // Replaces any timer value set before Start.
  timer = 0.5f;
  Vec3 s = transform()->localScale();
  x = s.x;
  y = s.y;
  z = s.z;
  sp = s;
}

void dikkatGecici::Update() {
  using game::vehicle::Pulse;
  timer -= Time::deltaTime;
  if (timer >= 0.f) {
    yap = false;
    // At scale 1 the wave's period is 1.2, so one swell lasts 0.3 s.
    float t = 4.f * float(Time::time);
    transform()->SetLocalScale({x + Pulse(t, 0.6f * x), y + Pulse(t, 0.6f * y), z + Pulse(t, 0.6f * z)});
  } else if (!yap) {
    yap = true;
    // Restored before removal, since nothing resets the scale afterwards.
    transform()->SetLocalScale(sp);
    Destroy(this);
  }
}

ENG_REGISTER(dikkatGecici) {
  r.field("x", &dikkatGecici::x)
      .field("y", &dikkatGecici::y)
      .field("z", &dikkatGecici::z)
      .field("sp", &dikkatGecici::sp)
      .field("yap", &dikkatGecici::yap)
      .field("timer", &dikkatGecici::timer);
}
