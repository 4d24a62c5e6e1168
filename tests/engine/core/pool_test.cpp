// Pooled copies: what comes back from a pool must look to the game like a fresh Instantiate.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/ObjectPool.h"
#include "engine/core/Routine.h"

using namespace eng;

namespace {

// Sends copies of a template through an ObjectPool and checks that a reused one behaves like a new
// one. Take hands out a copy, a normal Destroy gives it back at the end of the frame, and the pool
// either parks it for the next Take or lets it be destroyed. Piece writes its callbacks to one
// shared list, which tells the two apart: parking writes OnDisable without OnDestroy. The fixture
// builds the same inactive template before each test, and the tests clear the list before the
// stage they compare.
std::vector<std::string>& Calls() {
  static std::vector<std::string> c;
  return c;
}

class Piece : public Component {
 public:
  int ticks = 0;      // routine resumes
  int invoked = 0;    // Ping calls
  void Awake() override { Calls().push_back("Awake"); }
  void OnEnable() override { Calls().push_back("OnEnable"); }
  void Start() override { Calls().push_back("Start"); }
  void OnDisable() override { Calls().push_back("OnDisable"); }
  void OnDestroy() override { Calls().push_back("OnDestroy"); }
  void Ping() { ++invoked; }
  // Runs until the engine drops it, so a routine surviving from a former life would show as a
  // rising tick count.
  Routine Tick() {
    for (;;) {
      co_await NextFrame{};
      ++ticks;
    }
  }
};

// Has no behaviour of its own; its presence marks a copy or a template whose set of components has
// changed.
class Extra : public Component {};

}  // namespace

// Invoke finds Ping by this name. Tick needs no entry because the test calls it directly.
ENG_REGISTER(Piece) { r.op("Ping", &Piece::Ping); }
ENG_REGISTER(Extra) {}

class PoolTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Reset();
    Calls().clear();
    SetLogEcho(false);
    TakeLogLines();
    // The template as level files keep them: switched off, a piece on the root, a child with a pose.
    tmpl = GameObject::Create("Lump");
    // Switched off before the pieces are added, so the template itself gets no Awake or OnEnable
    // and the call list stays empty until a copy is activated.
    tmpl->SetActive(false);
    tmpl->transform()->SetLocalScale({2, 2, 2});
    tmpl->AddComponent<Piece>();
    GameObject* child = GameObject::Create("Clod");
    child->transform()->SetParent(tmpl->transform(), false);
    child->transform()->SetLocalPosition({0, 0.5f, 0});
    child->AddComponent<Piece>();
  }
  static void Step(int n = 1) {
    for (int i = 0; i < n; ++i) Engine::Get().Frame(1.f / 60);
  }
  static GameObject* ChildOf(GameObject* go) { return go->transform()->GetChild(0)->gameObject(); }

  GameObject* tmpl = nullptr;
};

TEST_F(PoolTest, ACopyComesBackAsAFreshCopyWouldWithNothingOfItsLastLife) {
  ObjectPool pool;
  GameObject* a = pool.Take(tmpl, {1, 2, 3}, Quat::Identity());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->name, "Lump(Clone)");
  EXPECT_FALSE(a->activeSelf()) << "switched off like its template";
  a->SetActive(true);
  Step();
  // The root's piece and the child's piece each write Awake and OnEnable on activation, and both
  // Starts follow in the frame.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"Awake", "OnEnable", "Awake", "OnEnable", "Start", "Start"}));

  // A life: moved, renamed, a child switched off and moved, a component disabled, one added, a
  // routine running, an invoke and a timed destroy of the child pending.
  Piece* piece = a->GetComponent<Piece>();
  GameObject* child = ChildOf(a);
  a->name = "Renamed";
  a->transform()->SetLocalScale({9, 9, 9});
  child->transform()->SetLocalPosition({5, 5, 5});
  child->GetComponent<Piece>()->SetEnabled(false);
  child->SetActive(false);
  a->AddComponent<Extra>();
  piece->StartCoroutine(piece->Tick());
  piece->Invoke("Ping", 0.5f);
  // Left pending on purpose: the copy is parked long before the 10 s are over, and the child is in
  // use again when they end.
  Destroy(child, 10.f);
  Step();
  Ref<GameObject> oldCopy(a);
  Ref<Piece> oldPiece(piece);

  Calls().clear();
  Destroy(a);
  Step();
  EXPECT_EQ(oldCopy.get(), nullptr) << "a Ref to a parked copy reads null, as after a destroy";
  EXPECT_EQ(oldPiece.get(), nullptr);
  // A single OnDisable, from the root's piece. An OnDestroy here would mean the copy was really
  // destroyed.
  EXPECT_EQ(Calls(), (std::vector<std::string>{"OnDisable"})) << "parked, not destroyed (the child was off already)";
  EXPECT_EQ(pool.parkedCount(), 1u);
  const int ticksAtPark = piece->ticks;  // the object lives on in the pool
  ASSERT_GT(ticksAtPark, 0);

  Calls().clear();
  GameObject* b = pool.Take(tmpl, {4, 5, 6}, Quat::Identity());
  ASSERT_EQ(b, a) << "the parked object is handed out again";
  EXPECT_EQ(pool.madeCount(), 1u);
  EXPECT_EQ(b->name, "Lump(Clone)");
  EXPECT_EQ(b->transform()->position(), (Vec3{4, 5, 6}));
  EXPECT_EQ(b->transform()->localScale(), (Vec3{2, 2, 2}));
  EXPECT_EQ(b->GetComponent<Extra>(), nullptr) << "what its last life added is gone";
  EXPECT_EQ(b->components().size(), 2u);
  GameObject* bc = ChildOf(b);
  EXPECT_TRUE(bc->activeSelf());
  EXPECT_EQ(bc->transform()->localPosition(), (Vec3{0, 0.5f, 0}));
  EXPECT_TRUE(bc->GetComponent<Piece>()->enabled());

  b->SetActive(true);
  EXPECT_EQ(Calls(), (std::vector<std::string>{"OnEnable", "OnEnable"})) << "no second Awake";
  Calls().clear();
  // 40 frames are 0.667 s, which is past the 0.5 s of the old invoke.
  Step(40);  // past the old invoke and the old routine's next frames; not the old timed destroy
  EXPECT_EQ(Calls(), (std::vector<std::string>{"Start", "Start"})) << "Start runs again";
  EXPECT_EQ(b->GetComponent<Piece>()->invoked, 0) << "the last life's invoke was dropped";
  EXPECT_EQ(b->GetComponent<Piece>()->ticks, ticksAtPark) << "the last life's routine was dropped";
  // With the 42 frames run since the timed destroy was set, this makes 642 frames or 10.7 s, so
  // its 10 s are over.
  Step(600);  // 10 s: the child's old timed destroy is due and must not touch the new life
  ASSERT_EQ(b->transform()->childCount(), 1);
  EXPECT_TRUE(ChildOf(b)->activeInHierarchy());
}

TEST_F(PoolTest, CopiesThatCannotComeBackAreDestroyedForGood) {
  struct Case {
    const char* what;
    size_t capacity;
    int copies;
    bool breakShape;
    size_t parked;
  };
  // The first case runs out of room, since two copies return to a pool that holds one. The second
  // has room for eight, so only the lost child can keep the copy from being parked.
  for (const Case& c : {Case{"two back, room for one", 1, 2, false, 1},
                        Case{"a child destroyed in its life", 8, 1, true, 0}}) {
    SCOPED_TRACE(c.what);
    Engine::Reset();
    // The reset engine no longer holds the template, so the setup is run again to build one for
    // this case.
    SetUp();
    ObjectPool pool(c.capacity);
    std::vector<Ref<GameObject>> out;
    for (int i = 0; i < c.copies; ++i) {
      GameObject* go = pool.Take(tmpl, {}, Quat::Identity());
      go->SetActive(true);
      // Done before the call list is cleared, so the child's own OnDestroy is not counted below.
      if (c.breakShape) DestroyImmediate(ChildOf(go));
      out.emplace_back(go);
    }
    Step();
    Calls().clear();
    for (auto& r : out) Destroy(r.get());
    Step();
    EXPECT_EQ(pool.parkedCount(), c.parked);
    const size_t destroyedPieces = std::count(Calls().begin(), Calls().end(), "OnDestroy");
    const size_t piecesPerCopy = c.breakShape ? 1 : 2;
    // First case: (2 - 1) copies with 2 pieces give 2 calls. Second case: (1 - 0) copies with the
    // 1 piece left give 1.
    EXPECT_EQ(destroyedPieces, (size_t(c.copies) - c.parked) * piecesPerCopy);
  }
}

TEST_F(PoolTest, APoolThatGoesFirstLeavesItsCopiesToNormalDestroys) {
  Ref<GameObject> out, parked;
  {
    ObjectPool pool;
    GameObject* p = pool.Take(tmpl, {}, Quat::Identity());
    // The first copy has not been given back yet, so this is a second object and not the same one
    // again.
    out = Ref<GameObject>(pool.Take(tmpl, {}, Quat::Identity()));
    Destroy(p);
    Step();
    ASSERT_EQ(pool.parkedCount(), 1u);
    // Taken after the parking, because a handle from before would already read null and prove
    // nothing about the pool's end.
    parked = Ref<GameObject>(p);
  }
  Step();
  EXPECT_EQ(parked.get(), nullptr) << "parked copies go with their pool";
  ASSERT_NE(out.get(), nullptr);
  Destroy(out.get());
  Step();
  EXPECT_EQ(out.get(), nullptr) << "a copy still out is destroyed normally";
}

TEST_F(PoolTest, AParkedCopyOfATemplateThatChangedShapeIsMadeAfresh) {
  ObjectPool pool;
  Destroy(pool.Take(tmpl, {}, Quat::Identity()));
  Step();
  ASSERT_EQ(pool.parkedCount(), 1u);
  // The parked copy was made without this component, so handing it out would differ from a fresh
  // Instantiate of the template.
  tmpl->AddComponent<Extra>();
  GameObject* fresh = pool.Take(tmpl, {}, Quat::Identity());
  EXPECT_EQ(pool.madeCount(), 2u);
  EXPECT_NE(fresh->GetComponent<Extra>(), nullptr);
  // The outdated copy is dropped rather than kept: two were made, one is out and none is parked.
  EXPECT_EQ(pool.parkedCount(), 0u);
}
