// UI layer: layout, scaling, pointer routing, controls and texts. The tests at the bottom draw
// into a hidden window and read pixels back; they skip when there is no display.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Window.h"
#include "engine/res/Resources.h"
#include "engine/res/SceneFile.h"
#include "engine/render/Texture.h"
#include "engine/ui/TextLayout.h"
#include "engine/ui/UI.h"

using namespace eng;

// A game component bound to UI events from a scene file.
class ClickCounter : public Component {
 public:
  int hits = 0;
  std::vector<float> values;
  void Hit() { ++hits; }
  void Took(float v) { values.push_back(v); }
};
ENG_REGISTER(ClickCounter) { r.op("Hit", &ClickCounter::Hit).op("Took", &ClickCounter::Took); }

// A game component that handles the pointer itself (as on-screen pedals do).
class Pedal : public Component {
 public:
  std::vector<std::string> seen;
  void OnPointerDown(const PointerEventData&) override { seen.push_back("down"); }
  void OnPointerUp(const PointerEventData&) override { seen.push_back("up"); }
};
ENG_REGISTER(Pedal) {}

namespace {

class UITest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Reset();
    Input::Reset();
    Screen::SetSize(1280, 720);
    UISystem::Install().readInput = false;
  }

  static GameObject* MakeCanvas(int order = 0) {
    GameObject* go = GameObject::Create("Canvas");
    go->AddComponent<Canvas>()->sortingOrder = order;
    return go;
  }
  // A rect under parent: size in parent units, anchored at the parent's centre.
  static GameObject* MakeRect(GameObject* parent, const char* name, Vec2 pos, Vec2 size) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetParent(parent->transform(), false);
    auto* rt = go->AddComponent<RectTransform>();
    rt->sizeDelta = size;
    rt->anchoredPosition = pos;
    return go;
  }
  static Button* MakeButton(GameObject* parent, const char* name, Vec2 pos, int* counter) {
    GameObject* go = MakeRect(parent, name, pos, {160, 40});
    go->AddComponent<Image>();
    auto* b = go->AddComponent<Button>();
    b->onClick.listeners.Subscribe([counter](const Value&) { ++*counter; });
    return b;
  }
  static Vec2 Centre(GameObject* go) {
    Vec2 c;
    EXPECT_TRUE(ui::ScreenCentre(go, c));
    return c;
  }
};

// ---- layout -----------------------------------------------------------------------------------

TEST_F(UITest, RectsFollowAnchorsPivotAndScreenSize) {
  GameObject* canvas = MakeCanvas();
  // Top-right corner button, 10 px in from both edges.
  GameObject* corner = MakeRect(canvas, "Corner", {-10, -10}, {100, 50});
  auto* rt = static_cast<RectTransform*>(corner->transform());
  rt->anchorMin = rt->anchorMax = {1, 1};
  rt->pivot = {1, 1};
  // A full-screen stretched panel with a 20 px margin.
  GameObject* panel = MakeRect(canvas, "Panel", {0, 0}, {-40, -40});
  auto* prt = static_cast<RectTransform*>(panel->transform());
  prt->anchorMin = {0, 0};
  prt->anchorMax = {1, 1};

  Vec3 c[4];
  rt->GetWorldCorners(c);
  EXPECT_FLOAT_EQ(c[2].x, 1270.f);  // top-right, screen pixels
  EXPECT_FLOAT_EQ(c[2].y, 710.f);
  EXPECT_FLOAT_EQ(c[0].x, 1170.f);
  EXPECT_FLOAT_EQ(c[0].y, 660.f);
  EXPECT_FLOAT_EQ(prt->rect().width, 1240.f);

  // The screen grows: the corner stays in the corner, the panel stretches.
  Screen::SetSize(1920, 1080);
  Engine::Get().Frame(1.f / 60);
  rt->GetWorldCorners(c);
  EXPECT_FLOAT_EQ(c[2].x, 1910.f);
  EXPECT_FLOAT_EQ(c[2].y, 1070.f);
  EXPECT_FLOAT_EQ(prt->rect().width, 1880.f);
  EXPECT_FLOAT_EQ(prt->rect().height, 1040.f);
  EXPECT_EQ(rt->anchoredPosition(), (Vec2{-10, -10}));
}

// The frame's own layout pass (no corner query syncing the chain first) places every rect of a
// nested tree from its parent's rectangle, and a canvas inside another is laid out as a plain rect,
// not as the screen.
TEST_F(UITest, FrameLayoutPlacesNestedRectsFromTheirParentsRect) {
  GameObject* canvas = MakeCanvas();
  auto rect = [](GameObject* g) { return static_cast<RectTransform*>(g->transform()); };
  GameObject* panel = MakeRect(canvas, "Panel", {0, 0}, {-40, -40});  // stretched, 20 px margin
  rect(panel)->anchorMin = {0, 0};
  rect(panel)->anchorMax = {1, 1};
  GameObject* row = MakeRect(panel, "Row", {0, -10}, {-20, 100});  // a strip along the panel's top
  rect(row)->anchorMin = {0, 1};
  rect(row)->anchorMax = {1, 1};
  rect(row)->pivot = {0.5f, 1};
  GameObject* cell = MakeRect(row, "Cell", {-5, 5}, {50, 30});  // the row's bottom-right corner
  rect(cell)->anchorMin = rect(cell)->anchorMax = rect(cell)->pivot = {1, 0};
  GameObject* sub = MakeRect(panel, "Sub", {0, 0}, {0, 0});  // a canvas of its own, as big as the panel
  rect(sub)->anchorMin = {0, 0};
  rect(sub)->anchorMax = {1, 1};
  sub->AddComponent<Canvas>();
  GameObject* label = MakeRect(sub, "Label", {3, 4}, {10, 10});  // the sub-canvas's bottom-left
  rect(label)->anchorMin = rect(label)->anchorMax = rect(label)->pivot = {0, 0};

  struct Case {
    int w, h;
    Vec3 row, cell, label;  // world positions: screen pixels
  } cases[] = {{1280, 720, {640, 690, 0}, {1245, 595, 0}, {23, 24, 0}},
               {1920, 1080, {960, 1050, 0}, {1885, 955, 0}, {23, 24, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.w);
    Screen::SetSize(c.w, c.h);
    Engine::Get().Frame(1.f / 60);
    EXPECT_EQ(row->transform()->position(), c.row);
    EXPECT_EQ(cell->transform()->position(), c.cell);
    EXPECT_EQ(label->transform()->position(), c.label);
    EXPECT_FLOAT_EQ(rect(sub)->rect().width, float(c.w - 40));
  }
}

// The frame's pass leaves switched-off branches alone; one switched back on is placed for what
// changed while it was off (here the screen) by the next pass, and a tap finds it there.
TEST_F(UITest, BranchSwitchedOnIsLaidOutForWhatChangedWhileItWasOff) {
  GameObject* canvas = MakeCanvas();
  GameObject* panel = MakeRect(canvas, "Panel", {0, 0}, {-40, -40});  // stretched, 20 px margin
  auto* prt = static_cast<RectTransform*>(panel->transform());
  prt->anchorMin = {0, 0};
  prt->anchorMax = {1, 1};
  int clicks = 0;
  Button* close = MakeButton(panel, "Close", {-90, -30}, &clicks);  // near the panel's top-right
  auto* brt = static_cast<RectTransform*>(close->transform());
  brt->anchorMin = brt->anchorMax = {1, 1};
  Engine::Get().Frame(1.f / 60);
  EXPECT_EQ(close->transform()->position(), (Vec3{1170, 670, 0}));

  panel->SetActive(false);
  Screen::SetSize(1920, 1080);
  Engine::Get().Frame(1.f / 60);
  panel->SetActive(true);
  Engine::Get().Frame(1.f / 60);
  EXPECT_EQ(close->transform()->position(), (Vec3{1810, 1030, 0}));
  EXPECT_TRUE(ui::Tap(close->gameObject()));
  EXPECT_EQ(clicks, 1);
}

TEST_F(UITest, LocalPositionWrittenByCodeIsKeptAndReadBackAsAnchoredPosition) {
  // Drops placed at pixel offsets from the centre of a full-screen container.
  GameObject* canvas = MakeCanvas();
  GameObject* box = MakeRect(canvas, "RainCanvas", {0, 0}, {0, 0});
  auto* brt = static_cast<RectTransform*>(box->transform());
  brt->anchorMin = {0, 0};
  brt->anchorMax = {1, 1};
  GameObject* drop = MakeRect(box, "Drop", {0, 0}, {10, 10});
  drop->transform()->SetLocalPosition({-300, 200, 0});
  Engine::Get().Frame(1.f / 60);
  Vec3 p = drop->transform()->position();
  EXPECT_FLOAT_EQ(p.x, 640.f - 300.f);
  EXPECT_FLOAT_EQ(p.y, 360.f + 200.f);
  EXPECT_EQ(static_cast<RectTransform*>(drop->transform())->anchoredPosition(), (Vec2{-300, 200}));
}

TEST_F(UITest, CanvasScalerMatchBlendsWidthAndHeightScales) {
  struct Case {
    int w, h;
    float match;
    float scale;
  } cases[] = {
      {1600, 600, 0.f, 2.f},            // by width: 1600 / 800
      {1600, 600, 1.f, 1.f},            // by height: 600 / 600
      {1600, 600, 0.5f, std::sqrt(2.f)},  // geometric middle of 2 and 1
      {2400, 1080, 1.f, 1.8f},
      {1920, 1080, 0.f, 2.4f},
  };
  for (const Case& k : cases) {
    Engine::Reset();
    Screen::SetSize(k.w, k.h);
    GameObject* canvas = MakeCanvas();
    auto* s = canvas->AddComponent<CanvasScaler>();
    s->uiScaleMode = CanvasScaler::ScaleMode::ScaleWithScreenSize;
    s->referenceResolution = {800, 600};
    s->matchWidthOrHeight = k.match;
    Canvas* c = canvas->GetComponent<Canvas>();
    EXPECT_NEAR(c->scaleFactor(), k.scale, 1e-4f) << k.w << "x" << k.h << " match " << k.match;
    // The canvas measures the screen in reference units; a 100-unit box is scale * 100 px.
    GameObject* box = MakeRect(canvas, "Box", {0, 0}, {100, 100});
    Vec3 cs[4];
    static_cast<RectTransform*>(box->transform())->GetWorldCorners(cs);
    EXPECT_NEAR(cs[2].x - cs[0].x, 100.f * k.scale, 1e-3f);
    EXPECT_NEAR(static_cast<RectTransform*>(canvas->transform())->rect().width, k.w / k.scale, 1e-2f);
  }
}

// ---- taps and routing ------------------------------------------------------------------------

TEST_F(UITest, TapOnButtonBoundInSceneFileCallsTheOperationOnce) {
  const char* scene = R"({"name": "T", "objects": [
    {"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}, {"type": "ClickCounter"}],
     "children": [
       {"name": "Play", "components": [
          {"type": "RectTransform", "sizeDelta": [200, 60], "anchoredPosition": [0, -100]},
          {"type": "Image", "color": [0, 1, 0, 1]},
          {"type": "Button", "onClick": [{"target": "Canvas", "component": "ClickCounter", "op": "Hit"}]}],
        "children": [
          {"name": "Label", "components": [{"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1],
            "sizeDelta": [0, 0]}, {"type": "Text", "text": "Play"}]}]}]}]})";
  std::vector<std::string> errors;
  ASSERT_TRUE(res::LoadSceneFromText(scene, "tap.json", errors)) << (errors.empty() ? "" : errors[0]);
  Engine::Get().Frame(1.f / 60);
  auto* counter = GameObject::Find("Canvas")->GetComponent<ClickCounter>();
  GameObject* play = GameObject::Find("Canvas/Play");
  ASSERT_TRUE(play);
  EXPECT_EQ(Centre(play).y, 360.f - 100.f);
  // The label covers the button's centre and takes the hit; the click still reaches the button.
  EXPECT_TRUE(ui::Tap(play));
  EXPECT_EQ(counter->hits, 1);
  EXPECT_TRUE(ui::Tap(GameObject::Find("Canvas/Play/Label")));
  EXPECT_EQ(counter->hits, 2);
  EXPECT_EQ(ui::TextOf(play), "Play");
}

TEST_F(UITest, WhatCoversAButtonDecidesWhetherATapReachesIt) {
  struct Case {
    const char* what;
    bool overlay, overlayRaycast, groupInteractable, groupBlocks, buttonInteractable, reaches;
  } cases[] = {
      {"free", false, true, true, true, true, true},
      {"under an opaque panel", true, true, true, true, true, false},
      {"under a panel that lets the pointer through", true, false, true, true, true, true},
      {"in a group that is not interactable", false, true, false, true, true, false},
      {"not interactable", false, true, true, true, false, false},
      {"in a group that does not block the pointer", false, true, true, false, true, false},
  };
  for (const Case& k : cases) {
    Engine::Reset();
    UISystem::Install().readInput = false;
    GameObject* canvas = MakeCanvas();
    GameObject* group = MakeRect(canvas, "Group", {0, 0}, {400, 400});
    auto* g = group->AddComponent<CanvasGroup>();
    g->interactable = k.groupInteractable;
    g->blocksRaycasts = k.groupBlocks;
    int clicks = 0;
    Button* b = MakeButton(group, "Button", {0, 0}, &clicks);
    b->interactable = k.buttonInteractable;
    if (k.overlay) {
      // A later sibling of the group, drawn over it, in a canvas of the same order.
      GameObject* over = MakeRect(canvas, "Overlay", {0, 0}, {800, 800});
      over->AddComponent<Image>()->raycastTarget = k.overlayRaycast;
    }
    Engine::Get().Frame(1.f / 60);
    EXPECT_EQ(ui::Tap(b->gameObject()), k.reaches) << k.what;
    EXPECT_EQ(clicks, k.reaches ? 1 : 0) << k.what;
  }
}

TEST_F(UITest, HigherSortingOrderCanvasTakesThePointerFirst) {
  GameObject* back = MakeCanvas(5);
  GameObject* front = MakeCanvas(1);
  int backClicks = 0, frontClicks = 0;
  Button* bb = MakeButton(back, "Back", {0, 0}, &backClicks);
  MakeButton(front, "Front", {0, 0}, &frontClicks);
  Engine::Get().Frame(1.f / 60);
  // "Back" sits in the canvas with the higher order, so it is on top.
  EXPECT_EQ(UISystem::Install().Pick({640, 360}), bb->gameObject());
  EXPECT_FALSE(ui::Tap(GameObject::Find("Front")));
  EXPECT_EQ(frontClicks, 0);
}

TEST_F(UITest, MousePressAndReleaseFromInputClickOnceAndHeldPointerReachesGameHandlers) {
  InputSystem::Install();  // ages the button edges each frame, as in the game
  UISystem::Install().readInput = true;
  GameObject* canvas = MakeCanvas();
  int clicks = 0;
  Button* b = MakeButton(canvas, "Button", {100, 0}, &clicks);
  GameObject* pedal = MakeRect(canvas, "Gas", {-300, 0}, {80, 80});
  pedal->AddComponent<Image>();
  auto* p = pedal->AddComponent<Pedal>();
  Engine::Get().Frame(1.f / 60);

  Input::InjectMousePosition(Centre(b->gameObject()));
  Input::InjectMouseButton(0, true);
  Engine::Get().Frame(1.f / 60);
  Engine::Get().Frame(1.f / 60);  // held: no second press
  EXPECT_EQ(clicks, 0);
  Input::InjectMouseButton(0, false);
  Engine::Get().Frame(1.f / 60);
  EXPECT_EQ(clicks, 1);

  // A finger on the pedal, held over frames, then lifted.
  Touch t;
  t.fingerId = 0;
  t.position = Centre(pedal);
  t.phase = TouchPhase::Began;
  Input::SetTouches({t});
  Engine::Get().Frame(1.f / 60);
  t.phase = TouchPhase::Stationary;
  Input::SetTouches({t});
  Engine::Get().Frame(1.f / 60);
  EXPECT_EQ(p->seen, (std::vector<std::string>{"down"}));
  t.phase = TouchPhase::Ended;
  Input::SetTouches({t});
  Engine::Get().Frame(1.f / 60);
  Input::SetTouches({});
  Engine::Get().Frame(1.f / 60);
  EXPECT_EQ(p->seen, (std::vector<std::string>{"down", "up"}));
  EXPECT_EQ(clicks, 1);
}

// ---- controls --------------------------------------------------------------------------------

struct SliderRig {
  Slider* slider;
  GameObject* go;
  std::vector<float> seen;
};

static void BuildSlider(GameObject* canvas, SliderRig& rig) {
  // A 300 px wide lever with a fill and a handle, values 0..3 in whole steps.
  GameObject* go = GameObject::Create("Lever");
  go->transform()->SetParent(canvas->transform(), false);
  auto* rt = go->AddComponent<RectTransform>();
  rt->sizeDelta = {300, 30};
  go->AddComponent<Image>();
  GameObject* fill = GameObject::Create("Fill");
  fill->transform()->SetParent(go->transform(), false);
  auto* frt = fill->AddComponent<RectTransform>();
  frt->sizeDelta = {0, 0};
  fill->AddComponent<Image>();
  auto* s = go->AddComponent<Slider>();
  s->minValue = 0;
  s->maxValue = 3;
  s->wholeNumbers = true;
  s->fillRect = frt;
  s->onValueChanged.listeners.Subscribe([&rig](const Value& v) { rig.seen.push_back(v.AsFloat()); });
  rig.slider = s;
  rig.go = go;
}

TEST_F(UITest, DraggingAWholeNumberSliderFiresWholeValuesOnly) {
  GameObject* canvas = MakeCanvas();
  SliderRig rig;
  BuildSlider(canvas, rig);
  Engine::Get().Frame(1.f / 60);
  // Press near the left end, then drag right in uneven steps to past the right end.
  ASSERT_TRUE(ui::PointerDown(rig.go, {-145, 0}));
  for (int i = 0; i < 17; ++i) ASSERT_TRUE(ui::Drag(rig.go, {23.f, 0}));
  ASSERT_TRUE(ui::PointerUp(rig.go));
  ASSERT_FALSE(rig.seen.empty());
  for (float v : rig.seen) EXPECT_EQ(v, std::floor(v)) << v;
  EXPECT_EQ(rig.seen, (std::vector<float>{1, 2, 3}));  // changes only, starting from 0
  EXPECT_EQ(rig.slider->value(), 3.f);
  // The fill covers the track up to the value.
  EXPECT_FLOAT_EQ(rig.slider->fillRect->anchorMax.x, 1.f);

  rig.seen.clear();
  EXPECT_TRUE(ui::Slide(rig.go, 1.2f));   // rounds to 1
  EXPECT_TRUE(ui::Slide(rig.go, 0.9f));   // also 1: no event
  EXPECT_TRUE(ui::Slide(rig.go, 99.f));   // clamped to 3
  EXPECT_EQ(rig.seen, (std::vector<float>{1, 3}));
  rig.slider->SetValueWithoutNotify(0.f);
  EXPECT_EQ(rig.seen.size(), 2u);
  rig.slider->interactable = false;
  EXPECT_FALSE(ui::Slide(rig.go, 2.f));
  EXPECT_EQ(rig.slider->value(), 0.f);
}

TEST_F(UITest, TogglesAndDropDownsFireOnChangeThroughTheirNormalPaths) {
  GameObject* canvas = MakeCanvas();
  GameObject* tgo = MakeRect(canvas, "Toggle", {0, 200}, {40, 40});
  tgo->AddComponent<Image>();
  auto* toggle = tgo->AddComponent<Toggle>();
  toggle->SetIsOnWithoutNotify(false);
  std::vector<bool> flips;
  toggle->onValueChanged.listeners.Subscribe([&](const Value& v) { flips.push_back(v.AsBool()); });

  GameObject* dgo = MakeRect(canvas, "Quality", {0, 0}, {200, 30});
  dgo->AddComponent<Image>();
  GameObject* cap = MakeRect(dgo, "Label", {0, 0}, {200, 30});
  auto* capText = cap->AddComponent<Text>();
  capText->raycastTarget = false;
  auto* drop = dgo->AddComponent<Dropdown>();
  drop->captionText = capText;
  drop->AddOptions({"Low", "Medium", "High", "Ultra"});
  std::vector<int> picks;
  drop->onValueChanged.listeners.Subscribe([&](const Value& v) { picks.push_back(v.AsInt()); });
  Engine::Get().Frame(1.f / 60);

  EXPECT_TRUE(ui::Slide(tgo, 1.f));
  EXPECT_TRUE(ui::Slide(tgo, 1.f));  // already on
  EXPECT_TRUE(ui::Tap(tgo));         // a tap switches it off
  EXPECT_EQ(flips, (std::vector<bool>{true, false}));
  toggle->isOn = true;               // code sets it: the event fires too
  EXPECT_EQ(flips.back(), true);

  EXPECT_TRUE(ui::Slide(dgo, 2.f));
  EXPECT_EQ(picks, (std::vector<int>{2}));
  EXPECT_EQ(ui::TextOf(dgo), "High");
  EXPECT_FALSE(drop->isExpanded());
  Engine::Get().Frame(1.f / 60);  // the closed list is gone at the end of the frame
  EXPECT_EQ(GameObject::Find("Dropdown List"), nullptr);

  // Tapping outside an open list closes it without choosing.
  EXPECT_TRUE(ui::Tap(dgo));
  EXPECT_TRUE(drop->isExpanded());
  GameObject* catcher = GameObject::Find("Blocker/Catcher");
  ASSERT_TRUE(catcher);
  EXPECT_TRUE(ui::Tap(catcher));
  EXPECT_FALSE(drop->isExpanded());
  EXPECT_EQ(picks.size(), 1u);

  drop->interactable = false;
  EXPECT_FALSE(ui::Slide(dgo, 1.f));
  drop->value = 3;  // code still sets it (and the handler decides what to do)
  EXPECT_EQ(picks, (std::vector<int>{2, 3}));
  drop->value = 42;  // clamped to the last option: no change
  EXPECT_EQ(drop->value(), 3);
  EXPECT_EQ(picks.size(), 2u);
}

TEST_F(UITest, EventTriggerListenersGetDownDragAndEndOfDragInScreenPixels) {
  GameObject* canvas = MakeCanvas();
  GameObject* wheel = MakeRect(canvas, "Wheel", {-400, -200}, {200, 200});
  wheel->AddComponent<Image>();
  auto* trig = wheel->AddComponent<EventTrigger>();
  std::vector<std::string> log;
  Vec2 last;
  trig->listeners(EventTriggerType::PointerDown).Subscribe([&](const PointerEventData& e) {
    log.push_back("down");
    last = e.position;
  });
  trig->listeners(EventTriggerType::Drag).Subscribe([&](const PointerEventData& e) {
    log.push_back("drag");
    last = e.position;
  });
  trig->listeners(EventTriggerType::EndDrag).Subscribe([&](const PointerEventData&) { log.push_back("end"); });
  Engine::Get().Frame(1.f / 60);
  Vec2 c = Centre(wheel);
  EXPECT_EQ(c, (Vec2{240, 160}));
  ASSERT_TRUE(ui::PointerDown(wheel));
  EXPECT_EQ(last, c);
  ASSERT_TRUE(ui::Drag(wheel, {2, 0}));   // under the drag threshold
  ASSERT_TRUE(ui::Drag(wheel, {40, 30}));
  EXPECT_EQ(last, (Vec2{282, 190}));
  ASSERT_TRUE(ui::PointerUp(wheel));
  EXPECT_EQ(log, (std::vector<std::string>{"down", "drag", "end"}));
  EXPECT_FALSE(ui::Drag(wheel, {1, 1}));  // released
}

TEST_F(UITest, WorldRotationOfRectIsItsTransformsAndHitsFollowIt) {
  GameObject* canvas = MakeCanvas();
  GameObject* bar = MakeRect(canvas, "Bar", {0, 0}, {400, 20});
  bar->AddComponent<Image>();
  bar->AddComponent<Pedal>();
  bar->transform()->SetLocalEulerAngles({0, 0, 90});  // stands upright
  Engine::Get().Frame(1.f / 60);
  EXPECT_NEAR(bar->transform()->eulerAngles().z, 90.f, 1e-3f);
  auto& sys = UISystem::Install();
  EXPECT_EQ(sys.Pick({640, 360 + 150}), bar);
  EXPECT_EQ(sys.Pick({640 + 150, 360}), nullptr);
}

// ---- text ----------------------------------------------------------------------------------

TEST_F(UITest, TextWrapsOnlyInWrapModeAndTruncatesWholeLines) {
  GameObject* canvas = MakeCanvas();
  GameObject* go = MakeRect(canvas, "Label", {0, 0}, {120, 40});
  auto* t = go->AddComponent<Text>();
  t->text = "the quick brown fox jumps over the lazy dog";
  t->fontSize = 16;
  t->horizontalOverflow = HorizontalWrapMode::Wrap;
  t->verticalOverflow = VerticalWrapMode::Overflow;
  auto wrapped = t->LayoutLines();
  ASSERT_GT(wrapped.size(), 2u);
  t->horizontalOverflow = HorizontalWrapMode::Overflow;
  EXPECT_EQ(t->LayoutLines(), (std::vector<std::string>{t->text}));
  EXPECT_GT(t->preferredWidth(), 120.f);
  // Truncate keeps the lines that fit the 40-unit height (two lines of a 16 px font).
  t->horizontalOverflow = HorizontalWrapMode::Wrap;
  t->verticalOverflow = VerticalWrapMode::Truncate;
  auto kept = t->LayoutLines();
  EXPECT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0], wrapped[0]);
  // Markup is not shown.
  t->text = "<color=red>Danger</color> <b>now</b>";
  EXPECT_EQ(ui::TextOf(go), "Danger now");
  t->supportRichText = false;
  EXPECT_EQ(ui::TextOf(go), t->text);
}

TEST_F(UITest, BadInputIsRefusedWithoutCrashing) {
  EXPECT_FALSE(ui::Tap(nullptr));
  EXPECT_FALSE(ui::Slide(nullptr, 1.f));
  GameObject* plain = GameObject::Create("Plain");
  EXPECT_FALSE(ui::Tap(plain));         // no rect
  EXPECT_FALSE(ui::Slide(plain, 1.f));  // no control
  EXPECT_EQ(ui::TextOf(plain), "");
  GameObject* canvas = MakeCanvas();
  GameObject* img = MakeRect(canvas, "Img", {0, 0}, {50, 50});
  auto* image = img->AddComponent<Image>();
  EXPECT_FALSE(ui::Tap(img));           // nothing there handles the pointer
  image->fillAmount = 3.f;
  EXPECT_EQ(image->fillAmount(), 1.f);
  image->fillAmount = -1.f;
  EXPECT_EQ(image->fillAmount(), 0.f);
  image->fillAmount = std::nanf("");
  EXPECT_EQ(image->fillAmount(), 0.f);
  auto* t = img->AddComponent<Text>();
  t->font = Font::Load("fonts/NoSuchFont");
  t->text = "still measured with the default font";
  t->horizontalOverflow = HorizontalWrapMode::Overflow;
  EXPECT_GT(t->preferredWidth(), 50.f);
}

TEST_F(UITest, TheFontsTheDataNamesComeFromTheDataFolder) {
  // The game ships its faces in data/fonts: a machine without system fonts (a phone, a browser)
  // draws the same texts.
  for (const char* name : {"DejaVuSans", "DejaVuSans-Bold", "DejaVuSansCondensed-Bold"}) {
    const std::string path = Font::Load(name)->ResolvePath();
    EXPECT_EQ(path, Resources::PathOf(std::string("fonts/") + name + ".ttf")) << name;
  }
  EXPECT_EQ(Font::Load("DejaVuSerif")->ResolvePath(), "") << "a face the data does not ship is not found elsewhere";
}

// ---- pixels (hidden window under Xvfb) -------------------------------------------------------

constexpr int kW = 320, kH = 240;

class UIDisplayTest : public UITest {
 protected:
  void SetUp() override {
    if (!Display()) GTEST_SKIP() << "no display";
    Engine::Reset();
    Input::Reset();
    RenderSystem::Install();
    UISystem::Install().readInput = false;
    Screen::SetSize(kW, kH);
    GameObject* cam = GameObject::Create("Main Camera");
    cam->tag = "MainCamera";
    auto* c = cam->AddComponent<Camera>();
    c->clearColor = Color::black();
  }
  static bool Display() {
    static int state = -1;
    if (state < 0) {
      const char* d = std::getenv("DISPLAY");
      state = (d && *d && Window::Open(kW, kH, "ui test", false)) ? 1 : 0;
    }
    return state == 1;
  }
  // One frame, then the picture as rows top first.
  std::vector<uint8_t> Frame() {
    Engine::Get().Frame(1.f / 60);
    int w = 0, h = 0;
    auto px = Window::ReadPixels(w, h);
    EXPECT_EQ(w, kW);
    EXPECT_EQ(h, kH);
    return px;
  }
  // Pixel at screen point (x, y), origin bottom-left like the UI.
  static Color At(const std::vector<uint8_t>& px, int x, int y) {
    size_t i = (static_cast<size_t>(kH - 1 - y) * kW + x) * 4;
    return {px[i] / 255.f, px[i + 1] / 255.f, px[i + 2] / 255.f, 1};
  }
  static bool Lit(Color c) { return c.r + c.g + c.b > 0.6f; }
};

TEST_F(UIDisplayTest, ImageFilledToHalfCoversHalfItsRect) {
  struct Case {
    Image::FillMethod method;
    int origin;
    // A point inside the filled half and one inside the empty half, relative to the centre.
    Vec2 filled, empty;
  } cases[] = {
      {Image::FillMethod::Horizontal, 0, {-40, 0}, {40, 0}},
      {Image::FillMethod::Horizontal, 1, {40, 0}, {-40, 0}},
      {Image::FillMethod::Vertical, 0, {0, -30}, {0, 30}},
      // Clockwise from the top: the right half is filled.
      {Image::FillMethod::Radial360, 2, {40, 0}, {-40, 0}},
  };
  for (const Case& k : cases) {
    Engine::Reset();
    RenderSystem::Install();
    UISystem::Install().readInput = false;
    GameObject* cam = GameObject::Create("Main Camera");
    cam->tag = "MainCamera";
    cam->AddComponent<Camera>()->clearColor = Color::black();
    GameObject* canvas = MakeCanvas();
    GameObject* go = MakeRect(canvas, "Bar", {0, 0}, {200, 100});
    auto* img = go->AddComponent<Image>();
    img->color = Color::red();
    img->type = Image::Type::Filled;
    img->fillMethod = k.method;
    img->fillOrigin = k.origin;
    img->fillAmount = 0.5f;
    auto px = Frame();
    // Count red pixels inside the rect (160 +- 100, 120 +- 50): half of 200 x 100.
    int red = 0;
    for (int y = 70; y < 170; ++y)
      for (int x = 60; x < 260; ++x) {
        Color c = At(px, x, y);
        if (c.r > 0.5f && c.g < 0.2f) ++red;
      }
    EXPECT_NEAR(red, 10000, 300) << "method " << static_cast<int>(k.method) << " origin " << k.origin;
    EXPECT_GT(At(px, 160 + int(k.filled.x), 120 + int(k.filled.y)).r, 0.5f);
    EXPECT_LT(At(px, 160 + int(k.empty.x), 120 + int(k.empty.y)).r, 0.2f);
    EXPECT_LT(At(px, 5, 5).r, 0.2f);  // outside: the clear colour
  }
}

TEST_F(UIDisplayTest, OverflowingTextRunsPastItsRectOnOneLine) {
  GameObject* canvas = MakeCanvas();
  GameObject* go = MakeRect(canvas, "Label", {-100, 0}, {60, 100});
  auto* t = go->AddComponent<Text>();
  t->text = "WWW WWW WWW WWW";
  t->fontSize = 20;
  t->color = Color::white();
  t->alignment = TextAnchor::MiddleLeft;
  // The rect spans x 30..90, y 70..170.
  auto litOutside = [&](const std::vector<uint8_t>& px, int& rows) {
    int n = 0;
    rows = 0;
    for (int y = 0; y < kH; ++y) {
      bool any = false;
      for (int x = 0; x < kW; ++x)
        if (Lit(At(px, x, y))) {
          any = true;
          if (x > 95) ++n;
        }
      rows += any;
    }
    return n;
  };
  t->horizontalOverflow = HorizontalWrapMode::Overflow;
  int rowsOverflow = 0;
  EXPECT_GT(litOutside(Frame(), rowsOverflow), 50);
  t->horizontalOverflow = HorizontalWrapMode::Wrap;
  int rowsWrap = 0;
  EXPECT_EQ(litOutside(Frame(), rowsWrap), 0);
  EXPECT_GT(rowsWrap, rowsOverflow * 2);  // several lines instead of one
}

// A label of a few MB (a runaway language entry) once took gigabytes and seconds to rasterise and
// then ended in std::bad_alloc; it is cut to what a label may lay out and draw, and says so.
TEST_F(UIDisplayTest, HugeLabelIsCutToItsLimitsWithALogLine) {
  GameObject* canvas = MakeCanvas();
  auto* t = MakeRect(canvas, "Runaway", {0, 0}, {200, 40})->AddComponent<Text>();
  std::string huge;
  while (huge.size() < (3u << 20)) huge += "Wä\u00dfer ";  // two-byte characters, so cuts meet boundaries
  struct Case {
    HorizontalWrapMode h;
    VerticalWrapMode v;
  } cases[] = {{HorizontalWrapMode::Overflow, VerticalWrapMode::Overflow},
               {HorizontalWrapMode::Wrap, VerticalWrapMode::Overflow}};
  for (const Case& c : cases) {
    t->horizontalOverflow = c.h;
    t->verticalOverflow = c.v;
    t->text = huge + std::to_string(int(c.h));
    TakeLogLines();
    Frame();
    const auto& tex = t->cache()->texture;
    ASSERT_TRUE(tex);
    EXPECT_LE(tex->width(), kMaxTextRasterSide);
    EXPECT_LE(tex->height(), kMaxTextRasterSide);
    size_t bytes = 0;
    for (const std::string& l : t->cache()->lines) {
      bytes += l.size();
      // Ends on a whole character: the last lead byte has all its continuation bytes.
      size_t lead = l.size();
      while (lead > 0 && (static_cast<unsigned char>(l[lead - 1]) & 0xC0) == 0x80) --lead;
      if (lead > 0) {
        const unsigned char b = static_cast<unsigned char>(l[lead - 1]);
        const size_t want = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        EXPECT_EQ(l.size() - (lead - 1), want);
      }
    }
    EXPECT_LE(bytes, kMaxLaidOutTextBytes);
    bool said = false;
    for (const std::string& l : TakeLogLines()) said |= l.find("text: label \"Runaway\" has ") != std::string::npos;
    EXPECT_TRUE(said);
  }
}

TEST_F(UIDisplayTest, UnchangedTextIsNotRasterisedAgain) {
  GameObject* canvas = MakeCanvas();
  auto* t = MakeRect(canvas, "Speed", {0, 0}, {100, 40})->AddComponent<Text>();
  t->text = "42";
  Frame();
  EXPECT_EQ(UISystem::Install().lastStats().textRasterisations, 1);
  Frame();
  EXPECT_EQ(UISystem::Install().lastStats().textRasterisations, 0);
  t->color = Color::red();  // a colour change needs no new picture
  Frame();
  EXPECT_EQ(UISystem::Install().lastStats().textRasterisations, 0);
  t->text = "43";
  Frame();
  EXPECT_EQ(UISystem::Install().lastStats().textRasterisations, 1);
}

TEST_F(UIDisplayTest, WorldSpaceCanvasDrawsWhereTheCameraSeesIt) {
  // A 2 x 2 m green panel 5 m in front of the camera at the origin looking down +Z.
  GameObject* canvas = MakeCanvas();
  canvas->GetComponent<Canvas>()->renderMode = RenderMode::WorldSpace;
  auto* crt = static_cast<RectTransform*>(canvas->transform());
  crt->sizeDelta = {200, 200};
  crt->SetLocalScale({0.01f, 0.01f, 0.01f});
  crt->SetPosition({0, 0, 5});
  GameObject* panel = MakeRect(canvas, "Panel", {0, 0}, {200, 200});
  panel->AddComponent<Image>()->color = Color::green();
  auto px = Frame();
  Color mid = At(px, kW / 2, kH / 2);
  EXPECT_GT(mid.g, 0.5f);
  EXPECT_LT(mid.r, 0.2f);
  EXPECT_LT(At(px, 5, 5).g, 0.2f);
  // Its centre on screen is where the camera projects it.
  Vec2 c;
  ASSERT_TRUE(ui::ScreenCentre(panel, c));
  EXPECT_NEAR(c.x, kW / 2, 1.f);
  EXPECT_NEAR(c.y, kH / 2, 1.f);
  // Moved off to the right, the centre shows the clear colour and the right side green.
  crt->SetPosition({2.5f, 0, 5});
  px = Frame();
  EXPECT_LT(At(px, kW / 2, kH / 2).g, 0.2f);
  // Behind the camera it is not drawn at all.
  crt->SetPosition({0, 0, -5});
  px = Frame();
  EXPECT_LT(At(px, kW / 2, kH / 2).g, 0.2f);
}

}  // namespace
