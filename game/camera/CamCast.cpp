/*
 * Advances a position along the curve by frame time, then places the object before turning it,
 * because the look direction is taken from the new position.
 */
#include "game/camera/CamCast.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "game/common/PathPoint.h"

using namespace eng;

void CamCast::Update() {
  if (Path.size() < 2) {
    if (!warned_) Debug::LogWarning("CamCast: ", name(), " needs at least two path points");
    warned_ = true;
    return;
  }
  // At the default 0.1 a full pass takes 10 s.
  percent += Time::deltaTime * speed;
  transform()->SetPosition(game::PathPoint(Path, percent));
  if (Transform* look = LookAtTarget.get()) transform()->LookAt(look->position());
  else transform()->LookAt(game::PathPoint(Path, percent + 0.01f));
}

ENG_REGISTER(CamCast) {
  r.field("Path", &CamCast::Path)
      .field("speed", &CamCast::speed)
      .field("percent", &CamCast::percent)
      .field("LookAtTarget", &CamCast::LookAtTarget);
}
