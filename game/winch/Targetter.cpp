/*
 * Keeps a marker over its tree and passes that tree to the winch when pressed. Start gathers the
 * canvas and hook point, and each update first places the marker and then checks reach.
 */
#include "game/winch/Targetter.h"

#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "game/common/Tags.h"
#include "game/winch/Hooker.h"

using namespace eng;

void Targetter::Start() {
  // The marker must already sit under the canvas here, or the root is not the canvas rectangle.
  CanvasRect = dynamic_cast<RectTransform*>(transform()->root());
  if (GameObject* hp = GameObject::FindWithTag(game::tags::HookPoint)) truck = hp->transform();
  if (!UI_Element) UI_Element = dynamic_cast<RectTransform*>(transform());
}

void Targetter::Update() {
  GameObject* tree = WorldObject.get();
  // Canvas units, relative to the canvas centre.
  if (tree && UI_Element && CanvasRect)
    if (Camera* cam = Camera::main()) {
      const Vec3 p = cam->WorldToViewportPoint(tree->transform()->position());
      const Rect r = CanvasRect->rect();
      // Viewport 0..1 is shifted to a centred origin: 0.75 on a 1000 wide canvas gives 250.
      UI_Element->anchoredPosition = Vec2{p.x * r.width - r.width * 0.5f, p.y * r.height - r.height * 0.5f};
    }
  // Out of the winch's reach: the marker goes.
  if (tree && truck) {
    const Vec3 v = tree->transform()->position() - truck->position();
    if (v.magnitude() > 20.f || Vec3::Angle(truck->forward(), v) > 75.f) Destroy(gameObject());
  }
}

void Targetter::Connect() {
  GameObject* canvas = GameObject::Find(game::names::Canvas);
  Hooker* h = canvas ? canvas->GetComponent<Hooker>() : nullptr;
  if (!h) {
    Debug::LogWarning("Targetter: no Hooker on \"Canvas\"");
    return;
  }
  // A tree that has gone arrives as null, which ConnectMe rejects with a warning.
  h->ConnectMe(WorldObject.get());
}

ENG_REGISTER(Targetter) {
  r.field("WorldObject", &Targetter::WorldObject)
      .field("UI_Element", &Targetter::UI_Element)
      .field("CanvasRect", &Targetter::CanvasRect)
      .field("truck", &Targetter::truck)
      .op("Connect", &Targetter::Connect);
}
