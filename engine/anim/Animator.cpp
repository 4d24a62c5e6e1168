/*
 * Poses a humanoid figure once per animator pass. Awake finds the bones by name or builds the
 * missing ones, then records their local pose as the rest pose. OnEnable and OnDisable keep each
 * animator in the shared live list, which AnimatorSystem walks to call RunPass. A pass resets the
 * bones, lets components set goals, solves the four limbs and finally turns the head. The order
 * matters: each solver starts from the pose left by the steps before it.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Time.h"
#include "engine/math/Mathf.h"
#include "engine/render/Renderer.h"

namespace eng {

namespace {
// Indexed by HumanBone, so the order must match the enum. The assertion below checks only the
// count and would not notice two swapped names.
constexpr const char* kBoneNames[] = {
    "Hips",          "Spine",         "Head",         "LeftUpperArm",  "LeftLowerArm",
    "LeftHand",      "RightUpperArm", "RightLowerArm", "RightHand",     "LeftUpperLeg",
    "LeftLowerLeg",  "LeftFoot",      "RightUpperLeg", "RightLowerLeg", "RightFoot"};
static_assert(sizeof(kBoneNames) / sizeof(kBoneNames[0]) == size_t(HumanBone::Count));

// Depth-first search that tests a child before its descendants and returns the first match. The
// starting transform itself is not tested, and nullptr means no descendant has the name.
Transform* FindDeep(Transform* t, std::string_view name) {
  for (Transform* c : t->children()) {
    if (c->gameObject()->name == name) return c;
    if (Transform* f = FindDeep(c, name)) return f;
  }
  return nullptr;
}
}  // namespace

const char* HumanBoneName(HumanBone b) { return kBoneNames[size_t(b)]; }

void Animator::SetIKPositionWeight(AvatarIKGoal g, float w) { goals_[int(g)].posWeight = Mathf::Clamp01(w); }
void Animator::SetIKRotationWeight(AvatarIKGoal g, float w) { goals_[int(g)].rotWeight = Mathf::Clamp01(w); }
// The unnamed body and eyes weights are ignored. Each call overwrites all three stored values, so
// LookAtTarget, which passes only a weight, puts the head weight back to 1 and the clamp to 0.5.
void Animator::SetLookAtWeight(float weight, float, float headWeight, float, float clampWeight) {
  lookWeight_ = Mathf::Clamp01(weight);
  lookHead_ = Mathf::Clamp01(headWeight);
  lookClamp_ = Mathf::Clamp01(clampWeight);
}

void Animator::Awake() { FindOrBuildFigure(); }

void Animator::OnEnable() {
  auto& l = AnimatorSystem::live();
  // The search prevents a second entry, which would run this animator twice in a pass.
  if (std::find(l.begin(), l.end(), this) == l.end()) l.push_back(this);
}
void Animator::OnDisable() {
  auto& l = AnimatorSystem::live();
  l.erase(std::remove(l.begin(), l.end(), this), l.end());
}

void Animator::FindOrBuildFigure() {
  bool complete = true;
  for (size_t i = 0; i < size_t(HumanBone::Count); ++i) {
    Transform* t = FindDeep(transform(), kBoneNames[i]);
    // A bone that was not found is stored as an empty handle, which BuildFigure takes as the sign
    // to create it.
    bones_[i] = Ref<Transform>(t);
    complete = complete && t;
  }
  if (!complete && buildFigure) BuildFigure();
  // Recorded after building so that new bones are included. Whatever pose the scene's own bones
  // have at this moment becomes the rest pose for every later pass.
  for (size_t i = 0; i < size_t(HumanBone::Count); ++i)
    if (Transform* t = bones_[i].get()) {
      restRot_[i] = t->localRotation();
      restPos_[i] = t->localPosition();
    }
}

void Animator::BuildFigure() {
  // Proportions of a 1.75 m adult, scaled to `height`.
  const float s = height / 1.75f;
  // One row per bone. A parent of HumanBone::Count stands for the animator's own object, and skin
  // picks the skin material over the cloth one for a primitive.
  struct Part {
    HumanBone bone, parent;
    Vec3 local;               // bone origin relative to its parent bone
    PrimitiveType shape;      // drawn between this bone and its child (or around it)
    Vec3 meshOffset, meshScale;
    bool skin;
  };
  const float arm = 0.28f, fore = 0.27f, thigh = 0.43f, shin = 0.43f;
  // Parents must come before their children, since the loop reads the parent's handle when it
  // creates a bone. Leg offsets add up from the hips: 0.95 - 0.02 - 0.43 - 0.43 puts the foot bone
  // 0.07 above the animator's origin before scaling.
  const Part parts[] = {
      {HumanBone::Hips, HumanBone::Count, {0, 0.95f, 0}, PrimitiveType::Cube, {0, 0.05f, 0}, {0.34f, 0.2f, 0.2f}, false},
      {HumanBone::Spine, HumanBone::Hips, {0, 0.12f, 0}, PrimitiveType::Cube, {0, 0.22f, 0}, {0.4f, 0.45f, 0.24f}, false},
      {HumanBone::Head, HumanBone::Spine, {0, 0.5f, 0}, PrimitiveType::Sphere, {0, 0.12f, 0}, {0.22f, 0.26f, 0.24f}, true},
      {HumanBone::LeftUpperArm, HumanBone::Spine, {-0.24f, 0.42f, 0}, PrimitiveType::Capsule, {0, -arm / 2, 0}, {0.09f, arm / 2, 0.09f}, false},
      {HumanBone::LeftLowerArm, HumanBone::LeftUpperArm, {0, -arm, 0}, PrimitiveType::Capsule, {0, -fore / 2, 0}, {0.08f, fore / 2, 0.08f}, false},
      {HumanBone::LeftHand, HumanBone::LeftLowerArm, {0, -fore, 0}, PrimitiveType::Sphere, {0, -0.05f, 0}, {0.08f, 0.1f, 0.05f}, true},
      {HumanBone::RightUpperArm, HumanBone::Spine, {0.24f, 0.42f, 0}, PrimitiveType::Capsule, {0, -arm / 2, 0}, {0.09f, arm / 2, 0.09f}, false},
      {HumanBone::RightLowerArm, HumanBone::RightUpperArm, {0, -arm, 0}, PrimitiveType::Capsule, {0, -fore / 2, 0}, {0.08f, fore / 2, 0.08f}, false},
      {HumanBone::RightHand, HumanBone::RightLowerArm, {0, -fore, 0}, PrimitiveType::Sphere, {0, -0.05f, 0}, {0.08f, 0.1f, 0.05f}, true},
      {HumanBone::LeftUpperLeg, HumanBone::Hips, {-0.1f, -0.02f, 0}, PrimitiveType::Capsule, {0, -thigh / 2, 0}, {0.13f, thigh / 2, 0.13f}, false},
      {HumanBone::LeftLowerLeg, HumanBone::LeftUpperLeg, {0, -thigh, 0}, PrimitiveType::Capsule, {0, -shin / 2, 0}, {0.11f, shin / 2, 0.11f}, false},
      {HumanBone::LeftFoot, HumanBone::LeftLowerLeg, {0, -shin, 0}, PrimitiveType::Cube, {0, -0.04f, 0.06f}, {0.1f, 0.07f, 0.24f}, false},
      {HumanBone::RightUpperLeg, HumanBone::Hips, {0.1f, -0.02f, 0}, PrimitiveType::Capsule, {0, -thigh / 2, 0}, {0.13f, thigh / 2, 0.13f}, false},
      {HumanBone::RightLowerLeg, HumanBone::RightUpperLeg, {0, -thigh, 0}, PrimitiveType::Capsule, {0, -shin / 2, 0}, {0.11f, shin / 2, 0.11f}, false},
      {HumanBone::RightFoot, HumanBone::RightLowerLeg, {0, -shin, 0}, PrimitiveType::Cube, {0, -0.04f, 0.06f}, {0.1f, 0.07f, 0.24f}, false},
  };
  // One cloth and one skin material are shared by all primitive parts. Parts loaded from the model
  // use the model's material, so the two colours do not affect them.
  auto cloth = std::make_shared<Material>();
  cloth->SetColor(clothColor);
  auto skin = std::make_shared<Material>();
  skin->SetColor(skinColor);
  for (const Part& p : parts) {
    size_t i = size_t(p.bone);
    if (bones_[i]) continue;  // keep bones the scene already has
    GameObject* b = GameObject::Create(kBoneNames[i], gameObject()->scene());
    b->layer = gameObject()->layer;
    // Falls back to the animator's object if the parent bone's handle is empty.
    Transform* parent = p.parent == HumanBone::Count ? transform() : bones_[size_t(p.parent)].get();
    b->transform()->SetParent(parent ? parent : transform(), false);
    b->transform()->SetLocalPosition(p.local * s);
    bones_[i] = Ref<Transform>(b->transform());
    // The mesh sits on its own child object, so its uneven scale does not reach the bones further
    // down the chain.
    GameObject* m = GameObject::Create(std::string(kBoneNames[i]) + "_Mesh", gameObject()->scene());
    m->layer = gameObject()->layer;
    m->transform()->SetParent(b->transform(), false);
    // The model's part is made round the bone's origin for a 1.75 m figure; else a primitive.
    const std::string ref = figureModel.empty() ? std::string() : figureModel + "#" + kBoneNames[i];
    std::shared_ptr<Mesh> part = ref.empty() ? nullptr : Mesh::Load(ref);
    if (part) {
      m->transform()->SetLocalScale({s, s, s});
      m->AddComponent<MeshFilter>()->mesh = part;
      m->AddComponent<MeshRenderer>()->SetSharedMaterial(Material::Load(ref));
      continue;
    }
    m->transform()->SetLocalPosition(p.meshOffset * s);
    // Capsule and sphere primitives are 1 unit across; the cube is 1 unit on a side.
    Vec3 sc = p.meshScale * s;
    if (p.shape == PrimitiveType::Capsule) sc = {sc.x, sc.y, sc.z};
    m->transform()->SetLocalScale(sc);
    m->AddComponent<MeshFilter>()->mesh = Mesh::Primitive(p.shape);
    m->AddComponent<MeshRenderer>()->SetSharedMaterial(p.skin ? skin : cloth);
  }
}

void Animator::RestPose() {
  // Swings between -1 and 1. At speed 1 a full breath takes 2 * pi / 1.6, about 3.9 units of
  // Time::time.
  float breath = idle ? std::sin(float(Time::time) * 1.6f * speed) : 0.f;
  // Last pass's IK rotations are still on the bones; without this reset each pass would add its
  // bending to the previous one.
  for (size_t i = 0; i < size_t(HumanBone::Count); ++i)
    if (Transform* t = bones_[i].get()) {
      t->SetLocalRotation(restRot_[i]);
      t->SetLocalPosition(restPos_[i]);
    }
  // The sway is multiplied onto the rest rotation, not the current one, so it cannot build up.
  // With idle off, breath is 0 and the spine stays at rest.
  if (Transform* spine = bones_[size_t(HumanBone::Spine)].get())
    spine->SetLocalRotation(restRot_[size_t(HumanBone::Spine)] * Quat::Euler(breath * 1.2f, 0, 0));
}

void Animator::RunPass() {
  // Looks at the hips alone; other bones may be missing, and the solvers check for those
  // themselves.
  if (!hasFigure()) return;
  // Runs before the callbacks, so a setter that reads bone transforms sees the rest pose rather
  // than last frame's result.
  RestPose();
  // Game code sets the goals here. They hold from pass to pass: a component that lets one goal go
  // (weight 0) leaves the others where it put them.
  // Handles, not pointers: a setter may remove components (its own included) while it runs.
  setters_.clear();
  for (auto& c : gameObject()->components())
    if (c->callbackMask() & callbacks::kAnimatorIK) setters_.emplace_back(c.get());
  int setters = 0;
  // The handle and the enabled state are checked again just before each call, because an earlier
  // setter may have removed or disabled this component. Only the components actually called are
  // counted.
  for (size_t i = 0; i < setters_.size(); ++i)
    if (Component* c = setters_[i].get(); c && c->isActiveAndEnabled()) {
      c->OnAnimatorIK(0);
      ++setters;
    }
  // Clearing drops the handles but keeps the vector's capacity for the next pass.
  setters_.clear();
  if (setters == 0) {
    // Nothing sets goals any more (its component was switched off or removed): the animation
    // alone places the limbs, rather than the last goals holding them for good.
    for (auto& g : goals_) g.posWeight = g.rotWeight = 0;
    lookWeight_ = 0;
  }

  const Vec3 fwd = transform()->forward();
  const Vec3 back = -fwd;
  // Elbows bend back and out, knees forward.
  SolveLimb(HumanBone::LeftUpperArm, HumanBone::LeftLowerArm, HumanBone::LeftHand, goals_[int(AvatarIKGoal::LeftHand)],
            back - transform()->right() * 0.3f);
  SolveLimb(HumanBone::RightUpperArm, HumanBone::RightLowerArm, HumanBone::RightHand,
            goals_[int(AvatarIKGoal::RightHand)], back + transform()->right() * 0.3f);
  SolveLimb(HumanBone::LeftUpperLeg, HumanBone::LeftLowerLeg, HumanBone::LeftFoot, goals_[int(AvatarIKGoal::LeftFoot)], fwd);
  SolveLimb(HumanBone::RightUpperLeg, HumanBone::RightLowerLeg, HumanBone::RightFoot,
            goals_[int(AvatarIKGoal::RightFoot)], fwd);
  SolveLook();
}

// Two-bone IK by the law of cosines. The end is pulled toward Lerp(current end, goal, weight);
// the middle joint bends in the plane holding the bend hint.
void Animator::SolveLimb(HumanBone upperB, HumanBone lowerB, HumanBone endB, const Goal& g, const Vec3& hint) {
  Transform* upper = bones_[size_t(upperB)].get();
  Transform* lower = bones_[size_t(lowerB)].get();
  Transform* end = bones_[size_t(endB)].get();
  // All three bones are needed, even when only the end's rotation has a weight.
  if (!upper || !lower || !end) return;
  if (g.posWeight > 0.f) {
    // World positions before any rotation. Only rotations are written below, so a stays put and
    // the bone lengths do not change.
    const Vec3 a = upper->position(), b = lower->position(), c = end->position();
    const Vec3 target = Vec3::LerpUnclamped(c, g.pos, g.posWeight);
    const float l1 = Vec3::Distance(a, b), l2 = Vec3::Distance(b, c);
    Vec3 toT = target - a;
    float d = toT.magnitude();
    // With a zero-length bone, or a target on the upper joint, there is no usable direction, so
    // the limb keeps its pose.
    if (l1 > 1e-5f && l2 > 1e-5f && d > 1e-5f) {
      Vec3 dir = toT / d;
      // Keeps the reach within what the two bones can form a triangle with. Lengths 0.28 and 0.27
      // limit d to 0.0101..0.5499, so a goal out of reach leaves the limb almost straight and
      // pointing at it.
      d = Mathf::Clamp(d, std::fabs(l1 - l2) + 1e-4f, l1 + l2 - 1e-4f);
      // Angle at the upper joint between the reach line and the upper bone.
      float cosA = Mathf::Clamp((l1 * l1 + d * d - l2 * l2) / (2 * l1 * d), -1.f, 1.f);
      // For lengths 0.3 and 0.4 at distance 0.5, cosA = (0.09 + 0.25 - 0.16) / 0.3 = 0.6 and sinA
      // = 0.8. The middle joint then lies 0.18 along the reach line and 0.24 to the side.
      float sinA = std::sqrt(std::max(0.f, 1 - cosA * cosA));
      // Only the part of the hint at right angles to the reach line can steer the bend. If the
      // hint runs along that line, the joint's present offset is used, and for a straight limb the
      // up axis.
      Vec3 bend = Vec3::ProjectOnPlane(hint, dir);
      if (bend.sqrMagnitude() < 1e-8f) bend = Vec3::ProjectOnPlane(b - a, dir);
      if (bend.sqrMagnitude() < 1e-8f) bend = Vec3::ProjectOnPlane(Vec3::up(), dir);
      bend = bend.normalized();
      const Vec3 newB = a + dir * (l1 * cosA) + bend * (l1 * sinA);
      const Vec3 newC = a + dir * d;
      // The world-space turn goes on the left of the current rotation, swinging the bone onto its
      // new direction while keeping its twist.
      upper->SetRotation(Quat::FromToRotation(b - a, newB - a) * upper->rotation());
      // Read again because turning the upper bone has carried the lower bone and the end with it;
      // the old b and c no longer apply.
      const Vec3 curC = end->position();
      const Vec3 curB = lower->position();
      lower->SetRotation(Quat::FromToRotation(curC - curB, newC - curB) * lower->rotation());
    }
  }
  // Comes after the position solve, since turning the upper bones also turns the end. It works
  // alone too, when the position weight is 0.
  if (g.rotWeight > 0.f) end->SetRotation(Quat::Slerp(end->rotation(), g.rot, g.rotWeight));
}

void Animator::SolveLook() {
  Transform* head = bones_[size_t(HumanBone::Head)].get();
  if (!head || lookWeight_ <= 0.f || lookHead_ <= 0.f) return;
  Vec3 to = lookPos_ - head->position();
  // A target at the head's own position gives no direction to look in.
  if (to.sqrMagnitude() < 1e-8f) return;
  Quat base = head->rotation();
  Quat want = Quat::LookRotation(to, transform()->up());
  // A clamp of 0.5 allows about 45 degrees and a clamp of 1 almost none.
  float maxTurn = (1.f - lookClamp_) * 90.f + 1e-3f;
  Quat limited = Quat::RotateTowards(base, want, maxTurn);
  // The weights scale the turn after the limit is applied. For a target 80 degrees away, clamp 0.5
  // limits the turn to 45, and a combined weight of 0.5 makes it 22.5.
  head->SetRotation(Quat::Slerp(base, limited, lookWeight_ * lookHead_));
}

std::vector<Animator*>& AnimatorSystem::live() {
  // Created on first use, so it exists whenever the first animator is enabled. The pointers do not
  // own their animators.
  static std::vector<Animator*> l;
  return l;
}

AnimatorSystem* AnimatorSystem::Install() {
  // Static, so the pointer handed to the engine stays valid until the program exits.
  static AnimatorSystem sys;
  Engine::Get().AddSystem(&sys);
  return &sys;
}

void AnimatorSystem::AnimatorPass() {
  // Walking a copy keeps the loop's iterators valid when live() changes. The lookup below compares
  // the pointer before using it, so an animator disabled earlier in this pass is skipped; one
  // enabled during the pass waits for the next.
  pass_.assign(live().begin(), live().end());  // a pass may enable or disable animators
  for (Animator* a : pass_)
    if (std::find(live().begin(), live().end(), a) != live().end()) a->RunPass();
}

ENG_REGISTER(Animator) {
  // Only the settings are registered. Bones and the rest pose are worked out at Awake, and goals
  // come from the callbacks.
  r.field("buildFigure", &Animator::buildFigure)
      .field("height", &Animator::height)
      .field("figureModel", &Animator::figureModel)
      .field("clothColor", &Animator::clothColor)
      .field("skinColor", &Animator::skinColor)
      .field("idle", &Animator::idle)
      .field("speed", &Animator::speed);
}

}  // namespace eng
