#pragma once
// The UI subsystem: lays out canvases, routes the pointer (mouse as a finger, and real touches)
// to controls, and draws canvases after the 3D scene.
//
// Pointer routing, each frame in BeginFrame (and for ui::Tap & co. at once):
//  - Canvases are tried from the top: highest sortingOrder first, and within a canvas the
//    graphic drawn last (later in hierarchy order) first. The first raycast target hit takes the
//    pointer. A CanvasGroup with blocksRaycasts false lets the pointer through its subtree.
//  - The event goes to the nearest object from the hit graphic upwards that has a component
//    handling pointer events (a control, an EventTrigger, or a game component that overrides a
//    pointer callback), and to every component of that object. Controls that are not interactable
//    (their flag or a CanvasGroup above) still catch the pointer but do nothing with it, so a
//    disabled button over another does not let taps through.
//  - Down, then Drag while held and moved, EndDrag when released after dragging, Up, and Click
//    when released over the object that took the press.
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Handle.h"
#include "engine/math/Vec2.h"
#include "engine/math/Vec3.h"

namespace eng {

class Canvas;
class Graphic;
class Selectable;
class GameObject;
class RectTransform;
class Camera;

class UISystem : public System {
 public:
  // Adds the system to the engine once (again after Engine::Reset).
  static UISystem& Install();
  static UISystem* Get();  // null before Install

  int order() const override { return 200; }
  void BeginFrame() override;
  void Render() override;
  void SceneUnloading(Scene& scene) override;

  // ---- registration (components call these in OnEnable/OnDisable) ----------------------------
  void AddCanvas(Canvas* c);
  void RemoveCanvas(Canvas* c);
  void AddSelectable(Selectable* s);
  void RemoveSelectable(Selectable* s);

  // Every enabled control (in the order they were enabled).
  const std::vector<Selectable*>& selectables() const { return selectables_; }

  // Root canvases, bottom first (the draw order).
  const std::vector<Canvas*>& SortedCanvases();
  // Lays out every active root canvas top-down.
  void LayoutAll();
  // Benchmarks: add the thread CPU time of every layout pass to layoutSeconds. Off in the game.
  bool timeLayout = false;
  double layoutSeconds = 0;

  // The object that takes pointer events for `go`: the nearest object from it upwards with a
  // component that handles pointer events (null when none).
  static GameObject* FindHandler(GameObject* go);
  // A screen point on the plane of rt, in rt's local units (false when the plane is edge-on or
  // behind the camera, or there is no camera for a world-space canvas).
  static bool ScreenPointToLocalPointInRectangle(RectTransform* rt, Vec2 screen, Vec2& local);
  // A world point of a canvas's tree in screen pixels (world-space canvases through their camera).
  static bool WorldToScreen(Canvas* canvas, Vec3 world, Vec2& screen);

  // The topmost raycast target under a screen point, and the object that would take its events
  // (null when nothing there). `graphic` gets the hit graphic when non-null.
  GameObject* Pick(Vec2 screen, Graphic** graphic = nullptr);

  // ---- pointers (the routing above; ids: -1 the mouse, else a touch's finger id) -------------
  void PointerPress(int pointerId, Vec2 screen);
  void PointerMove(int pointerId, Vec2 screen);
  void PointerRelease(int pointerId, Vec2 screen);
  // The object that took pointer pointerId's press (null when none or released).
  GameObject* PressedObject(int pointerId) const;
  // Where pointer pointerId is (false when it was never seen or is up).
  bool PointerPosition(int pointerId, Vec2& out) const;

  // When false, BeginFrame does not read engine/input (tests driving pointers by hand).
  bool readInput = true;

  // Draw statistics of the last Render (for the benchmark and tests).
  struct Stats {
    int graphics = 0;
    int drawCalls = 0;
    int textRasterisations = 0;  // texts re-rendered this frame
  };
  const Stats& lastStats() const { return stats_; }
  void CountTextRaster() { ++stats_.textRasterisations; }

  ~UISystem() override;

  struct Renderer;  // GL side (UIRender.cpp)

 private:
  UISystem();
  struct PointerState {
    int id = 0;
    bool down = false;
    bool dragging = false;
    Ref<GameObject> target;
    Vec2 pressPosition;
    Vec2 position;
  };
  PointerState* FindPointer(int id, bool create);
  void Deliver(GameObject* go, int kind, const PointerEventData& e);
  void SortCanvases();
  // True when the last layout still holds: no transform written since it and the same screen.
  // Fields written without a transform write (sizeDelta, anchors) are picked up by the pass at
  // the end of the frame.
  bool LayoutCurrent() const;

  std::vector<Canvas*> canvases_;
  std::vector<Canvas*> sorted_;
  std::vector<Selectable*> selectables_;
  std::vector<PointerState> pointers_;
  bool mouseWasDown_ = false;
  Stats stats_;
  Renderer* renderer_ = nullptr;
  bool laidOut_ = false;  // the fields below describe the last layout pass
  uint64_t laidOutWrites_ = 0;
  int laidOutWidth_ = 0, laidOutHeight_ = 0;
};

}  // namespace eng

// Also reachable as eng::ui::Name.
namespace eng::ui {
using eng::UISystem;
}  // namespace eng::ui
