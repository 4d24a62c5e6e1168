// Level 1's extras as the generator lays them out in data/scenes/Level1.json: the truck driven into
// a log stack and a rock at the verge sounds wooden and stony through "Audier", and every route
// sign is wired to its route and marker.
#include <cmath>
#include <string>

#include "ExtrasFixture.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/PhysicsSystem.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Renderer.h"
#include "engine/res/Resources.h"
#include "engine/res/SceneFile.h"
#include "engine/ui/EventTrigger.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/UISystem.h"
#include "game/extras/SoundPlayer.h"
#include "game/flow/GameEngine.h"
#include "game/signs/Tabela.h"
#include "game/signs/TabelaFoot.h"
#include "game/signs/TabelaObj.h"
#include "game/common/TRK_Settings.h"
#include "game/vehicle/RPMCanvas.h"
#include "game/vehicle/TRK_UIController.h"
#include "game/vehicle/UIFan.h"

using namespace eng;

namespace {

// The game's own data folder, with physics: the base of the level 1 fixtures below.
class Level1Data : public extrastest::ExtrasTest {
 protected:
  void SetUp() override {
    ExtrasTest::SetUp();
    Resources::SetDataDir(EXTRAS_DATA_DIR);
    Resources::ClearCache();
    res::ReloadBuildTable();
    PhysicsSystem::Install();
  }
};

class Level1Extras : public Level1Data {
 protected:
  void SetUp() override {
    Level1Data::SetUp();
    PlayerPrefs::SetInt("Level1", 0);
    PlayerPrefs::SetInt("Stage", 0);
    ASSERT_TRUE(Engine::Get().LoadScene("Level1"));
    Frames(10);
  }
};

// The truck, aimed at an obstacle from 9 m behind it along the course, rolls into it at 8 m/s.
TEST_F(Level1Extras, TruckHittingAVergeLogStackSoundsWoodAndARockStone) {
  GameObject* audier = GameObject::Find("Audier");
  ASSERT_TRUE(audier);
  auto* player = audier->GetComponent<SoundPlayer>();
  ASSERT_TRUE(player && player->source());
  struct Hit {
    const char* obstacle;
    const char* sound;
  };
  for (Hit h : {Hit{"Stages/Stage0/log_stack0", "impact_wood"}, Hit{"Stages/Stage0/rock1", "impact_stone"}}) {
    SCOPED_TRACE(h.obstacle);
    GameObject* obstacle = GameObject::Find(h.obstacle);
    GameObject* truck = GameObject::FindWithTag("Player");
    ASSERT_TRUE(obstacle && truck);
    auto* body = truck->GetComponent<Rigidbody>();
    ASSERT_TRUE(body);
    player->source()->clip = nullptr;
    const Vec3 p = obstacle->transform()->position();
    const float yaw = obstacle->transform()->eulerAngles().y;
    const float r = yaw * 3.14159265f / 180.f;
    const Vec3 ahead{std::sin(r), 0.f, std::cos(r)};
    truck->transform()->SetPosition(p - ahead * 9.f + Vec3{0.f, 1.6f, 0.f});
    truck->transform()->SetEulerAngles({0.f, yaw, 0.f});
    body->SetVelocity(ahead * 8.f);
    body->SetAngularVelocity({0.f, 0.f, 0.f});
    std::string heard;
    for (int i = 0; i < 150 && heard.empty(); ++i) {
      Frames(1, 1.f / 50);
      if (auto* a = player->source(); a && a->clip) heard = a->clip->name();
    }
    EXPECT_NE(heard.find(h.sound), std::string::npos) << "heard \"" << heard << "\"";
  }
}

TEST_F(Level1Extras, EverySignHasItsRouteItsMarkerAndAFootToBeSeen) {
  int signs = 0;
  GameObject* stages = GameObject::Find("Stages");
  ASSERT_TRUE(stages);
  for (int si = 0; si < 3; ++si) {
    Transform* stage = stages->transform()->Find("Stage" + std::to_string(si));
    ASSERT_TRUE(stage);
    for (int k = 0;; ++k) {
      Transform* t = stage->Find("Sign" + std::to_string(k));
      if (!t) break;
      GameObject* go = t->gameObject();
      SCOPED_TRACE(go->name + " of stage " + std::to_string(si));
      ++signs;
      auto* sign = go->GetComponent<Tabela>();
      ASSERT_TRUE(sign);
      ASSERT_GE(sign->Path.size(), 2u);
      for (const auto& pt : sign->Path) EXPECT_TRUE(pt);
      ASSERT_TRUE(sign->TabelaObjer);
      EXPECT_FALSE(sign->TabelaObjer->activeSelf()) << "the template waits";
      EXPECT_TRUE(sign->TabelaObjer->GetComponent<TabelaObj>());
      GameObject* foot = go->transform()->Find("Foot") ? go->transform()->Find("Foot")->gameObject() : nullptr;
      ASSERT_TRUE(foot);
      EXPECT_TRUE(foot->GetComponent<TabelaFoot>() && foot->GetComponent<MeshRenderer>());
      // The route leaves from beside the post and runs on along the road, away from it.
      const Vec3 post = go->transform()->position();
      EXPECT_LT((sign->Path.front()->position() - post).magnitude(), 4.f);
      EXPECT_GT((sign->Path.back()->position() - post).magnitude(), 30.f);
    }
  }
  EXPECT_GE(signs, 6);

  // The cooling offer's fan: the stage controller's fan image, spinning.
  GameObject* canvas = GameObject::Find("Canvas");
  ASSERT_TRUE(canvas);
  Transform* fanAt = canvas->transform()->Find("CoolOffer/Fan");  // hidden until the engine runs hot
  ASSERT_TRUE(fanAt);
  GameObject* fan = fanAt->gameObject();
  auto* img = fan->GetComponent<RawImage>();
  ASSERT_TRUE(img);
  EXPECT_TRUE(img->texture);
  EXPECT_TRUE(fan->GetComponent<UIFan>());
}

// The dashboard's fan and temperature icons carry the stage controller's textures.
TEST_F(Level1Extras, DashboardIconsAreTheStageControllersTextures) {
  GameObject* canvas = GameObject::Find("Canvas");
  ASSERT_TRUE(canvas);
  auto* ge = canvas->GetComponent<GameEngine>();
  auto* dash = FindObjectOfType<RPMCanvas>();
  ASSERT_TRUE(ge && dash && dash->fano && dash->temper);
  ASSERT_TRUE(ge->FanTexture && ge->TempTexture);
  auto* fanIcon = dash->fano->GetComponent<RawImage>();
  ASSERT_TRUE(fanIcon);
  EXPECT_EQ(fanIcon->texture, ge->FanTexture);
  EXPECT_EQ(dash->temper->texture, ge->TempTexture);
  EXPECT_TRUE(dash->fano->GetComponent<UIFan>());
}

// The phone layout of a stage: the pedals, the wheel, the lever and every button stay on the screen
// from 4:3 to 21:9, and clear of a phone's notch and gesture bar where it has them.
class Level1Touch : public Level1Data {
 protected:
  void SetUp() override {
    Level1Data::SetUp();
    ui::UISystem::Install();
    TRK_Settings::Instance()->controllerType = ControllerType::Mobile;
  }
  void TearDown() override {
    TRK_Settings::Instance()->controllerType = ControllerType::Keyboard;
    Screen::SetSafeInsets({});
    Screen::SetSize(1280, 720);
    ExtrasTest::TearDown();
  }
};

void CollectShown(Transform* t, std::vector<GameObject*>& out) {
  if (!t->gameObject()->activeInHierarchy()) return;
  out.push_back(t->gameObject());
  for (int i = 0; i < t->childCount(); ++i) CollectShown(t->GetChild(i), out);
}

TEST_F(Level1Touch, EveryTouchControlIsInsideTheSafeRect) {
  struct Case {
    int w, h;
    Screen::Insets insets;
  } cases[] = {{800, 600, {}}, {1280, 720, {}}, {2400, 1080, {90, 30, 90, 50}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    Screen::SetSize(c.w, c.h);
    Screen::SetSafeInsets(c.insets);
    PlayerPrefs::SetInt("Level1", 0);
    PlayerPrefs::SetInt("Stage", 0);
    ASSERT_TRUE(Engine::Get().LoadScene("Level1"));
    Frames(5);
    ui::UISystem::Get()->LayoutAll();
    GameObject* canvas = GameObject::Find("Canvas");
    ASSERT_TRUE(canvas);
    std::vector<GameObject*> shown;
    CollectShown(canvas->transform(), shown);
    int controls = 0;
    bool pedal = false;
    for (GameObject* g : shown) {
      auto* s = g->GetComponent<Selectable>();
      // The pedals and the arrow buttons are pointer handlers of their own.
      const bool control = (s && s->IsInteractable()) || g->GetComponent<EventTrigger>() || g->GetComponent<TRK_UIController>();
      auto* rt = dynamic_cast<RectTransform*>(g->transform());
      if (!control || !rt) continue;
      Vec3 w[4];
      rt->GetWorldCorners(w);
      const float x0 = std::min(w[0].x, w[2].x), x1 = std::max(w[0].x, w[2].x);
      const float y0 = std::min(w[0].y, w[2].y), y1 = std::max(w[0].y, w[2].y);
      if (x0 <= 0.f && y0 <= 0.f && x1 >= float(c.w) && y1 >= float(c.h)) continue;  // the camera's drag surface
      ++controls;
      pedal |= g->name == "Gas";
      EXPECT_GE(x0, c.insets.left - 0.5f) << g->name;
      EXPECT_LE(x1, c.w - c.insets.right + 0.5f) << g->name;
      EXPECT_GE(y0, c.insets.bottom - 0.5f) << g->name;
      EXPECT_LE(y1, c.h - c.insets.top + 0.5f) << g->name;
    }
    EXPECT_GE(controls, 6);
    EXPECT_TRUE(pedal) << "the gas pedal is one of them";
  }
}

// The head view looks out of the cab from the driver's eyes: inside the cab, above and behind the
// steering wheel (it once sat at his chin, staring at the back of the dashboard).
TEST_F(Level1Touch, HeadViewSitsAtTheDriversEyesAboveTheWheel) {
  TRK_Settings::Instance()->controllerType = ControllerType::Keyboard;
  PlayerPrefs::SetInt("Qlty", 2);  // the driver is shown from quality 1 up
  PlayerPrefs::SetInt("Level1", 0);
  PlayerPrefs::SetInt("Stage", 0);
  ASSERT_TRUE(Engine::Get().LoadScene("Level1"));
  Frames(10);
  Input::InjectKey(Key::X, true);
  Frames(1);
  Input::InjectKey(Key::X, false);
  Frames(30);
  GameObject* truck = GameObject::FindWithTag("Player");
  GameObject* cam = GameObject::Find("Main Camera");
  GameObject* wheel = GameObject::Find("Truck/Cab/SteeringWheel");
  GameObject* roof = GameObject::Find("Truck/Cab/Roof");
  ASSERT_TRUE(truck && cam && wheel && roof);
  Transform* t = truck->transform();
  const Vec3 eye = t->InverseTransformPoint(cam->transform()->position());
  const Vec3 rim = t->InverseTransformPoint(wheel->transform()->position());
  const Vec3 top = t->InverseTransformPoint(roof->transform()->position());
  EXPECT_GT(eye.y, rim.y + 0.15f) << "above the wheel";
  EXPECT_LT(eye.y, top.y - 0.3f) << "under the roof";
  EXPECT_LT(eye.z, rim.z) << "behind the wheel";
  EXPECT_GT(eye.z, rim.z - 0.8f) << "in the seat, not behind the cab";
  EXPECT_NEAR(eye.x, rim.x, 0.1f) << "in line with the wheel";
}

}  // namespace
