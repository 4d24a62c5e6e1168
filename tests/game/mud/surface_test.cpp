// Mud patches and water surfaces: rut and ridge under a wheel, the deep-enough rule, seam copies,
// the bucketed search against a plain walk over random patches, the water bulge, the applicators'
// intervals, drag and memory of the last surface, the spray emitter, and no allocation in a steady
// deformation pass.
#include "bench/AllocCounter.h"  // counts heap allocations in this test program

#include <algorithm>
#include <limits>
#include <random>

#include "engine/math/Mat4.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/ParticleSystem.h"
#include "game/ground/MudDrag.h"
#include "game/ground/SandParticler.h"
#include "game/ground/VertexEditWater.h"
#include "game/ground/VertexEditer.h"
#include "game/ground/WheelMudder.h"
#include "game/ground/WheelSpray.h"
#include "engine/render/WaterWakes.h"
#include "tests/game/mud/MudFixture.h"

using namespace eng;
using namespace mudtest;

namespace {

class MudSurface : public MudFixture {
 protected:
  // A patch of cellsX x cellsZ cells `step` apart at `pos`, started.
  VertexEditer* Patch(int cellsX, int cellsZ, float step, Vec3 pos = {}, int tileCols = 0) {
    GameObject* go = SurfaceObject("Patch", "Wheel", GridMesh(cellsX, cellsZ, step, tileCols));
    go->transform()->SetPosition(pos);
    auto* v = go->AddComponent<VertexEditer>();
    Frames(1);
    return v;
  }
  static Transform* WheelAt(Vec3 p, float yaw = 0.f) {
    GameObject* w = GameObject::Create("WheelPose");
    w->transform()->SetPositionAndRotation(p, Quat::Euler(0, yaw, 0));
    return w->transform();
  }
  // A water trigger volume (tagged "Water"), a unit box centred 1 m up.
  static BoxCollider* Ford() {
    GameObject* water = GameObject::Create("Ford");
    water->tag = "Water";
    water->transform()->SetPosition({0, 1, 0});
    auto* volume = water->AddComponent<BoxCollider>();
    volume->isTrigger = true;
    return volume;
  }
  // Index of the vertex at local (x, z), first copy.
  static int At(const VertexEditer* v, float x, float z) {
    for (size_t i = 0; i < v->vertices.size(); ++i)
      if (std::fabs(v->vertices[i].x - x) < 1e-4f && std::fabs(v->vertices[i].z - z) < 1e-4f) return int(i);
    return -1;
  }
};

TEST_F(MudSurface, RutAtTyreBottomRidgeAheadAndBoundsFollow) {
  // Patch surface at world height 0.3; wheel centre at 0.6 with radius 0.5: the tyre's bottom is
  // at 0.1 (0.2 below the surface), its top at 1.1 (0.8 above).
  VertexEditer* p = Patch(20, 20, 0.5f, {0, 0.3f, 0});
  ASSERT_EQ(p->vertices.size(), 441u);
  for (float r : p->verticesStart) ASSERT_FLOAT_EQ(r, 0.3f);
  Transform* wheel = WheelAt({0.1f, 0.6f, 0.1f});
  p->ApplyMud(wheel, 40.f, 0.3f, 0.5f);

  const int c = At(p, 0, 0);
  EXPECT_EQ(p->currentVertex, c);
  EXPECT_FLOAT_EQ(p->radius, 0.5f);
  EXPECT_EQ(p->tpos, wheel->position());
  EXPECT_NEAR(p->vertices[size_t(c)].y, -0.2f, 1e-6f);
  struct Case {
    float x, z;
    bool raised;
  } cases[] = {
      {0.f, 0.5f, true},    // ahead, d = sqrt(0.25 + 0.04)
      {0.5f, 0.5f, true},   // ahead and to the side, d = sqrt(0.5 + 0.04)
      {-0.5f, 0.5f, true},
      {0.f, 1.0f, false},   // ahead but d > 1
      {0.f, -0.5f, false},  // behind the wheel
      {0.5f, 0.f, false},   // level with the wheel centre: (world - wheel) . forward < 0
  };
  for (const Case& k : cases) {
    const int j = At(p, k.x, k.z);
    const float d = Vec3::Distance(Vec3{k.x, 0, k.z}, Vec3{0, -0.2f, 0});
    const float want = k.raised ? (1.f - d) * 0.8f : 0.f;
    EXPECT_NEAR(p->vertices[size_t(j)].y, want, 1e-5f) << k.x << "," << k.z;
  }
  // The drawn mesh is the working copy, with bounds around the new heights.
  const Mesh& m = *p->myMesh;
  EXPECT_EQ(m.vertices(), p->vertices);
  const float top = (1.f - Vec3::Distance({0, 0, 0.5f}, {0, -0.2f, 0})) * 0.8f;
  EXPECT_NEAR(m.bounds().min().y, -0.2f, 1e-6f);
  EXPECT_NEAR(m.bounds().max().y, top, 1e-5f);
  // The patch drew its own copy: the filter now shows it.
  EXPECT_EQ(p->GetComponent<MeshFilter>()->mesh, p->myMesh);
}

TEST_F(MudSurface, RutNormalsMatchAFullRecomputeAfterADriveAcross) {
  for (int tiles : {0, 10}) {
    VertexEditer* p = Patch(20, 20, 0.5f, {}, tiles);
    Transform* wheel = WheelAt({-3.f, 0.3f, -2.f}, 30.f);
    for (int i = 0; i < 12; ++i) {
      wheel->SetPosition({-3.f + 0.45f * float(i), 0.3f, -2.f + 0.3f * float(i)});
      p->ApplyMud(wheel, 40.f, 0.3f, 0.5f);
    }
    Mesh full(*p->myMesh);
    full.RecalculateNormals();
    const auto& got = p->myMesh->normals();
    ASSERT_EQ(got.size(), full.normals().size());
    float steepest = 1.f;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(Vec3::Distance(got[i], full.normals()[i]), 0.f, 1e-5f) << "vertex " << i << ", tiles " << tiles;
      steepest = std::min(steepest, got[i].y);
    }
    EXPECT_LT(steepest, 0.9f) << "the rut's walls lean away from straight up";
  }
}

TEST_F(MudSurface, DeepEnoughVertexStopsItsOwnPassButCanStillBeRidge) {
  VertexEditer* p = Patch(20, 20, 0.5f);
  const int c = At(p, 0, 0);
  // A wheel low enough to dig 0.25 below rest at once.
  p->ApplyMud(WheelAt({0, 0.25f, 0}), 40.f, 0.3f, 0.5f);
  ASSERT_NEAR(p->vertices[size_t(c)].y, -0.25f, 1e-6f);
  // Its next pass changes nothing at all, rut or ridge, whatever the wheel.
  const std::vector<Vec3> before = p->vertices;
  // (Nearest is a 3D distance: a wheel low over the rut still finds it.)
  p->ApplyMud(WheelAt({0.02f, 0.1f, 0.02f}), 40.f, 0.3f, 0.5f);
  EXPECT_EQ(p->currentVertex, c);
  EXPECT_TRUE(p->vertices == before);
  // But the pass of a vertex just behind it raises it as a ridge neighbour.
  p->ApplyMud(WheelAt({0, 0.9f, -0.5f}), 40.f, 0.3f, 0.5f);
  EXPECT_GT(p->vertices[size_t(c)].y, 0.f);
}

TEST_F(MudSurface, SeamCopiesAreDugTogetherAndTheSeamStaysClosed) {
  // Two tiles of 10 cells meeting at local x = 0; the seam column exists twice, far apart in
  // index order. The wheel sits just behind the seam corner at (0, 0), so the corner lies ahead
  // of it: the corner's own copy must not be taken for ridge material.
  VertexEditer* p = Patch(20, 20, 0.5f, {}, 10);
  std::vector<int> copies;
  for (size_t i = 0; i < p->vertices.size(); ++i)
    if (std::fabs(p->vertices[i].x) < 1e-6f && std::fabs(p->vertices[i].z) < 1e-6f) copies.push_back(int(i));
  ASSERT_EQ(copies.size(), 2u);
  ASSERT_GT(copies[1] - copies[0], 100);
  p->ApplyMud(WheelAt({0.f, 0.4f, -0.1f}), 40.f, 0.3f, 0.5f);
  EXPECT_EQ(p->currentVertex, copies[1]);  // worked in index order, the later copy last
  EXPECT_NEAR(p->vertices[size_t(copies[0])].y, -0.1f, 1e-6f);
  EXPECT_EQ(p->vertices[size_t(copies[0])], p->vertices[size_t(copies[1])]);
  // Every pair of copies along the seam still agrees, ridge included.
  for (size_t i = 0; i < p->vertices.size(); ++i)
    for (size_t k = i + 1; k < p->vertices.size(); ++k)
      if (std::fabs(p->vertices[i].x - p->vertices[k].x) < 1e-6f && std::fabs(p->vertices[i].z - p->vertices[k].z) < 1e-6f)
        EXPECT_EQ(p->vertices[i].y, p->vertices[k].y) << i << " " << k;
}

// ---- the bucketed search against a plain walk -----------------------------------------------------

// The walk over the whole array, in index order, as the patch's rules read.
struct PlainPatch {
  std::vector<Vec3> v;
  std::vector<float> rest;
  void Apply(const Mat4& M, Vec3 W, Vec3 fwd, float R) {
    const Mat4 Mi = M.inverse();
    int best = -1;
    float bd = std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < v.size(); ++i) {
      const float d = (M.MultiplyPoint3x4(v[i]) - W).sqrMagnitude();
      if (d < bd) bd = d, best = int(i);
    }
    const Vec3 P = v[size_t(best)];
    for (size_t k = 0; k < v.size(); ++k)
      if ((v[k] - P).sqrMagnitude() < 1e-10f) Dig(int(k), M, Mi, W, fwd, R);
  }
  void Dig(int c, const Mat4& M, const Mat4& Mi, Vec3 W, Vec3 fwd, float R) {
    if (M.MultiplyPoint3x4(v[size_t(c)]).y <= rest[size_t(c)] - 0.25f) return;
    v[size_t(c)].y = Mi.MultiplyPoint3x4(Vec3{0, W.y - R, 0}).y;
    const Vec3 vc = v[size_t(c)];
    for (size_t j = 0; j < v.size(); ++j) {
      if (int(j) == c) continue;
      if (std::fabs(v[j].x - vc.x) < 1e-5f && std::fabs(v[j].z - vc.z) < 1e-5f) continue;  // a copy of the corner
      const float d = Vec3::Distance(v[j], vc);
      const Vec3 wj = M.MultiplyPoint3x4(v[j]);
      if (d < 1.f && Vec3::Dot(wj - W, fwd) > 0.f && wj.y < rest[j] + 0.65f)
        v[j].y = (1.f - d) * Mi.MultiplyPoint3x4(Vec3{wj.x, W.y + R, wj.z}).y;
    }
  }
};

TEST_F(MudSurface, BucketedSearchMatchesPlainWalkOnRandomPatches) {
  std::mt19937 rng(1234);
  auto U = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
  for (int trial = 0; trial < 12; ++trial) {
    Engine::Reset();
    PhysicsSystem::Install();
    const int cx = 8 + int(rng() % 40), cz = 8 + int(rng() % 40);
    const float step = U(0.1f, 0.6f);
    const int tiles = trial % 3 == 0 ? 0 : 3 + int(rng() % 8);
    GameObject* go = SurfaceObject("Patch", "Wheel", GridMesh(cx, cz, step, tiles));
    // Level, turned, scaled and (for some) tilted patches.
    const float tilt = trial % 4 == 3 ? U(-12.f, 12.f) : 0.f;
    go->transform()->SetPositionAndRotation({U(-20, 20), U(-2, 2), U(-20, 20)}, Quat::Euler(tilt, U(0, 360), 0));
    go->transform()->SetLocalScale({U(0.5f, 2.f), U(0.5f, 2.f), U(0.5f, 2.f)});
    auto* p = go->AddComponent<VertexEditer>();
    Frames(1);
    PlainPatch ref{p->vertices, p->verticesStart};
    const Mat4 M = go->transform()->localToWorldMatrix();
    const Vec3 centre = go->transform()->position();
    const float extent = 0.5f * std::max(cx, cz) * step * 2.f;
    Transform* wheel = GameObject::Create("WheelPose")->transform();
    for (int pass = 0; pass < 40; ++pass) {
      // Mostly over the patch, now and then well off it (a wheel that left keeps working it).
      const float reach = pass % 7 == 6 ? extent * 3.f : extent;
      wheel->SetPositionAndRotation(centre + Vec3{U(-reach, reach), U(-0.5f, 1.5f), U(-reach, reach)},
                                    Quat::Euler(0, U(0, 360), 0));
      const float R = U(0.2f, 0.7f);
      p->ApplyMud(wheel, 40.f, 0.3f, R);
      ref.Apply(M, wheel->position(), wheel->forward(), R);
      ASSERT_EQ(p->vertices, ref.v) << "trial " << trial << " pass " << pass;
      // The bounds, taken from the index's cell boxes, are exactly a recalculation over the
      // drawn array after every pass (a stale cell would show as soon as a ridge tops it).
      Mesh recalculated(*p->myMesh);
      recalculated.RecalculateBounds();
      ASSERT_EQ(p->myMesh->bounds(), recalculated.bounds()) << "trial " << trial << " pass " << pass;
    }
    // And those are the bounds of the whole reference array.
    Vec3 mn = ref.v[0], mx = ref.v[0];
    for (const Vec3& v : ref.v) mn = Vec3::Min(mn, v), mx = Vec3::Max(mx, v);
    EXPECT_EQ(p->myMesh->bounds(), Bounds::FromMinMax(mn, mx));
    EXPECT_EQ(p->myMesh->vertices(), ref.v);
  }
}

TEST_F(MudSurface, SteadyPassesAllocateNothing) {
  VertexEditer* p = Patch(128, 128, 0.08f, {}, 32);
  Transform* wheel = WheelAt({0, 0.6f, 0});
  p->ApplyMud(wheel, 40.f, 0.3f, 0.55f);  // warm-up
  const long long before = bench::Allocs();
  for (int i = 0; i < 50; ++i) {
    wheel->SetPosition({-2.f + 0.08f * float(i), 0.6f, 0.03f * float(i)});
    p->ApplyMud(wheel, 40.f, 0.3f, 0.55f);
  }
  EXPECT_EQ(bench::Allocs() - before, 0);

  GameObject* w = SurfaceObject("Water", "Water", GridMesh(40, 40, 0.25f));
  auto* water = w->AddComponent<VertexEditWater>();
  GameObject* body = GameObject::Create("Body");
  auto* box = body->AddComponent<BoxCollider>();
  Frames(1);
  water->ApplyMud(body->transform(), 40.f, 0.3f, box);
  const long long before2 = bench::Allocs();
  for (int i = 0; i < 20; ++i) water->ApplyMud(body->transform(), 40.f, 0.3f, box);
  EXPECT_EQ(bench::Allocs() - before2, 0);
}

// ---- water ----------------------------------------------------------------------------------------

TEST_F(MudSurface, WaterBulgesInsideTheBodyBoxAndSettlesWhenItLeaves) {
  GameObject* w = SurfaceObject("Water", "Water", GridMesh(20, 20, 0.5f));
  w->transform()->SetPosition({0, -0.4f, 0});
  w->transform()->SetLocalScale({1, 2, 1});  // heights are worked in world units
  auto* water = w->AddComponent<VertexEditWater>();
  GameObject* body = GameObject::Create("Body");
  auto* box = body->AddComponent<BoxCollider>();
  box->size = {2.f, 2.f, 3.f};
  body->transform()->SetPosition({1.f, 0.f, 0.f});
  Frames(2);
  water->ApplyMud(body->transform(), 40.f, 0.3f, box);
  EXPECT_EQ(water->myColer.get(), box);
  const Mat4 M = w->transform()->localToWorldMatrix();
  int inside = 0;
  for (size_t j = 0; j < water->vertices.size(); ++j) {
    const Vec3 world = M.MultiplyPoint3x4(water->vertices[j]);
    const bool in = world.x >= 0.f && world.x <= 2.f && std::fabs(world.z) <= 1.5f;
    inside += in;
    EXPECT_NEAR(world.y, -0.4f + (in ? 0.35f : 0.f), 1e-5f) << j;
  }
  EXPECT_EQ(inside, 5 * 7);
  EXPECT_NEAR(water->myMesh->bounds().max().y, 0.35f / 2.f, 1e-6f);
  // Again with the box in place: nothing piles up.
  const std::vector<Vec3> once = water->vertices;
  water->ApplyMud(body->transform(), 40.f, 0.3f, box);
  EXPECT_EQ(water->vertices, once);
  // The box has gone: all back at rest.
  body->transform()->SetPosition({30.f, 0.f, 0.f});
  Frames(1);
  water->ApplyMud(body->transform(), 40.f, 0.3f, box);
  for (const Vec3& v : water->vertices) EXPECT_NEAR(v.y, 0.f, 1e-6f);
}

// ---- applicators -----------------------------------------------------------------------------------

class Applicators : public MudSurface {
 protected:
  GameObject* truck = nullptr;
  Rigidbody* rb = nullptr;
  std::vector<GameObject*> wheels;
  WheelMudder* bodyMudder = nullptr;
  void SetUp() override {
    MudSurface::SetUp();
    truck = GameObject::Create("Truck");
    truck->tag = "Player";
    rb = truck->AddComponent<Rigidbody>();
    rb->isKinematic = true;
    rb->drag = 0.05f;
    truck->AddComponent<BoxCollider>()->size = {2.f, 1.f, 4.f};
    bodyMudder = truck->AddComponent<WheelMudder>();
    bodyMudder->body = true;
    for (float x : {-1.f, 1.f}) {
      GameObject* w = GameObject::Create("Wheel");
      w->transform()->SetParent(truck->transform(), false);
      w->transform()->SetLocalPosition({x, 0.f, 1.5f});
      w->AddComponent<WheelCollider>()->radius = 0.5f;
      w->AddComponent<WheelMudder>();
      wheels.push_back(w);
    }
    truck->transform()->SetPosition({0, 5.f, 0});  // in the air: the wheels stand still
  }
};

TEST_F(Applicators, WheelsAddDragOncePerVolumeAndKeepWorkingTheLastPatch) {
  VertexEditer* p = Patch(20, 20, 0.5f);
  GameObject* patch = p->gameObject();
  auto* trig = patch->AddComponent<BoxCollider>();
  trig->isTrigger = true;
  trig->size = {10.f, 1.f, 10.f};
  Frames(1);
  auto* m0 = wheels[0]->GetComponent<WheelMudder>();
  EXPECT_FLOAT_EQ(m0->performance, 0.3f);
  ASSERT_TRUE(Physics::DeliverTrigger(patch, wheels[0], true));
  EXPECT_EQ(m0->vrt.get(), p);
  // The drag is asked of the body's MudDrag, which lets it build up on the body.
  auto* drag = truck->GetComponent<MudDrag>();
  ASSERT_TRUE(drag);
  EXPECT_NEAR(drag->target, 0.25f, 1e-6f);
  ASSERT_TRUE(Physics::DeliverTrigger(patch, wheels[1], true));
  EXPECT_NEAR(drag->target, 0.5f, 1e-6f);  // several wheels add up
  EXPECT_EQ(bodyMudder->vrt.get(), nullptr);  // the body does not work mud
  Frames(30);
  EXPECT_NEAR(rb->drag, 0.55f, 1e-5f) << "built up on the body's own 0.05";
  ASSERT_TRUE(Physics::DeliverTrigger(patch, wheels[0], false));
  ASSERT_TRUE(Physics::DeliverTrigger(patch, wheels[1], false));
  EXPECT_NEAR(drag->target, 0.f, 1e-6f);
  Frames(1);
  EXPECT_NEAR(rb->drag, 0.05f, 1e-5f) << "taken away at once";
  EXPECT_EQ(m0->vrt.get(), p);  // leaving keeps the patch

  // Out of the volume (switched off here, so the physics reports nothing more) the wheels still
  // work the patch, each once every 0.3 s.
  trig->SetEnabled(false);
  int passes = 0;
  float lastTimer = m0->timer;
  for (int f = 0; f < 75; ++f) {  // 1.5 s
    truck->transform()->SetPosition({0.f, 0.3f, -3.f + 0.02f * float(f)});
    Frames(1);
    if (m0->timer > lastTimer) ++passes;
    lastTimer = m0->timer;
  }
  EXPECT_GE(passes, 4);
  EXPECT_LE(passes, 6);
  EXPECT_NEAR(rb->drag, 0.05f, 1e-6f);
  // The ruts lie at the tyres' bottom: wheel centre 0.3, radius 0.5.
  float lowest = 1e9f;
  for (const Vec3& v : p->vertices) lowest = std::min(lowest, v.y);
  EXPECT_NEAR(lowest, -0.2f, 1e-5f);
  // Under the wheel of the last pass.
  const Vec3 w0 = p->tpos;
  EXPECT_NEAR(p->vertices[size_t(At(p, std::round(w0.x * 2.f) / 2.f, std::round(w0.z * 2.f) / 2.f))].y, -0.2f, 1e-5f);
}

TEST_F(Applicators, BodyWorksTheWaterAboutEveryPointOneFiveSeconds) {
  GameObject* w = SurfaceObject("Water", "Water", GridMesh(10, 10, 1.f));
  auto* water = w->AddComponent<VertexEditWater>();
  auto* trig = w->AddComponent<BoxCollider>();
  trig->isTrigger = true;
  trig->size = {10.f, 2.f, 10.f};
  Frames(1);
  ASSERT_TRUE(Physics::DeliverTrigger(w, truck, true));
  EXPECT_EQ(bodyMudder->wtr.get(), water);
  // Wheels do not work water.
  EXPECT_EQ(wheels[0]->GetComponent<WheelMudder>()->wtr.get(), nullptr);
  // Entering again changes nothing.
  const float timerBefore = bodyMudder->timer;
  ASSERT_TRUE(Physics::DeliverTrigger(w, truck, true));
  EXPECT_EQ(bodyMudder->wtr.get(), water);
  EXPECT_EQ(bodyMudder->timer, timerBefore);

  truck->transform()->SetPosition({0, 0.2f, 0});
  int passes = 0;
  float lastTimer = bodyMudder->timer;
  for (int f = 0; f < 60; ++f) {  // 1.2 s at 50 frames a second
    Frames(1);
    if (bodyMudder->timer > lastTimer) ++passes;
    lastTimer = bodyMudder->timer;
  }
  EXPECT_GE(passes, 7);
  EXPECT_LE(passes, 9);
  EXPECT_EQ(water->myColer.get(), truck->GetComponent<BoxCollider>());
  int raised = 0;
  for (size_t j = 0; j < water->vertices.size(); ++j) raised += water->vertices[j].y > 0.3f;
  EXPECT_GT(raised, 0);
}

TEST_F(MudSurface, SprayFacesAwayFromTheDriveAndKeepsItAtZeroTorque) {
  GameObject* wheel = GameObject::Create("Wheel");
  auto* wc = wheel->AddComponent<WheelCollider>();
  GameObject* spray = GameObject::Create("Spray");
  spray->transform()->SetParent(wheel->transform(), false);
  auto* s = spray->AddComponent<SandParticler>();
  struct Step {
    float torque, yaw;
  } steps[] = {{0.f, 0.f}, {50.f, 0.f}, {-20.f, 180.f}, {0.f, 180.f}, {0.01f, 0.f}, {0.f, 0.f}};
  for (const Step& st : steps) {
    wc->motorTorque = st.torque;
    Frames(1);
    EXPECT_FLOAT_EQ(s->y, st.yaw) << st.torque;
    EXPECT_NEAR(Quat::Angle(spray->transform()->localRotation(), Quat::Euler(0, st.yaw, 0)), 0.f, 1e-2f);
  }
  EXPECT_EQ(s->myc.get(), wc);
}

TEST_F(MudSurface, WheelSplashesAsItDropsIntoWaterSpraysWhileRollingAndStopsOnLeaving) {
  struct Rate { float speed, want; } rates[] = {{0, 0}, {1.4f, 0}, {6.75f, 7}, {12, 14}, {40, 14}};
  for (const Rate& r : rates) EXPECT_NEAR(WheelSpray::RateFor(r.speed, 12.f, 14.f), r.want, 1e-3f) << r.speed;

  BoxCollider* volume = Ford();
  GameObject* wheel = GameObject::Create("Wheel");
  wheel->transform()->SetPosition({0, 2, -3});
  wheel->AddComponent<WheelCollider>()->radius = 0.5f;
  auto* spray = wheel->AddComponent<WheelSpray>();
  Frames(1);
  ASSERT_TRUE(spray->splash) << "made from prefabs/WheelSplash";
  ASSERT_TRUE(spray->dust) << "made from prefabs/WheelDust";
  EXPECT_EQ(spray->splash->particleCount(), 0);
  spray->OnTriggerEnter(volume);
  // Rolling at 5 m/s with the tyre's bottom still over the water: nothing yet.
  auto roll = [&](float y, int frames) {
    for (int i = 0; i < frames; ++i) {
      Vec3 p = wheel->transform()->position();
      wheel->transform()->SetPosition({p.x, y, p.z + 5.f * kFrame});
      Frames(1);
    }
  };
  roll(2.f, 5);
  EXPECT_EQ(spray->splash->particleCount(), 0);
  EXPECT_FALSE(spray->wading());
  roll(1.2f, 1);  // bottom at 0.7, under the surface at 1
  EXPECT_TRUE(spray->wading());
  EXPECT_GE(spray->splash->particleCount(), spray->entryBurst / 2) << "the burst as it drops in";
  roll(1.2f, 10);
  EXPECT_TRUE(spray->splash->emission.enabled) << "spray while it rolls through";
  EXPECT_FALSE(spray->dust->emission.enabled) << "no dust from a wheel in water";
  for (int i = 0; i < 3; ++i) Frames(1);  // standing still
  EXPECT_FALSE(spray->splash->emission.enabled);
  spray->OnTriggerExit(volume);
  roll(1.2f, 3);
  EXPECT_FALSE(spray->wading());
  EXPECT_FALSE(spray->splash->emission.enabled);
}

// The bow wave a wading wheel pushes: it builds up towards the strength its speed through the
// water gives, faster is stronger, it dies away once the wheel stands and it is gone the moment
// the wheel is out of the water (or its tyre's bottom is over the surface).
TEST_F(MudSurface, WheelPushesABowWaveThatGrowsWithSpeedOnlyInWater) {
  struct Strength { float speed, want; } strengths[] = {{0, 0}, {0.3f, 0}, {3.65f, 0.5f}, {7, 1}, {20, 1}};
  for (const Strength& k : strengths) EXPECT_NEAR(WheelSpray::BowStrength(k.speed, 7.f), k.want, 1e-4f) << k.speed;

  BoxCollider* volume = Ford();
  GameObject* wheel = GameObject::Create("Wheel");
  wheel->transform()->SetPosition({0, 1.2f, 0});  // the tyre's bottom 0.3 m under the surface
  wheel->AddComponent<WheelCollider>()->radius = 0.5f;
  auto* spray = wheel->AddComponent<WheelSpray>();
  Frames(1);
  // Driving along +x at a speed for a while; the wave it pushes then.
  auto drive = [&](float speed, float seconds, float y = 1.2f) {
    for (int i = 0; i < int(std::lround(seconds / kFrame)); ++i) {
      Vec3 p = wheel->transform()->position();
      wheel->transform()->SetPosition({p.x + speed * kFrame, y, p.z});
      Frames(1);
    }
    return spray->bowWave();
  };
  EXPECT_EQ(drive(5.f, 1.f), 0.f) << "not in the water volume yet";
  EXPECT_TRUE(WaterWakes::ThisFrame().empty());
  spray->OnTriggerEnter(volume);
  const float first = drive(5.f, 0.1f);
  const float slow = drive(2.f, 3.f);
  const float fast = drive(6.f, 3.f);
  EXPECT_GT(first, 0.f);
  EXPECT_LT(first, slow) << "it builds up";
  EXPECT_NEAR(slow, WheelSpray::BowStrength(2.f, spray->bowFullSpeed), 0.02f);
  EXPECT_NEAR(fast, WheelSpray::BowStrength(6.f, spray->bowFullSpeed), 0.02f);
  EXPECT_GT(fast, slow * 2.f);
  ASSERT_EQ(WaterWakes::ThisFrame().size(), 1u);
  const WaterWake& w = WaterWakes::ThisFrame()[0];
  const Vec3 at = wheel->transform()->position();
  EXPECT_NEAR(w.point.x, at.x, 1e-4f);
  EXPECT_FLOAT_EQ(w.point.y, 1.f) << "on the surface";
  EXPECT_NEAR(w.direction.x, 1.f, 1e-4f) << "along its travel";
  EXPECT_NEAR(w.radius, std::sqrt(0.5f * 0.5f - 0.2f * 0.2f), 1e-4f) << "half the tyre's chord at the surface, 0.2 m under its centre";
  EXPECT_FLOAT_EQ(w.strength, fast);

  EXPECT_GT(drive(0.f, 0.3f), 0.f) << "standing, the wave dies away";
  EXPECT_EQ(drive(0.f, 1.5f), 0.f) << "and is gone";
  EXPECT_TRUE(WaterWakes::ThisFrame().empty());
  drive(6.f, 2.f);
  EXPECT_EQ(drive(6.f, kFrame, 1.6f), 0.f) << "the tyre lifted out of the water: gone at once";
  EXPECT_TRUE(WaterWakes::ThisFrame().empty());
  drive(6.f, 2.f);
  spray->OnTriggerExit(volume);
  EXPECT_EQ(drive(6.f, kFrame), 0.f) << "out of the volume: gone at once";
  EXPECT_TRUE(WaterWakes::ThisFrame().empty());
}

}  // namespace
