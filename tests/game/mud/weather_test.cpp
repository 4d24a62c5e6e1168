// Screen weather: the mud splash cycle, raindrops and the rain zones, snow cover and the wind.
#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/Shader.h"
#include "engine/render/RenderSettings.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "game/ground/weather/CoverAPI.h"
#include "game/ground/weather/DropScript.h"
#include "game/ground/weather/RainStarter.h"
#include "game/ground/weather/WaterEffectEngine.h"
#include "game/ground/weather/WindSounder.h"
#include "tests/game/mud/MudFixture.h"

using namespace eng;
using namespace mudtest;

namespace {

class Weather : public MudFixture {
 protected:
  WaterEffectEngine* fx = nullptr;
  Image* splash = nullptr;
  GameObject* rain = nullptr;  // the raindrop container
  GameObject* drop = nullptr;  // the raindrop template, kept switched off
  void SetUp() override {
    MudFixture::SetUp();
    Screen::SetSize(1280, 720);
    GameObject* canvas = GameObject::Create("Canvas");
    canvas->AddComponent<Canvas>();
    fx = canvas->AddComponent<WaterEffectEngine>();
    GameObject* s = GameObject::Create("MudSplash");
    s->transform()->SetParent(canvas->transform(), false);
    splash = s->AddComponent<Image>();
    splash->type = Image::Type::Filled;
    splash->fillAmount = 0.f;
    splash->color = Color{0.4f, 0.3f, 0.2f, 0.f};
    fx->MudSplash = splash;
    rain = GameObject::Create("Rain");
    rain->transform()->SetParent(canvas->transform(), false);
    fx->RainCanvas = rain->transform();
    drop = GameObject::Create("Drop");
    drop->AddComponent<Image>();
    drop->AddComponent<DropScript>();
    drop->SetActive(false);
    fx->RainObj = drop;
  }
  // What a wheel in mud does every physics step (and on entering).
  void WheelInMud(bool entering) {
    fx->MudTimer = 5.f;
    if (entering) fx->Mud = fx->Muddy = true;
  }
};

TEST_F(Weather, SplashThickensIsWipedFiveSecondsAfterTheMudAndComesBack) {
  WheelInMud(true);
  for (int f = 0; f < 50; ++f) {  // 1 s in mud
    WheelInMud(false);
    Frames(1);
  }
  EXPECT_FLOAT_EQ(splash->fillAmount, 1.f);
  EXPECT_NEAR(fx->mudAlpha, 0.1f, 1e-4f);  // a tenth a second
  EXPECT_FLOAT_EQ(splash->color.a, fx->mudAlpha);
  EXPECT_FLOAT_EQ(splash->color.r, 0.4f);  // only the opacity changes
  EXPECT_EQ(splash->type, Image::Type::Filled);

  // Out of the mud for 3 s and back: the splash kept thickening, nothing was wiped.
  Seconds(3.f);
  EXPECT_TRUE(fx->Muddy);
  EXPECT_FLOAT_EQ(splash->fillAmount, 1.f);
  WheelInMud(true);
  Frames(1);
  EXPECT_NEAR(fx->mudAlpha, 0.402f, 1e-3f);
  // Out for good: 5 s later the wipe starts, the fill shrinks over a second at the same opacity.
  Seconds(4.9f);
  EXPECT_TRUE(fx->Muddy);
  Seconds(0.2f);
  EXPECT_FALSE(fx->Muddy);
  const float a = fx->mudAlpha;
  EXPECT_NEAR(a, 0.9f, 0.01f);
  Seconds(0.5f);
  EXPECT_NEAR(splash->fillAmount, 0.4f, 0.05f);
  EXPECT_FLOAT_EQ(fx->mudAlpha, a);
  // Back in mud during the wipe: the full fill at the current opacity.
  WheelInMud(true);
  Frames(1);
  EXPECT_FLOAT_EQ(splash->fillAmount, 1.f);
  EXPECT_NEAR(fx->mudAlpha, a + kFrame / 10.f, 1e-5f);
  // Out again until clear.
  Seconds(7.f);
  EXPECT_FALSE(fx->Mud);
  EXPECT_FLOAT_EQ(fx->mudAlpha, 0.f);
  EXPECT_FLOAT_EQ(splash->fillAmount, 0.f);
  // Fully opaque after ten seconds in mud, and no further.
  WheelInMud(true);
  for (int f = 0; f < 600; ++f) WheelInMud(false), Frames(1);
  EXPECT_FLOAT_EQ(fx->mudAlpha, 1.f);
}

TEST_F(Weather, RaindropsFallOnTheScreenWhileItRains) {
  fx->Density = 2.f;
  fx->Water = true;
  Seconds(10.f);
  fx->Water = false;
  std::vector<Transform*> drops(rain->transform()->children().begin(), rain->transform()->children().end());
  // About one drop every 0.75 s.
  EXPECT_GE(drops.size(), 6u);
  EXPECT_LE(drops.size(), 30u);
  for (Transform* d : drops) {
    const Vec3 p = d->localPosition();
    EXPECT_EQ(p.x, std::floor(p.x));
    EXPECT_GE(p.x, -640.f);
    EXPECT_LT(p.x, 640.f);
    EXPECT_GE(p.y, -360.f);
    EXPECT_LT(p.y, 360.f);
    EXPECT_TRUE(d->gameObject()->activeInHierarchy());
  }
  // Rain stopped: no new drops; the ones there finish their life and go.
  Seconds(7.f);
  EXPECT_EQ(rain->transform()->childCount(), 0);
  // A density of zero drops nothing (and never divides by it).
  fx->Density = 0.f;
  fx->Water = true;
  Seconds(3.f);
  EXPECT_LE(rain->transform()->childCount(), 1);
}

TEST_F(Weather, RaindropFadesInHoldsAndFadesOut) {
  for (int seed : {1, 2, 3, 4, 5, 6}) {
    Random::InitState(uint64_t(seed));
    GameObject* d = GameObject::Create("OneDrop");
    auto* img = d->AddComponent<Image>();
    auto* ds = d->AddComponent<DropScript>();
    Frames(1);
    const float life = ds->Timer + kFrame;  // the first frame already ran
    // A whole number of seconds, 3 or 4.
    EXPECT_TRUE(std::fabs(life - 3.f) < 1e-4f || std::fabs(life - 4.f) < 1e-4f) << life;
    const Vec3 s = d->transform()->localScale();
    EXPECT_NEAR(s.x, 1.3f * s.y, 1e-5f);
    EXPECT_GE(s.y, 0.8f);
    EXPECT_LE(s.y, 1.4f);
    // Fading in: a second to opaque.
    Frames(24);
    EXPECT_NEAR(img->color.a, 0.5f, 1e-4f);
    Frames(25);
    EXPECT_NEAR(img->color.a, 1.f, 1e-4f);
    // Gone between life + 1 s and life + 1.9 s.
    Ref<GameObject> ref = d;
    int frames = 50;
    while (ref && frames < 400) {
      const float before = img->color.a;
      Frames(1);
      ++frames;
      if (ref && float(frames) * kFrame > life + 0.05f) EXPECT_LT(img->color.a, before);
    }
    const float t = float(frames) * kFrame;
    EXPECT_GE(t, life + 1.f - 0.05f) << seed;
    EXPECT_LE(t, life + 1.9f + 0.05f) << seed;
  }
}

TEST_F(Weather, LeavingEitherOfTwoOverlappingRainZonesStopsTheRain) {
  GameObject* truck = GameObject::Create("Truck");
  truck->tag = "Player";
  truck->AddComponent<Rigidbody>()->isKinematic = true;
  truck->AddComponent<BoxCollider>();
  truck->transform()->SetPosition({100, 0, 0});  // away from the zones: only the calls below count
  GameObject* other = GameObject::Create("Other");
  other->AddComponent<Rigidbody>()->isKinematic = true;
  other->AddComponent<BoxCollider>();
  other->transform()->SetPosition({-100, 0, 0});
  auto zone = [](const char* n) {
    GameObject* z = GameObject::Create(n);
    z->AddComponent<BoxCollider>()->isTrigger = true;
    z->AddComponent<RainStarter>();
    return z;
  };
  GameObject* a = zone("ZoneA");
  GameObject* b = zone("ZoneB");
  Frames(1);
  ASSERT_TRUE(Physics::DeliverTrigger(a, other, true));  // not the truck: nothing
  EXPECT_FALSE(fx->Water);
  ASSERT_TRUE(Physics::DeliverTrigger(a, truck, true));
  EXPECT_TRUE(fx->Water);
  EXPECT_TRUE(a->GetComponent<RainStarter>()->once);
  ASSERT_TRUE(Physics::DeliverTrigger(b, truck, true));
  ASSERT_TRUE(Physics::DeliverTrigger(a, truck, false));
  EXPECT_FALSE(fx->Water);  // still inside B
  EXPECT_TRUE(b->GetComponent<RainStarter>()->once);
  ASSERT_TRUE(Physics::DeliverTrigger(b, truck, false));
  EXPECT_FALSE(fx->Water);
  EXPECT_FALSE(b->GetComponent<RainStarter>()->once);
  // A second exit without an entry changes nothing.
  fx->Water = true;
  ASSERT_TRUE(Physics::DeliverTrigger(b, truck, false));
  EXPECT_TRUE(fx->Water);
}

TEST_F(Weather, SnowCoverGrowsToFullOverItsTimeOnceAndOnlyWithAutoStart) {
  auto snowy = [](const char* n, bool autoStart) {
    GameObject* go = GameObject::Create(n);
    go->AddComponent<MeshFilter>()->mesh = Mesh::Primitive(PrimitiveType::Cube);
    go->AddComponent<MeshRenderer>()->SetSharedMaterial(std::make_shared<Material>(Shader::Find("Snow")));
    auto* c = go->AddComponent<CoverAPI>();
    c->coverTime = 2.f;
    c->autoStart = autoStart;
    return c;
  };
  CoverAPI* c = snowy("Rock", true);
  CoverAPI* off = snowy("Plain", false);
  Material* m = c->GetComponent<MeshRenderer>()->material().get();
  Frames(1);
  EXPECT_FLOAT_EQ(m->GetFloat("_SnowAmount"), 0.f);  // the first value is the one before t moved
  Frames(50);  // 1 s of 2
  EXPECT_NEAR(m->GetFloat("_SnowAmount"), 10.f, 0.15f);
  EXPECT_NEAR(c->currentCover, 10.f, 0.15f);
  Frames(50);
  EXPECT_GT(m->GetFloat("_SnowAmount"), 19.5f);
  EXPECT_LE(m->GetFloat("_SnowAmount"), 20.f);
  Frames(5);
  EXPECT_FALSE(c->startCover);
  const float last = m->GetFloat("_SnowAmount");
  Frames(50);
  EXPECT_FLOAT_EQ(m->GetFloat("_SnowAmount"), last);
  EXPECT_FALSE(off->startCover);
  EXPECT_FLOAT_EQ(off->GetComponent<MeshRenderer>()->material()->GetFloat("_SnowAmount"), 0.f);
  c->SetColor(Color{0.9f, 0.95f, 1.f, 0.5f});
  EXPECT_EQ(m->GetColor("_SnowColor"), (Color{0.9f, 0.95f, 1.f, 0.5f}));
}

TEST_F(Weather, LiveSnowCoversMakeItASnowStageUntilTheLastGoes) {
  RenderSettings::snow = 0.f;
  auto cover = [](const char* n) {
    GameObject* go = GameObject::Create(n);
    return go->AddComponent<CoverAPI>();
  };
  CoverAPI* a = cover("SnowRock0");
  CoverAPI* b = cover("SnowRock1");
  EXPECT_FLOAT_EQ(RenderSettings::snow, 1.f);
  a->gameObject()->SetActive(false);
  EXPECT_FLOAT_EQ(RenderSettings::snow, 1.f) << "one cover is still live";
  Destroy(b->gameObject());
  Frames(1);
  EXPECT_FLOAT_EQ(RenderSettings::snow, 0.f) << "the stage without snow";
  a->gameObject()->SetActive(true);
  EXPECT_FLOAT_EQ(RenderSettings::snow, 1.f) << "the stage switched back on";
  a->gameObject()->SetActive(false);
}

TEST_F(Weather, WindVolumeFollowsTheTrucksHeight) {
  struct Row {
    float h, v;
  } rows[] = {{-5.f, 0.f}, {29.99f, 0.f}, {30.f, 0.f}, {37.5f, 0.5f}, {44.f, 14.f / 15.f}, {45.f, 1.f}, {120.f, 1.f}};
  for (const Row& r : rows) EXPECT_NEAR(WindSounder::ses(r.h), r.v, 1e-6f) << r.h;

  GameObject* truck = GameObject::Create("Truck");
  truck->tag = "Player";
  GameObject* wind = GameObject::Create("Wind");
  auto* src = wind->AddComponent<AudioSource>();
  src->playOnAwake = false;
  auto* ws = wind->AddComponent<WindSounder>();
  ws->mas = src;
  for (const Row& r : rows) {
    truck->transform()->SetPosition({3.f, r.h, -7.f});
    Frames(1);
    EXPECT_NEAR(src->volume, r.v, 1e-5f) << r.h;
  }
  EXPECT_EQ(ws->pl.get(), truck->transform());
}

}  // namespace
