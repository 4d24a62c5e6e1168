// The object model, the frame loop, routines, messages, handles, copies and scene files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Event.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Routine.h"
#include "engine/core/Signal.h"
#include "engine/core/Time.h"
#include "engine/res/Resources.h"
#include "engine/res/SceneFile.h"

using namespace eng;

namespace {

// Runs the engine frame by frame and checks the callbacks, counters, handles and log lines that
// result. Recorder components write to one shared journal, while Worker holds the counters and
// references that routines, messages, event bindings, copies and scene files change. The
// registration blocks supply the names by which scene files set fields and by which messages,
// invokes and bindings reach methods. The journal is a static that outlives a single test, so the
// fixture empties it together with the engine and the log before each of its tests. Within a test,
// clearing the journal before a step limits the comparison to what that step caused.
std::vector<std::string>& Journal() {
  static std::vector<std::string> j;
  return j;
}

// Writes every callback it gets into the journal, prefixed with its label.
class Recorder : public Component {
 public:
  // Awake and OnEnable read this as soon as the object is activated, so a label set after
  // activation would leave "?" in the journal. AddRecorder exists for that reason.
  std::string label = "?";
  void Awake() override { Journal().push_back(label + ".Awake"); }
  void OnEnable() override { Journal().push_back(label + ".OnEnable"); }
  void Start() override { Journal().push_back(label + ".Start"); }
  void FixedUpdate() override { Journal().push_back(label + ".FixedUpdate"); }
  void Update() override { Journal().push_back(label + ".Update"); }
  void LateUpdate() override { Journal().push_back(label + ".LateUpdate"); }
  void OnDisable() override { Journal().push_back(label + ".OnDisable"); }
  void OnDestroy() override { Journal().push_back(label + ".OnDestroy"); }
};

// Routines, messages and references for the tests below.
class Worker : public Component {
 public:
  // Raised by both Hit and HitWith. It is also a registered field, so a scene file can preset it
  // and Instantiate carries it over.
  int hits = 0;
  int lastArg = 0;
  std::string lastText;
  bool scaledDone = false, realtimeDone = false;
  // Counts returns from the wait in Loop, so the run up to the first co_await adds nothing.
  int resumed = 0;
  Ref<GameObject> other;
  Ref<Worker> otherWorker;
  std::vector<Ref<Transform>> points;

  void Hit() { ++hits; }
  void HitWith(int v) {
    ++hits;
    lastArg = v;
  }
  void Say(std::string s) { lastText = std::move(s); }
  // The flag is set after the wait, so it shows that the engine resumed the routine, not merely
  // that it was started.
  Routine WaitScaled(float s) {
    co_await WaitForSeconds{s};
    scaledDone = true;
  }
  Routine WaitReal(float s) {
    co_await WaitForSecondsRealtime{s};
    realtimeDone = true;
  }
  // Has no end of its own: if the count stops rising, it is because the engine dropped the
  // routine.
  Routine Loop() {
    for (;;) {
      co_await NextFrame{};
      ++resumed;
    }
  }
};

// Destroys another object at once from its Start (tools and engine code may).
class Breaker : public Component {
 public:
  Ref<GameObject> victim;
  void Start() override {
    Journal().push_back("Breaker.Start");
    // The callbacks of the victim run inside this call, so they land in the journal right after
    // "Breaker.Start". The handle is read first because the victim may already be gone.
    if (GameObject* v = victim.get()) DestroyImmediate(v);
  }
};

// A component with a field whose name is also a key of the file format.
class Filled : public Component {
 public:
  // In a component entry the key "type" already names the component class, so a file has to give
  // this field its value inside a nested "fields" object.
  int type = 0;
  Ref<GameObject> part;
};
}  // namespace

ENG_REGISTER(Filled) { r.field("type", &Filled::type).field("part", &Filled::part); }
ENG_REGISTER(Breaker) {}
ENG_REGISTER(Recorder) { r.field("label", &Recorder::label); }
// Operations listed here can be called by name through StartCoroutine, SendMessage, Invoke or an
// event binding. WaitReal and Loop are not listed, so the tests start them by calling the method
// directly.
ENG_REGISTER(Worker) {
  r.field("hits", &Worker::hits)
      .field("other", &Worker::other)
      .field("otherWorker", &Worker::otherWorker)
      .field("points", &Worker::points)
      .op("Hit", &Worker::Hit)
      .op("HitWith", &Worker::HitWith)
      .op("Say", &Worker::Say)
      .op("WaitScaled", &Worker::WaitScaled);
}

class CoreTest : public ::testing::Test {
 protected:
  // The journal is cleared after the engine reset, so entries from objects of the test before
  // cannot leak in. Taking the log lines and dropping the result empties the log, which the log
  // tests rely on.
  void SetUp() override {
    Engine::Reset();
    Journal().clear();
    SetLogEcho(false);
    TakeLogLines();
  }
  // Runs n whole frames of dt seconds each. With the default, 60 frames make one second, and waits
  // are measured in these steps rather than by the wall clock.
  static void Step(int n = 1, float dt = 1.f / 60) {
    for (int i = 0; i < n; ++i) Engine::Get().Frame(dt);
  }
  static Recorder* AddRecorder(GameObject* go, const std::string& label) {
    // Added while suspended so the label is set before Awake, as a scene file would.
    Engine::Get().SuspendActivation();
    auto* r = go->AddComponent<Recorder>();
    r->label = label;
    Engine::Get().ResumeActivation();
    // Runs what the suspension held back: on an active object Awake and OnEnable are in the
    // journal before this returns. An inactive object stays silent until it is switched on.
    Engine::Get().ActivateHierarchy(go);
    return r;
  }
};

TEST_F(CoreTest, LifecycleOrderAcrossComponentsAndLateActivation) {
  GameObject* a = GameObject::Create("A");
  AddRecorder(a, "a1");
  AddRecorder(a, "a2");
  GameObject* late = GameObject::Create("Late");
  late->SetActive(false);
  AddRecorder(late, "l");
  // Awake and OnEnable come in pairs per component because each recorder was activated by its own
  // AddRecorder call. The inactive object has written nothing yet.
  EXPECT_EQ(Journal(), (std::vector<std::string>{"a1.Awake", "a1.OnEnable", "a2.Awake", "a2.OnEnable"}));

  Journal().clear();
  Step(1, 0.02f);  // exactly one fixed step
  // Start runs ahead of the first FixedUpdate, and every phase finishes for both components before
  // the next phase begins.
  EXPECT_EQ(Journal(), (std::vector<std::string>{"a1.Start", "a2.Start", "a1.FixedUpdate", "a2.FixedUpdate",
                                                 "a1.Update", "a2.Update", "a1.LateUpdate", "a2.LateUpdate"}));

  Journal().clear();
  late->SetActive(true);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"l.Awake", "l.OnEnable"}));
  Journal().clear();
  // The 0.02 s frame was used up by its one fixed step, so there is no remainder that these 0.01 s
  // could top up to another.
  Step(1, 0.01f);  // no whole fixed step
  // The late component gets its Start in the first frame after activation, ahead of the Update of
  // components that started earlier.
  EXPECT_EQ(Journal(), (std::vector<std::string>{"l.Start", "a1.Update", "a2.Update", "l.Update", "a1.LateUpdate",
                                                 "a2.LateUpdate", "l.LateUpdate"}));

  Journal().clear();
  a->SetActive(false);
  EXPECT_EQ(Journal(), (std::vector<std::string>{"a1.OnDisable", "a2.OnDisable"}));
  Journal().clear();
  Destroy(late);
  EXPECT_TRUE(Journal().empty()) << "destroy waits for the end of the frame";
  Step();
  // Just the last entry is compared, because the object is still active during this frame and
  // writes its other callbacks before it goes.
  EXPECT_EQ(Journal().back(), "l.OnDestroy");
}

TEST_F(CoreTest, ChildrenFollowTheParentsActivity) {
  GameObject* parent = GameObject::Create("P");
  GameObject* child = GameObject::Create("C");
  child->transform()->SetParent(parent->transform());
  AddRecorder(child, "c");
  // Switches off the parent alone. The child keeps its own switch on, yet counts as inactive in
  // the hierarchy and gets OnDisable; switching the parent on again brings OnEnable without
  // touching the child.
  parent->SetActive(false);
  EXPECT_FALSE(child->activeInHierarchy());
  EXPECT_TRUE(child->activeSelf());
  EXPECT_EQ(Journal().back(), "c.OnDisable");
  parent->SetActive(true);
  EXPECT_EQ(Journal().back(), "c.OnEnable");
}

TEST_F(CoreTest, ScaledWaitsStandStillAtTimeScaleZeroRealtimeWaitsDoNot) {
  auto* w = GameObject::Create("W")->AddComponent<Worker>();
  w->StartCoroutine(w->WaitScaled(0.5f));
  w->StartCoroutine(w->WaitReal(0.5f));
  // The scale is a global, so it is put back to 1 below before scaled time is measured.
  Time::timeScale = 0.f;
  Step(60);  // one real second
  EXPECT_FALSE(w->scaledDone);
  EXPECT_TRUE(w->realtimeDone);
  Time::timeScale = 1.f;
  // 29 frames of 1/60 s give 0.483 s, just short of the 0.5 s wait. The 60 frames at scale zero
  // must have added nothing, or the wait would be over by now.
  Step(29);
  EXPECT_FALSE(w->scaledDone) << "0.483 s of scaled time";
  // 31 frames give 0.517 s. Stepping two frames at once avoids checking at frame 30, where
  // rounding in the summed float steps could put the total on either side of 0.5.
  Step(2);
  EXPECT_TRUE(w->scaledDone);
}

TEST_F(CoreTest, RoutineOfDestroyedOrDeactivatedComponentNeverResumes) {
  GameObject* go = GameObject::Create("W");
  auto* w = go->AddComponent<Worker>();
  w->StartCoroutine(w->Loop());
  Step(3);
  // The start runs the routine up to its first wait, and the three frames after it resume it once
  // each.
  EXPECT_EQ(w->resumed, 3);
  go->SetActive(false);
  // Switching the object on again does not revive the routine, so the count stays at 3 until a new
  // one is started.
  go->SetActive(true);
  Step(3);
  EXPECT_EQ(w->resumed, 3) << "deactivating the object ends its routines";
  w->StartCoroutine(w->Loop());
  Step(1);
  EXPECT_EQ(w->resumed, 4);
  // The raw pointer must not be used once the object is destroyed, so a handle is taken beforehand
  // to ask whether the component still exists.
  Ref<Worker> ref(w);
  Destroy(go);
  Step(1);  // destroyed at the end of this frame
  EXPECT_FALSE(ref);
  Step(5);  // would crash or count on a dead component if it resumed
  // The dropped routines must also leave the engine's list, not just stop being resumed.
  EXPECT_EQ(Engine::Get().routineCount(), 0u);
}

TEST_F(CoreTest, StartByNameInvokeAndMessages) {
  GameObject* go = GameObject::Create("W");
  auto* a = go->AddComponent<Worker>();
  auto* b = go->AddComponent<Worker>();
  // The routine is looked up among the registered operations and receives the Value as its
  // argument. An unknown name starts nothing and yields the id 0.
  a->StartCoroutine("WaitScaled", Value(0.1f));
  EXPECT_EQ(a->StartCoroutine("NoSuchRoutine"), 0u);
  // The message reaches both components before SendMessage returns.
  go->SendMessage("HitWith", Value(7));
  EXPECT_EQ(a->hits, 1);
  EXPECT_EQ(b->hits, 1);
  EXPECT_EQ(b->lastArg, 7);
  go->SendMessage("Say", Value("Kivro"));
  EXPECT_EQ(a->lastText, "Kivro");
  go->SendMessage("NoOne");  // ignored
  // The message above left hits at 1. After 20 frames, 0.333 s, the call is still pending; after
  // 40 frames, 0.667 s, it has run once and hits is 2.
  a->Invoke("Hit", 0.5f);
  EXPECT_TRUE(a->IsInvoking("Hit"));
  Step(20);
  EXPECT_EQ(a->hits, 1);
  Step(20);
  EXPECT_EQ(a->hits, 2);
  EXPECT_FALSE(a->IsInvoking("Hit"));
  Step(10);
  EXPECT_TRUE(a->scaledDone);
}

TEST_F(CoreTest, HandlesReadNullAfterDestroy) {
  GameObject* go = GameObject::Create("X");
  auto* w = go->AddComponent<Worker>();
  Ref<GameObject> rg(go);
  Ref<Worker> rw(w);
  Ref<Transform> rt(go->transform());
  // Destroying a component leaves its object alive, so after the frame the component's handle
  // reads null while the object's does not.
  Destroy(w);
  Step();
  EXPECT_FALSE(rw);
  EXPECT_TRUE(rg);
  DestroyImmediate(go);
  EXPECT_FALSE(rg);
  EXPECT_FALSE(rt);
  // A new object reusing the slot is not reachable through the old handle.
  GameObject* other = GameObject::Create("Y");
  // The handle has to tell the old object from a new one in the same place; comparing bare
  // addresses could not do that.
  EXPECT_NE(rg.get(), other);
  EXPECT_EQ(rg.get(), nullptr);
}

TEST_F(CoreTest, AComponentDestroyedByAnEarlierStartOfTheSameBatchIsNotStarted) {
  // Both wait for Start in the same frame; the first destroys the second's object outright.
  GameObject* a = GameObject::Create("A");
  GameObject* b = GameObject::Create("B");
  auto* breaker = a->AddComponent<Breaker>();
  breaker->victim = Ref<GameObject>(b);
  // Added after the breaker, so the breaker is first in the batch of pending Starts.
  AddRecorder(b, "b");
  // Drops the Awake and OnEnable that adding the recorder wrote, so what follows comes from the
  // frame alone.
  Journal().clear();
  Step();  // under the address sanitizer a freed component left in the batch is a report here
  // The victim still gets OnDisable and OnDestroy, as it was active, but no Start and no update of
  // any kind.
  EXPECT_EQ(Journal(), (std::vector<std::string>{"Breaker.Start", "b.OnDisable", "b.OnDestroy"}));
  EXPECT_EQ(GameObject::Find("B"), nullptr);
}

TEST_F(CoreTest, TransformEulerAndReparenting) {
  GameObject* p = GameObject::Create("P");
  GameObject* c = GameObject::Create("C");
  p->transform()->SetLocalPosition({10, 0, 0});
  p->transform()->SetLocalEulerAngles({0, 90, 0});
  c->transform()->SetPosition({10, 0, 5});
  // With true the child keeps its world pose and its local pose is recomputed. Its offset from the
  // parent is (10,0,5) - (10,0,0) = (0,0,5), and undoing the parent's yaw of +90 turns that into
  // (-5,0,0).
  c->transform()->SetParent(p->transform(), true);
  // Yaw +90 turns +Z into +X: the child 5 m in front in the world is at local -X.
  Vec3 lp = c->transform()->localPosition();
  EXPECT_NEAR(lp.x, -5.f, 1e-4f);
  EXPECT_NEAR(lp.z, 0.f, 1e-4f);
  EXPECT_NEAR(c->transform()->position().z, 5.f, 1e-4f);
  // The local position (-5,0,0) is kept and, without a parent, now counts as the world position,
  // so the child jumps from x = 10 to x = -5.
  c->transform()->SetParent(nullptr, false);  // keeps the local pose
  EXPECT_NEAR(c->transform()->position().x, -5.f, 1e-4f);

  // Angles are read back in the range from 0 up to but not including 360: -10 becomes 350 and 370
  // becomes 10. The last case turns all three axes at once, so a mismatch in rotation order
  // between setter and getter would show.
  struct Case {
    Vec3 in, out;
  } cases[] = {{{-10, 0, 0}, {350, 0, 0}}, {{0, -90, 0}, {0, 270, 0}}, {{0, 0, 370}, {0, 0, 10}}, {{30, 45, 60}, {30, 45, 60}}};
  for (const Case& k : cases) {
    c->transform()->SetLocalEulerAngles(k.in);
    Vec3 e = c->transform()->localEulerAngles();
    for (int i = 0; i < 3; ++i) {
      EXPECT_GE(e[i], 0.f);
      EXPECT_LT(e[i], 360.f);
      EXPECT_NEAR(e[i], k.out[i], 1e-2f) << "axis " << i << " of " << ToString(k.in);
    }
  }
  // Child order and sibling index.
  GameObject* k1 = GameObject::Create("k1");
  GameObject* k2 = GameObject::Create("k2");
  k1->transform()->SetParent(p->transform());
  k2->transform()->SetParent(p->transform());
  // Moves k2 to index 0 and pushes k1 to 1. The earlier child was detached above, so these two are
  // the parent's only children.
  k2->transform()->SetAsFirstSibling();
  EXPECT_EQ(p->transform()->GetChild(0), k2->transform());
  EXPECT_EQ(k1->transform()->GetSiblingIndex(), 1);
  EXPECT_EQ(p->transform()->Find("k1"), k1->transform());
}

TEST_F(CoreTest, InstantiateNamesTheCopyAndRemapsInnerReferences) {
  GameObject* outside = GameObject::Create("Outside");
  GameObject* root = GameObject::Create("Truck");
  GameObject* wheel = GameObject::Create("Wheel");
  wheel->transform()->SetParent(root->transform());
  wheel->transform()->SetLocalPosition({1, 2, 3});
  auto* w = root->AddComponent<Worker>();
  auto* ww = wheel->AddComponent<Worker>();
  w->other = Ref<GameObject>(wheel);
  w->otherWorker = Ref<Worker>(ww);
  // One list holds a reference into the copied tree and one out of it, so the copy has to decide
  // entry by entry which to redirect.
  w->points = {Ref<Transform>(wheel->transform()), Ref<Transform>(outside->transform())};
  ww->other = Ref<GameObject>(outside);
  w->hits = 5;

  GameObject* copy = Instantiate(root);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->name, "Truck(Clone)");
  // Must hold before the child is fetched by index below.
  ASSERT_EQ(copy->transform()->childCount(), 1);
  GameObject* copyWheel = copy->transform()->GetChild(0)->gameObject();
  EXPECT_EQ(copyWheel->name, "Wheel");
  EXPECT_NEAR(copyWheel->transform()->localPosition().y, 2.f, 1e-6f);
  auto* cw = copy->GetComponent<Worker>();
  ASSERT_NE(cw, nullptr);
  EXPECT_EQ(cw->hits, 5);
  EXPECT_EQ(cw->other.get(), copyWheel) << "inside reference points into the copy";
  EXPECT_EQ(cw->otherWorker.get(), copyWheel->GetComponent<Worker>());
  ASSERT_EQ(cw->points.size(), 2u);
  EXPECT_EQ(cw->points[0].get(), copyWheel->transform());
  EXPECT_EQ(cw->points[1].get(), outside->transform()) << "outside reference stays";
  // References held by a child are treated like those of the root: this one points outside the
  // tree and stays as it was.
  EXPECT_EQ(copyWheel->GetComponent<Worker>()->other.get(), outside);
}

TEST_F(CoreTest, SceneFilesBuildAndBrokenFilesNameFileAndPlace) {
  // Shows both ways to write a reference: a path of names from a root object, here to an inactive
  // child, and an id that another object in the file carries.
  const char* good = R"({"name": "T", "objects": [
    {"name": "Canvas", "children": [{"name": "Menu", "tag": "Finish", "active": false}],
     "components": [{"type": "Worker", "hits": 3, "other": "Canvas/Menu"}]},
    {"name": "Ghost", "id": 4, "components": [{"type": "Recorder", "label": "g"}]},
    {"name": "Ref", "components": [{"type": "Worker", "other": {"id": 4}}]}]})";
  std::vector<std::string> errors;
  ASSERT_TRUE(res::LoadSceneFromText(good, "t.json", errors)) << (errors.empty() ? "" : errors[0]);
  GameObject* canvas = GameObject::Find("Canvas");
  ASSERT_NE(canvas, nullptr);
  auto* w = canvas->GetComponent<Worker>();
  EXPECT_EQ(w->hits, 3);
  ASSERT_TRUE(w->other);
  EXPECT_EQ(w->other->name, "Menu");
  EXPECT_FALSE(w->other->activeInHierarchy());
  EXPECT_EQ(GameObject::Find("Menu"), nullptr) << "find by name skips inactive objects";
  // The entries read "g" and not "?", so the loader sets the fields before it activates the
  // objects.
  EXPECT_EQ(Journal(), (std::vector<std::string>{"g.Awake", "g.OnEnable"}));
  EXPECT_EQ(GameObject::Find("Ref")->GetComponent<Worker>()->other->name, "Ghost");

  // Each text is refused for one reason, and mustMention is the part of the first error that tells
  // the author of the file where to look.
  struct Bad {
    const char* text;
    const char* mustMention;
  } bad[] = {
      {R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})", "unknown component type 'Nope'"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Worker", "hitz": 1}]}]})", "A: Worker: unknown field 'hitz'"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Worker", "hits": "x"}]}]})", "A: Worker.hits: expected a whole number"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Worker", "other": "Missing"}]}]})", "reference points nowhere"},
      {"{\"objects\": [\n  {\"name\": \"A\",,}]}", "bad.json: line 2, column"},
  };
  for (const Bad& b : bad) {
    // The list is shared between the cases and only errors[0] is read, so a message left from the
    // case before would be checked in place of the new one.
    errors.clear();
    EXPECT_FALSE(res::LoadSceneFromText(b.text, "bad.json", errors)) << b.text;
    ASSERT_FALSE(errors.empty()) << b.text;
    EXPECT_NE(errors[0].find(b.mustMention), std::string::npos) << errors[0];
    // Searching backwards from position 0 can match only at the start, so this checks that the
    // message begins with the file name.
    EXPECT_EQ(errors[0].rfind("bad.json", 0), 0u) << errors[0];
    // Canvas comes from the good scene and none of the refused texts contains it, so finding it
    // shows the old scene was not torn down.
    EXPECT_NE(GameObject::Find("Canvas"), nullptr) << "the current scene stays after a refused file";
  }
}

TEST_F(CoreTest, PrefabInstancesNestedAndRenamedKeepTheirInnerReferences) {
  namespace fs = std::filesystem;
  // The process id in the name keeps test processes that run at the same time out of each other's
  // files.
  fs::path dir = fs::temp_directory_path() / ("truck_prefab_" + std::to_string(::getpid()));
  fs::create_directories(dir / "prefabs");
  std::ofstream(dir / "build.json") << R"({"scenes": []})";
  // The reference is written with the prefab's own root name. The instance below is renamed
  // HeatBar and sits under Canvas, so looking the path up from the scene's roots would fail.
  std::ofstream(dir / "prefabs/Bar.json") << R"({"name": "Bar", "children": [{"name": "Fill"}],
      "components": [{"type": "Filled", "fields": {"type": 3}, "part": "Bar/Fill"}]})";
  Resources::SetDataDir(dir.string());
  std::vector<std::string> errors;
  ASSERT_TRUE(res::LoadSceneFromText(R"({"objects": [{"name": "Canvas", "children": [
      {"prefab": "prefabs/Bar", "name": "HeatBar"}]}]})", "p.json", errors))
      << (errors.empty() ? "" : errors[0]);
  GameObject* bar = GameObject::Find("HeatBar");
  ASSERT_NE(bar, nullptr);
  auto* f = bar->GetComponent<Filled>();
  EXPECT_EQ(f->type, 3);
  ASSERT_TRUE(f->part) << "a path inside a nested, renamed prefab resolves inside it";
  EXPECT_EQ(f->part->transform()->parent(), bar->transform());
  // A copy keeps the field whose name clashes with the file format's own keys.
  auto* copy = Instantiate(bar)->GetComponent<Filled>();
  EXPECT_EQ(copy->type, 3);
  // The copied reference must lead to the copy's own Fill, not to the one under the original bar.
  EXPECT_EQ(copy->part->transform()->parent(), copy->transform());
  Resources::SetDataDir("");
  fs::remove_all(dir);
}

TEST_F(CoreTest, EventBindingsCallOperationsWithConstantOrControlValue) {
  std::vector<std::string> errors;
  ASSERT_TRUE(res::LoadSceneFromText(R"({"objects": [{"name": "Canvas", "components": [{"type": "Worker"}]}]})", "e.json", errors));
  Worker* w = GameObject::Find("Canvas")->GetComponent<Worker>();
  Event e;
  // The flag true makes the binding pass its stored value, so HitWith gets 3 although the event is
  // fired with 9.
  e.bindings.push_back({Ref<GameObject>(w->gameObject()), "Worker", "HitWith", true, Value(3)});
  // With false the value given to Invoke is passed on. Say takes a string, so the number 9 arrives
  // as the text "9".
  e.bindings.push_back({Ref<GameObject>(w->gameObject()), "", "Say", false, {}});
  int listened = 0;
  // Listeners added in code get the value of the Invoke call, whatever constants the bindings
  // hold.
  e.listeners.Subscribe([&](const Value& v) { listened = v.AsInt(); });
  e.Invoke(Value(9));
  EXPECT_EQ(w->lastArg, 3);
  EXPECT_EQ(w->lastText, "9");
  EXPECT_EQ(listened, 9);
}

// Handlers that change the list while it fires: the fire in progress calls the list as it was, the
// next one the list as it is now. A signal owned by something a handler destroys still finishes.
TEST(SignalTest, HandlersChangingTheListWhileItFires) {
  Signal<int> s;
  std::string log;
  // Captured by reference because the first handler is subscribed before the second one has an id.
  int second = 0;
  s.Subscribe([&](int v) {
    log += "a" + std::to_string(v);
    s.Unsubscribe(second);
    s.Subscribe([&](int w) { log += "c" + std::to_string(w); });
  });
  second = s.Subscribe([&](int v) { log += "b" + std::to_string(v); });
  s(1);
  // In the first fire b still runs although a has just removed it, and the c that a adds stays
  // silent.
  EXPECT_EQ(log, "a1b1");
  log.clear();
  s(2);
  EXPECT_EQ(log, "a2c2");  // b is gone; the c this fire adds waits for the next
  // One a and two c handlers: each of the two fires added a c, and b was removed in the first.
  EXPECT_EQ(s.size(), 3u);

  auto owned = std::make_unique<Signal<>>();
  int calls = 0;
  // Destroys the signal in the middle of its own call. The second handler must still run, so the
  // handlers being called cannot live solely in the signal object.
  owned->Subscribe([&] { owned.reset(); });
  owned->Subscribe([&] { ++calls; });
  (*owned)();
  EXPECT_FALSE(owned);
  EXPECT_EQ(calls, 1);
}

// The page's test reads the game's last lines without taking them: a later check still finds them.
TEST_F(CoreTest, LogTailLeavesTheLinesInPlace) {
  EXPECT_TRUE(LogTail(5).empty());
  Debug::Log("one");
  Debug::LogWarning("two");
  Debug::Log("three");
  EXPECT_EQ(LogTail(2), (std::vector<std::string>{"two", "three"}));
  // Asking for more lines than there are yields all of them, oldest first.
  EXPECT_EQ(LogTail(10), (std::vector<std::string>{"one", "two", "three"}));
  EXPECT_TRUE(LogTail(0).empty());
  EXPECT_TRUE(LogContains("one"));
  // All three lines are still there to be taken, so neither LogTail nor LogContains removed any.
  EXPECT_EQ(TakeLogLines().size(), 3u);
}

TEST_F(CoreTest, SynchronousAndAsynchronousLoadsThroughTheBuildTable) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("truck_core_" + std::to_string(::getpid()));
  fs::create_directories(dir / "scenes");
  auto write = [&](const std::string& rel, const std::string& text) { std::ofstream(dir / rel) << text; };
  write("build.json", R"({"scenes": [{"index": 0, "name": "Boot", "file": "scenes/a.json"},
                                     {"index": 1, "name": "Menu", "file": "scenes/b.json"},
                                     {"index": 2, "name": "Broken", "file": "scenes/c.json"}]})");
  // Forty objects give the asynchronous load enough work to spread over several frames. The comma
  // goes before each entry but the first, and the closing brackets are added when the file is
  // written.
  std::string many = R"({"objects": [)";
  for (int i = 0; i < 40; ++i) many += std::string(i ? "," : "") + R"({"name": "o)" + std::to_string(i) + "\"}";
  write("scenes/a.json", R"({"objects": [{"name": "A"}]})");
  write("scenes/b.json", many + "]}");
  write("scenes/c.json", "{ nope");
  Resources::SetDataDir(dir.string());
  // The table is read from the data directory, so it is reloaded after the directory has changed.
  res::ReloadBuildTable();

  EXPECT_TRUE(Engine::Get().LoadScene("Boot"));
  EXPECT_EQ(Engine::Get().activeScene().name(), "Boot");
  EXPECT_NE(GameObject::Find("A"), nullptr);
  EXPECT_FALSE(Engine::Get().LoadScene("Nowhere"));

  auto op = Engine::Get().LoadSceneAsync(1);
  std::vector<float> seen;
  // The limit of 30 frames turns a load that does not finish into a failed assertion instead of an
  // endless loop.
  for (int i = 0; i < 30 && !op->isDone; ++i) {
    // Noted before the step, so the final value 1 is not in the list and is checked separately.
    seen.push_back(op->progress);
    Step();
  }
  ASSERT_TRUE(op->isDone);
  EXPECT_EQ(op->progress, 1.f);
  EXPECT_GE(seen.size(), 3u) << "progress is seen over several frames";
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(Engine::Get().activeScene().buildIndex(), 1);
  EXPECT_EQ(Engine::Get().activeScene().objectCount(), 40u);

  Engine::Get().LoadScene(2);  // refused: logged, the menu stays
  EXPECT_EQ(Engine::Get().activeScene().buildIndex(), 1);
  EXPECT_TRUE(LogContains("c.json: line 1"));
  fs::remove_all(dir);
  Resources::SetDataDir("");
  // Puts the table back in line with the directory setting, so later tests do not look up scenes
  // in the deleted folder.
  res::ReloadBuildTable();
}

// The first by tag or by type is the first in hierarchy order (a parent before its children, roots
// in order), the active scene before the survivors, inactive objects only when asked for.
TEST_F(CoreTest, TagAndTypeLookupsTakeTheFirstInHierarchyOrder) {
  // Every object made here carries a Worker, so the lookups by tag and by type run over the same
  // candidates.
  auto make = [](const char* name, GameObject* parent, bool tagged) {
    GameObject* g = GameObject::Create(name);
    if (parent) g->transform()->SetParent(parent->transform(), false);
    if (tagged) g->tag = "Player";
    g->AddComponent<Worker>();
    return g;
  };
  // Created first but expected last, because surviving objects are searched after the active
  // scene.
  GameObject* s = make("Survivor", nullptr, true);
  DontDestroyOnLoad(s);
  GameObject* a = GameObject::Create("A");
  GameObject* a1 = make("A1", a, true);
  GameObject* a2 = make("A2", a, true);
  GameObject* b = make("B", nullptr, true);
  // A1 stays first in hierarchy order, so lookups that skip inactive objects must pass on to A2,
  // while those that include them still return A1.
  a1->SetActive(false);

  EXPECT_EQ(GameObject::FindWithTag("Player"), a2);
  EXPECT_EQ(FindObjectOfType<Worker>(), a2->GetComponent<Worker>());
  EXPECT_EQ(FindObjectOfType<Worker>(true), a1->GetComponent<Worker>());
  EXPECT_EQ(GameObject::FindWithTag("Nobody"), nullptr);
  // Switching off the parent rules out A2 as well, although its own switch is on, so the next
  // match is the root B.
  a->SetActive(false);
  EXPECT_EQ(GameObject::FindWithTag("Player"), b);
  EXPECT_EQ(FindObjectOfType<Worker>(true), a1->GetComponent<Worker>());
  b->SetActive(false);
  EXPECT_EQ(GameObject::FindWithTag("Player"), s);
  EXPECT_EQ(FindObjectOfType<Worker>(), s->GetComponent<Worker>());
  s->SetActive(false);
  EXPECT_EQ(GameObject::FindWithTag("Player"), nullptr);
  EXPECT_EQ(FindObjectOfType<Worker>(), nullptr);
}

TEST_F(CoreTest, ObjectsMarkedToSurviveStayAcrossLoads) {
  GameObject* keep = GameObject::Create("Keeper");
  DontDestroyOnLoad(keep);
  GameObject::Create("Gone");
  // Replaces the scene at once: without a frame in between, the unmarked object can no longer be
  // found.
  Engine::Get().NewScene("Next");
  EXPECT_NE(GameObject::Find("Keeper"), nullptr);
  EXPECT_EQ(GameObject::Find("Gone"), nullptr);
}
