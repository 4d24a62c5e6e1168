// Renderer tests. The pixel tests need a display (scripts/test runs them under Xvfb) and skip with
// a reason without one; culling, materials, meshes and effects run headless as well.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/physics/Terrain.h"
#include "engine/res/SceneFile.h"
#include "engine/physics/Terrain.h"
#include "engine/render/Grass.h"
#include "engine/render/Render.h"
#include "engine/render/WaterWakes.h"
#include "engine/render/Weather.h"

using namespace eng;

namespace {

constexpr int kW = 160, kH = 120;

// A component that counts the renderer's about-to-draw calls.
class DrawCounter : public Component {
 public:
  int calls = 0;
  void OnWillRenderObject() override { ++calls; }
};

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Reset();
    RenderSettings::Reset();
    QualitySettings::Reset();
    RenderSystem::Install();
    Time::timeScale = 1.f;
  }

  // One hidden window for the whole program; tests that need pixels call this first.
  static bool Display() {
    static int state = -1;
    if (state < 0) {
      const char* d = std::getenv("DISPLAY");
      state = (d && *d && Window::Open(kW, kH, "render test", false)) ? 1 : 0;
    }
    return state == 1;
  }

  Camera* MakeCamera(Vec3 pos, Color clear = Color::blue()) {
    GameObject* go = GameObject::Create("Main Camera");
    go->tag = "MainCamera";
    go->transform()->SetPosition(pos);
    auto* cam = go->AddComponent<Camera>();
    cam->clearColor = clear;
    return cam;
  }

  MeshRenderer* MakeBox(Vec3 pos, std::shared_ptr<Material> mat, const char* mesh = "builtin:cube") {
    GameObject* go = GameObject::Create("Box");
    go->transform()->SetPosition(pos);
    go->AddComponent<MeshFilter>()->mesh = Mesh::Load(mesh);
    auto* r = go->AddComponent<MeshRenderer>();
    r->SetSharedMaterial(std::move(mat));
    return r;
  }

  static std::shared_ptr<Material> Unlit(Color c) {
    auto m = std::make_shared<Material>(Shader::Find("Unlit/Color"));
    m->SetColor(c);
    return m;
  }

  // Renders one frame and reads the pixel at (x, y), y from the top.
  Color Pixel(int x, int y) {
    Engine::Get().Frame(1.f / 60);
    int w = 0, h = 0;
    auto px = Window::ReadPixels(w, h);
    EXPECT_EQ(w, kW);
    if (px.empty()) return Color::clear();
    const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
    return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, 1};
  }
  Color Centre() { return Pixel(kW / 2, kH / 2); }

  static void ExpectNear(Color got, Color want, const char* what) {
    EXPECT_NEAR(got.r, want.r, 0.02f) << what;
    EXPECT_NEAR(got.g, want.g, 0.02f) << what;
    EXPECT_NEAR(got.b, want.b, 0.02f) << what;
  }
};

#define NEED_DISPLAY() \
  if (!Display()) GTEST_SKIP() << "no display (DISPLAY unset or no GL 3.3 context); run under xvfb-run"

TEST_F(RenderTest, BoxShowsItsColourInTheMiddleAndClearColourInTheCorner) {
  NEED_DISPLAY();
  MakeCamera({0, 0, -5});
  MakeBox({0, 0, 0}, Unlit(Color::red()));
  ExpectNear(Centre(), Color::red(), "centre");
  ExpectNear(Pixel(1, 1), Color::blue(), "corner");
}

TEST_F(RenderTest, InsideACubeOnlyBackFacesAreSeenSoNothingIsDrawn) {
  // Catches a winding/culling mistake: from inside, every face of the cube faces away.
  NEED_DISPLAY();
  MakeCamera({0, 0, 0});
  auto* box = MakeBox({0, 0, 0}, Unlit(Color::red()));
  box->transform()->SetLocalScale({4, 4, 4});
  ExpectNear(Centre(), Color::blue(), "inside the cube");
}

TEST_F(RenderTest, TransparentBoxBlendsOverWhatIsBehind) {
  NEED_DISPLAY();
  MakeCamera({0, 0, -5}, Color::black());
  MakeBox({0, 0, 2}, Unlit(Color::red()));
  auto glass = std::make_shared<Material>(Shader::Find("Particles/Alpha Blended"));
  // The sprite shader lights what it draws, so the blend is checked against the same box drawn
  // opaque: at half opacity the pixel is half that and half the red behind.
  glass->SetColor(Color{0, 0, 1, 1});
  glass->SetMainTexture(Texture::Load("builtin:white"));
  MakeBox({0, 0, 0}, glass);
  const Color full = Centre();
  ASSERT_GT(full.b, 0.2f);
  glass->SetColor(Color{0, 0, 1, 0.5f});
  ExpectNear(Centre(), Color{0.5f, 0, 0.5f * full.b, 1}, "half blue over red");
}

TEST_F(RenderTest, Blend2TexturesShowsEachTextureAtItsEnd) {
  NEED_DISPLAY();
  MakeCamera({0, 0, -3}, Color::black());
  // Light straight along +Z onto the quad's front (which faces -Z).
  GameObject* sun = GameObject::Create("Sun");
  sun->AddComponent<Light>();
  auto mat = std::make_shared<Material>(Shader::Find("Blend 2 Textures"));
  mat->SetTexture("_MainTex", Texture::Create(2, 2, Color::red()));
  mat->SetTexture("_BlendTex", Texture::Create(2, 2, Color::green()));
  MakeBox({0, 0, 0}, mat, "builtin:quad")->transform()->SetLocalScale({3, 3, 1});
  struct Case { float blend; bool redWins; } cases[] = {{0.f, true}, {1.f, false}};
  for (const Case& c : cases) {
    mat->SetFloat("_Blend", c.blend);
    Color px = Centre();
    if (c.redWins) EXPECT_TRUE(px.r > 0.5f && px.g < 0.25f) << "_Blend 0: " << ToString(px);
    else EXPECT_TRUE(px.g > 0.5f && px.r < 0.25f) << "_Blend 1: " << ToString(px);
  }
}

TEST_F(RenderTest, LinearFogEndHidesAFarObject) {
  NEED_DISPLAY();
  MakeCamera({0, 0, 0}, Color::black());
  MakeBox({0, 0, 40}, Unlit(Color::white()))->transform()->SetLocalScale({10, 10, 1});
  RenderSettings::fog = true;
  RenderSettings::fogColor = Color::green();
  RenderSettings::fogStartDistance = 0;
  RenderSettings::fogEndDistance = 30;  // the box is past the end: all fog
  ExpectNear(Centre(), Color::green(), "beyond fog end");
  RenderSettings::fogEndDistance = 1000;  // nearly clear
  Color px = Centre();
  EXPECT_GT(px.r, 0.9f) << ToString(px);
}

// ---- the lit material, shadows and sky --------------------------------------------------------

// A sun 60 degrees up from behind the camera's top, a white ground slab and a box floating over it:
// the box's shadow falls 1.7 m along +z from under it.
struct ShadowScene {
  Camera* cam;
  Vec3 shadowed{0, 0.1f, 1.73f}, lit{0, 0.1f, -2.5f};
};

TEST_F(RenderTest, SunShadowsDarkenTheGroundFromQualityOneUp) {
  NEED_DISPLAY();
  Camera* cam = MakeCamera({0, 10, 0}, Color::black());
  cam->transform()->SetEulerAngles({90, 0, 0});
  GameObject::Create("Sun")->AddComponent<Light>()->transform()->SetEulerAngles({60, 0, 0});
  auto white = std::make_shared<Material>(Shader::Find("Standard"));
  MakeBox({0, 0, 0}, white)->transform()->SetLocalScale({20, 0.2f, 20});
  MakeBox({0, 3.1f, 0}, white)->transform()->SetLocalScale({0.8f, 0.8f, 0.8f});
  ShadowScene sc{cam};
  auto at = [&](Vec3 p) {
    Vec3 s = cam->WorldToScreenPoint(p);
    return Pixel(static_cast<int>(s.x), kH - 1 - static_cast<int>(s.y));
  };
  for (int q : {1, 3}) {
    QualitySettings::SetQualityLevel(q);
    Color inShadow = at(sc.shadowed), inSun = at(sc.lit);
    EXPECT_LT(inShadow.g, inSun.g * 0.75f) << "quality " << q << ": shadow " << ToString(inShadow) << ", sun "
                                            << ToString(inSun);
  }
  QualitySettings::SetQualityLevel(0);
  Color inShadow = at(sc.shadowed), inSun = at(sc.lit);
  EXPECT_NEAR(inShadow.g, inSun.g, 0.03f) << "quality 0 has no shadows";
  EXPECT_GT(inSun.g, 0.5f) << "a white face in the sun is bright: " << ToString(inSun);
}

// A low sun stretches a pole's shadow from the near cascade into the next ones: the far cascades
// skip casters whose shadow cannot reach them, and must keep this one.
TEST_F(RenderTest, ALongShadowReachesIntoTheFarCascades) {
  NEED_DISPLAY();
  QualitySettings::SetQualityLevel(3);
  Camera* cam = MakeCamera({3, 2, -3}, Color::black());  // off to the side, the pole not in the way
  cam->transform()->SetEulerAngles({10, -8, 0});
  GameObject::Create("Sun")->AddComponent<Light>()->transform()->SetEulerAngles({20, 0, 0});
  auto white = std::make_shared<Material>(Shader::Find("Standard"));
  MakeBox({0, 0, 20}, white)->transform()->SetLocalScale({60, 0.2f, 60});
  MakeBox({0, 3.1f, 2}, white)->transform()->SetLocalScale({0.4f, 6, 0.4f});
  auto at = [&](Vec3 p) {
    Vec3 s = cam->WorldToScreenPoint(p);
    return Pixel(static_cast<int>(s.x), kH - 1 - static_cast<int>(s.y));
  };
  // The shadow runs from the pole's foot to z = 2 + 6 / tan 20 deg, about 18.5.
  for (float z : {6.f, 12.f, 16.f}) {
    Color shadow = at({0, 0.1f, z}), sun = at({2.5f, 0.1f, z});
    EXPECT_LT(shadow.g, sun.g * 0.8f) << "z " << z << ": " << ToString(shadow) << " against " << ToString(sun);
  }
}

TEST(MeshLod, TheLastLevelReachedIsDrawn) {
  auto near = std::make_shared<Mesh>(), mid = std::make_shared<Mesh>(), far = std::make_shared<Mesh>();
  // Given out of order: the distances decide, not the list's order.
  near->lods = {{far, 80.f, nullptr}, {mid, 30.f, nullptr}, {nullptr, 150.f, nullptr}};
  struct Case { float distance; const Mesh* want; } cases[] = {
      {0.f, near.get()}, {29.9f, near.get()}, {30.f, mid.get()}, {79.f, mid.get()}, {80.f, far.get()}, {150.f, nullptr}};
  for (const Case& c : cases) EXPECT_EQ(near->ForDistance(c.distance), c.want) << c.distance << " m";
  EXPECT_EQ(mid->ForDistance(500.f), mid.get()) << "a mesh without levels is always itself";
}

// Copies of one mesh with one material are one draw, each copy where it stands; a copy past its
// mesh's last level (a null mesh) is not drawn at all.
TEST_F(RenderTest, CopiesOfOneMeshAreOneDrawAndFarLevelsSwitch) {
  NEED_DISPLAY();
  QualitySettings::SetQualityLevel(0);  // no passes after the scene: the draws are the boxes'
  Camera* cam = MakeCamera({0, 0, -10}, Color::blue());
  auto red = Unlit(Color::red());
  auto cube = std::make_shared<Mesh>(*Mesh::Load("builtin:cube"));
  std::vector<MeshRenderer*> boxes;
  for (float x : {-5.f, 0.f, 5.f}) {
    boxes.push_back(MakeBox({x, 0, 0}, red));
    boxes.back()->GetComponent<MeshFilter>()->mesh = cube;
  }
  auto at = [&](Vec3 p) {
    Vec3 sp = cam->WorldToScreenPoint(p);
    return Pixel(static_cast<int>(sp.x), kH - 1 - static_cast<int>(sp.y));
  };
  for (float x : {-5.f, 0.f, 5.f}) ExpectNear(at({x, 0, 0}), Color::red(), "each copy");
  EXPECT_EQ(RenderSystem::Get()->stats().drawCalls, 1) << "three copies, one draw";
  cube->lods = {{nullptr, 11.5f, nullptr}};
  cam->transform()->SetPosition({0, 0, -11});  // the middle copy 11 m away, the others 12.1 m
  ExpectNear(at({0, 0, 0}), Color::red(), "the near copy");
  ExpectNear(at({5, 0, 0}), Color::blue(), "past 11.5 m: not drawn");
}

// A level with a material of its own (a tree's impostor) draws with its picture from its distance
// on: the far copies show it, as one draw, and the near one keeps the object's own picture.
TEST_F(RenderTest, AFarLevelDrawsItsOwnPictureAndItsCopiesStayOneDraw) {
  NEED_DISPLAY();
  QualitySettings::SetQualityLevel(0);
  Camera* cam = MakeCamera({0, 0, -10}, Color::black());
  auto pictured = [](Color c) {
    auto m = std::make_shared<Material>(Shader::Find("Unlit/Texture"));
    m->SetMainTexture(Texture::Create(2, 2, c));
    return m;
  };
  auto red = pictured(Color::red()), blue = pictured(Color::blue());
  auto cube = std::make_shared<Mesh>(*Mesh::Load("builtin:cube"));
  cube->lods = {{std::make_shared<Mesh>(*cube), 12.f, blue}};
  const Vec3 spots[] = {{0, 0, 0}, {-4, 0, 4}, {4, 0, 4}};  // 10 m from the camera, then 14.6 m
  for (Vec3 p : spots) MakeBox(p, red)->GetComponent<MeshFilter>()->mesh = cube;
  auto at = [&](Vec3 p) {
    Vec3 sp = cam->WorldToScreenPoint(p);
    return Pixel(static_cast<int>(sp.x), kH - 1 - static_cast<int>(sp.y));
  };
  ExpectNear(at(spots[0]), Color::red(), "near: the object's own picture");
  ExpectNear(at(spots[1]), Color::blue(), "far: the level's picture");
  ExpectNear(at(spots[2]), Color::blue(), "far: the level's picture");
  EXPECT_EQ(RenderSystem::Get()->stats().drawCalls, 2) << "the near one, and the far two as one";
}

// A white square 3 m wide tilted 30 degrees over black: FXAA leaves part-covered shades along its edges
// from quality 2, and at quality 3 the glow of the white spills onto the black round it.
TEST_F(RenderTest, AntiAliasingAndBloomFollowTheQuality) {
  NEED_DISPLAY();
  Camera* cam = MakeCamera({0, 0, -10}, Color::black());
  Transform* box = MakeBox({0, 0, 0}, Unlit(Color::white()))->transform();
  box->SetLocalScale({3, 3, 1});
  box->SetEulerAngles({0, 0, 30});
  const Vec3 beside = cam->WorldToScreenPoint({2.5f, 0, 0});  // black, a few pixels right of its corner
  struct Case { int quality; bool smooth, glow; } cases[] = {{0, false, false}, {1, false, false}, {2, true, false}, {3, true, true}};
  for (const Case& c : cases) {
    QualitySettings::SetQualityLevel(c.quality);
    Engine::Get().Frame(1.f / 60);
    int w = 0, h = 0;
    auto px = Window::ReadPixels(w, h);
    ASSERT_EQ(w, kW);
    int between = 0;
    for (size_t i = 0; i < px.size(); i += 4) between += px[i] > 40 && px[i] < 215;
    if (c.smooth) EXPECT_GT(between, 20) << "quality " << c.quality << ": shades along the edges, " << between;
    else EXPECT_LT(between, 10) << "quality " << c.quality << ": hard edges";
    const int bx = static_cast<int>(beside.x), by = kH - 1 - static_cast<int>(beside.y);
    const uint8_t near = px[(static_cast<size_t>(by) * w + bx) * 4];
    if (c.glow) EXPECT_GT(near, 6) << "quality " << c.quality << ": the glow round the white, " << int(near);
    else EXPECT_LT(near, 3) << "quality " << c.quality << ": black beside it, " << int(near);
  }
}

TEST_F(RenderTest, CutOutDropsTexelsUnderTheCutoffAndFadeDithers) {
  NEED_DISPLAY();
  MakeCamera({0, 0, -5}, Color::blue());
  auto m = std::make_shared<Material>(Shader::Find("Standard"));
  m->SetMainTexture(Texture::Create(4, 4, Color{1, 1, 1, 0.2f}));
  MakeBox({0, 0, 0}, m)->transform()->SetLocalScale({3, 3, 1});
  EXPECT_LT(Centre().b, 0.9f) << "no cut-out: the box is drawn whatever its alpha";
  m->SetFloat("_Cutoff", 0.5f);
  ExpectNear(Centre(), Color::blue(), "alpha 0.2 under a 0.5 cut-off: the clear colour shows");
  // Fading (colour alpha under one on an opaque material): a share of pixels like the alpha.
  m->SetFloat("_Cutoff", 0.f);
  m->SetColor(Color{1, 0, 0, 0.5f});
  Engine::Get().Frame(1.f / 60);
  int w = 0, h = 0;
  auto px = Window::ReadPixels(w, h);
  int box = 0, clear = 0;
  for (int y = kH / 2 - 8; y < kH / 2 + 8; ++y)
    for (int x = kW / 2 - 8; x < kW / 2 + 8; ++x) {
      const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
      if (p[2] > 200 && p[0] < 50) ++clear;
      else if (p[0] > p[2]) ++box;
    }
  EXPECT_NEAR(box, 128, 20) << "half the pixels of a 16x16 patch";
  EXPECT_NEAR(clear, 128, 20);
}

TEST_F(RenderTest, OutdoorSceneShowsTheSkyAndItsHorizonIsTheFogColour) {
  NEED_DISPLAY();
  Camera* cam = MakeCamera({0, 0, 0}, Color::red());
  cam->transform()->SetEulerAngles({-60, 0, 0});  // looking up
  RenderSettings::fog = true;
  RenderSettings::fogColor = Color{0.62f, 0.72f, 0.8f, 1};
  Color up = Centre();
  EXPECT_LT(up.r, 0.5f) << "the sky, not the red clear colour: " << ToString(up);
  EXPECT_GT(up.b, up.r) << "a blue sky: " << ToString(up);
  cam->transform()->SetEulerAngles({0, 180, 0});  // level, away from the default sun
  ExpectNear(Centre(), RenderSettings::fogColor, "the horizon");
  // Rain greys the sky: less blue than red-green difference, darker.
  cam->transform()->SetEulerAngles({-60, 0, 0});
  RenderSettings::overcast = 1.f;
  Color grey = Centre();
  EXPECT_LT(grey.b - grey.r, (up.b - up.r) * 0.5f) << ToString(grey) << " against " << ToString(up);
  // A snow stage greys it too, from its first frame (no fade from blue as a stage opens).
  RenderSettings::overcast = 0.f;
  RenderSettings::snow = 1.f;
  RenderSystem::Get()->SceneLoaded(Engine::Get().activeScene());
  RenderSettings::fog = true;
  RenderSettings::fogColor = Color{0.62f, 0.72f, 0.8f, 1};
  Color snowy = Centre();
  RenderSettings::snow = 0.f;
  EXPECT_LT(snowy.b - snowy.r, (up.b - up.r) * 0.5f) << ToString(snowy) << " against " << ToString(up);
}

// A grass terrain 96 m square with a pit 24 m across and 30 m deep in its middle: its floor is
// sunken ground and its walls are sheer, so both must show lit rock, neither grass nor a black hole
// (a face square to one of the rock's projection axes once shaded as NaN, black).
TEST_F(RenderTest, TerrainPitFloorAndSheerWallsShowLitRock) {
  NEED_DISPLAY();
  QualitySettings::SetQualityLevel(3);
  GameObject* go = GameObject::Create("Terrain");
  go->transform()->SetPosition({-48, 0, -48});
  Terrain* t = go->AddComponent<Terrain>();
  t->size = {96, 40, 96};
  t->layers = {{"grass", "builtin:grass", 6}};
  constexpr int n = 25;  // a post every 4 m
  std::vector<float> h(n * n, 0.8f);
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x)
      if (std::abs(x - 12) <= 3 && std::abs(z - 12) <= 3) h[static_cast<size_t>(z * n + x)] = 0.05f;
  t->SetHeights(n, h);
  t->SetAlphamaps(2, {1, 1, 1, 1});
  auto grey = [](Color c) { return std::fabs(c.r - c.g) < 0.08f && std::fabs(c.g - c.b) < 0.1f; };
  Camera* cam = MakeCamera({0, 60, 0}, Color{0.5f, 0.5f, 0.5f, 1});  // a neutral sky light
  cam->transform()->SetEulerAngles({90, 0, 0});  // straight down onto the floor
  Color floor = Centre();
  EXPECT_TRUE(grey(floor)) << "rock, not grass: " << ToString(floor);
  EXPECT_GT(floor.r, 0.08f) << "lit: " << ToString(floor);
  cam->transform()->SetPosition({0, 8, 0});  // standing on the floor, facing one wall
  cam->transform()->SetEulerAngles({0, 0, 0});
  Color wall = Centre();
  EXPECT_TRUE(grey(wall)) << "rock: " << ToString(wall);
  EXPECT_GT(wall.r + wall.g + wall.b, 0.15f) << "lit, not black: " << ToString(wall);
  cam->transform()->SetPosition({-40, 40, -40});  // the grass around the pit
  cam->transform()->SetEulerAngles({90, 0, 0});
  Color grass = Centre();
  EXPECT_GT(grass.g, grass.r + 0.05f) << "grass stays grass: " << ToString(grass);
}

// Water over a pale bed that slopes from 4 m deep up through the surface: where it thins out
// against the ground it is clear (the bed shows as it does on dry land), and the deeper it gets the more of the water's
// own dark colour hides the bed.
TEST_F(RenderTest, WaterClearsAtTheShoreAndDarkensWithDepth) {
  NEED_DISPLAY();
  QualitySettings::SetQualityLevel(0);
  GameObject* go = GameObject::Create("Terrain");
  go->transform()->SetPosition({-20, -4, -20});
  Terrain* t = go->AddComponent<Terrain>();
  t->size = {40, 8, 40};
  t->layers = {{"bed", "", 10}};
  constexpr int n = 21;
  std::vector<float> h(n * n);
  for (int z = 0; z < n; ++z)
    for (int x = 0; x < n; ++x) h[static_cast<size_t>(z * n + x)] = static_cast<float>(x) / (n - 1) * 0.75f;  // y -4 .. 2
  t->SetHeights(n, h);
  t->SetAlphamaps(2, {1, 1, 1, 1});
  auto water = std::make_shared<Material>(Shader::Find("Transparent/Diffuse"));
  water->SetColor(Color{0.2f, 0.4f, 0.5f, 0.6f});
  MeshRenderer* w = MakeBox({0, 0, 0}, water, "builtin:plane");
  w->transform()->SetLocalScale({4, 1, 4});
  w->gameObject()->tag = "Water";
  Camera* cam = MakeCamera({0, 30, 0}, Color{0.5f, 0.5f, 0.5f, 1});
  cam->transform()->SetEulerAngles({90, 0, 0});
  auto at = [&](float x) {
    Vec3 sp = cam->WorldToScreenPoint({x, 0, 0});
    return Pixel(static_cast<int>(sp.x), kH - 1 - static_cast<int>(sp.y));
  };
  // The bed rises 0.15 m a metre and meets the surface at x = 6.7: 0.03 m deep at x = 6.5, 2.8 m
  // at x = -12.
  Color shore = at(6.5f), deep = at(-12.f), dry = at(10.f);
  auto lum = [](Color c) { return c.r + c.g + c.b; };
  EXPECT_NEAR(lum(shore), lum(dry), 0.25f) << "clear at the shore: " << ToString(shore) << " dry " << ToString(dry);
  EXPECT_LT(lum(deep), lum(shore) - 0.3f) << "darker when deep: " << ToString(deep) << " shore " << ToString(shore);
}

// A frame's wakes: kept only when they push something, with a unit direction, for that frame
// alone; the water draws the strongest eight.
TEST_F(RenderTest, WaterWakesLastOneFrameAndTheStrongestAreDrawn) {
  Engine::Get().Frame(1.f / 60);
  WaterWakes::Add({{0, 0, 0}, {0, 2}, 0.5f, 0.f});
  WaterWakes::Add({{0, 0, 0}, {0, 0}, 0.5f, 0.5f});
  EXPECT_TRUE(WaterWakes::ThisFrame().empty()) << "no strength or no direction: nothing to draw";
  for (int i = 0; i < 10; ++i) WaterWakes::Add({{float(i), 0, 0}, {0, 3}, 0.5f, 0.1f * float(i + 1)});
  ASSERT_EQ(WaterWakes::ThisFrame().size(), 10u);
  EXPECT_FLOAT_EQ(WaterWakes::ThisFrame()[0].direction.y, 1.f);
  EXPECT_FLOAT_EQ(WaterWakes::ThisFrame()[9].strength, 1.f) << "clamped";
  WaterWake drawn[WaterWakes::kMax];
  ASSERT_EQ(WaterWakes::Strongest(drawn), 8);
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(drawn[i].point.x, float(9 - i)) << "the weakest two are left out";
  Engine::Get().Frame(1.f / 60);
  EXPECT_TRUE(WaterWakes::ThisFrame().empty()) << "nobody added them again";
  EXPECT_EQ(WaterWakes::Strongest(drawn), 0);
}

// Looking down on still water: a wake moving along +z throws white water ahead of it, along its
// sides and behind it, the more the stronger it is; without one (the truck stood still or left)
// the water is its own colour there.
TEST_F(RenderTest, AWakeFoamsTheWaterAheadAndBehindItWithItsStrength) {
  NEED_DISPLAY();
  QualitySettings::SetQualityLevel(0);
  auto water = std::make_shared<Material>(Shader::Find("Transparent/Diffuse"));
  water->SetColor(Color{0.2f, 0.4f, 0.5f, 0.8f});
  MeshRenderer* w = MakeBox({0, 0, 0}, water, "builtin:plane");
  w->gameObject()->tag = "Water";
  Camera* cam = MakeCamera({0, 12, 0}, Color::black());
  cam->transform()->SetEulerAngles({90, 0, 0});
  // A wading wheel's Update adds its wake to the frame that draws it; a small component does it here.
  struct Wading : Component {
    float strength = 0;
    void Update() override {
      if (strength > 0) WaterWakes::Add({{0, 0, 0}, {0, 1}, 0.5f, strength});
    }
  };
  Wading* wading = GameObject::Create("Wading")->AddComponent<Wading>();
  // The mean brightness of the pixels inside a world rectangle on the water, with a wake of this
  // strength at the origin.
  auto region = [&](float strength, float x0, float x1, float z0, float z1) {
    wading->strength = strength;
    Engine::Get().Frame(1.f / 60);
    int wd = 0, ht = 0;
    auto px = Window::ReadPixels(wd, ht);
    const Vec3 a = cam->WorldToScreenPoint({x0, 0, z0}), b = cam->WorldToScreenPoint({x1, 0, z1});
    float sum = 0;
    int n = 0;
    for (int y = int(std::min(a.y, b.y)); y <= int(std::max(a.y, b.y)); ++y)
      for (int x = int(std::min(a.x, b.x)); x <= int(std::max(a.x, b.x)); ++x) {
        const uint8_t* p = &px[(static_cast<size_t>(kH - 1 - y) * wd + x) * 4];
        sum += (p[0] + p[1] + p[2]) / (3.f * 255.f);
        ++n;
      }
    return n ? sum / float(n) : 0.f;
  };
  struct Place { const char* what; float x0, x1, z0, z1; } places[] = {
      {"ahead", -0.6f, 0.6f, 0.7f, 1.3f}, {"along the side", 0.5f, 1.0f, -1.0f, 0.f}, {"behind", 0.7f, 1.3f, -1.6f, -1.0f}};
  for (const Place& p : places) {
    const float none = region(0.f, p.x0, p.x1, p.z0, p.z1), half = region(0.4f, p.x0, p.x1, p.z0, p.z1),
                full = region(1.f, p.x0, p.x1, p.z0, p.z1);
    EXPECT_GT(full, none + 0.05f) << p.what << ": " << none << " -> " << full;
    EXPECT_GT(full, half) << p.what << ": " << half << " at 0.4, " << full << " at 1";
  }
  EXPECT_NEAR(region(0.f, 2.5f, 3.5f, 2.5f, 3.5f), region(1.f, 2.5f, 3.5f, 2.5f, 3.5f), 0.01f) << "water far off is untouched";
}

TEST_F(RenderTest, SceneSettingsReadSkyAndHeightFogAndRefuseBadValues) {
  struct Case { const char* settings; float overcast, exposure, fogStrength; bool error; } cases[] = {
      {R"({"sky": {"overcast": 0.4, "exposure": 1.2}})", 0.4f, 1.2f, 0.f, false},
      {R"({"sky": {"overcast": 7}, "heightFog": {"base": -5, "thickness": 6, "strength": 0.5}})", 1.f, 1.f, 0.5f, false},
      {R"({"sky": "cloudy"})", 0.f, 1.f, 0.f, true},
      {R"({"heightFog": {"strength": "thick"}})", 0.f, 1.f, 0.f, true},
  };
  for (const Case& c : cases) {
    (void)TakeLogLines();
    std::vector<std::string> errors;
    std::string scene = std::string(R"({"name": "Sky", "settings": )") + c.settings + R"(, "objects": []})";
    ASSERT_TRUE(res::LoadSceneFromText(scene, "sky.json", errors)) << c.settings;
    RenderSystem::Get()->SceneLoaded(Engine::Get().activeScene());
    EXPECT_FLOAT_EQ(RenderSettings::overcast, c.overcast) << c.settings;
    EXPECT_FLOAT_EQ(RenderSettings::exposure, c.exposure) << c.settings;
    EXPECT_FLOAT_EQ(RenderSettings::heightFogStrength, c.fogStrength) << c.settings;
    bool logged = false;
    for (const std::string& l : TakeLogLines()) logged |= l.find("settings") != std::string::npos;
    EXPECT_EQ(logged, c.error) << c.settings;
  }
}

TEST_F(RenderTest, ThingsWhollyPastTheFogEndHearTheirCallButAreNotDrawn) {
  MakeCamera({0, 0, 0});
  RenderSettings::fog = true;
  RenderSettings::fogStartDistance = 10;
  RenderSettings::fogEndDistance = 30;
  struct Case { float z; bool drawn; } cases[] = {{20, true}, {30.5f, true} /* its near face is inside */, {40, false}};
  for (const Case& c : cases) {
    auto* box = MakeBox({0, 0, c.z}, Unlit(Color::white()));
    auto* counter = box->gameObject()->AddComponent<DrawCounter>();
    Engine::Get().Frame(1.f / 60);
    EXPECT_EQ(counter->calls, 1) << "z " << c.z;
    EXPECT_EQ(RenderSystem::Get()->stats().fogCulled, c.drawn ? 0 : 1) << "z " << c.z;
    EXPECT_EQ(RenderSystem::Get()->stats().visible, c.drawn ? 1 : 0) << "z " << c.z;
    Destroy(box->gameObject());
    Engine::Get().Frame(1.f / 60);
  }
}

TEST_F(RenderTest, ScreenshotWritesAPng) {
  NEED_DISPLAY();
  MakeCamera({0, 0, -5});
  Engine::Get().Frame(1.f / 60);
  std::string path = ::testing::TempDir() + "render_shot.png";
  ASSERT_TRUE(Window::SaveScreenshotPNG(path));
  auto tex = Texture::Create(1, 1, Color::white());  // keep SDL_image warm; read the file back
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  unsigned char sig[8] = {};
  EXPECT_EQ(std::fread(sig, 1, 8, f), 8u);
  std::fclose(f);
  EXPECT_EQ(sig[1], 'P');
  EXPECT_EQ(sig[2], 'N');
  EXPECT_EQ(sig[3], 'G');
}

// ---- headless: culling and the about-to-draw call --------------------------------------------

TEST_F(RenderTest, AboutToDrawCallOnlyForObjectsTheCameraSees) {
  Camera* cam = MakeCamera({0, 0, 0});
  cam->farClipPlane = 100;
  cam->cullingMask = ~(1 << 9);
  struct Case { const char* what; Vec3 pos; int layer; int wantPerFrame; } cases[] = {
      {"in front", {0, 0, 10}, 0, 1},
      {"behind the camera", {0, 0, -10}, 0, 0},
      {"beyond the far clip", {0, 0, 150}, 0, 0},
      {"far off to the side", {200, 0, 10}, 0, 0},
      {"layer not in the culling mask", {0, 0, 10}, 9, 0},
  };
  std::vector<DrawCounter*> counters;
  for (const Case& c : cases) {
    auto* r = MakeBox(c.pos, Unlit(Color::white()));
    r->gameObject()->layer = c.layer;
    counters.push_back(r->gameObject()->AddComponent<DrawCounter>());
  }
  for (int i = 0; i < 3; ++i) Engine::Get().Frame(1.f / 60);
  for (size_t i = 0; i < counters.size(); ++i)
    EXPECT_EQ(counters[i]->calls, cases[i].wantPerFrame * 3) << cases[i].what;
  // A disabled renderer is not drawn, so it hears nothing either.
  counters[0]->GetComponent<MeshRenderer>()->SetEnabled(false);
  Engine::Get().Frame(1.f / 60);
  EXPECT_EQ(counters[0]->calls, 3);
}

TEST_F(RenderTest, DynamicMeshBoundsFollowReplacedVertices) {
  Camera* cam = MakeCamera({0, 0, 0});
  auto mesh = std::make_shared<Mesh>();
  mesh->SetVertices({{-1, 0, 10}, {1, 0, 10}, {0, 1, 10}});
  mesh->SetTriangles({0, 2, 1});
  EXPECT_EQ(mesh->bounds().center, (Vec3{0, 0.5f, 10}));
  GameObject* go = GameObject::Create("Dynamic");
  go->AddComponent<MeshFilter>()->mesh = mesh;
  go->AddComponent<MeshRenderer>();
  auto* counter = go->AddComponent<DrawCounter>();
  Engine::Get().Frame(1.f / 60);
  EXPECT_EQ(counter->calls, 1);

  // Move the triangle behind the camera in place, then recompute: it is no longer drawn.
  for (Vec3& v : mesh->EditVertices()) v.z = -10;
  mesh->RecalculateBounds();
  mesh->MarkModified();
  EXPECT_EQ(mesh->bounds().center.z, -10);
  Engine::Get().Frame(1.f / 60);
  EXPECT_EQ(counter->calls, 1);

  // The renderer's world box takes the object's pose on top.
  mesh->SetVertices({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}});
  go->transform()->SetPosition({10, 0, 5});
  go->transform()->SetLocalScale({2, 2, 2});
  Bounds b = go->GetComponent<MeshRenderer>()->bounds();
  EXPECT_EQ(b.min(), (Vec3{10, 0, 5}));
  EXPECT_EQ(b.max(), (Vec3{14, 4, 5}));
  (void)cam;
}

// A renderer keeps its world box and matrix between frames; each kind of change below must show
// at once, as a box worked out afresh from the transform and the mesh would.
TEST_F(RenderTest, KeptBoundsFollowEveryChangeOnTheChain) {
  GameObject* root = GameObject::Create("Root");
  GameObject* mid = GameObject::Create("Mid");
  mid->transform()->SetParent(root->transform(), false);
  MeshRenderer* r = MakeBox({0, 0, 0}, Unlit(Color::white()));
  GameObject* go = r->gameObject();
  go->transform()->SetParent(mid->transform(), false);
  auto fresh = [&] {
    const Mat4 w = go->transform()->localToWorldMatrix();
    const Bounds& b = r->mesh()->bounds();
    Vec3 e;
    for (int i = 0; i < 3; ++i)
      e[i] = std::fabs(w(i, 0)) * b.extents.x + std::fabs(w(i, 1)) * b.extents.y + std::fabs(w(i, 2)) * b.extents.z;
    return Bounds{w.MultiplyPoint3x4(b.center), e};
  };
  auto other = std::make_shared<Mesh>();
  other->SetVertices({{0, 0, 0}, {4, 0, 0}, {0, 0, 4}});
  other->SetTriangles({0, 2, 1});
  struct Step {
    const char* what;
    std::function<void()> change;
  };
  const Step steps[] = {
      {"own position", [&] { go->transform()->SetLocalPosition({1, 2, 3}); }},
      {"grandparent moves", [&] { root->transform()->SetPosition({50, 0, -20}); }},
      {"parent turns", [&] { mid->transform()->SetLocalEulerAngles({0, 40, 0}); }},
      {"parent scales", [&] { mid->transform()->SetLocalScale({2, 1, 3}); }},
      {"another parent", [&] { go->transform()->SetParent(root->transform(), false); }},
      {"another mesh", [&] { go->GetComponent<MeshFilter>()->mesh = other; }},
      {"mesh box set in place", [&] { other->SetBounds(Bounds{{1, 1, 1}, {3, 2, 1}}); }},
      {"vertices replaced", [&] { other->SetVertices({{-8, 0, 0}, {0, 0, 0}, {0, 5, 0}}); }},
  };
  for (const Step& st : steps) {
    (void)r->bounds();  // cached before the change
    st.change();
    const Bounds got = r->bounds(), want = fresh();
    EXPECT_LT((got.center - want.center).magnitude() + (got.extents - want.extents).magnitude(), 1e-5f) << st.what;
    const Mat4 w = go->transform()->localToWorldMatrix();
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(r->worldMatrix().m[i], w.m[i]) << st.what;
  }
}

TEST_F(RenderTest, MaterialGivesOwnInstanceWhileSharedMaterialStaysShared) {
  auto shared = std::make_shared<Material>(Shader::Find("Transparent/Diffuse"));
  shared->SetColor(Color::red());
  auto* a = MakeBox({0, 0, 5}, shared);
  auto* b = MakeBox({0, 0, 5}, shared);
  const auto& inst = a->material();
  EXPECT_NE(inst, shared);
  EXPECT_EQ(a->material(), inst) << "asked twice, one instance";
  EXPECT_EQ(b->sharedMaterial(), shared);
  inst->SetColor(Color{1, 0, 0, 0.2f});
  EXPECT_EQ(shared->color().a, 1.f) << "fading the instance leaves the shared material alone";
  EXPECT_EQ(inst->shader(), shared->shader());

  // A copy of the object keeps the same mesh and the same (instance) material object.
  GameObject* copy = Instantiate(a->gameObject());
  auto* cr = copy->GetComponent<MeshRenderer>();
  EXPECT_EQ(cr->sharedMaterial(), inst);
  EXPECT_EQ(copy->GetComponent<MeshFilter>()->mesh, a->GetComponent<MeshFilter>()->mesh);
}

TEST_F(RenderTest, SceneFileNamesMeshesMaterialsAndFog) {
  std::vector<std::string> errors;
  const char* text = R"({
    "name": "T", "settings": {"fog": {"enabled": true, "color": [0, 1, 0], "start": 5, "end": 28}},
    "objects": [
      {"name": "Wheel", "components": [
        {"type": "MeshFilter", "mesh": "builtin:cylinder"},
        {"type": "MeshRenderer", "materials": [
          {"shader": "Blend 2 Textures", "floats": {"_Blend": 0.4}, "textures": {"_MainTex": "builtin:tyre", "_BlendTex": "builtin:tyre_muddy"}}]}]},
      {"name": "Rock", "components": [{"type": "MeshFilter", "mesh": {"vertices": [0,0,0, 1,0,0, 0,1,0], "triangles": [0,2,1]}}]}
    ]})";
  ASSERT_TRUE(res::LoadSceneFromText(text, "t.json", errors)) << (errors.empty() ? "" : errors[0]);
  // Engine::SceneLoaded runs for swapped-in scenes too; read back what the system took.
  RenderSystem::Get()->SceneLoaded(Engine::Get().activeScene());
  EXPECT_TRUE(RenderSettings::fog);
  EXPECT_EQ(RenderSettings::fogEndDistance, 28.f);
  auto* r = GameObject::Find("Wheel")->GetComponent<MeshRenderer>();
  ASSERT_TRUE(r->sharedMaterial());
  EXPECT_EQ(r->sharedMaterial()->shader()->name(), "Blend 2 Textures");
  EXPECT_FLOAT_EQ(r->sharedMaterial()->GetFloat("_Blend"), 0.4f);
  EXPECT_EQ(r->sharedMaterial()->GetTexture("_BlendTex")->name(), "builtin:tyre_muddy");
  EXPECT_EQ(GameObject::Find("Rock")->GetComponent<MeshFilter>()->mesh->vertexCount(), 3);

  // Faults are refused with the place and the reason.
  const char* bad = R"({"name": "B", "objects": [{"name": "X", "components": [
      {"type": "MeshRenderer", "materials": [{"shader": "No Such Shader"}]}]}]})";
  EXPECT_FALSE(res::LoadSceneFromText(bad, "bad.json", errors));
  ASSERT_FALSE(errors.empty());
  EXPECT_NE(errors[0].find("No Such Shader"), std::string::npos) << errors[0];
}

TEST_F(RenderTest, MaterialPropertiesStartFromTheShader) {
  Material snow(Shader::Find("Snow"));
  EXPECT_TRUE(snow.HasProperty("_SnowAmount"));
  EXPECT_TRUE(snow.HasProperty("_SnowColor"));
  EXPECT_FALSE(snow.HasProperty("_Blend"));
  snow.SetFloat("_SnowAmount", 12.5f);
  snow.SetColor("_SnowColor", Color{0.9f, 0.9f, 1, 1});
  EXPECT_EQ(snow.GetFloat("_SnowAmount"), 12.5f);
  EXPECT_EQ(snow.GetColor("_SnowColor").b, 1.f);
  EXPECT_EQ(Shader::Find("nope"), nullptr);
}

TEST_F(RenderTest, CameraProjectsTheViewCentreAndBack) {
  Camera* cam = MakeCamera({0, 2, -10});
  Vec3 v = cam->WorldToViewportPoint({0, 2, 0});
  EXPECT_NEAR(v.x, 0.5f, 1e-5f);
  EXPECT_NEAR(v.y, 0.5f, 1e-5f);
  EXPECT_NEAR(v.z, 10.f, 1e-4f);
  Vec3 right = cam->WorldToViewportPoint({3, 2, 0});
  EXPECT_GT(right.x, 0.5f) << "+X is to the right on screen";
  Vec3 s = cam->WorldToScreenPoint({1, 3, 5});
  Vec3 back = cam->ScreenToWorldPoint(s);
  EXPECT_NEAR(back.x, 1, 1e-3f);
  EXPECT_NEAR(back.y, 3, 1e-3f);
  EXPECT_NEAR(back.z, 5, 1e-3f);
  Ray ray = cam->ScreenPointToRay(s);
  Vec3 onRay = ray.GetPoint(Vec3::Distance(ray.origin, {1, 3, 5}));
  EXPECT_NEAR(Vec3::Distance(onRay, {1, 3, 5}), 0, 1e-3f);
  EXPECT_EQ(Camera::main(), cam);
  cam->gameObject()->tag = "Untagged";
  EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(RenderTest, ParticlesFollowRateAndEmissionSwitchHeadless) {
  GameObject* go = GameObject::Create("Smoke");
  auto* ps = go->AddComponent<ParticleSystem>();
  ps->emission.rateOverTime = 20;
  ps->startLifetime = 10;
  for (int i = 0; i < 60; ++i) Engine::Get().Frame(1.f / 60);
  EXPECT_NEAR(ps->particleCount(), 20, 1);
  ps->emission.enabled = false;
  for (int i = 0; i < 60; ++i) Engine::Get().Frame(1.f / 60);
  EXPECT_NEAR(ps->particleCount(), 20, 1) << "no new ones while emission is off";
  // The lowest quality keeps a quarter of the system's cap.
  QualitySettings::SetQualityLevel(0);
  ps->maxParticles = 40;
  ps->Clear();
  ps->Emit(100);
  EXPECT_EQ(ps->particleCount(), 10);
  QualitySettings::SetQualityLevel(9);
  EXPECT_EQ(QualitySettings::GetQualityLevel(), 3);
}

TEST_F(RenderTest, SkidmarksChainSectionsAndWrapTheRing) {
  GameObject* go = GameObject::Create("Skidmarks");
  auto* s = go->AddComponent<SkidmarkStrip>();
  s->maxMarks = 4;
  s->ClearMarks();
  int a = s->AddSkidMark({0, 0, 0}, Vec3::up(), 1, -1);
  int b = s->AddSkidMark({0, 0, 1}, Vec3::up(), 1, a);
  EXPECT_NE(a, b);
  EXPECT_EQ(s->AddSkidMark({0, 0, 1.01f}, Vec3::up(), 1, b), b) << "too close to lay a new section";
  // The quad of section b spans the mark's width across its direction.
  const auto& v = s->mesh().vertices();
  EXPECT_NEAR(Vec3::Distance(v[static_cast<size_t>(b) * 4 + 2], v[static_cast<size_t>(b) * 4 + 3]), s->markWidth, 1e-4f);
  int last = b;
  for (int i = 2; i < 6; ++i) last = s->AddSkidMark({0, 0, static_cast<float>(i)}, Vec3::up(), 0.5f, last);
  EXPECT_EQ(s->sectionCount(), 4);
  EXPECT_GE(last, 0);
  EXPECT_LT(last, 4);
  EXPECT_EQ(s->AddSkidMark({0, 0, 9}, Vec3::zero(), 1, last), -1) << "no normal";
}

}  // namespace

TEST_F(RenderTest, ParticlesGrowSlowDownAndFadeInAndOut) {
  GameObject* go = GameObject::Create("Exhaust");
  go->transform()->SetEulerAngles({-90, 0, 0});  // +Z up: puffs rise
  auto* ps = go->AddComponent<ParticleSystem>();
  ps->emission.enabled = false;
  ps->shape.angle = 0;
  ps->shape.radius = 0;
  ps->startSpeed = 4;
  ps->startSize = 0.5f;
  ps->startLifetime = 2;
  ps->sizeOverLifetime = 4;
  ps->drag = 1;
  ps->Emit(1);
  ASSERT_EQ(ps->particleCount(), 1);
  for (int i = 0; i < 60; ++i) Engine::Get().Frame(1.f / 60);
  const ParticleSystem::Particle& p = ps->particles()[0];
  EXPECT_NEAR(p.velocity.y, 4 * std::exp(-1.f), 0.05f) << "drag takes away 1 - 1/e of the speed in a second";
  EXPECT_NEAR(ps->SizeOf(p), 0.5f * 2.5f, 0.02f) << "halfway through its life, halfway to 4x its size";
  EXPECT_GE(ps->bounds().extents.x, ps->SizeOf(p) * 0.5f) << "the bounds hold the grown sprite";
  struct Case { float age, fade; } cases[] = {{0, 0}, {0.1f, 0.475f}, {0.2f, 0.9f}, {1, 0.5f}, {2, 0}};
  for (const Case& c : cases) {
    ParticleSystem::Particle q = p;
    q.age = c.age;
    EXPECT_NEAR(ParticleSystem::FadeOf(q), c.fade, 1e-3f) << "age " << c.age;
  }
}

TEST_F(RenderTest, RainAndSnowDropsFollowQualityAndStrength) {
  const PrecipitationLook& rain = weather::Rain();
  EXPECT_EQ(weather::DropCount(rain, 0, 1), 0) << "the lowest quality draws no rain";
  EXPECT_EQ(weather::DropCount(rain, 3, 0), 0);
  EXPECT_EQ(weather::DropCount(rain, 3, 1), rain.maxDrops);
  EXPECT_EQ(weather::DropCount(rain, 3, 7), rain.maxDrops) << "strength is clamped";
  EXPECT_NEAR(weather::DropCount(rain, 3, 0.5f), rain.maxDrops / 2, 1);
  EXPECT_LT(weather::DropCount(rain, 1, 1), weather::DropCount(rain, 2, 1));
  EXPECT_LT(weather::DropCount(rain, 2, 1), weather::DropCount(rain, 3, 1));
  EXPECT_GT(weather::Snow().maxDrops, 0);
  EXPECT_EQ(weather::Snow().streak, 0.f) << "flakes are round, not streaks";
  EXPECT_LT(-weather::Snow().fall.y, -rain.fall.y) << "snow sinks slower than rain falls";
}

namespace {
// 40 x 40 m, flat at y = 1, dirt on the west half (x < 20) and grass on the east half.
Terrain* HalfGrassTerrain() {
  GameObject* go = GameObject::Create("Terrain");
  auto* t = go->AddComponent<Terrain>();
  t->size = {40, 10, 40};
  t->heightmapResolution = 9;
  t->recipe.base = 0.1f;
  t->layers = {{"dirt", "builtin:dirt", 5}, {"grass", "builtin:grass", 6}};
  t->Generate();
  t->alphamapResolution = 8;
  t->alphamaps.assign(8 * 8 * 2, 0.f);
  for (int cz = 0; cz < 8; ++cz)
    for (int cx = 0; cx < 8; ++cx) t->alphamaps[static_cast<size_t>((cz * 8 + cx) * 2 + (cx < 4 ? 0 : 1))] = 1.f;
  t->MarkChanged();
  return t;
}
Vec3 Root(const Mat4& m) {
  const Vec4 c = m.GetColumn(3);
  return {c.x, c.y, c.z};
}
}  // namespace

TEST_F(RenderTest, GrassTuftsStandOnTheGrassLayerOnAFixedWorldGrid) {
  Terrain* t = HalfGrassTerrain();
  EXPECT_FALSE(GrassField::IsGrassLayer(*t, 0));
  EXPECT_TRUE(GrassField::IsGrassLayer(*t, 1));
  std::vector<Mat4> a, b;
  GrassField::Place({t}, {20, 1, 20}, 8, a);
  ASSERT_GT(a.size(), 100u);
  for (const Mat4& m : a) {
    const Vec3 p = Root(m);
    EXPECT_GE(p.x, 20.f - GrassField::kCell) << "no tufts on the dirt";
    EXPECT_NEAR(p.y, 1.f, 1e-3f) << "rooted on the ground";
    EXPECT_LE(Vec3::Distance({p.x, 1, p.z}, {20, 1, 20}), 8.f + 1e-3f);
  }
  // Moved by a metre, the tufts in both circles are the very same ones: they do not crawl.
  GrassField::Place({t}, {21, 1, 20}, 8, b);
  int shared = 0;
  for (const Mat4& m : a) {
    const Vec3 p = Root(m);
    if (Vec3::Distance(p, {21, 1, 20}) > 7.f) continue;
    bool found = false;
    for (const Mat4& n : b) found = found || Vec3::Distance(p, Root(n)) < 1e-4f;
    EXPECT_TRUE(found) << "tuft at " << p.x << ", " << p.z;
    ++shared;
  }
  EXPECT_GT(shared, 50);
  GrassField::Place({t}, {20, 1, 20}, 0, b);
  EXPECT_TRUE(b.empty()) << "no reach, no grass";
  EXPECT_EQ(GrassField::Reach(0), 0.f) << "quality 0 draws no grass";
  EXPECT_GT(GrassField::Reach(3), GrassField::Reach(1));
}

TEST_F(RenderTest, RainGrassAndSoftParticlesCostADrawEachAndNoneAtQualityZero) {
  NEED_DISPLAY();
  HalfGrassTerrain();
  Camera* cam = MakeCamera({25, 2.5f, 10});
  cam->transform()->SetEulerAngles({15, 0, 0});
  auto* smoke = GameObject::Create("Smoke")->AddComponent<ParticleSystem>();
  smoke->transform()->SetPosition({25, 2, 16});
  smoke->Emit(5);
  auto draws = [&](int quality, float rain) {
    QualitySettings::SetQualityLevel(quality);
    RenderSettings::rain = rain;
    Engine::Get().Frame(3.f);
    // The scene's own draws: not the shadow maps, nor the glow and anti-aliasing passes the top
    // quality adds after the scene.
    const auto& s = RenderSystem::Get()->stats();
    return s.drawCalls - s.shadowDrawCalls - s.postDrawCalls;
  };
  // Rain is eased in and out over seconds: a few long frames see it there and gone.
  for (int i = 0; i < 6; ++i) draws(3, 1);
  const int wet = draws(3, 1);
  for (int i = 0; i < 6; ++i) draws(3, 0);
  const int dry = draws(3, 0);
  EXPECT_EQ(wet, dry + 1) << "the rain is one draw";
  const int flat = draws(0, 0);
  EXPECT_EQ(dry, flat + 1) << "the grass is one instanced draw, and none at quality 0";
}

TEST_F(RenderTest, SoftParticlesThinOutJustInFrontOfTheSceneFromQualityTwo) {
  NEED_DISPLAY();
  MakeCamera({0, 0, -5}, Color::black());
  MakeBox({0, 0, 0.6f}, Unlit(Color::red()))->transform()->SetLocalScale({6, 6, 0.2f});  // face at z 0.5
  auto* ps = GameObject::Create("Puff")->AddComponent<ParticleSystem>();
  ps->emission.enabled = false;
  ps->startSpeed = 0;
  ps->shape.radius = 0;
  ps->startSize = 3;
  ps->startLifetime = 40;
  ps->startColor = Color::white();
  ps->Emit(1);  // at z 0: 0.5 m in front of the wall
  for (int i = 0; i < 20; ++i) Engine::Get().Frame(1.f / 3);  // past its fade-in
  auto redness = [](Color c) { return c.r - (c.g + c.b) * 0.5f; };
  QualitySettings::SetQualityLevel(1);
  const Color hard = Centre();
  QualitySettings::SetQualityLevel(2);
  const Color soft = Centre();
  EXPECT_LT(redness(hard), 0.6f) << "the puff covers the wall: " << ToString(hard);
  EXPECT_GT(redness(soft), redness(hard) + 0.1f) << "0.5 m from the wall the puff is thinner: " << ToString(soft)
                                                   << " against " << ToString(hard);
}

// Grass in the shadow of a roof is darker than the grass beside it in the sun, at the qualities
// that have both grass and shadows. The ground under the tufts is brown, so the green pixels are
// the tufts' own.
TEST_F(RenderTest, GrassTakesTheSunsShadowWhereTheQualityHasShadows) {
  NEED_DISPLAY();
  Terrain* t = HalfGrassTerrain();
  t->layers[1].texture = "builtin:dirt";  // still the grass layer (by its name), drawn brown
  t->MarkChanged();
  Camera* cam = MakeCamera({25, 2.5f, 10});
  cam->transform()->SetEulerAngles({15, 0, 0});
  GameObject::Create("Sun")->AddComponent<Light>()->transform()->SetEulerAngles({60, 0, 0});
  // A roof over x 25..35 at 8 m: the sun (60 degrees up, towards +z) puts its shadow 4.6 m on.
  auto white = std::make_shared<Material>(Shader::Find("Standard"));
  MakeBox({30, 8, 13}, white)->transform()->SetLocalScale({10, 0.3f, 6});
  // Mean brightness of the green (tuft) pixels in the sun (left of x = 25) and in the shadow.
  auto tufts = [&](int quality) {
    QualitySettings::SetQualityLevel(quality);
    Engine::Get().Frame(1.f / 60);
    int w = 0, h = 0;
    auto px = Window::ReadPixels(w, h);
    float sum[2] = {0, 0};
    int n[2] = {0, 0};
    const int split = static_cast<int>(cam->WorldToScreenPoint({25, 1, 17}).x);
    const int y0 = kH - 1 - static_cast<int>(cam->WorldToScreenPoint({25, 1, 15.5f}).y),
              y1 = kH - 1 - static_cast<int>(cam->WorldToScreenPoint({25, 1, 19.5f}).y);
    for (int y = std::min(y0, y1); y <= std::max(y0, y1); ++y)
      for (int x = 0; x < w; ++x) {
        if (std::abs(x - split) < 6) continue;  // the shadow's soft edge
        const uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
        if (!(p[1] > p[0] * 1.15f + 3 && p[1] > p[2] * 1.15f + 3)) continue;
        const int side = x < split ? 0 : 1;
        sum[side] += (p[0] + p[1] + p[2]) / (3.f * 255.f);
        ++n[side];
      }
    EXPECT_GT(n[0], 30) << "quality " << quality << ": tufts in the sun";
    EXPECT_GT(n[1], 30) << "quality " << quality << ": tufts in the shadow";
    return std::pair{n[0] ? sum[0] / float(n[0]) : 0.f, n[1] ? sum[1] / float(n[1]) : 0.f};
  };
  for (int q : {1, 3}) {
    auto [sun, shade] = tufts(q);
    EXPECT_LT(shade, sun * 0.8f) << "quality " << q << ": shadow " << shade << ", sun " << sun;
  }
}
