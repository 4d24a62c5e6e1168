/*
 * Chases the truck from behind and above after the frame's movement, easing towards its place and
 * adding a fading shake after impacts.
 */
#include "game/vehicle/TRK_Camera.h"

#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/physics/Collision.h"
#include "game/vehicle/TRK_CarControllerV3.h"

using namespace eng;

void TRK_Camera::Start() {
  if (!playerCar) playerCar = FindObjectOfType<TRK_CarControllerV3>();
}

void TRK_Camera::LateUpdate() {
  if (!playerCar) return;
  Transform* car = playerCar->transform();
  // Mode 1 comes closer: with the defaults, 9 m becomes 5.4 m and 3.5 m becomes 2.45 m.
  float d = cameraMode == 0 ? distance : distance * 0.6f;
  float h = cameraMode == 0 ? height : height * 0.7f;
  // Dropping y keeps the camera from swinging up or down when the truck pitches. A truck pointing
  // straight up leaves no direction, hence the fallback.
  Vec3 flatForward = Vec3{car->forward().x, 0.f, car->forward().z}.normalized();
  if (flatForward == Vec3::zero()) flatForward = Vec3::forward();
  Vec3 target = car->position() - flatForward * d + Vec3::up() * h;
  Vec3 p = Vec3::Lerp(transform()->position(), target, Time::deltaTime * followSpeed);
  if (shake_ > 0.f) {
    p += Random::insideUnitSphere() * shake_ * 0.05f;
    shake_ = Mathf::MoveTowards(shake_, 0.f, Time::deltaTime * 10.f);
  }
  transform()->SetPosition(p);
  transform()->LookAt(car->position() + Vec3::up() * 1.5f);
}

void TRK_Camera::Collision(const eng::Collision& collision) {
  // An impact at 10 m/s gives 2. The cap of 5 fades out in half a second at 10 per second.
  shake_ = Mathf::Clamp(collision.relativeVelocity.magnitude() / 5.f, 0.f, 5.f);
}

void TRK_Camera::ChangeCamera() { cameraMode = (cameraMode + 1) % 2; }

ENG_REGISTER(TRK_Camera) {
  r.field("playerCar", &TRK_Camera::playerCar)
      .field("distance", &TRK_Camera::distance)
      .field("height", &TRK_Camera::height)
      .field("followSpeed", &TRK_Camera::followSpeed)
      .field("cameraMode", &TRK_Camera::cameraMode)
      .op("ChangeCamera", &TRK_Camera::ChangeCamera);
}
