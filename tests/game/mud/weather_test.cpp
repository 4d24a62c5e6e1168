// Screen weather: the mud splash cycle, raindrops and the rain zones, snow cover and the wind; the
// rain on the cab and the splashes of water.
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
#include "engine/audio/AudioClip.h"
#include "game/ground/WaterSplash.h"
#include "game/ground/weather/CoverAPI.h"
#include "game/ground/weather/DropScript.h"
#include "game/ground/weather/RainOnCab.h"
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

namespace {

// The drumming on the roof follows the rain: a straight fade in while it rains, out after.
TEST_F(Weather, RainOnTheCabFadesInWhileItRainsAndOutAfter) {
  auto* cab = fx->gameObject()->AddComponent<RainOnCab>();
  cab->rainSound = AudioClip::Noise("rain", 1.f, 1.f, 3);
  cab->maxVolume = 0.8f;
  cab->fadeTime = 2.f;
  Frames(5);
  ASSERT_TRUE(cab->source);
  EXPECT_FLOAT_EQ(cab->source->volume, 0.f);
  EXPECT_FALSE(cab->source->isPlaying());
  fx->Water = true;
  Seconds(1.f);
  EXPECT_NEAR(cab->source->volume, 0.4f, 0.02f);  // half way after half the fade
  EXPECT_TRUE(cab->source->loop);
  Seconds(2.f);
  EXPECT_FLOAT_EQ(cab->source->volume, 0.8f);
  fx->Water = false;
  Seconds(1.f);
  EXPECT_NEAR(cab->source->volume, 0.4f, 0.02f);
  Seconds(1.1f);
  EXPECT_FLOAT_EQ(cab->source->volume, 0.f);
  EXPECT_FALSE(cab->source->isPlaying());
}

class Splash : public MudFixture {
 protected:
  GameObject* water = nullptr;
  WaterSplash* splash = nullptr;
  void SetUp() override {
    MudFixture::SetUp();
    water = GameObject::Create("Ford");
    water->transform()->SetPosition({-500, 0, 0});  // away from the bodies: only the calls below count
    water->AddComponent<BoxCollider>()->isTrigger = true;
    splash = water->AddComponent<WaterSplash>();
    splash->splashes = {AudioClip::Noise("splash1", 0.3f, 1.f, 1), AudioClip::Noise("splash2", 0.3f, 1.f, 2)};
  }
  // A free body (no gravity) moving along +X at `speed`, with a second collider on a child.
  Rigidbody* Body(const char* name, float speed, GameObject** child = nullptr) {
    GameObject* go = GameObject::Create(name);
    go->transform()->SetPosition({100, 0, 0});
    auto* rb = go->AddComponent<Rigidbody>();
    rb->useGravity = false;
    rb->drag = 0.f;
    go->AddComponent<BoxCollider>();
    GameObject* c = GameObject::Create(std::string(name) + "Cab");
    c->transform()->SetParent(go->transform(), false);
    c->transform()->SetLocalPosition({0, 1, 2});
    c->AddComponent<BoxCollider>();
    if (child) *child = c;
    Frames(1);
    rb->SetVelocity({speed, 0, 0});
    return rb;
  }
};

TEST_F(Splash, LouderTheFasterABodyComesIn) {
  struct Row {
    float speed, loud;
  } rows[] = {{0.f, 0.f}, {1.49f, 0.f}, {1.5f, 0.35f}, {4.75f, 0.675f}, {8.f, 1.f}, {20.f, 1.f}, {NAN, 0.f}};
  for (const Row& r : rows) EXPECT_NEAR(splash->Loudness(r.speed), r.loud, 1e-5f) << r.speed;
}

TEST_F(Splash, EntryThenWadingSplashesWhileTheBodyMovesAndNoneWhenItStands) {
  GameObject* cab = nullptr;
  Rigidbody* truck = Body("Truck", 6.f, &cab);
  ASSERT_TRUE(Physics::DeliverTrigger(water, truck->gameObject(), true));
  EXPECT_EQ(splash->splashesMade, 1);
  EXPECT_NEAR(splash->lastLoudness, splash->Loudness(6.f), 1e-3f);
  ASSERT_TRUE(Physics::DeliverTrigger(water, cab, true));  // the same body's second collider
  EXPECT_EQ(splash->splashesMade, 1);
  EXPECT_EQ(splash->bodiesInside(), 1);
  // Wading at 6 m/s: one splash every 0.9 s x 1.25 x (0.8..1.2), quieter than the entry.
  Seconds(4.f);
  EXPECT_GE(splash->splashesMade, 1 + 3);
  EXPECT_LE(splash->splashesMade, 1 + 5);
  EXPECT_LT(splash->lastLoudness, splash->Loudness(6.f));
  truck->SetVelocity({0, 0, 0});
  Frames(2);
  const int standing = splash->splashesMade;
  Seconds(4.f);
  EXPECT_EQ(splash->splashesMade, standing);
  // Out with one collider it is still in; out with both it is gone, and a new entry splashes.
  ASSERT_TRUE(Physics::DeliverTrigger(water, cab, false));
  EXPECT_EQ(splash->bodiesInside(), 1);
  ASSERT_TRUE(Physics::DeliverTrigger(water, truck->gameObject(), false));
  EXPECT_EQ(splash->bodiesInside(), 0);
  truck->SetVelocity({3, 0, 0});
  ASSERT_TRUE(Physics::DeliverTrigger(water, truck->gameObject(), true));
  EXPECT_EQ(splash->splashesMade, standing + 1);
}

TEST_F(Splash, SlowKinematicAndDestroyedBodiesMakeNoSound) {
  Rigidbody* slow = Body("Slow", 0.5f);
  ASSERT_TRUE(Physics::DeliverTrigger(water, slow->gameObject(), true));
  Seconds(3.f);
  EXPECT_EQ(splash->splashesMade, 0);
  Rigidbody* moved = Body("Moved", 6.f);
  moved->isKinematic = true;
  ASSERT_TRUE(Physics::DeliverTrigger(water, moved->gameObject(), true));
  EXPECT_EQ(splash->splashesMade, 0);
  EXPECT_EQ(splash->bodiesInside(), 1);
  Destroy(slow->gameObject());
  Frames(2);
  EXPECT_EQ(splash->bodiesInside(), 0);
}

}  // namespace
