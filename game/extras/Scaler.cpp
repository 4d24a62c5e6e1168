/*
 * Sets the match value once, at start.
 */
#include "game/extras/Scaler.h"

#include "engine/input/Input.h"

using namespace eng;

float Scaler::MatchFor(int w, int h) {
  // 1920 x 1080 gives 1, 2400 x 1080 gives 2; zero height skips the division.
  const int q = h == 0 ? 0 : w / h;  // whole-number ratio, truncated
  return q >= 2 ? 1.f : 0.f;
}

void Scaler::Start() {
  if (CanvasScaler* s = mysc.get()) s->matchWidthOrHeight = MatchFor(Screen::width(), Screen::height());
}

ENG_REGISTER(Scaler) { r.field("mysc", &Scaler::mysc); }
