// The humanoid animator: its pass order, two-bone reach and the look-at turn.
#include <gtest/gtest.h>

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/render/Render.h"
#include "engine/res/Resources.h"

using namespace eng;

namespace {
// Hands the test's wishes to the animator: a test sets the fields, runs one frame, and the IK pass
// copies them into the goal for the right hand and the look-at. Nothing moves until that frame has
// run.
class Reacher : public Component {
 public:
  Vec3 target;
  float weight = 1;
  Vec3 look;
  float lookWeight = 0;
  int passes = 0;
  int updatesBeforeFirstPass = -1;
  int updates = 0;
  void Update() override { ++updates; }
  void OnAnimatorIK(int) override {
    // Only the first pass stores the count, since the test is on the value before the increment.
    // The field's -1 would remain if no pass ever ran.
    if (passes++ == 0) updatesBeforeFirstPass = updates;
    auto* a = GetComponent<Animator>();
    a->SetIKPosition(AvatarIKGoal::RightHand, target);
    a->SetIKPositionWeight(AvatarIKGoal::RightHand, weight);
    a->SetLookAtPosition(look);
    a->SetLookAtWeight(lookWeight);
  }
};
}  // namespace

class AnimatorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Engine::Reset();
    SetLogEcho(false);
    AnimatorSystem::Install();
    go = GameObject::Create("Driver");
    anim = go->AddComponent<Animator>();
    reach = go->AddComponent<Reacher>();
    // One frame is run before each test, so the bones can be read at once. It is also the frame
    // whose order is checked: one Update, then the first pass, gives updatesBeforeFirstPass == 1.
    Engine::Get().Frame(1.f / 60);
  }
  Vec3 Hand() const { return anim->GetBoneTransform(HumanBone::RightHand)->position(); }
  GameObject* go = nullptr;
  Animator* anim = nullptr;
  Reacher* reach = nullptr;
};

TEST_F(AnimatorTest, BuildsAFigureAndRunsThePassAfterUpdate) {
  // Walks the enum by number, which needs its values to run from 0 without gaps and Count to stay
  // last.
  for (int b = 0; b < int(HumanBone::Count); ++b)
    EXPECT_NE(anim->GetBoneTransform(HumanBone(b)), nullptr) << HumanBoneName(HumanBone(b));
  EXPECT_GT(anim->GetBoneTransform(HumanBone::Head)->position().y, 1.4f);
  EXPECT_EQ(reach->updatesBeforeFirstPass, 1) << "Update runs before the animator pass in a frame";
}

TEST_F(AnimatorTest, HandReachesATargetInReachAndBlendsByWeight) {
  // Read once and used for every target below, which holds because the arm turns about this joint
  // without moving it.
  Vec3 shoulder = anim->GetBoneTransform(HumanBone::RightUpperArm)->position();
  // A frame at weight 0 gives the hand's rest place, the starting point for the half-weight blend
  // below.
  reach->weight = 0;
  Engine::Get().Frame(1.f / 60);
  Vec3 rest = Hand();
  // The offset is about 0.38 long, the root of 0.01 + 0.01 + 0.1225.
  reach->target = shoulder + Vec3{0.1f, -0.1f, 0.35f};  // in front, within arm's length
  reach->weight = 1;
  Engine::Get().Frame(1.f / 60);
  EXPECT_LT(Vec3::Distance(Hand(), reach->target), 0.01f);
  // The bone lengths are kept.
  Vec3 elbow = anim->GetBoneTransform(HumanBone::RightLowerArm)->position();
  // A solver that stretched the arm would still bring the hand to the target; the fixed 0.28 from
  // shoulder to elbow rules that out.
  EXPECT_NEAR(Vec3::Distance(shoulder, elbow), 0.28f, 1e-3f);
  reach->weight = 0.5f;
  Engine::Get().Frame(1.f / 60);
  // The blend is measured in space: at weight 0.5 the hand belongs at the midpoint of the line
  // from rest to target.
  Vec3 half = Vec3::Lerp(rest, reach->target, 0.5f);
  EXPECT_LT(Vec3::Distance(Hand(), half), 0.02f);
  // Out of reach: the arm points straight at the target.
  reach->weight = 1;
  reach->target = shoulder + Vec3{0, 0, 3};
  Engine::Get().Frame(1.f / 60);
  Vec3 dir = (Hand() - shoulder).normalized();
  // A dot product of 0.999 allows about 2.6 degrees off the line to the target.
  EXPECT_GT(Vec3::Dot(dir, Vec3::forward()), 0.999f);
}

TEST_F(AnimatorTest, HeadTurnsTowardTheLookPointWithinItsClamp) {
  Transform* head = anim->GetBoneTransform(HumanBone::Head);
  reach->weight = 0;
  // Equal parts of +X and +Z make 45 degrees, and the same height as the head means no nod. This
  // is just at the clamp's limit, so the head should still face the point fully.
  reach->look = head->position() + Vec3{2, 0, 2};  // 45 degrees to the right
  reach->lookWeight = 1;
  Engine::Get().Frame(1.f / 60);
  EXPECT_NEAR(Vec3::Angle(head->forward(), Vec3{1, 0, 1}), 0.f, 1.f);
  reach->look = head->position() + Vec3{0, 0, -2};  // behind: limited to 45 degrees at clamp 0.5
  Engine::Get().Frame(1.f / 60);
  // Straight behind, a turn to either side is equally right, so only the size of the angle is
  // checked.
  EXPECT_NEAR(Vec3::Angle(head->forward(), Vec3::forward()), 45.f, 1.f);
  reach->lookWeight = 0;
  Engine::Get().Frame(1.f / 60);
  // The head was turned in the frame before, so this also shows that a turn is not carried over
  // once its weight is gone.
  EXPECT_NEAR(Vec3::Angle(head->forward(), Vec3::forward()), 0.f, 2.f) << "weight 0 leaves the idle pose";
}

// A figure built from a model (the game's Fesk): every bone draws the model's node of its name,
// scaled to the figure's height; a model that is not there leaves the primitive parts.
TEST(AnimatorModelTest, FigurePartsComeFromTheModelScaledToTheHeight) {
  Engine::Reset();
  SetLogEcho(false);
  Resources::SetDataDir("data");
  Mesh::ClearCache();
  Material::ClearCache();
  GameObject* go = GameObject::Create("Crew", nullptr);
  // Switched off while the component is added and filled in, so the model name and height are
  // already set when the object goes active.
  go->SetActive(false);
  auto* a = go->AddComponent<Animator>();
  a->figureModel = "models/Fesk";
  a->height = 1.4f;
  go->SetActive(true);
  for (int b = 0; b < int(HumanBone::Count); ++b) {
    Transform* bone = a->GetBoneTransform(HumanBone(b));
    ASSERT_NE(bone, nullptr);
    Transform* part = bone->Find(std::string(HumanBoneName(HumanBone(b))) + "_Mesh");
    ASSERT_NE(part, nullptr) << HumanBoneName(HumanBone(b));
    auto* f = part->gameObject()->GetComponent<MeshFilter>();
    ASSERT_NE(f, nullptr);
    ASSERT_NE(f->mesh, nullptr);
    EXPECT_EQ(f->mesh->name, std::string("models/Fesk#") + HumanBoneName(HumanBone(b)));
    // 1.4 / 1.75 = 0.8, so each part is drawn at four fifths of its modelled size.
    EXPECT_NEAR(part->localScale().x, 1.4f / 1.75f, 1e-6f);
  }
  EXPECT_GT(a->GetBoneTransform(HumanBone::Head)->GetChild(0)->gameObject()->GetComponent<MeshFilter>()->mesh->vertexCount(), 200);

  GameObject* other = GameObject::Create("Other", nullptr);
  other->SetActive(false);
  auto* b = other->AddComponent<Animator>();
  b->figureModel = "models/Nobody";
  other->SetActive(true);
  auto* head = b->GetBoneTransform(HumanBone::Head)->GetChild(0)->gameObject()->GetComponent<MeshFilter>();
  ASSERT_NE(head, nullptr);
  // Compares the mesh object itself and not its shape, so the fallback has to use the shared
  // primitive sphere.
  EXPECT_EQ(head->mesh, Mesh::Primitive(PrimitiveType::Sphere));
}
