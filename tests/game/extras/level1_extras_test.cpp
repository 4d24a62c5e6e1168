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
#include "engine/ui/Graphic.h"
#include "game/extras/SoundPlayer.h"
#include "game/flow/GameEngine.h"
#include "game/signs/Tabela.h"
#include "game/signs/TabelaFoot.h"
#include "game/signs/TabelaObj.h"
#include "game/vehicle/RPMCanvas.h"
#include "game/vehicle/UIFan.h"

using namespace eng;

namespace {

class Level1Extras : public extrastest::ExtrasTest {
 protected:
  void SetUp() override {
    ExtrasTest::SetUp();
    Resources::SetDataDir(EXTRAS_DATA_DIR);
    Resources::ClearCache();
    res::ReloadBuildTable();
    PhysicsSystem::Install();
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

}  // namespace
