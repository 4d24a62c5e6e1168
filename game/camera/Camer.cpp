#include "game/camera/Camer.h"

#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/math/Mathf.h"
#include "engine/render/Camera.h"
#include "game/camera/CamCaster.h"
#include "game/camera/CamCover.h"
#include "game/camera/SmoothFollow.h"
#include "game/common/Tags.h"
#include "game/vehicle/TRK_TruckTrailer.h"
#include "game/common/ControlBindings.h"

using namespace eng;

namespace game::camera {
Vec3 PointerPosition() {
  if (Input::touchCount() > 0) {
    Vec2 p = Input::GetTouch(0).position;
    return {p.x, p.y, 0.f};
  }
  Vec2 p = Input::mousePosition();
  return {p.x, p.y, 0.f};
}
}  // namespace game::camera

namespace {
Transform* FindTransform(const char* name) {
  GameObject* g = GameObject::Find(name);
  if (!g) Debug::LogWarning("Camer: no object named \"", name, "\"");
  return g ? g->transform() : nullptr;
}
// The truck that carries `t`: its nearest ancestor tagged "Player" (itself included), else the
// root of its hierarchy.
constexpr float kTrailerChaseDistance = 6.5f, kTrailerChaseHeight = 3.4f;  // metres

Transform* TruckAbove(Transform* t) {
  for (Transform* p = t; p; p = p->parent())
    if (p->gameObject()->CompareTag(game::tags::Player)) return p;
  return t->root();
}
}  // namespace

SmoothFollow* Camer::Follow() {
  if (!smooth) {
    if (Camera* cam = Camera::main()) smooth = cam->GetComponent<SmoothFollow>();
  }
  return smooth.get();
}

CamCover* Camer::Cover() {
  Camera* cam = Camera::main();
  return cam ? cam->GetComponent<CamCover>() : nullptr;
}

void Camer::Start() {
  // The camera rig the view modes move.
  CamObj = FindTransform("CamObj");
  // The occlusion pair rides on the main camera.
  if (Camera* cam = Camera::main()) {
    if (!cam->GetComponent<CamCover>()) cam->gameObject()->AddComponent<CamCover>();
    if (!cam->GetComponent<CamCaster>()) cam->gameObject()->AddComponent<CamCaster>();
  } else {
    Debug::LogWarning("Camer: no main camera");
  }
  // The anchors of the search, side and head views; the head view starts where the search view is.
  HeadSearch = FindTransform("CamSearchPos");
  CamSol = FindTransform("CamSolPos");
  CamTop = FindTransform("CamHeadPos");
  if (CamTop && HeadSearch) CamTop->SetPositionAndRotation(HeadSearch->position(), HeadSearch->rotation());
  // The driver's head anchor, when the truck has a driver.
  if (GameObject::FindWithTag(game::tags::Driver)) DriverHead = FindTransform("DriverHeadCamera");
  // The rig's first child turns with the look.
  if (CamObj && CamObj->childCount() > 0) CamRotator = CamObj->GetChild(0);
  else Debug::LogWarning("Camer: \"CamObj\" has no child to turn");
  // Pulling a trailer, the chase view stands further back and higher, so truck and trailer are
  // both in the picture.
  if (!FindObjectsOfType<TRK_TruckTrailer>().empty()) {
    startdist = kTrailerChaseDistance;
    startheight = kTrailerChaseHeight;
  }
  // Start in the chase view.
  ActiveSelector(0);
  // The spare head anchor (the head view while the driver's figure is hidden, at quality 0), where
  // the head anchor is now, on the truck. It is not 0.4 m lower: the head anchor is at the
  // driver's eyes, and 0.4 m under them the view met the back of the dashboard from below the
  // steering wheel. Without a driver
  // it sits 1.6 m above the truck's origin so the head view still has somewhere to ride. It rides
  // on the truck itself, not on the root above the head: the truck may still sit under a stage
  // object here, which `CarFreer` unparents it from, and the anchor would stay behind with it.
  GameObject* spare = GameObject::Create("headyedek");
  if (Transform* head = DriverHead.get()) {
    spare->transform()->SetParent(TruckAbove(head), true);
    spare->transform()->SetPosition(head->position());
  } else if (GameObject* truck = GameObject::FindWithTag(game::tags::Player)) {
    Debug::Log("Camer: no driver head anchor; the head view rides above the truck");
    spare->transform()->SetParent(truck->transform(), true);
    spare->transform()->SetPosition(truck->transform()->position() + Vec3::up() * 1.6f);
  }
  spare->transform()->SetLocalEulerAngles(Vec3::zero());
  headyedek = spare;
  // The chase distance and height to come back to.
  startdist = 2.35f;
  startheight = 1.38f;
  if (SmoothFollow* f = Follow()) {
    f->distance = startdist;
    f->height = startheight;
  }
}

void Camer::ActiveSelector(int x) {
  Camera* cam = Camera::main();
  Transform* camT = cam ? cam->transform() : nullptr;
  SmoothFollow* follow = Follow();
  if (x == 3) {
    Target = nullptr;
    lastState = 3;
    if (follow) follow->SetEnabled(false);
    if (camT && CamRotator) {
      camT->SetParent(CamRotator.get(), true);
      camT->SetLocalPosition(Vec3::zero());
      camT->SetLocalEulerAngles(Vec3::zero());
    }
    if (Transform* pivot = CamObj.get()) {
      Transform* head = DriverHead && DriverHead->gameObject()->activeInHierarchy()
                            ? DriverHead.get()
                            : (headyedek ? headyedek->transform() : nullptr);
      if (head) {
        pivot->SetParent(head, true);
        pivot->SetLocalPosition(Vec3::zero());
        pivot->SetLocalEulerAngles(Vec3::zero());
      }
    }
    return;
  }
  if (follow) follow->SetEnabled(true);
  if (camT) camT->SetParent(nullptr, true);
  if (CamObj && CamSol) CamObj->SetParent(CamSol->parent(), true);
  switch (x) {
    case 2:
      Target = HeadSearch;
      if (follow) follow->distance = 1.5f, follow->height = 0.5f;
      break;
    case 1:
      lastState = 1;
      Target = CamTop;
      if (follow) follow->distance = 1.5f, follow->height = 0.5f;
      break;
    case 0:
      lastState = 0;
      Target = CamSol;
      if (CamCover* cover = Cover()) cover->work = true;
      if (follow) follow->distance = startdist, follow->height = startheight;
      break;
    default:
      Debug::LogWarning("Camer: no camera mode ", x);
      break;
  }
}

void Camer::CamChanger() {
  if (CamCover* cover = Cover()) cover->work = false;
  if (Target && Target == HeadSearch) return;  // the search view holds until the search ends
  SmoothFollow* follow = Follow();
  if (Target && Target == CamSol) ActiveSelector(1);
  else if (Target && Target == CamTop) ActiveSelector(3);
  else if (follow && !follow->enabled()) ActiveSelector(0);
}

void Camer::StartCounting() {
  startPos = game::camera::PointerPosition();
  Clicked = true;
  Counter = 3.f;
}

void Camer::StopCount() { Clicked = false; }

void Camer::Update() {
  const float dt = Time::deltaTime;
  // The head-view key (X) from any mode, and the camera key (C, pad B) as the CAM button.
  if (controls::Pressed(controls::Action::HeadView)) ActiveSelector(3);
  else if (controls::Pressed(controls::Action::Camera)) CamChanger();

  // Pivot glide, with a snap once close.
  if (Transform* target = Target.get(); target && CamObj) {
    Transform* pivot = CamObj.get();
    if (Vec3::Distance(pivot->position(), target->position()) > 0.05f)
      pivot->SetPosition(Vec3::Lerp(pivot->position(), target->position(), 5.f * dt));
    else
      pivot->SetPosition(target->position());
    if (Vec3::Angle(target->forward(), pivot->forward()) > 3.f)
      pivot->SetRotation(Quat::Lerp(pivot->rotation(), target->rotation(), 10.f * dt));
    else
      pivot->SetRotation(target->rotation());
  }

  Transform* rot = CamRotator.get();
  if (!rot) return;
  if (Clicked) {
    // Drag turn: pointer moving toward smaller screen x turns the yaw up.
    const Vec3 p = game::camera::PointerPosition();
    float yaw = rot->localEulerAngles().y + (startPos.x - p.x) * dt;
    if (lastState == 3) {
      // Head view: keep the look inside the cab's window. A yaw that jumps into 40..320 in one
      // frame is left alone.
      if (yaw > 320.f && yaw < 360.f) yaw = Mathf::Clamp(yaw, 325.f, 360.f);
      else if (yaw < 40.f) yaw = Mathf::Clamp(yaw, -1.f, 35.f);
    }
    rot->SetLocalEulerAngles({0.f, yaw, 0.f});
    startPos = p;
    return;
  }
  // Spring-back, 3 s after the release, at 40 deg/s toward the nearer of 0 and 360.
  if (Counter > 0.f) {
    Counter -= dt;
    return;
  }
  Vec3 e = rot->localEulerAngles();
  if (e.y != 0.f) {
    // x and z are 0 by construction, but read back as 359.99.. after rounding; take them as
    // signed so the step does not swing them the long way round.
    e.x = Mathf::DeltaAngle(0.f, e.x);
    e.z = Mathf::DeltaAngle(0.f, e.z);
    const Vec3 to = e.y <= 180.f ? Vec3::zero() : Vec3{0.f, 360.f, 0.f};
    rot->SetLocalEulerAngles(Vec3::MoveTowards(e, to, 40.f * dt));
  }
}

ENG_REGISTER(Camer) {
  r.field("HeadSearch", &Camer::HeadSearch)
      .field("CamSol", &Camer::CamSol)
      .field("CamTop", &Camer::CamTop)
      .field("CamObj", &Camer::CamObj)
      .field("Target", &Camer::Target)
      .field("DriverHead", &Camer::DriverHead)
      .field("CamRotator", &Camer::CamRotator)
      .field("lastState", &Camer::lastState)
      .field("startPos", &Camer::startPos)
      .field("Clicked", &Camer::Clicked)
      .field("Counter", &Camer::Counter)
      .field("headyedek", &Camer::headyedek)
      .field("smooth", &Camer::smooth)
      .field("startdist", &Camer::startdist)
      .field("startheight", &Camer::startheight)
      .op("ActiveSelector", &Camer::ActiveSelector)
      .op("CamChanger", &Camer::CamChanger)
      .op("StartCounting", &Camer::StartCounting)
      .op("StopCount", &Camer::StopCount);
}
