// Trees: the contact swap, the copy's pose and scale, the see-through fade and debris.
#include "engine/core/Random.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "game/camera/CamCaster.h"
#include "game/camera/Camer.h"
#include "game/camera/SmoothFollow.h"
#include "game/ground/ChipScript.h"
#include "game/ground/MatChangeScr.h"
#include "game/ground/TreeChanger.h"
#include "game/ground/TreeDetector.h"
#include "game/ground/TreeMatChanger.h"
#include "tests/game/around/AroundFixture.h"

using namespace eng;
using aroundtest::AroundTest;

namespace {

class TreesTest : public AroundTest {
 protected:
  TreeChanger* changer() { return Comp<TreeChanger>("Canvas"); }
  static std::vector<GameObject*> Clones() {
    std::vector<GameObject*> out;
    for (GameObject* g : AllLoadedObjects(true))
      if (g->name == "RigidTree(Clone)") out.push_back(g);
    return out;
  }
  // A contact tree: trigger box around the trunk, detector, under a parent "Forest".
  GameObject* ContactTree() {
    GameObject* forest = GameObject::Create("Forest");
    forest->transform()->SetPosition({5, 0, 30});
    forest->transform()->SetEulerAngles({0, 90, 0});
    GameObject* t = AddTree({0, 0, 0});
    t->transform()->SetParent(forest->transform(), false);
    t->transform()->SetLocalPosition({1, 0.5f, 2});
    t->transform()->SetLocalEulerAngles({0, 40, 5});
    t->transform()->SetLocalScale({1.5f, 2.f, 1.5f});
    auto* trig = t->AddComponent<BoxCollider>();
    trig->isTrigger = true;
    trig->size = {3, 6, 3};
    trig->MarkDirty();
    t->AddComponent<TreeDetector>();
    return t;
  }
};

TEST_F(TreesTest, TruckContactSwapsOnceAndTheCopyKeepsLocalPoseAndTakesScaleThroughTemplate) {
  Load();
  GameObject* tree = ContactTree();
  Step(1);
  // Something that is not the truck does nothing.
  GameObject* rock = GameObject::Create("Rock");
  rock->AddComponent<BoxCollider>();
  ASSERT_TRUE(Physics::DeliverTrigger(tree, rock, true));
  EXPECT_TRUE(Clones().empty());
  // Two touches before the old tree is gone at the end of the frame: one swap.
  ASSERT_TRUE(Physics::DeliverTrigger(tree, Obj("Truck"), true));
  ASSERT_TRUE(Physics::DeliverTrigger(tree, Obj("Truck"), true));
  ASSERT_EQ(Clones().size(), 1u);
  GameObject* copy = Clones()[0];
  EXPECT_EQ(changer()->BrandTree.get(), copy);
  EXPECT_TRUE(copy->activeInHierarchy());
  EXPECT_EQ(copy->transform()->parent(), Obj("Forest")->transform());
  EXPECT_LT(Vec3::Distance(copy->transform()->localPosition(), {1, 0.5f, 2}), 1e-4f);
  EXPECT_LT(Quat::Angle(copy->transform()->localRotation(), Quat::Euler(0, 40, 5)), 1e-2f);
  EXPECT_LT(Vec3::Distance(copy->transform()->localScale(), {1.5f, 2, 1.5f}), 1e-4f);
  EXPECT_LT(Vec3::Distance(changer()->RigidTree->transform()->localScale(), {1.5f, 2, 1.5f}), 1e-6f)
      << "the template keeps the scale of the last tree swapped";
  EXPECT_FALSE(copy->GetComponent<TreeDetector>());
  Step(1);
  EXPECT_FALSE(Obj("Tree")) << "the static tree is gone";
  EXPECT_EQ(Clones().size(), 1u);
}

TEST_F(TreesTest, SwapWithoutTemplateOrTreeIsLoggedAndLeavesTheTree) {
  Load();
  GameObject* tree = AddTree({0, 0, 10});
  changer()->ChangeTree(nullptr);
  changer()->RigidTree = nullptr;
  changer()->ChangeTree(tree);
  Step(1);
  EXPECT_TRUE(Obj("Tree"));
  EXPECT_TRUE(LogContains("no RigidTree template"));
}

// The camera's look puts the tree on layer 2 and fades it; 9 s (game time) later the parts are
// restored, after 10 s of real time the tree is back on layer 0. Half time scale keeps the two
// clocks apart.
TEST_F(TreesTest, CameraLookFadesTreeTo20PercentRestoresAfter9sAndHoldsLayer2For10sRealTime) {
  Load();
  Camera::main()->gameObject()->GetComponent<CamCaster>()->SetEnabled(false);  // looks by hand below
  Transform* camT = Camera::main()->transform();
  camT->SetParent(nullptr);
  // Stop the rig moving the camera so the line of sight stays put.
  Comp<Camer>("Canvas")->SetEnabled(false);
  Camera::main()->gameObject()->GetComponent<SmoothFollow>()->SetEnabled(false);
  // From the side, so the line through the aim point 3 m ahead of the truck misses the truck.
  camT->SetPosition({20, 0, 6});
  camT->SetRotation(Quat::Identity());

  auto addPart = [](GameObject* tree, const char* name, Color c, bool active) {
    GameObject* p = GameObject::Create(name);
    p->transform()->SetParent(tree->transform(), false);
    p->AddComponent<MeshFilter>();
    auto* mr = p->AddComponent<MeshRenderer>();
    auto shared = std::make_shared<Material>(Shader::Find("Transparent/Diffuse"));
    shared->SetColor(c);
    mr->SetSharedMaterial(shared);
    p->SetActive(active);
    return mr;
  };
  GameObject* front = AddTree({10, -1, 4.5f}, "Front");  // between the camera and the aim point
  GameObject* back = AddTree({-10, -1, 1.5f}, "Back");   // on the same line beyond it
  MeshRenderer* trunk = addPart(front, "TrunkMesh", {0.4f, 0.3f, 0.2f, 1}, true);
  MeshRenderer* hidden = addPart(front, "Hidden", {1, 1, 1, 1}, false);
  auto shared = trunk->sharedMaterial();
  Step(1);

  auto* caster = Camera::main()->gameObject()->GetComponent<CamCaster>();
  caster->SetEnabled(true);
  Seconds(0.35f);
  ASSERT_TRUE(front->GetComponent<TreeMatChanger>());
  EXPECT_EQ(front->layer, 2);
  EXPECT_FALSE(back->GetComponent<TreeMatChanger>()) << "the nearer tree stops the ray";
  ASSERT_TRUE(trunk->gameObject()->GetComponent<MatChangeScr>());
  EXPECT_FALSE(hidden->gameObject()->GetComponent<MatChangeScr>()) << "inactive parts are left";
  Seconds(0.35f);
  EXPECT_TRUE(back->GetComponent<TreeMatChanger>()) << "the faded tree lets the next look through";

  Time::timeScale = 0.5f;
  Seconds(2.f);  // 1 s of game time
  auto* fade = trunk->gameObject()->GetComponent<MatChangeScr>();
  ASSERT_TRUE(fade);
  EXPECT_NEAR(trunk->sharedMaterial()->color().a, 0.2f, 0.01f);
  EXPECT_EQ(trunk->sharedMaterial().get(), fade->TempMaterial.get()) << "the renderer draws the faded one";
  EXPECT_NE(trunk->sharedMaterial().get(), shared.get()) << "its own instance fades, not the shared material";
  EXPECT_EQ(shared->color().a, 1.f);
  EXPECT_NEAR(trunk->sharedMaterial()->color().r, 0.4f, 1e-6f) << "colour unchanged";

  Seconds(7.8f);  // 10.2 s real since the look
  EXPECT_EQ(front->layer, 0);
  EXPECT_FALSE(front->GetComponent<TreeMatChanger>());
  EXPECT_TRUE(trunk->gameObject()->GetComponent<MatChangeScr>()) << "the fade runs on game time";
  Seconds(8.f);  // past 9 s of game time
  EXPECT_FALSE(trunk->gameObject()->GetComponent<MatChangeScr>());
  EXPECT_EQ(trunk->sharedMaterial()->color().a, 1.f);
  EXPECT_NEAR(trunk->sharedMaterial()->color().g, 0.3f, 1e-6f);
}

// A tree as the levels place it: only a trigger capsule (the truck swaps it on contact) and opaque
// parts. The look must find it through an unrelated trigger volume in front of it, and the opaque
// parts must show the fade and get their own material back.
TEST_F(TreesTest, LevelTreeWithATriggerCapsuleAndOpaquePartsFadesBehindATriggerVolume) {
  Load();
  Transform* camT = Camera::main()->transform();
  camT->SetParent(nullptr);
  Comp<Camer>("Canvas")->SetEnabled(false);
  Camera::main()->gameObject()->GetComponent<SmoothFollow>()->SetEnabled(false);
  camT->SetPosition({20, 0, 6});
  camT->SetRotation(Quat::Identity());

  GameObject* tree = GameObject::Create("Tree7");
  tree->tag = "Tree";
  tree->transform()->SetPosition({10, -1, 4.5f});
  auto* cap = tree->AddComponent<CapsuleCollider>();
  cap->isTrigger = true;
  cap->radius = 0.55f;
  cap->height = 6.f;
  cap->center = {0, 3, 0};
  cap->MarkDirty();
  tree->AddComponent<TreeDetector>();
  GameObject* crown = GameObject::Create("Crown");
  crown->transform()->SetParent(tree->transform(), false);
  crown->AddComponent<MeshFilter>();
  auto* mr = crown->AddComponent<MeshRenderer>();
  auto opaque = std::make_shared<Material>();  // Standard, drawn with the opaque objects
  opaque->SetColor({0.3f, 0.6f, 0.2f, 1});
  mr->SetSharedMaterial(opaque);
  GameObject* volume = GameObject::Create("DialogueVolume");  // nearer the camera, on the line
  volume->transform()->SetPosition({15, 0, 5.2f});
  auto* box = volume->AddComponent<BoxCollider>();
  box->isTrigger = true;
  box->size = {2, 6, 2};
  box->MarkDirty();
  Step(1);

  Seconds(0.35f);
  ASSERT_TRUE(tree->GetComponent<TreeMatChanger>()) << "the look stops at the tree's trigger, not the volume's";
  EXPECT_EQ(tree->layer, 2);
  Seconds(1.f);
  auto* fade = crown->GetComponent<MatChangeScr>();
  ASSERT_TRUE(fade);
  Material* drawn = mr->sharedMaterial().get();
  EXPECT_TRUE(drawn->transparent()) << "drawn blended while it fades";
  EXPECT_NEAR(drawn->color().a, 0.2f, 0.01f);
  EXPECT_FALSE(fade->StabilMaterial->transparent());
  EXPECT_EQ(opaque->color().a, 1.f) << "the shared material is untouched";
  Seconds(8.5f);
  EXPECT_FALSE(crown->GetComponent<MatChangeScr>());
  EXPECT_FALSE(mr->sharedMaterial()->transparent()) << "its own opaque material is back";
  EXPECT_EQ(mr->sharedMaterial()->color().a, 1.f);
  EXPECT_NEAR(mr->sharedMaterial()->color().g, 0.6f, 1e-6f);
}

TEST_F(TreesTest, DebrisDropsAfterItsWaitAndIsGone3sLater) {
  Load();
  Random::InitState(7);
  GameObject* holder = GameObject::Create("Holder");
  holder->transform()->SetPosition({3, 2, 1});
  GameObject* chip = GameObject::Create("Chip");
  chip->transform()->SetParent(holder->transform(), false);
  chip->transform()->SetLocalPosition({0, 1, 0});
  auto* cs = chip->AddComponent<ChipScript>();
  Step(1, 0.1f);
  const float wait = cs->waitTimer;
  EXPECT_GE(wait, 5.f);
  EXPECT_LE(wait, 18.f);
  EXPECT_EQ(wait, std::floor(wait));
  Seconds(wait - 0.3f, 0.1f);
  EXPECT_EQ(chip->transform()->parent(), holder->transform());
  Seconds(0.5f, 0.1f);
  ASSERT_TRUE(Obj("Chip"));
  EXPECT_EQ(chip->transform()->parent(), nullptr);
  EXPECT_TRUE(chip->GetComponent<Rigidbody>());
  Seconds(3.f, 0.1f);
  EXPECT_FALSE(Obj("Chip"));
}

}  // namespace
