// The wheels' mud behaviour on the test track's six-wheel truck: sinking while turning, rising at
// one unit a second, the tyre blend and its slow cleaning, the drag shares, the ground sound, the
// splash kept alive, and the mud lumps.
#include <algorithm>
#include <cmath>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/WheelCollider.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "engine/res/SceneFile.h"
#include "engine/ui/Graphic.h"
#include "game/ground/TRK_WheelCollider.h"
#include "game/ground/WheelMud.h"
#include "game/ground/weather/WaterEffectEngine.h"
#include "game/vehicle/TRK_CarControllerV3.h"
#include "tests/game/mud/MudFixture.h"

using namespace eng;
using namespace mudtest;

namespace {

class WheelMudTest : public MudFixture {
 protected:
  WaterEffectEngine* fx = nullptr;
  Image* splash = nullptr;
  BoxCollider* ground = nullptr;
  TRK_CarControllerV3* car = nullptr;
  std::vector<TRK_WheelCollider*> wheels;  // FL FR ML MR RL RR
  std::shared_ptr<Material> tyre;

  void SetUp() override {
    MudFixture::SetUp();
    GameObject* canvas = GameObject::Create("Canvas");
    fx = canvas->AddComponent<WaterEffectEngine>();
    GameObject* s = GameObject::Create("MudSplash");
    s->transform()->SetParent(canvas->transform(), false);
    splash = s->AddComponent<Image>();
    splash->fillAmount = 0.f;
    fx->MudSplash = splash;
  }
  void Load(const char* groundMaterial) {
    GameObject* g = GameObject::Create("GroundBox");
    g->transform()->SetPosition({0, -1, 0});
    ground = g->AddComponent<BoxCollider>();
    ground->size = {200.f, 2.f, 400.f};
    ground->sharedMaterial = PhysicMaterial::Find(groundMaterial);
    GameObject* go = res::InstantiatePrefab("prefabs/TestTruck");
    ASSERT_NE(go, nullptr);
    go->transform()->SetPosition({0, 1.2f, 0});
    car = go->GetComponent<TRK_CarControllerV3>();
    for (const char* n : {"FL", "FR", "ML", "MR", "RL", "RR"})
      wheels.push_back(go->transform()->Find(std::string("Wheels/") + n)->gameObject()->GetComponent<TRK_WheelCollider>());
    // One shared tyre material on every wheel model, before the wheels look for it (0.5 s in).
    tyre = std::make_shared<Material>(Shader::Find("Blend 2 Textures"));
    tyre->SetFloat("_Blend", 0.4f);
    for (const char* n : {"FL", "FR", "ML", "MR", "RL", "RR"})
      go->transform()->Find(std::string("WheelModels/") + n + "_Model/Mesh")->gameObject()->GetComponent<MeshRenderer>()->SetSharedMaterial(tyre);
  }
  TRK_WheelCollider* W(int i) const { return wheels[size_t(i)]; }
  float Radius(int i) const { return W(i)->wheelCollider()->radius; }
  float Blend(int i) const { return W(i)->myWheelMats.empty() ? -1.f : W(i)->myWheelMats[0]->GetFloat("_Blend"); }
  float Rpm(int i) const { return W(i)->wheelCollider()->rpm(); }
};

TEST_F(WheelMudTest, SetUpFindsTheScreenEffectsRadiiAndOwnTyreMaterials) {
  Load("Ground");
  ASSERT_EQ(wheels.size(), 6u);
  EXPECT_EQ(W(0)->MudEffectEngine.get(), fx);
  EXPECT_FLOAT_EQ(W(0)->startRadius, 0.55f);
  EXPECT_FLOAT_EQ(W(0)->MudRadius, 0.55f / 3.2f);
  EXPECT_TRUE(W(0)->myWheelMats.empty());  // not before 0.5 s
  Seconds(0.6f);
  for (auto* w : wheels) {
    ASSERT_EQ(w->myWheelMats.size(), 1u);
    EXPECT_NE(w->myWheelMats[0], tyre);  // the renderer's own instance
    EXPECT_TRUE(w->myWheelRenderer);
  }
  EXPECT_NE(W(0)->myWheelMats[0], W(1)->myWheelMats[0]);
}

TEST_F(WheelMudTest, StillWheelStaysUpTurningWheelSinksThenRisesAndCleans) {
  Load("Mud");
  car->GearKnob(0);  // park: the wheels hold still
  Seconds(2.f);
  const float base = 0.02f;  // the prefab's drag
  for (auto* w : wheels) EXPECT_TRUE(w->inmud);
  EXPECT_NEAR(car->GetComponent<Rigidbody>()->drag, base + 6 * 0.32f, 1e-5f);
  const float r0 = Radius(4);
  const float b0 = Blend(4);
  Seconds(3.f);
  EXPECT_NEAR(Radius(4), r0, 2e-3f);  // standing in mud does not sink
  EXPECT_NEAR(Blend(4), b0, 2e-3f);

  // Full gas in drive: every step the blend moves by at most step × |rpm| / 80, with the rpm the
  // last physics step left, and the radius by the same but never faster than kMaxSinkSpeed.
  car->GearKnob(3);
  Input::InjectKey(Key::Up, true);
  float maxRpm = 0.f;
  for (int f = 0; f < 200; ++f) {
    const float r = Radius(4), b = Blend(4), rpm = Rpm(4);
    Frames(1);
    const float step = kFrame * std::fabs(rpm) / 80.f;
    const float sink = kFrame * std::min(std::fabs(rpm) / 80.f, WheelMud::kMaxSinkSpeed);
    ASSERT_NEAR(Radius(4), std::max(W(4)->MudRadius, r - sink), 1e-5f) << f;
    ASSERT_NEAR(Blend(4), std::min(1.f, b + step), 1e-5f) << f;
    maxRpm = std::max(maxRpm, std::fabs(rpm));
  }
  Input::InjectKey(Key::Up, false);
  EXPECT_GT(maxRpm, 20.f);
  EXPECT_LT(Radius(4), r0 - 0.1f);
  EXPECT_GT(Blend(4), b0 + 0.1f);
  EXPECT_GT(fx->MudTimer, 4.9f);
  EXPECT_TRUE(fx->Mud);
  EXPECT_TRUE(fx->Muddy);

  // Firm ground: one step later the radius comes back at one unit a second, turning or not; the
  // tyre cleans only as it turns, 60 times slower than it got muddy.
  ground->sharedMaterial = PhysicMaterial::Find("Ground");
  Frames(2);
  for (int f = 0; f < 10; ++f) {
    const float r = Radius(4), b = Blend(4), rpm = Rpm(4);
    Frames(1);
    ASSERT_NEAR(Radius(4), std::min(W(4)->startRadius, r + kFrame), 1e-5f) << f;
    ASSERT_NEAR(Blend(4), std::max(0.4f, b - kFrame / 60.f * std::fabs(rpm) / 80.f), 1e-6f) << f;
  }
  Seconds(1.f);
  EXPECT_FLOAT_EQ(Radius(4), 0.55f);
  for (auto* w : wheels) EXPECT_FALSE(w->inmud);
  EXPECT_NEAR(car->GetComponent<Rigidbody>()->drag, base, 1e-5f);  // each share taken off once
}

TEST_F(WheelMudTest, ThreeExtraRearWheelsShareLessDrag) {
  Load("Ground");
  // A third extra rear axle wheel in the controller's list.
  car->ExtraRearWheelsCollider.push_back(W(0));
  EXPECT_FLOAT_EQ(WheelMud::DragShare(*W(0)), 0.2f);
  car->GearKnob(0);
  Seconds(1.f);
  auto* rb = car->GetComponent<Rigidbody>();
  const float base = rb->drag;
  ground->sharedMaterial = PhysicMaterial::Find("Mud");
  Seconds(1.f);
  EXPECT_NEAR(rb->drag, base + 6 * 0.2f, 1e-5f);
  Seconds(1.f);  // staying in mud adds nothing more
  EXPECT_NEAR(rb->drag, base + 6 * 0.2f, 1e-5f);
  ground->sharedMaterial = PhysicMaterial::Find("Ground");
  Seconds(0.5f);
  EXPECT_NEAR(rb->drag, base, 1e-5f);
}

TEST_F(WheelMudTest, SoundFollowsTheWheelInMudAndFadesOnFirmGround) {
  Load("Mud");
  for (auto& row : TRK_GroundMaterials::Instance()->frictions) row.groundSound = AudioClip::Tone("mud", 180.f, 1.f);
  car->GearKnob(3);
  Seconds(1.5f);
  Input::InjectKey(Key::Up, true);
  Seconds(2.f);
  AudioSource* src = W(4)->audioSource.get();
  ASSERT_NE(src, nullptr);
  // Wheels may share one source: the last wheel of the step sets it.
  TRK_WheelCollider* last = nullptr;
  int sharing = 0;
  for (auto* w : wheels)
    if (w->audioSource.get() == src) last = w, ++sharing;
  const float rpm = last->wheelCollider()->rpm();
  Frames(1);
  EXPECT_NEAR(src->volume, std::fabs(rpm / 160.f), 1e-4f);
  EXPECT_GT(src->volume, 0.1f);
  EXPECT_NEAR(src->pitch, 1.f - 0.2f * std::min(1.f, src->volume), 1e-4f);
  EXPECT_EQ(src->clip, W(4)->audioClip);
  // Firm ground: each wheel on the source fades it by a tenth a step (step x 5 of what is left).
  Input::InjectKey(Key::Up, false);
  ground->sharedMaterial = PhysicMaterial::Find("Ground");
  Frames(2);
  const float v = src->volume;
  Frames(1);
  EXPECT_NEAR(src->volume, v * std::pow(0.9f, float(sharing)), 1e-4f);
  Seconds(2.f);
  EXPECT_LE(src->volume, 0.05f);
}

TEST_F(WheelMudTest, LumpsGrowAheadOrStickToTheTyre) {
  Load("Mud");
  GameObject* lump = GameObject::Create("Lump");
  lump->AddComponent<MeshFilter>()->mesh = Mesh::Primitive(PrimitiveType::Sphere);
  lump->SetActive(false);
  for (auto* w : wheels) w->Camur = {lump};
  car->GearKnob(0);
  Seconds(1.f);
  // Standing: each wheel ends up with one lump growing on the ground ahead, at most 1.5 away.
  TRK_WheelCollider* w = W(4);
  ASSERT_TRUE(w->CurrentCamur);
  Transform* lt = w->CurrentCamur->transform();
  EXPECT_TRUE(lt->parent() == nullptr);
  EXPECT_GE(w->yukselt, 0.6f);
  EXPECT_LE(w->yukselt, 1.0f);
  EXPECT_LE(lt->localScale().x, w->yukselt);
  EXPECT_LT(Vec3::Distance(lt->position(), w->transform()->position()), 1.5f);
  // Lumps stuck to the tyre hang under the wheel model.
  int onTyre = 0;
  for (auto* x : wheels)
    for (Transform* c : x->wheelModel->children()) onTyre += c->gameObject()->name == "Lump(Clone)";
  // Driving off releases the ground lump and leaves a trail.
  car->GearKnob(3);
  Input::InjectKey(Key::Up, true);
  Seconds(4.f);
  Input::InjectKey(Key::Up, false);
  int clones = 0;
  for (GameObject* go : AllLoadedObjects(false)) clones += go->name == "Lump(Clone)";
  EXPECT_GT(clones, 6 + onTyre);
  // An empty list switches lumps off.
  for (auto* x : wheels) x->Camur.clear(), x->CurrentCamur = nullptr;
  Seconds(0.5f);
  int after = 0;
  for (GameObject* go : AllLoadedObjects(false)) after += go->name == "Lump(Clone)";
  EXPECT_EQ(after, clones);
}

}  // namespace
