// Truck drive model: torque curves and gearbox, clutch, heat, dashboard, drive selection, inputs,
// wheels' torque split and ground friction, trailer, and a drive on the test track's ground.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/anim/AnimationCurve.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/input/Input.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/Terrain.h"
#include "engine/physics/WheelCollider.h"
#include "engine/prefs/PrefStore.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSettings.h"
#include "engine/res/Resources.h"
#include "engine/res/SceneFile.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "game/ground/TRK_GroundMaterials.h"
#include "game/ground/TRK_WheelCollider.h"
#include "game/ground/TyreRoll.h"
#include "game/vehicle/GearInfo.h"
#include "game/vehicle/RPMCanvas.h"
#include "game/vehicle/TRK_CarControllerV3.h"
#include "game/common/TRK_Settings.h"
#include "game/vehicle/TRK_TruckTrailer.h"
#include "game/vehicle/TRK_UIController.h"
#include "game/vehicle/TRK_UISteeringWheelController.h"
#include "game/vehicle/WheelSelector.h"
#include "game/common/FloatEuler.h"
#include "game/vehicle/dikkatGecici.h"

using namespace eng;

namespace {

constexpr float kFrame = 1.f / 50.f;  // one physics step per frame

class Vehicle : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Reset();
    SetLogEcho(false);
    TakeLogLines();
    PhysicsSystem::Install();
    InputSystem::Install();
    Resources::ClearCache();
    TRK_Settings::ResetInstance();
    TRK_GroundMaterials::ResetInstance();
    PlayerPrefs::DeleteAll();
    PlayerPrefs::SetInt("Qlty", 2);
    Input::Reset();
  }
  static void Frames(int n, float dt = kFrame) {
    for (int i = 0; i < n; ++i) Engine::Get().Frame(dt);
  }
  static void Seconds(float s, float dt = kFrame) { Frames(int(std::lround(s / dt)), dt); }

  // A controller on a body with no wheels (logic only), engine running.
  TRK_CarControllerV3* BareController() {
    GameObject* go = GameObject::Create("Truck");
    go->tag = "Player";
    auto* rb = go->AddComponent<Rigidbody>();
    rb->isKinematic = true;
    rb->useGravity = false;
    auto* c = go->AddComponent<TRK_CarControllerV3>();
    c->Settings().controllerType = ControllerType::Custom;  // the test writes the pedals
    Frames(1);
    c->engineRunning = true;
    c->fuelInput = 1.f;
    return c;
  }

  struct Truck {
    TRK_CarControllerV3* car = nullptr;
    std::vector<TRK_WheelCollider*> wheels;  // FL FR ML MR RL RR
    TRK_WheelCollider* w(const char* n) const {
      static const char* names[] = {"FL", "FR", "ML", "MR", "RL", "RR"};
      for (int i = 0; i < 6; ++i)
        if (std::string(names[i]) == n) return wheels[size_t(i)];
      return nullptr;
    }
  };
  // The test track's six-wheel truck, from its prefab.
  Truck LoadTruck(Vec3 at, Quat rot = Quat::Identity()) {
    GameObject* go = res::InstantiatePrefab("prefabs/TestTruck");
    EXPECT_NE(go, nullptr);
    Truck t;
    if (!go) return t;
    go->transform()->SetPositionAndRotation(at, rot);
    t.car = go->GetComponent<TRK_CarControllerV3>();
    for (const char* n : {"FL", "FR", "ML", "MR", "RL", "RR"})
      t.wheels.push_back(go->transform()->Find(std::string("Wheels/") + n)->gameObject()->GetComponent<TRK_WheelCollider>());
    return t;
  }
  // A truck prefab as the levels use it ("prefabs/Truck", "prefabs/TimberTruck"); its controller.
  static TRK_CarControllerV3* LoadLevelTruck(const char* prefab, Vec3 at, Quat rot = Quat::Identity()) {
    GameObject* go = res::InstantiatePrefab(prefab);
    EXPECT_NE(go, nullptr) << prefab;
    if (!go) return nullptr;
    TRK_CarControllerV3* car = go->GetComponent<TRK_CarControllerV3>();
    if (!car) car = go->GetComponentInChildren<TRK_CarControllerV3>();
    if (car) car->transform()->SetPositionAndRotation(at, rot);
    return car;
  }
  static float Roll(const TRK_CarControllerV3* car) {
    float z = car->transform()->eulerAngles().z;
    return z > 180.f ? z - 360.f : z;
  }
  static GameObject* Ground(Vec3 pos, Quat rot, const char* material = "Ground") {
    GameObject* g = GameObject::Create("GroundBox");
    g->transform()->SetPositionAndRotation(pos, rot);
    auto* b = g->AddComponent<BoxCollider>();
    b->size = {200.f, 2.f, 400.f};
    b->sharedMaterial = PhysicMaterial::Find(material);
    b->MarkDirty();
    return g;
  }
};

// ---- keyframed curve ---------------------------------------------------------------------------

TEST(AnimationCurveTest, HoldsEndsAndPassesThroughKeys) {
  AnimationCurve c({Keyframe(0, 2)});
  c.AddKey(8, 2.5f);
  c.AddKey(40, 0);
  EXPECT_FLOAT_EQ(c.Evaluate(-5), 2.f);
  EXPECT_FLOAT_EQ(c.Evaluate(0), 2.f);
  EXPECT_FLOAT_EQ(c.Evaluate(8), 2.5f);
  EXPECT_FLOAT_EQ(c.Evaluate(40), 0.f);
  EXPECT_FLOAT_EQ(c.Evaluate(400), 0.f);  // holds its last value
  float mid = c.Evaluate(24);
  EXPECT_GT(mid, 0.f);
  EXPECT_LT(mid, 2.5f);
  // A key added between two others gets the mean slope of its neighbours.
  AnimationCurve s({Keyframe(0, 0), Keyframe(2, 4)});
  int i = s.AddKey(1, 1);
  EXPECT_FLOAT_EQ(s[i].inTangent, 2.f);  // (1/1 + 3/1) / 2
  EXPECT_EQ(s.AddKey(1, 5), -1);        // one key per time
}

TEST(AnimationCurveTest, CodecReadsShortAndFullKeysAndRefusesJunk) {
  AnimationCurve c;
  LoadContext ctx;
  Codec<AnimationCurve>::Load(c, json::parse("[[0, 1], [10, 0, -0.1, -0.1]]"), ctx);
  ASSERT_TRUE(ctx.errors.empty());
  ASSERT_EQ(c.length(), 2);
  EXPECT_FLOAT_EQ(c.Evaluate(10), 0.f);
  EXPECT_FLOAT_EQ(c[1].inTangent, -0.1f);
  SaveContext sc;
  AnimationCurve back;
  Codec<AnimationCurve>::Load(back, Codec<AnimationCurve>::Save(c, sc), ctx);
  EXPECT_FLOAT_EQ(back.Evaluate(5), c.Evaluate(5));
  LoadContext bad;
  Codec<AnimationCurve>::Load(c, json::parse("[[0], \"x\"]"), bad);
  EXPECT_EQ(bad.errors.size(), 2u);
}

// ---- torque curves and speed tables -------------------------------------------------------------

TEST_F(Vehicle, TorqueCurveKeysForSixGearsAndUpShiftTable) {
  TRK_CarControllerV3* c = BareController();
  struct K {
    float t, v;
  };
  const std::vector<std::vector<K>> want = {
      {{0, 2}, {8.0667f, 2.5f}, {40.3333f, 0}},
      {{0, 0.68333f}, {27.5f, 0.91667f}, {91.6667f, 0.05f}, {146.6667f, -3}},
      {{0, 0.525f}, {55.f, 0.83333f}, {137.5f, 0.05f}, {220.f, -3}},
      {{0, 0.36667f}, {82.5f, 0.75f}, {183.3333f, 0.05f}, {293.3333f, -3}},
      {{0, 0.20833f}, {110.f, 0.66667f}, {229.1667f, 0.05f}, {366.6667f, -3}},
      {{0, 0.05f}, {137.5f, 0.58333f}, {275.f, 0.05f}, {440.f, -3}},
  };
  ASSERT_EQ(c->engineTorqueCurve.size(), 6u);
  for (size_t g = 0; g < 6; ++g) {
    const AnimationCurve& curve = c->engineTorqueCurve[g];
    ASSERT_EQ(curve.length(), int(want[g].size())) << "gear " << g;
    for (size_t k = 0; k < want[g].size(); ++k) {
      EXPECT_NEAR(curve[int(k)].time, want[g][k].t, 1e-3) << "gear " << g << " key " << k;
      EXPECT_NEAR(curve[int(k)].value, want[g][k].v, 1e-4) << "gear " << g << " key " << k;
    }
    EXPECT_FLOAT_EQ(curve.Evaluate(1000.f), want[g].back().v);  // past the last key
  }
  const float up[] = {31.17f, 62.33f, 93.5f, 124.67f, 155.83f};
  ASSERT_EQ(c->targetSpeedForGear.size(), 5u);
  for (int k = 0; k < 5; ++k) EXPECT_NEAR(c->targetSpeedForGear[size_t(k)], up[k], 0.01f);
  ASSERT_EQ(c->maxSpeedForGear.size(), 6u);
  EXPECT_NEAR(c->maxSpeedForGear[5], 242.f, 1e-3);

  // A new top speed rebuilds every curve on the next step and drops to first gear.
  c->currentGear = 3;
  c->maxspeed = 110.f;
  c->TorqueCurve();
  EXPECT_EQ(c->currentGear, 0);
  EXPECT_NEAR(c->engineTorqueCurve[0][2].time, 110.f / 6.f * 1.1f, 1e-3);
  // No gears: logged, one gear kept.
  c->totalGears = 0;
  c->maxspeed = 120.f;
  c->TorqueCurve();
  EXPECT_EQ(c->totalGears, 1);
  EXPECT_TRUE(LogContains("You are trying to set your vehicle gear to 0 or below! Why you trying to do this???"));
}

TEST_F(Vehicle, RevLimiterHysteresis) {
  TRK_CarControllerV3* c = BareController();
  struct Row {
    float rpm;
    bool cut;
  };
  // Cuts at 105 % of 7000, stays cut until below 7000.
  const Row rows[] = {{6900, false}, {7300, false}, {7350, true}, {7100, true}, {7000, true}, {6999, false}, {7349, false}};
  for (const Row& r : rows) {
    c->engineRPM = r.rpm;
    c->RevLimiter();
    EXPECT_EQ(c->cutGas, r.cut) << r.rpm;
  }
  c->useRevLimiter = false;
  c->cutGas = true;
  c->engineRPM = 7400;
  c->RevLimiter();
  EXPECT_TRUE(c->cutGas);  // only the clearing rule
  c->engineRPM = 100;
  c->RevLimiter();
  EXPECT_FALSE(c->cutGas);
}

TEST_F(Vehicle, StoppedEngineDropsRevolutionsAndGas) {
  TRK_CarControllerV3* c = BareController();
  c->gasInput = 1.f;
  c->rawEngineRPM = c->engineRPM = 3000;
  c->KillEngine();
  c->Engine();
  EXPECT_EQ(c->rawEngineRPM, 0.f);
  EXPECT_EQ(c->_gasInput(), 0.f);
  for (int i = 0; i < 300; ++i) c->Engine();
  EXPECT_LT(c->engineRPM, 1.f);
}

TEST_F(Vehicle, RollOverTimerAccumulatesAndBoundsDoNotCount) {
  TRK_CarControllerV3* c = BareController();
  c->rigid->isKinematic = false;
  Time::deltaTime = 0.1f;
  auto tilt = [&](float deg, float seconds) {
    c->transform()->SetRotation(Quat::Euler(0, 0, deg));
    for (int i = 0; i < int(std::lround(seconds / 0.1f)); ++i) c->ResetCar();
  };
  for (float deg : {60.f, 300.f, 0.f, 359.f}) {
    tilt(deg, 10.f);
    EXPECT_EQ(c->resetTime, 0.f) << deg;
  }
  tilt(90.f, 1.5f);
  EXPECT_NEAR(c->resetTime, 1.5f, 1e-4);
  tilt(0.f, 2.f);  // righted: the timer keeps what it had
  EXPECT_NEAR(c->resetTime, 1.5f, 1e-4);
  TakeLogLines();
  tilt(90.f, 1.6f);  // 3.1 s in total: failed, timer cleared
  EXPECT_LT(c->resetTime, 0.2f);
  EXPECT_TRUE(LogContains("LevelFailed"));
  // Fast trucks and kinematic bodies do not count.
  c->resetTime = 0;
  c->speed = 5.f;
  tilt(90.f, 1.f);
  EXPECT_EQ(c->resetTime, 0.f);
}

TEST_F(Vehicle, EffectivePedalRules) {
  TRK_CarControllerV3* c = BareController();
  TRK_Settings& s = c->Settings();
  struct Row {
    float fuel;
    bool changing, cut, automatic, semi;
    float gas, brake;
    float wantGas, wantBrake;
  };
  const Row rows[] = {
      {1, false, false, true, false, 0.7f, 0.4f, 0.7f, 0.4f},
      {1, false, false, true, false, 1.6f, -1.f, 1.f, 0.f},   // clamped
      {0.25f, false, false, true, false, 1, 1, 0, 1},          // engine not (yet) running
      {1, true, false, true, false, 1, 1, 0, 1},               // gear change
      {1, false, true, true, false, 1, 1, 0, 0},               // limiter, automatic: brake too
      {1, false, true, true, true, 1, 1, 0, 1},                // limiter in drive: brake kept
      {1, false, true, false, false, 1, 1, 0, 1},              // limiter, manual box
  };
  for (const Row& r : rows) {
    c->fuelInput = r.fuel;
    c->changingGear = r.changing;
    c->cutGas = r.cut;
    s.useAutomaticGear = r.automatic;
    c->semiAutomaticGear = r.semi;
    c->gasInput = r.gas;
    c->brakeInput = r.brake;
    EXPECT_FLOAT_EQ(c->_gasInput(), r.wantGas);
    EXPECT_FLOAT_EQ(c->_brakeInput(), r.wantBrake);
  }
  c->_gasInput(0.3f);  // setting writes the raw field
  EXPECT_EQ(c->gasInput, 0.3f);
}

TEST_F(Vehicle, NoControlAppliesHandbrakeAndZeroPedals) {
  TRK_CarControllerV3* c = BareController();
  c->canControl = false;
  c->gasInput = c->brakeInput = 1.f;
  c->boostInput = 2.f;
  Frames(1);
  EXPECT_EQ(c->gasInput, 0.f);
  EXPECT_EQ(c->brakeInput, 0.f);
  EXPECT_EQ(c->handbrakeInput, 1.f);
  EXPECT_EQ(c->boostInput, 1.f);
}

// ---- gear knob, gear change, clutch -------------------------------------------------------------

TEST_F(Vehicle, GearKnobTable) {
  TRK_CarControllerV3* c = BareController();
  struct Row {
    int pos;
    bool park, null, rev, semi;
    int gear, dir;
  };
  const Row rows[] = {{1, false, false, true, false, 0, -1},
                      {2, false, true, false, false, 0, 1},
                      {0, true, false, false, false, 0, 1},  // park keeps gear and direction
                      {3, false, false, false, true, 1, 1}};
  c->canControl = false;  // no automatic box: see the routine's own result
  for (const Row& r : rows) {
    c->GearKnob(r.pos);
    EXPECT_EQ(c->ParkPos, r.park) << r.pos;
    EXPECT_EQ(c->NullPos, r.null) << r.pos;
    EXPECT_EQ(c->reversele, r.rev) << r.pos;
    if (r.pos != 0) EXPECT_EQ(c->semiAutomaticGear, r.semi) << r.pos;
    Seconds(0.4f);
    EXPECT_FALSE(c->changingGear);
    EXPECT_EQ(c->currentGear, r.gear) << r.pos;
    EXPECT_EQ(c->direction, r.dir) << r.pos;
  }
  c->GearKnob(7);  // not a lever position
  EXPECT_FALSE(c->changingGear);
}

TEST_F(Vehicle, NeutralToDriveAtStandstillShowsD1D2D1) {
  TRK_CarControllerV3* c = BareController();
  c->ChangeWheel(0);
  c->GearKnob(2);
  Seconds(0.5f);
  EXPECT_EQ(GearInfo::Label(*c), "N");
  c->GearKnob(3);
  EXPECT_EQ(GearInfo::Label(*c), "D1");
  Seconds(0.36f);
  EXPECT_EQ(GearInfo::Label(*c), "D2");
  Seconds(0.4f);
  EXPECT_EQ(GearInfo::Label(*c), "D1");
  // Reverse is shown before the all-wheel "H", park before both.
  c->ChangeWheel(1);
  c->GearKnob(1);
  EXPECT_EQ(GearInfo::Label(*c), "R");
  c->GearKnob(2);
  EXPECT_EQ(GearInfo::Label(*c), "H");
  c->GearKnob(0);
  EXPECT_EQ(GearInfo::Label(*c), "P");
}

TEST_F(Vehicle, FirstGearClutchSlipsUntilLaunchedThenClosesWithGas) {
  TRK_CarControllerV3* c = BareController();
  Time::fixedDeltaTime = 0.02f;  // blend factor 0.1 per step
  c->currentGear = 0;
  c->gasInput = 1.f;
  c->clutchInput = 1.f;
  c->launched = 0.2f;
  c->Clutch();
  EXPECT_FLOAT_EQ(c->clutchInput, 1.f);  // still slipping fully
  c->launched = 0.3f;
  c->Clutch();
  EXPECT_NEAR(c->clutchInput, 1.f + (0.25f - 1.f) * 0.1f, 1e-5);  // toward clutchInertia
  for (int i = 0; i < 200; ++i) c->Clutch();
  EXPECT_NEAR(c->clutchInput, 0.25f, 1e-3);
  c->gasInput = 0.f;  // no gas: opens again
  for (int i = 0; i < 200; ++i) c->Clutch();
  EXPECT_NEAR(c->clutchInput, 1.f, 1e-3);
  c->gasInput = 1.f;
  c->clutchInput = 0.f;
  c->handbrakeInput = 0.5f;
  c->Clutch();
  EXPECT_EQ(c->clutchInput, 1.f);
  c->handbrakeInput = 0.f;
  c->clutchInput = 0.f;
  c->NGear = true;
  c->Clutch();
  EXPECT_EQ(c->clutchInput, 1.f);
  // The launch measure: 0.25 s of full gas.
  c->NGear = false;
  c->launched = 0;
  for (int i = 0; i < 12; ++i) c->LaunchMeasure(0.02f);
  EXPECT_LT(c->launched, 0.25f);
  c->LaunchMeasure(0.02f);
  EXPECT_GE(c->launched, 0.25f);
}

// ---- heat ----------------------------------------------------------------------------------------

TEST_F(Vehicle, HeatRatesBoundariesAndFailOnce) {
  TRK_CarControllerV3* c = BareController();
  c->gasInput = 1.f;
  for (float heater : {1.f, 4.f}) {
    c->EngineHeat = 0;
    c->Heater = heater;
    for (int i = 0; i < 50; ++i) c->HeatStep(0.02f);
    EXPECT_NEAR(c->EngineHeat, heater, 1e-4);  // units per second at full gas
  }
  c->gasInput = 0.f;
  c->ParkPos = true;
  c->EngineHeat = 100;
  for (int i = 0; i < 125; ++i) c->HeatStep(0.02f);
  EXPECT_NEAR(c->EngineHeat, 0.f, 1e-3);
  c->HeatStep(0.02f);
  EXPECT_EQ(c->EngineHeat, 0.f);
  c->ParkPos = false;

  GameObject* label = GameObject::Create("Danger");
  label->AddComponent<RectTransform>();
  c->dangerText = label->AddComponent<Text>();
  GameObject* hint = GameObject::Create("Hint");
  hint->SetActive(false);
  c->DikkatHandle = hint;
  struct Row {
    float heat;
    const char* text;
    bool hint;
  };
  const Row rows[] = {{450.f, "", false}, {450.01f, "Danger", true}, {500.f, "Danger", true}, {300.f, "", false}};
  for (const Row& r : rows) {
    c->EngineHeat = r.heat;
    c->HeatWarning();
    EXPECT_EQ(c->dangerText->text, r.text) << r.heat;
    EXPECT_EQ(hint->activeSelf(), r.hint) << r.heat;
    EXPECT_TRUE(c->engineRunning) << r.heat;
  }
  TakeLogLines();
  c->EngineHeat = 500.01f;
  c->HeatWarning();
  EXPECT_FALSE(c->engineRunning);
  EXPECT_TRUE(c->onceWork);
  EXPECT_TRUE(LogContains("LevelFailed"));
  c->engineRunning = true;  // nothing more while still over the limit
  c->HeatWarning();
  EXPECT_TRUE(c->engineRunning);
  // Starting the engine again while still too hot re-arms the failure, and it fires again.
  TakeLogLines();
  c->StartEngine();
  EXPECT_FALSE(c->onceWork);
  Frames(1);
  EXPECT_TRUE(c->onceWork);
  EXPECT_TRUE(LogContains("LevelFailed"));
}

// ---- dashboard -----------------------------------------------------------------------------------

TEST(DashboardTest, Readouts) {
  struct Row {
    float v;
    const char* text;
  };
  for (const Row& r : {Row{0.5f, ".5"}, Row{1.f, "1.0"}, Row{4.f, "4.0"}, Row{0.f, ".0"}, Row{12.34f, "12.3"}})
    EXPECT_EQ(RPMCanvas::FormatDot0(r.v), r.text) << r.v;
  EXPECT_EQ(RPMCanvas::SpeedText(12.9f), "12");
  EXPECT_EQ(RPMCanvas::SpeedText(0.f), "0");
  EXPECT_EQ(RPMCanvas::SpeedText(NAN), "0");
}

TEST_F(Vehicle, DashboardBuildsItsLabelsAndShowsParkAndModeColours) {
  TRK_CarControllerV3* c = BareController();
  GameObject* dash = GameObject::Create("Dash");
  dash->transform()->SetParent(c->transform());
  dash->AddComponent<RectTransform>();
  dash->AddComponent<Canvas>()->renderMode = RenderMode::WorldSpace;
  GameObject* sp = GameObject::Create("Speed");
  sp->AddComponent<RectTransform>();
  sp->transform()->SetParent(dash->transform());
  auto* speedText = sp->AddComponent<Text>();
  auto* rc = dash->AddComponent<RPMCanvas>();
  rc->speed = speedText;
  Frames(1);
  ASSERT_TRUE(rc->headMultipler);
  ASSERT_TRUE(c->dangerText);  // the controller got its "Danger" label
  c->ChangeWheel(0);
  c->gasInput = 0.5f;
  Frames(1);
  EXPECT_EQ(speedText->text, "0");
  EXPECT_EQ(rc->headMultipler->text, "+.5");
  c->ChangeWheel(1);
  c->gasInput = 1.f;
  Frames(1);
  EXPECT_EQ(rc->headMultipler->text, "+4.0");
  EXPECT_EQ(rc->headMultipler->color.g, 0.f);  // red in the all-wheel mode
  c->GearKnob(0);
  Frames(1);
  EXPECT_EQ(rc->headMultipler->text, "- 5");
  EXPECT_EQ(rc->headMultipler->color.g, 1.f);
  EXPECT_TRUE(rc->fano->activeSelf());
}

// ---- drive selection and switches ----------------------------------------------------------------

TEST_F(Vehicle, DriveLabelAndItsPulse) {
  TRK_CarControllerV3* c = BareController();
  c->ExtraRearWheelsCollider.resize(2);
  GameObject* sel = GameObject::Create("TorqShift");
  sel->AddComponent<RectTransform>();
  auto* slider = sel->AddComponent<Slider>();
  slider->wholeNumbers = true;
  GameObject* lbl = GameObject::Create("Label");
  lbl->AddComponent<RectTransform>();
  auto* text = lbl->AddComponent<Text>();
  auto* ws = sel->AddComponent<WheelSelector>();
  ws->mys = slider;
  ws->ckct = text;
  Frames(1);  // start: tc from the truck, then a pick
  EXPECT_EQ(ws->tc, 6);
  EXPECT_EQ(text->text, "2x6");
  EXPECT_EQ(text->color.g, 1.f);
  EXPECT_EQ(text->color.a, 0.5f);
  Frames(1);
  auto* pulse = lbl->GetComponent<dikkatGecici>();
  ASSERT_NE(pulse, nullptr);
  EXPECT_LT(pulse->timer, 0.5f);
  EXPECT_GT(pulse->timer, 0.4f);
  slider->value = 1.f;
  ws->WheelPick();
  EXPECT_EQ(text->text, "6x6");
  EXPECT_EQ(text->color.r, 1.f);
  EXPECT_EQ(pulse->timer, 1.f);  // a running pulse restarts for a full second
  EXPECT_EQ(c->Heater, 4.f);
  EXPECT_EQ(c->_wheelTypeChoise, WheelType::AWD);
  Seconds(1.1f);
  EXPECT_EQ(lbl->GetComponent<dikkatGecici>(), nullptr);  // ended and removed itself
}

TEST_F(Vehicle, AllWheelModeDropsToFirstGearAtOnce) {
  TRK_CarControllerV3* c = BareController();
  c->currentGear = 3;
  c->ChangeWheel(1);
  EXPECT_EQ(c->currentGear, 0);
  EXPECT_FALSE(c->Settings().useAutomaticGear);
  c->ChangeWheel(5);
  EXPECT_TRUE(c->Settings().useAutomaticGear);
  EXPECT_EQ(c->Heater, 1.f);
}

TEST_F(Vehicle, SteeringMethodTable) {
  TRK_CarControllerV3* c = BareController();
  struct Row {
    int x;
    bool wheel, tilt;
  };
  for (const Row& r : {Row{0, true, false}, Row{1, false, false}, Row{2, false, true}, Row{7, false, true}}) {
    c->SteerMethod(r.x);
    EXPECT_EQ(c->Settings().useSteeringWheelForSteering, r.wheel) << r.x;
    EXPECT_EQ(c->Settings().useAccelerometerForSteering, r.tilt) << r.x;
  }
}

TEST_F(Vehicle, QualityTable) {
  GameObject* cam = GameObject::Create("Main Camera");
  cam->tag = "MainCamera";
  auto* camera = cam->AddComponent<Camera>();
  GameObject* kivro = GameObject::Create("Kivro_Decimated");
  TRK_CarControllerV3* c = BareController();
  Frames(1);  // start: brn found while active
  ASSERT_TRUE(c->brn);
  struct Row {
    int x;
    bool noParticles;
    float farClip, fogEnd;
    bool passenger;
  };
  const Row rows[] = {{0, true, 20, 18, false}, {1, true, 30, 28, true}, {2, false, 30, 28, true}, {3, false, 35, 33, true}, {9, false, 35, 33, true}};
  for (const Row& r : rows) {
    c->Qualiter(r.x);
    EXPECT_EQ(c->Settings().dontUseAnyParticleEffects, r.noParticles) << r.x;
    EXPECT_EQ(camera->farClipPlane, r.farClip) << r.x;
    EXPECT_EQ(RenderSettings::fogEndDistance, r.fogEnd) << r.x;
    EXPECT_EQ(kivro->activeSelf(), r.passenger) << r.x;
  }
}

// ---- on-screen controls --------------------------------------------------------------------------

TEST_F(Vehicle, ButtonRamp) {
  GameObject* b = GameObject::Create("Gas");
  auto* ui = b->AddComponent<TRK_UIController>();
  ui->OnPress();
  for (int i = 0; i < 19; ++i) ui->Ramp(1.f / 60);
  EXPECT_LT(ui->input, 1.f);
  ui->Ramp(1.f / 60);  // 1/3 s
  EXPECT_NEAR(ui->input, 1.f, 1e-5);
  ui->OnRelease();
  for (int i = 0; i < 11; ++i) ui->Ramp(1.f / 60);
  EXPECT_GT(ui->input, 0.f);
  ui->Ramp(1.f / 60);  // 1/5 s
  EXPECT_NEAR(ui->input, 0.f, 1e-5);
}

TEST_F(Vehicle, SteeringWheelReleaseSequence) {
  TRK_Settings::Instance()->useSteeringWheelForSteering = true;
  GameObject* w = GameObject::Create("Wheel");
  auto* rect = w->AddComponent<RectTransform>();
  w->AddComponent<Image>();
  w->AddComponent<CanvasGroup>();
  auto* sw = w->AddComponent<TRK_UISteeringWheelController>();
  Frames(1);  // initialises on its first frame
  ASSERT_TRUE(sw->steeringWheelRect);
  sw->steeringWheelAngle = 30.f;
  auto shown = [&] {
    float z = rect->eulerAngles().z;
    return z > 180.f ? 360.f - z : -z;  // the picture turns by -angle about z
  };
  Frames(1);
  EXPECT_FLOAT_EQ(sw->steeringWheelAngle, 10.f);
  EXPECT_NEAR(shown(), 10.f, 1e-3);
  Frames(1);
  EXPECT_EQ(sw->steeringWheelAngle, 0.f);
  EXPECT_NEAR(shown(), 10.f, 1e-3);  // the picture catches up a frame later
  Frames(1);
  EXPECT_NEAR(shown(), 0.f, 1e-3);
  EXPECT_EQ(sw->input, 0.f);
  // Rounded input, two decimals, halves to even.
  sw->steeringWheelPressed = true;
  sw->steeringWheelAngle = 135.f;
  sw->steeringWheelTouchPos = sw->steeringWheelCenter;  // in the dead zone: no turn
  Frames(1);
  EXPECT_FLOAT_EQ(sw->input, 0.5f);
}

// ---- wheels: torque split, brakes, friction -------------------------------------------------------

class VehicleWheels : public Vehicle {
 protected:
  Truck t;
  void SetUp() override {
    Vehicle::SetUp();
    Ground({0, -1, 0}, Quat::Identity());
    t = LoadTruck({0, 1.2f, 0});
    ASSERT_TRUE(t.car);
    Frames(50);
    TRK_CarControllerV3* c = t.car;
    c->TCS = c->ABS = c->ESP = false;
    c->engineRunning = true;
    c->fuelInput = 1.f;
    c->gasInput = 1.f;
    c->clutchInput = 0.f;
    c->currentGear = 0;
    c->direction = 1;
    c->speed = 0.f;
    for (auto* w : t.wheels) w->wheelRPMToSpeed = 0.f;  // first gear's curve reads 2 there
  }
  void Drive() {
    for (auto* w : t.wheels) w->DriveUpdate();
  }
  float Motor(const char* n) { return t.w(n)->wheelCollider()->motorTorque; }
  float Brake(const char* n) { return t.w(n)->wheelCollider()->brakeTorque; }
};

TEST_F(VehicleWheels, TorqueSplitByDriveType) {
  TRK_CarControllerV3* c = t.car;
  const float T = c->engineTorque * 2.f;  // × first gear's factor at standstill
  struct Row {
    WheelType type;
    bool extras;
    float fl, ml, rl;
  };
  c->biasedWheelTorque = 70.f;
  const Row rows[] = {{WheelType::RWD, false, 0, 0, T},
                      {WheelType::FWD, false, T, 0, 0},
                      {WheelType::AWD, true, T * 0.5f, T, T * 0.5f},
                      {WheelType::AWD, false, T * 0.5f, T * 0.5f, T * 0.5f},
                      {WheelType::BIASED, false, T * 0.3f, 0, T * 0.7f},
                      {WheelType::RWD, false, 0, 0, T}};  // back to rear drive: the fronts let go
  for (const Row& r : rows) {
    c->_wheelTypeChoise = r.type;
    c->applyEngineTorqueToExtraRearWheelColliders = r.extras;
    Drive();
    EXPECT_NEAR(Motor("FL"), r.fl, 1e-2) << int(r.type);
    EXPECT_NEAR(Motor("FR"), r.fl, 1e-2) << int(r.type);
    EXPECT_NEAR(Motor("ML"), r.ml, 1e-2) << int(r.type);
    EXPECT_NEAR(Motor("RL"), r.rl, 1e-2) << int(r.type);
    EXPECT_NEAR(Motor("RR"), r.rl, 1e-2) << int(r.type);
  }
  // Reverse: the first-gear curve driven backwards.
  c->direction = -1;
  Drive();
  EXPECT_NEAR(Motor("RL"), -T, 1e-2);
  // Neutral: a token torque on every wheel, whatever the mode.
  c->NullPos = true;
  for (WheelType type : {WheelType::RWD, WheelType::AWD}) {
    c->_wheelTypeChoise = type;
    c->applyEngineTorqueToExtraRearWheelColliders = type == WheelType::AWD;
    Drive();
    for (const char* n : {"FL", "ML", "RR"}) EXPECT_FLOAT_EQ(Motor(n), 0.01f) << n;
  }
  // Engine off or over the top speed: nothing.
  c->NullPos = false;
  c->engineRunning = false;
  Drive();
  EXPECT_EQ(Motor("RL"), 0.f);
}

// The float rotation the wheel models, the chassis lean and the needles use each frame against the
// engine's double-precision Euler: same order (z, then x, then y), same signs, float rounding apart.
TEST(FloatEulerTest, AgreesWithEngineEuler) {
  const Vec3 angles[] = {{0, 0, 0},       {90, 0, 0},      {0, 90, 0},       {0, 0, 90},     {30, -40, 0.7f},
                         {-359, 35, -0.2f}, {250, -12, 0.99f}, {45, 180, 20},  {0, 0, 270},    {-20, 3, 5}};
  for (const Vec3& a : angles) {
    const Quat f = game::EulerF(a.x, a.y, a.z), d = Quat::Euler(a.x, a.y, a.z);
    SCOPED_TRACE(testing::Message() << a.x << " " << a.y << " " << a.z);
    EXPECT_NEAR(f.x, d.x, 2e-6f);
    EXPECT_NEAR(f.y, d.y, 2e-6f);
    EXPECT_NEAR(f.z, d.z, 2e-6f);
    EXPECT_NEAR(f.w, d.w, 2e-6f);
  }
}

// The visible wheel sits on the ground under the collider's current pose, one radius up, turned by
// its roll and steering; the collider object carries the camber tilt, which follows a changed
// camber and survives the object being turned from outside.
TEST_F(VehicleWheels, WheelModelPoseAndCamber) {
  Time::deltaTime = kFrame;
  for (TRK_WheelCollider* w : t.wheels) {
    SCOPED_TRACE(w->gameObject()->name);
    WheelCollider* wc = w->wheelCollider();
    Transform* tr = w->transform();
    wc->steerAngle = w == t.w("FL") ? 12.f : 0.f;
    w->wheelRotation = 123.f;
    w->WheelAlign();
    const Quat R = tr->rotation();
    const Vec3 up = R * Vec3::up();
    const Vec3 C = tr->TransformPoint(wc->center);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast(C, -up, hit, wc->suspensionDistance + wc->radius, Physics::DefaultRaycastLayers,
                                 QueryTriggerInteraction::Ignore));
    // The model comes from the step's own ray, not this one; on a box both are Bullet's convex
    // cast, good to about a centimetre (the terrain test below holds a tighter line).
    EXPECT_LT(Vec3::Distance(w->wheelModel->position(), hit.point + up * wc->radius), 0.01f);
    EXPECT_NEAR(w->wheelRotation, std::fmod(123.f + wc->rpm() * 6.f * kFrame, 360.f), 1e-4f);
    const Quat want = R * Quat::Euler(w->wheelRotation, wc->steerAngle, R.z);
    EXPECT_LT(Quat::Angle(w->wheelModel->rotation(), want), 0.01f);
  }
  // Lifted clear of the ground: the model hangs at full travel.
  TRK_WheelCollider* fl = t.w("FL");
  Transform* ft = fl->transform();
  t.car->rigid->isKinematic = true;
  t.car->transform()->SetPosition(t.car->transform()->position() + Vec3{0, 5, 0});
  fl->WheelAlign();
  WheelCollider* fwc = fl->wheelCollider();
  EXPECT_LT(Vec3::Distance(fl->wheelModel->position(),
                           ft->TransformPoint(fwc->center) - ft->up() * fwc->suspensionDistance),
            1e-4f);

  auto localZ = [](TRK_WheelCollider* w) {
    float z = w->transform()->localEulerAngles().z;
    return z > 180.f ? z - 360.f : z;
  };
  TRK_WheelCollider* rr = t.w("RR");
  fl->camber = rr->camber = 8.f;
  fl->WheelCamber();
  rr->WheelCamber();
  EXPECT_NEAR(localZ(fl), -8.f, 1e-3f);  // left side tilts the other way
  EXPECT_NEAR(localZ(rr), 8.f, 1e-3f);
  rr->camber = 20.f;  // a broken axle
  rr->WheelCamber();
  EXPECT_NEAR(localZ(rr), 20.f, 1e-3f);
  // Turned from outside: x and y are kept, z is the camber again.
  rr->transform()->SetLocalEulerAngles({4.f, 10.f, 0.f});
  rr->WheelCamber();
  const Vec3 e = rr->transform()->localEulerAngles();
  EXPECT_NEAR(e.x, 4.f, 1e-3f);
  EXPECT_NEAR(e.y, 10.f, 1e-3f);
  EXPECT_NEAR(localZ(rr), 20.f, 1e-3f);
}

// At speed the visible wheels sit where a ray cast from the wheel's pose after the step finds the
// ground, though no such ray is cast: the step's own contact is carried over the step's motion. At
// 60 km/h a step moves the truck 33 cm, so a model placed from the uncarried contact lags visibly.
TEST_F(Vehicle, WheelModelsSitOnTheGroundAt60) {
  GameObject* tg = GameObject::Create("Terrain");
  tg->transform()->SetPosition({-200, 0, -200});
  auto* terrain = tg->AddComponent<Terrain>();
  terrain->heightmapResolution = 129;
  terrain->size = {400, 20, 400};
  terrain->recipe.hills = 0.2f;
  terrain->recipe.featureSize = 50.f;
  terrain->Generate();
  tg->AddComponent<TerrainCollider>();
  const Vec3 start{0, 0, -120};
  TRK_CarControllerV3* c = LoadLevelTruck("prefabs/Truck", start + Vec3{0, terrain->SampleHeight(start) + 1.5f, 0});
  ASSERT_TRUE(c);
  c->rigid->interpolation = 0;  // the body's transform is the stepped pose the models are placed on
  Seconds(1.5f);
  c->GearKnob(3);
  Input::InjectKey(Key::Up, true);
  const float kmh = 60.f;
  std::vector<TRK_WheelCollider*> wheels;
  for (auto* w : c->GetComponentsInChildren<TRK_WheelCollider>()) wheels.push_back(w);
  ASSERT_EQ(wheels.size(), 6u);
  float worst = 0.f, fastest = 0.f;
  int onGround = 0, looked = 0;
  for (int i = 0; i < 150; ++i) {
    // Held at the speed along the truck's heading, keeping its vertical motion over the hills.
    const Vec3 v = c->rigid->velocity(), f = c->transform()->forward();
    c->rigid->SetVelocity(v + f * (kmh / 3.6f - Vec3::Dot(v, f)));
    Frames(1);
    fastest = std::max(fastest, c->speed);
    for (TRK_WheelCollider* w : wheels) {
      WheelCollider* wc = w->wheelCollider();
      Transform* tr = w->transform();
      const float sy = tr->localScale().y;
      const Vec3 up = tr->up(), C = tr->TransformPoint(wc->center);
      RaycastHit hit;
      const bool down = Physics::Raycast(C, -up, hit, (wc->suspensionDistance + wc->radius) * sy,
                                         Physics::DefaultRaycastLayers, QueryTriggerInteraction::Ignore);
      const Vec3 want = down ? hit.point + up * wc->radius * sy : C - up * wc->suspensionDistance * sy;
      worst = std::max(worst, Vec3::Distance(w->wheelModel->position(), want));
      onGround += down;
      ++looked;
    }
  }
  Input::Reset();
  std::printf("wheel models against a ray at %.0f km/h on hills: worst %.2f mm, %d of %d on the ground\n", fastest,
              worst * 1000.f, onGround, looked);
  EXPECT_GT(fastest, kmh - 3.f);
  EXPECT_GT(onGround, looked * 9 / 10) << "the wheels must be on the ground for the check to mean anything";
  EXPECT_LT(worst, 0.01f);  // 33 cm behind without carrying the contact over the step
}

TEST_F(VehicleWheels, BrakesParkAndHandbrake) {
  TRK_CarControllerV3* c = t.car;
  const float B = c->brakeTorque;
  c->gasInput = 0.f;
  c->brakeInput = 1.f;
  Drive();
  EXPECT_FLOAT_EQ(Brake("FL"), B);
  EXPECT_FLOAT_EQ(Brake("RL"), B * 0.5f);
  EXPECT_FLOAT_EQ(Brake("ML"), B * 0.5f);
  // Handbrake: the rear pair only; the fronts keep what they had.
  c->brakeInput = 0.f;
  c->handbrakeInput = 1.f;
  Drive();
  EXPECT_FLOAT_EQ(Brake("RL"), B * 1.5f);
  EXPECT_FLOAT_EQ(Brake("FL"), B);
  // Park: 50000 × frame time on every wheel.
  c->handbrakeInput = 0.f;
  c->ParkPos = true;
  Time::deltaTime = 1.f / 30;
  Drive();
  for (const char* n : {"FL", "ML", "RR"}) EXPECT_NEAR(Brake(n), 50000.f / 30, 1e-2) << n;
}

TEST_F(VehicleWheels, GroundRowFrictionSelection) {
  auto table = std::make_shared<TRK_GroundMaterials>();
  auto row = [](const char* m, float f, float s, float damp) {
    GroundMaterialFrictions r;
    r.groundMaterial = PhysicMaterial::Find(m);
    r.forwardStiffness = f;
    r.sidewaysStiffness = s;
    r.damp = damp;
    return r;
  };
  table->frictions = {row("Tarmac", 1, 1, 1), row("Ground", 0.9f, 0.8f, 2), row("Ground", 0.85f, 0.7f, 3)};
  TRK_WheelCollider* w = t.w("RL");
  w->TRKGroundMaterialsInstance = table;
  w->tractionHelpedSidewaysStiffness = 0.5f;
  w->Frictions();
  // The last matching row wins; the sideways grip takes the traction helper's share.
  EXPECT_FLOAT_EQ(w->wheelCollider()->forwardFriction.stiffness, 0.85f);
  EXPECT_FLOAT_EQ(w->wheelCollider()->sidewaysFriction.stiffness, 0.35f);
  EXPECT_FLOAT_EQ(w->wheelCollider()->wheelDampingRate, 3.f);
  // No row for this ground: the wheel's own stiffness, row 0's damping.
  table->frictions.pop_back();
  table->frictions.pop_back();
  table->frictions.push_back(row("Snow", 0.5f, 0.5f, 7));
  w->orgForwardStiffness = 0.95f;
  w->Frictions();
  EXPECT_FLOAT_EQ(w->wheelCollider()->forwardFriction.stiffness, 0.95f);
  EXPECT_FLOAT_EQ(w->wheelCollider()->sidewaysFriction.stiffness, w->orgSidewaysStiffness * 0.5f);
  EXPECT_FLOAT_EQ(w->wheelCollider()->wheelDampingRate, 1.f);
}

TEST_F(Vehicle, TerrainLayerPicksItsRow) {
  GameObject* tg = GameObject::Create("Terrain");
  tg->transform()->SetPosition({-50, -2, -50});
  auto* terrain = tg->AddComponent<Terrain>();
  terrain->size = {100, 10, 100};
  terrain->layers = {TerrainLayer{"grass", "", 10}, TerrainLayer{"mud", "", 10}};
  terrain->recipe.base = 0.2f;
  terrain->Generate();
  std::vector<float> mix(size_t(terrain->alphamapResolution * terrain->alphamapResolution * 2));
  for (size_t i = 0; i < mix.size(); i += 2) mix[i + 1] = 1.f;  // all layer 1
  terrain->SetAlphamaps(terrain->alphamapResolution, mix);
  auto* tc = tg->AddComponent<TerrainCollider>();
  tc->sharedMaterial = PhysicMaterial::Find("TerrainMat");
  Truck t = LoadTruck({0, 1.5f, 0});
  Frames(30);
  auto table = std::make_shared<TRK_GroundMaterials>();
  table->frictions.resize(3);
  table->frictions[0].damp = 1;
  table->frictions[1].damp = 2;
  table->frictions[2].damp = 5;
  table->frictions[2].forwardStiffness = 0.6f;
  table->useTerrainSplatMapForGroundFrictions = true;
  table->terrainPhysicMaterial = tc->sharedMaterial;
  table->terrainSplatMapIndex = {1, 2};  // layer 0 -> row 1, layer 1 -> row 2
  TRK_WheelCollider* w = t.w("FL");
  ASSERT_TRUE(w->wheelCollider()->isGrounded());
  w->TRKGroundMaterialsInstance = table;
  w->Frictions();
  EXPECT_FLOAT_EQ(w->wheelCollider()->wheelDampingRate, 5.f);
  EXPECT_FLOAT_EQ(w->wheelCollider()->forwardFriction.stiffness, 0.6f);
  table->useTerrainSplatMapForGroundFrictions = false;  // off: the default, row 0's damping
  w->Frictions();
  EXPECT_FLOAT_EQ(w->wheelCollider()->wheelDampingRate, 1.f);
}

TEST_F(VehicleWheels, TrailerWheelGetsATenthOfTheRearRightTorque) {
  GameObject* trailer = GameObject::Create("Trailer");
  trailer->transform()->SetParent(t.car->transform(), false);
  trailer->transform()->SetLocalPosition({0, 0, -6});
  auto* rb = trailer->AddComponent<Rigidbody>();
  rb->isKinematic = true;
  GameObject* tw = GameObject::Create("TW");
  tw->transform()->SetParent(trailer->transform(), false);
  auto* wc = tw->AddComponent<WheelCollider>();
  auto* tt = trailer->AddComponent<TRK_TruckTrailer>();
  tt->wheelColliders = {Ref<WheelCollider>(wc)};
  Frames(1);
  ASSERT_EQ(tt->carController.get(), t.car);
  t.w("RR")->wheelCollider()->motorTorque = -480.f;
  tt->FixedUpdate();
  EXPECT_FLOAT_EQ(wc->motorTorque, -48.f);
  t.w("RR")->wheelCollider()->motorTorque = 0.01f;  // neutral's token torque
  tt->FixedUpdate();
  EXPECT_FLOAT_EQ(wc->motorTorque, 0.001f);
}

// ---- driving on the test track's ground -----------------------------------------------------------

TEST_F(Vehicle, FullGasTenSecondsRearAgainstAllWheelAndParkOnSlope) {
  struct Result {
    float flat, slope;
  };
  auto run = [&](int mode, float slopeDeg) {
    Engine::Reset();
    Resources::ClearCache();
    PhysicsSystem::Install();
    InputSystem::Install();
    TRK_Settings::ResetInstance();
    Input::Reset();
    Quat tilt = Quat::Euler(-slopeDeg, 0, 0);  // rising along +Z
    Ground(tilt * Vec3{0, -1, 0}, tilt);
    Truck t = LoadTruck(tilt * Vec3{0, 1.3f, 0}, tilt);
    Seconds(1.5f);  // settle; the engine starts after 1 s
    t.car->ChangeWheel(mode);
    t.car->GearKnob(3);
    Input::InjectKey(Key::Up, true);
    Seconds(10.f);
    Input::InjectKey(Key::Up, false);
    return t.car->speed;
  };
  Result rwd{run(0, 0), run(0, 10)};
  Result awd{run(1, 0), run(1, 10)};
  // Rear drive runs up the automatic box; all-wheel drive is held in first gear but pulls
  // harder where grip is short.
  EXPECT_GT(rwd.flat, 40.f);          // up through the box
  EXPECT_GT(rwd.flat, awd.flat * 2.f);  // first gear tops out near 17 km/h
  EXPECT_GT(awd.flat, 12.f);
  EXPECT_GT(rwd.slope, 1.f);            // it climbs, slowly
  EXPECT_GT(awd.slope, rwd.slope * 2.f);
  std::printf("speed after 10 s: rear %.1f / %.1f km/h, all-wheel %.1f / %.1f km/h (flat / 10 deg)\n", rwd.flat,
              rwd.slope, awd.flat, awd.slope);

  // Park holds the truck on the slope.
  Engine::Reset();
  Resources::ClearCache();
  PhysicsSystem::Install();
  TRK_Settings::ResetInstance();
  Quat tilt = Quat::Euler(-10, 0, 0);
  Ground(tilt * Vec3{0, -1, 0}, tilt);
  Truck t = LoadTruck(tilt * Vec3{0, 1.3f, 0}, tilt);
  t.car->GearKnob(0);
  Seconds(2.f);
  Vec3 at = t.car->transform()->position();
  Seconds(5.f);
  EXPECT_LT(Vec3::Distance(at, t.car->transform()->position()), 0.1f);
  EXPECT_LT(t.car->speed, 0.5f);
}

// ---- the truck on its side, body roll, trailer pull ----------------------------------------

// Laid on its side on flat ground the truck must come to rest within a couple of seconds (no
// suspension or anti-roll force through wheels that do not stand on the ground), and then the
// "on its side for 3 s" failure follows.
TEST_F(Vehicle, TruckOnItsSideComesToRestAndFailsTheStage) {
  for (float deg : {72.f, 90.f, 108.f, -90.f}) {
    SCOPED_TRACE(deg);
    SetUp();
    Ground({0, -1, 0}, Quat::Identity());
    TRK_CarControllerV3* car = LoadLevelTruck("prefabs/Truck", {0, 2.2f, 0}, Quat::Euler(0, 0, deg));
    ASSERT_TRUE(car);
    TakeLogLines();
    Seconds(2.5f);
    Rigidbody* rb = car->rigid.get();
    std::printf("side %.0f: roll %.1f speed %.2f km/h spin %.3f rad/s\n", deg, Roll(car), car->speed,
                rb->angularVelocity().magnitude());
    EXPECT_LT(car->speed, 1.f);
    EXPECT_LT(rb->angularVelocity().magnitude(), 0.2f);
    EXPECT_GT(std::fabs(Roll(car)), 60.f) << "still on its side";
    const float rollAt = Roll(car);
    Seconds(2.f);
    EXPECT_NEAR(Roll(car), rollAt, 3.f) << "at rest, not thrown over";
    EXPECT_TRUE(LogContains("LevelFailed"));
  }
}

// A steady sideways pull at the centre of mass, as a turn's centripetal load would be.
class SidePull : public Component {
 public:
  Vec3 accel;
  void FixedUpdate() override {
    if (auto* rb = GetComponent<Rigidbody>()) rb->AddForce(accel, ForceMode::Acceleration);
  }
};

// A heavy six-wheeler leans visibly in a hard corner and can be tipped by a full-lock turn at
// speed on a side slope; driving straight across the slope keeps it on its wheels.
TEST_F(Vehicle, BodyRollIsVisibleAndAFullLockTurnOnASideSlopeTipsTheTruck) {
  Ground({0, -1, 0}, Quat::Identity());
  TRK_CarControllerV3* car = LoadLevelTruck("prefabs/Truck", {0, 1.3f, 0});
  ASSERT_TRUE(car);
  car->GearKnob(0);  // park: the tyres hold it where it stands
  Seconds(2.f);
  const float rest = Roll(car);
  auto* pull = car->gameObject()->AddComponent<SidePull>();
  pull->accel = car->transform()->right() * (0.6f * 9.81f);
  Seconds(3.f);
  const float lean = std::fabs(Roll(car) - rest);
  std::printf("body roll at 0.6 g: %.2f deg\n", lean);
  EXPECT_GT(lean, 3.f) << "glued to the road";
  EXPECT_LT(lean, 20.f);

  // Driving at 50 km/h across a side slope, straight on and then at full lock either way.
  auto drive = [&](float slopeDeg, float steer) {
    Engine::Reset();
    Resources::ClearCache();
    PhysicsSystem::Install();
    InputSystem::Install();
    TRK_Settings::ResetInstance();
    Input::Reset();
    const Quat tilt = Quat::Euler(0, 0, slopeDeg);  // the truck stands leaning to its left
    Ground(tilt * Vec3{0, -1, 0}, tilt);
    TRK_CarControllerV3* c = LoadLevelTruck("prefabs/Truck", tilt * Vec3{0, 1.3f, -150.f}, tilt);
    Seconds(1.5f);  // settle; the engine runs after 1 s
    c->GearKnob(3);
    c->rigid->SetVelocity(c->transform()->forward() * (50.f / 3.6f));
    Input::InjectKey(Key::Up, true);
    Seconds(0.5f);  // the wheels spin up to the road
    c->rigid->SetVelocity(c->transform()->forward() * (50.f / 3.6f));
    Seconds(0.2f);
    if (steer != 0.f) Input::InjectKey(steer > 0.f ? Key::Right : Key::Left, true);
    float worst = 0.f;
    for (int i = 0; i < 300; ++i) {
      Frames(1);
      worst = std::max(worst, std::fabs(Roll(c)));
    }
    Input::Reset();
    return worst;
  };
  const float straight = drive(6.f, 0.f);
  const float leftTurn = drive(6.f, -1.f), rightTurn = drive(6.f, 1.f);
  std::printf("worst roll on a 6 deg side slope at 50 km/h: straight %.1f, full lock left %.1f / right %.1f deg\n",
              straight, leftTurn, rightTurn);
  EXPECT_LT(straight, 20.f);
  EXPECT_GT(std::max(leftTurn, rightTurn), 60.f) << "a full-lock turn at 50 km/h on a side slope tips it";
}

// With the timber trailer hitched the truck pulls through the gears on level ground: first gear
// does not hang on the rev limiter.
TEST_F(Vehicle, TruckWithTheTimberTrailerPullsThroughTheGears) {
  Ground({0, -1, 150}, Quat::Identity());  // 350 m of road ahead, 50 m behind
  TRK_CarControllerV3* car = LoadLevelTruck("prefabs/TimberTruck", {0, 1.3f, 0});
  ASSERT_TRUE(car);
  Seconds(1.5f);
  car->GearKnob(3);
  Input::InjectKey(Key::Up, true);
  int topGear = 0;
  for (int i = 0; i < int(15.f / kFrame); ++i) {
    Frames(1);
    topGear = std::max(topGear, car->currentGear);
  }
  Input::InjectKey(Key::Up, false);
  std::printf("with the trailer after 15 s: %.1f km/h, highest gear %d\n", car->speed, topGear + 1);
  EXPECT_GT(car->speed, 30.f);
  EXPECT_GE(topGear, 2) << "up through the box";
}

// The engine sound follows the revolutions in every lever position, neutral included, and stops
// (pitch below 0.1) once the engine is switched off.
TEST_F(Vehicle, EngineSoundFollowsTheRevolutionsInNeutralAndStopsWithTheEngine) {
  Ground({0, -1, 0}, Quat::Identity());
  TRK_CarControllerV3* car = LoadLevelTruck("prefabs/Truck", {0, 1.3f, 0});
  ASSERT_TRUE(car);
  Seconds(1.5f);  // the engine runs after 1 s
  ASSERT_TRUE(car->engineRunning);
  ASSERT_TRUE(car->engineSoundOn && car->engineSoundOff && car->engineSoundIdle);
  car->GearKnob(3);
  Input::InjectKey(Key::Up, true);
  Seconds(4.f);
  Input::InjectKey(Key::Up, false);
  const float drivingPitch = car->engineSoundOn->pitch;
  car->GearKnob(2);  // neutral, off the gas: the revolutions change with the wheels let go
  Seconds(2.f);
  const float expected = car->minEngineSoundPitch +
                         (car->maxEngineSoundPitch - car->minEngineSoundPitch) * Mathf::Clamp01(car->engineRPM / 7000.f);
  std::printf("driving pitch %.3f; neutral %.0f rpm pitch %.3f (expected %.3f)\n", drivingPitch, car->engineRPM,
              car->engineSoundOn->pitch, expected);
  EXPECT_NEAR(car->engineSoundOn->pitch, expected, 0.02f);
  EXPECT_GT(std::fabs(car->engineSoundOn->pitch - drivingPitch), 0.05f) << "not frozen at the driving pitch";

  car->KillEngine();  // key I
  Seconds(1.f);
  for (AudioSource* a : {car->engineSoundOn.get(), car->engineSoundOff.get(), car->engineSoundIdle.get()}) {
    EXPECT_LT(a->pitch, 0.1f);
    EXPECT_FALSE(a->isPlaying());
  }
}

// Entering a mud hole at speed: the drag of the wheels ploughing in builds up over their entry,
// so the truck slows hard but believably instead of stopping dead.
TEST_F(Vehicle, EnteringMudAtSpeedSlowsHardButBelievably) {
  Ground({0, -1, -150}, Quat::Identity());         // firm, z -350 .. 50
  Ground({0, -1, 250}, Quat::Identity(), "Mud");   // mud, z 50 .. 450
  TRK_CarControllerV3* car = LoadLevelTruck("prefabs/Truck", {0, 1.3f, 0.f});
  ASSERT_TRUE(car);
  Seconds(1.5f);
  car->GearKnob(3);
  Input::InjectKey(Key::Up, true);
  Seconds(0.5f);
  car->rigid->SetVelocity(car->transform()->forward() * (64.f / 3.6f));
  while (car->transform()->position().z < 40.f) Frames(1);
  car->rigid->SetVelocity(car->transform()->forward() * (64.f / 3.6f));  // the wheels roll with it by now
  while (car->transform()->position().z < 50.f - 3.f) Frames(1);  // the front wheels reach the mud
  Input::InjectKey(Key::Up, false);  // off the gas as it hits the mud
  std::vector<float> speeds;  // km/h, one a step from the entry on
  for (int i = 0; i <= int(1.5f / kFrame); ++i) {
    speeds.push_back(car->speed);
    Frames(1);
  }
  Input::InjectKey(Key::Up, false);
  const int half = int(0.5f / kFrame), second = int(1.f / kFrame);
  float hardest = 0.f;  // the hardest half-second, in g
  for (size_t i = 0; i + half < speeds.size(); ++i)
    hardest = std::max(hardest, (speeds[i] - speeds[i + half]) / 3.6f / 0.5f / 9.81f);
  std::printf("mud entry at %.1f km/h: %.1f km/h one second later, hardest half-second %.2f g\n", speeds[0],
              speeds[size_t(second)], hardest);
  EXPECT_GT(speeds[0], 55.f);
  EXPECT_LT(hardest, 0.75f) << "was 1.8 g";
  EXPECT_GT(speeds[size_t(second)], 35.f);
  EXPECT_LT(speeds[size_t(second)], speeds[0] - 5.f) << "the mud still slows it hard";
}

// Every ground row has its own rolling sound; on firm ground the truck's tyre source plays the
// sound of the ground under it, louder with speed; in mud each wheel's own source squelches.
TEST_F(Vehicle, EachGroundHasItsRollingSoundLouderWithSpeed) {
  struct Case {
    const char* ground;
    const char* sound;
  } cases[] = {{"Asphalt", "sounds/roll_asphalt"}, {"Dirt", "sounds/roll_gravel"}, {"Grass", "sounds/roll_grass"},
               {"Mud", "sounds/roll_mud"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ground);
    SetUp();
    bool found = false;
    for (const auto& row : TRK_GroundMaterials::Instance()->frictions)
      if (row.groundMaterial && row.groundMaterial->name == c.ground) {
        found = true;
        ASSERT_TRUE(row.groundSound);
        EXPECT_EQ(row.groundSound->name(), c.sound);
      }
    EXPECT_TRUE(found);

    Ground({0, -1, 150}, Quat::Identity(), c.ground);
    TRK_CarControllerV3* car = LoadLevelTruck("prefabs/Truck", {0, 1.3f, 0});
    ASSERT_TRUE(car);
    Seconds(1.5f);
    auto* roll = car->GetComponent<TyreRoll>();
    ASSERT_TRUE(roll && roll->source);
    const float still = roll->source->volume;
    car->GearKnob(3);
    Input::InjectKey(Key::Up, true);
    Seconds(1.f);
    const float slow = roll->source->volume;
    const float slowSpeed = car->speed;
    Seconds(4.f);
    Input::InjectKey(Key::Up, false);
    std::printf("%s: %.1f km/h volume %.2f, %.1f km/h volume %.2f\n", c.ground, slowSpeed, slow, car->speed,
                roll->source->volume);
    if (std::string(c.ground) == "Mud") {
      // The mud step plays the squelch through the wheels' own sources; the firm-ground roll is quiet.
      auto* wheel = car->transform()->Find("Wheels/RL")->gameObject()->GetComponent<TRK_WheelCollider>();
      ASSERT_TRUE(wheel->audioSource);
      EXPECT_GT(wheel->audioSource->volume, 0.05f);
      ASSERT_TRUE(wheel->audioSource->clip);
      EXPECT_EQ(wheel->audioSource->clip->name(), c.sound);
      EXPECT_LT(roll->source->volume, 0.05f);
      continue;
    }
    EXPECT_LT(still, 0.05f) << "standing still is silent";
    ASSERT_TRUE(roll->source->clip);
    EXPECT_EQ(roll->source->clip->name(), c.sound);
    EXPECT_GT(car->speed, slowSpeed + 10.f);
    EXPECT_GT(roll->source->volume, slow + 0.1f) << "louder with speed";
  }
}

}  // namespace
