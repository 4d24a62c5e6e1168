/*
 * Keeps the registered canvases, controls and held pointers, and turns pointer positions into
 * callbacks on components. BeginFrame refreshes a stale layout, then feeds the mouse and touches
 * to PointerPress, PointerMove and PointerRelease; a press finds its target through Pick, and
 * later events go to that same target through Deliver. Render lays out again, tints the controls'
 * graphics and hands drawing to the Renderer. Canvases and controls are held as raw pointers, so
 * each must be removed before it is destroyed, while pointer targets are held by Ref and checked
 * before use.
 */
#include "engine/ui/UISystem.h"

#include <time.h>

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/Window.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Focus.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UIRenderer.h"

namespace eng {

namespace {
UISystem* g_instance = nullptr;
enum Kind { kDown, kUp, kClick, kDrag, kEndDrag };
// Pixels a held pointer must move from where it went down before it counts as a drag.
constexpr float kDragThreshold = 5.f;
// Negative, so it cannot collide with finger ids, which start at 0.
constexpr int kMouseId = -1;

// The canvas's own camera wins over the main one. The result can be null, and both callers then
// report failure.
Camera* EventCamera(Canvas* c) {
  if (Camera* cam = c->worldCamera.get()) return cam;
  return Camera::main();
}

// The pointer as a ray in the canvas's world: straight into the screen for screen-space canvases
// (their world units are pixels), through the camera for world-space ones.
bool PointerRay(Canvas* c, Vec2 screen, Ray& ray) {
  if (c->isScreenSpace()) {
    // Starting far back at z = -100000 keeps canvas planes in front of the origin, as RayToLocal
    // rejects planes behind it. With the pointer at (400, 300) and an unrotated plane at z = 0, t
    // is 100000 and the hit is (400, 300, 0).
    ray = Ray({screen.x, screen.y, -1e5f}, Vec3::forward());
    return true;
  }
  Camera* cam = EventCamera(c);
  if (!cam) return false;
  ray = cam->ScreenPointToRay({screen.x, screen.y, 0.f});
  return true;
}

// Intersects the ray with the plane through rt's position whose normal is its forward axis, then
// converts the hit to local units. `local` is left untouched on failure. The hit may lie outside
// the rect; callers test that with Inside.
bool RayToLocal(const RectTransform* rt, const Ray& ray, Vec2& local) {
  Vec3 n = rt->forward();
  float denom = Vec3::Dot(n, ray.direction);
  // A ray almost parallel to the plane would make the division below blow up.
  if (std::fabs(denom) < 1e-6f) return false;
  float t = Vec3::Dot(rt->position() - ray.origin, n) / denom;
  if (t < 0.f) return false;
  Vec3 p = rt->InverseTransformPoint(ray.GetPoint(t));
  local = {p.x, p.y};
  return true;
}

bool Inside(const Rect& r, Vec2 p) {
  return p.x >= r.xMin() && p.x <= r.xMax() && p.y >= r.yMin() && p.y <= r.yMax();
}

template <class T> T* Enabled(GameObject* go) {
  T* c = go->GetComponent<T>();
  return c && c->enabled() ? c : nullptr;
}

// Reverse draw order: children last to first, each before its parent (what is drawn last is on
// top and is hit first).
GameObject* PickIn(Transform* t, const Ray& ray, Graphic** hitGraphic) {
  GameObject* go = t->gameObject();
  if (!go->activeInHierarchy()) return nullptr;
  if (auto* g = Enabled<CanvasGroup>(go); g && !g->blocksRaycasts) return nullptr;
  auto* rt = eng::detail::ComponentAs<RectTransform>(t);
  // A pointer outside the mask's rect misses the whole subtree, including this object's own
  // graphics. Only the rect is tested, not the shape of what the mask draws.
  if (rt && (Enabled<RectMask2D>(go) || Enabled<Mask>(go))) {
    Vec2 local;
    if (!RayToLocal(rt, ray, local) || !Inside(rt->rect(), local)) return nullptr;
  }
  const auto& kids = t->children();
  // The index is unsigned, so it is tested before it is decremented; an empty list never enters
  // the loop.
  for (size_t i = kids.size(); i-- > 0;)
    if (GameObject* hit = PickIn(kids[i], ray, hitGraphic)) return hit;
  // Without a RectTransform the object itself cannot be hit, but its children have already had
  // their turn.
  if (!rt) return nullptr;
  for (const auto& c : go->components()) {
    auto* g = eng::detail::ComponentAs<Graphic>(c.get());
    if (!g || !g->isActiveAndEnabled() || !g->raycastTarget) continue;
    Vec2 local;
    if (RayToLocal(rt, ray, local) && Inside(rt->rect(), local)) {
      if (hitGraphic) *hitGraphic = g;
      return go;
    }
  }
  return nullptr;
}
}  // namespace

UISystem::UISystem() : renderer_(nullptr) {
  pointers_.reserve(16);
  sorted_.reserve(16);
}
UISystem::~UISystem() { delete renderer_; }

// The single instance is reused across engine resets. Calling this while the system is registered
// changes nothing.
UISystem& UISystem::Install() {
  if (!g_instance) g_instance = new UISystem();  // lives for the whole run
  Engine& e = Engine::Get();
  if (!e.FindSystem<UISystem>()) {
    // A fresh engine (start-up or Engine::Reset): nothing registered before is alive any more.
    g_instance->canvases_.clear();
    g_instance->sorted_.clear();
    g_instance->selectables_.clear();
    g_instance->pointers_.clear();
    g_instance->mouseWasDown_ = false;
    e.AddSystem(g_instance);
  }
  return *g_instance;
}

// Also null after an engine reset until Install runs again, because the old instance still exists
// but is not registered.
UISystem* UISystem::Get() {
  return g_instance && Engine::Get().FindSystem<UISystem>() ? g_instance : nullptr;
}

// Appending keeps registration order, which SortCanvases uses to break ties. A canvas that is
// removed and added again therefore goes behind its equals in the list and draws above them.
void UISystem::AddCanvas(Canvas* c) {
  for (Canvas* x : canvases_)
    if (x == c) return;
  canvases_.push_back(c);
  laidOut_ = false;
}
void UISystem::RemoveCanvas(Canvas* c) {
  for (size_t i = 0; i < canvases_.size(); ++i)
    if (canvases_[i] == c) {
      canvases_.erase(canvases_.begin() + static_cast<long>(i));
      laidOut_ = false;
      break;
    }
  // sorted_ survives between sorts, so the raw pointer has to leave this list too.
  for (size_t i = 0; i < sorted_.size(); ++i)
    if (sorted_[i] == c) {
      sorted_.erase(sorted_.begin() + static_cast<long>(i));
      break;
    }
}
void UISystem::AddSelectable(Selectable* s) {
  for (Selectable* x : selectables_)
    if (x == s) return;
  selectables_.push_back(s);
}
void UISystem::RemoveSelectable(Selectable* s) {
  for (size_t i = 0; i < selectables_.size(); ++i)
    if (selectables_[i] == s) {
      selectables_.erase(selectables_.begin() + static_cast<long>(i));
      return;
    }
}

void UISystem::SortCanvases() {
  // Root canvases only (a nested canvas draws with its root), by sortingOrder, ties in the
  // order they became active. Insertion sort: stable, no allocation, a handful of canvases.
  sorted_.clear();
  for (Canvas* c : canvases_)
    if (c->isActiveAndEnabled() && c->isRootCanvas()) sorted_.push_back(c);
  for (size_t i = 1; i < sorted_.size(); ++i) {
    Canvas* c = sorted_[i];
    size_t j = i;
    // Strictly greater, so equal orders never swap. Canvases A5, B0, C5, D0 end as B0, D0, A5, C5.
    while (j > 0 && sorted_[j - 1]->sortingOrder > c->sortingOrder) {
      sorted_[j] = sorted_[j - 1];
      --j;
    }
    sorted_[j] = c;
  }
}

// The reference is to the live list: a later sort or RemoveCanvas changes it under the caller.
const std::vector<Canvas*>& UISystem::SortedCanvases() {
  SortCanvases();
  return sorted_;
}

void UISystem::LayoutAll() {
  timespec t0{};
  if (timeLayout) clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
  SortCanvases();
  for (Canvas* c : sorted_)
    if (RectTransform* rt = c->rectTransform()) rt->SyncLayout(true);
  laidOut_ = true;
  // Read after the pass, so transform writes made by the layout itself do not mark it stale.
  laidOutWrites_ = Transform::writeCount();
  laidOutWidth_ = Canvas::ScreenWidth();
  laidOutHeight_ = Canvas::ScreenHeight();
  if (timeLayout) {
    timespec t1{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
    // The nanosecond part can be negative and the seconds make up for it: from 1 s 900000000 ns to
    // 2 s 100000000 ns gives 1 - 0.8 = 0.2 s.
    layoutSeconds += double(t1.tv_sec - t0.tv_sec) + double(t1.tv_nsec - t0.tv_nsec) * 1e-9;
  }
}

bool UISystem::LayoutCurrent() const {
  return laidOut_ && laidOutWrites_ == Transform::writeCount() && laidOutWidth_ == Canvas::ScreenWidth() &&
         laidOutHeight_ == Canvas::ScreenHeight();
}

// Starts at `go` itself and looks only at callback masks. Whether a component is enabled is
// checked later, in Deliver.
GameObject* UISystem::FindHandler(GameObject* go) {
  for (Transform* t = go ? go->transform() : nullptr; t; t = t->parent())
    for (const auto& c : t->gameObject()->components())
      if (c->callbackMask() & callbacks::kPointer) return t->gameObject();
  return nullptr;
}

bool UISystem::ScreenPointToLocalPointInRectangle(RectTransform* rt, Vec2 screen, Vec2& local) {
  if (!rt) return false;
  Canvas* c = rt->canvas();
  Ray ray;
  if (c) {
    if (!PointerRay(c, screen, ray)) return false;
  } else {
    ray = Ray({screen.x, screen.y, -1e5f}, Vec3::forward());
  }
  // Must precede RayToLocal, which reads rt's transform; no LayoutAll is run here.
  rt->SyncChain();
  return RayToLocal(rt, ray, local);
}

bool UISystem::WorldToScreen(Canvas* canvas, Vec3 world, Vec2& screen) {
  if (!canvas || canvas->isScreenSpace()) {
    screen = {world.x, world.y};
    return true;
  }
  Camera* cam = EventCamera(canvas);
  if (!cam) return false;
  Vec3 s = cam->WorldToScreenPoint(world);
  if (s.z <= 0.f) return false;  // behind the camera
  screen = {s.x, s.y};
  return true;
}

// Works on the layout as it stands, so PointerPress and PointerRelease call LayoutAll first. A
// null result can mean a miss or a hit without a handler; `graphic` tells them apart.
GameObject* UISystem::Pick(Vec2 screen, Graphic** graphic) {
  if (graphic) *graphic = nullptr;
  SortCanvases();
  for (size_t i = sorted_.size(); i-- > 0;) {
    Canvas* c = sorted_[i];
    Ray ray;
    // A world-space canvas without a camera is skipped and the ones below it are still tried.
    if (!PointerRay(c, screen, ray)) continue;
    Graphic* g = nullptr;
    if (GameObject* hit = PickIn(c->transform(), ray, &g)) {
      if (graphic) *graphic = g;
      // What is hit takes the pointer even when nothing there handles it (an opaque panel).
      return FindHandler(hit);
    }
  }
  return nullptr;
}

// Released entries stay in the list and are reused by id. The returned pointer is only good until
// the list grows, so don't keep it across a call into handlers.
UISystem::PointerState* UISystem::FindPointer(int id, bool create) {
  for (auto& p : pointers_)
    if (p.id == id) return &p;
  if (!create) return nullptr;
  pointers_.push_back(PointerState{});
  pointers_.back().id = id;
  return &pointers_.back();
}

GameObject* UISystem::PressedObject(int pointerId) const {
  for (const auto& p : pointers_)
    if (p.id == pointerId && p.down) return p.target.get();
  return nullptr;
}

bool UISystem::PointerPosition(int pointerId, Vec2& out) const {
  for (const auto& p : pointers_)
    if (p.id == pointerId && p.down) {
      out = p.position;
      return true;
    }
  return false;
}

void UISystem::Deliver(GameObject* go, int kind, const PointerEventData& e) {
  if (!go) return;
  // Handlers may add or remove components: call over a snapshot, skipping any that an earlier
  // handler of this event removed.
  Ref<GameObject> ref(go);
  const size_t n = go->components().size();
  Component* fixed[32];
  std::vector<Component*> big;
  Component** list = fixed;
  if (n > 32) {
    big.resize(n);
    list = big.data();
  }
  for (size_t i = 0; i < n; ++i) list[i] = go->components()[i].get();
  for (size_t i = 0; i < n; ++i) {
    // The previous handler may have destroyed the object, so this comes before `go` is touched
    // again.
    if (!ref.get()) return;
    Component* c = list[i];
    // The snapshot entry may dangle, so it is only compared by address until it is found in the
    // current list. Components added during the event are not called for it.
    bool present = false;
    for (const auto& cc : go->components())
      if (cc.get() == c) {
        present = true;
        break;
      }
    if (!present || !c->isActiveAndEnabled()) continue;
    switch (kind) {
      case kDown: c->OnPointerDown(e); break;
      case kUp: c->OnPointerUp(e); break;
      case kClick: c->OnPointerClick(e); break;
      case kDrag: c->OnDrag(e); break;
      case kEndDrag: c->OnEndDrag(e); break;
    }
  }
}

void UISystem::PointerPress(int id, Vec2 screen) {
  LayoutAll();
  PointerState* p = FindPointer(id, true);
  if (p->down) return;  // already held (a touch reported as began twice)
  GameObject* target = Pick(screen);
  p->down = true;
  p->dragging = false;
  p->pressPosition = p->position = screen;
  // Stored even when null: a press on empty space stays held but sends nothing, so sliding onto a
  // control afterwards does not activate it.
  p->target = target;
  if (!target) return;
  PointerEventData e{id, screen, screen, Vec2::zero(), false};
  Deliver(target, kDown, e);
}

void UISystem::PointerMove(int id, Vec2 screen) {
  PointerState* p = FindPointer(id, false);
  if (!p || !p->down) return;
  Vec2 delta = screen - p->position;
  if (delta.x == 0.f && delta.y == 0.f) return;
  p->position = screen;
  GameObject* target = p->target.get();
  if (!target) return;
  // Once set, this holds until release, even if the pointer returns to its start. Pressed at (100,
  // 100), a move to (103, 100) sends nothing; a further move to (106, 100) is 6 pixels away and
  // sends a drag with delta (3, 0), not (6, 0).
  if (!p->dragging && Vec2::Distance(screen, p->pressPosition) >= kDragThreshold) p->dragging = true;
  if (!p->dragging) return;
  LayoutAll();
  PointerEventData e{id, screen, p->pressPosition, delta, true};
  Deliver(target, kDrag, e);
}

void UISystem::PointerRelease(int id, Vec2 screen) {
  PointerState* p = FindPointer(id, false);
  if (!p || !p->down) return;
  // Gives a drag its final position before the up event.
  if (screen.x != p->position.x || screen.y != p->position.y) PointerMove(id, screen);
  p = FindPointer(id, false);  // the move may have grown the list
  p->down = false;
  // The target moves to a local Ref and the state is cleared before any delivery, so handlers
  // already see the pointer as up. The Ref is checked again before each event because a handler
  // may destroy the object.
  Ref<GameObject> target = p->target;
  p->target.reset();
  if (!target.get()) return;
  const bool dragged = p->dragging;
  p->dragging = false;
  PointerEventData e{id, screen, p->pressPosition, Vec2::zero(), dragged};
  LayoutAll();
  Deliver(target.get(), kUp, e);
  // A click when the pointer comes up over what it went down on.
  if (target.get() && Pick(screen) == target.get()) Deliver(target.get(), kClick, e);
  if (dragged && target.get()) Deliver(target.get(), kEndDrag, e);
}

void UISystem::BeginFrame() {
  // The layout the last frame ended with usually still holds (nothing moved between frames): the
  // UI is then laid out once a frame, in Render.
  if (!LayoutCurrent()) LayoutAll();
  if (!readInput) return;
  // The mouse is one finger.
  const Vec2 mouse = Input::mousePosition();
  const bool held = Input::GetMouseButton(0);
  // The second test catches a press and release within one frame, when the button no longer reads
  // as held: the press happens here and the release just below.
  if (!mouseWasDown_ && (held || Input::GetMouseButtonDown(0))) {
    PointerPress(kMouseId, mouse);
    mouseWasDown_ = true;
  }
  if (mouseWasDown_) {
    PointerMove(kMouseId, mouse);
    if (!held || Input::GetMouseButtonUp(0)) {
      PointerRelease(kMouseId, mouse);
      mouseWasDown_ = false;
    }
  }
  // Real touches, each its own pointer (finger ids from 0 up).
  const int n = Input::touchCount();
  for (int i = 0; i < n; ++i) {
    Touch t = Input::GetTouch(i);
    switch (t.phase) {
      case TouchPhase::Began: PointerPress(t.fingerId, t.position); break;
      case TouchPhase::Moved:
      case TouchPhase::Stationary: {
        PointerState* p = FindPointer(t.fingerId, false);
        if (!p || !p->down) PointerPress(t.fingerId, t.position);  // began while we were not looking
        else PointerMove(t.fingerId, t.position);
        break;
      }
      case TouchPhase::Ended:
      // A touch that was never pressed here is ignored by PointerRelease.
      case TouchPhase::Canceled: PointerRelease(t.fingerId, t.position); break;
    }
  }
  UIFocus::Update();
}

void UISystem::Render() {
  // Unconditional, unlike BeginFrame, to pick up fields changed without a transform write.
  LayoutAll();
  for (Selectable* s : selectables_)
    if (Graphic* g = s->ResolvedTargetGraphic()) g->SetStateTint(s->StateColor());
  stats_.graphics = stats_.drawCalls = stats_.textRasterisations = 0;
  // Without a window, layout and tints are still updated, but the renderer is never created.
  if (!Window::IsOpen()) return;
  if (!renderer_) renderer_ = new Renderer();
  renderer_->Draw(*this, stats_);
}

// Drops held pointers without sending up or end-drag events. A mouse button still held counts as a
// new press at the next BeginFrame that reads input.
void UISystem::SceneUnloading(Scene&) {
  laidOut_ = false;
  UIFocus::Reset();
  for (auto& p : pointers_) {
    p.down = false;
    p.dragging = false;
    p.target.reset();
  }
  mouseWasDown_ = false;
}

}  // namespace eng
