#pragma once
// A small humanoid animator. Its figure is a chain of bone objects under the animator's object
// (named as HumanBone below); when they are missing and `buildFigure` is set, the animator builds
// a figure at Awake: each bone draws the node of `figureModel` named after it ("models/Fesk#Head",
// made for a 1.75 m figure round that bone's origin, scaled to `height`), or a primitive mesh
// (body, head, two arms, two legs) when there is no model or no such node.
//
// Each animator pass (after Update, before LateUpdate) it
//  1. puts every bone back to its rest pose plus a slow breathing idle,
//  2. calls OnAnimatorIK(0) on every component of its object, where game code sets goals: four
//     limb goals (position + rotation, each with a weight 0..1) and a look-at position with a
//     weight. Goals hold from one pass to the next until game code changes them (all start at
//     weight 0); with no enabled component to set them, the weights go back to 0,
//  3. bends each limb toward its goal with two-bone IK (shoulder-elbow-hand, hip-knee-foot), then
//     turns the head toward the look-at point.
// Figure space: the animator's object faces +Z, +Y up, feet at y = 0, about `height` metres tall.
#include <array>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/math/Color.h"
#include "engine/math/Quat.h"
#include "engine/math/Vec3.h"

namespace eng {

enum class AvatarIKGoal { LeftFoot = 0, RightFoot = 1, LeftHand = 2, RightHand = 3 };

enum class HumanBone {
  Hips, Spine, Head,
  LeftUpperArm, LeftLowerArm, LeftHand,
  RightUpperArm, RightLowerArm, RightHand,
  LeftUpperLeg, LeftLowerLeg, LeftFoot,
  RightUpperLeg, RightLowerLeg, RightFoot,
  Count
};
const char* HumanBoneName(HumanBone b);

class Animator : public Component {
 public:
  bool buildFigure = true;
  float height = 1.75f;  // metres, for the built figure
  std::string figureModel;  // "models/Fesk": the built figure's parts; empty for primitives
  Color clothColor{0.25f, 0.35f, 0.6f, 1};
  Color skinColor{0.9f, 0.72f, 0.6f, 1};
  bool idle = true;  // breathing sway
  float speed = 1.f;

  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

  // Goals, set inside OnAnimatorIK; they keep their values between passes.
  void SetIKPosition(AvatarIKGoal g, const Vec3& worldPos) { goals_[int(g)].pos = worldPos; }
  void SetIKRotation(AvatarIKGoal g, const Quat& worldRot) { goals_[int(g)].rot = worldRot; }
  void SetIKPositionWeight(AvatarIKGoal g, float w);
  void SetIKRotationWeight(AvatarIKGoal g, float w);
  Vec3 GetIKPosition(AvatarIKGoal g) const { return goals_[int(g)].pos; }
  float GetIKPositionWeight(AvatarIKGoal g) const { return goals_[int(g)].posWeight; }
  float GetIKRotationWeight(AvatarIKGoal g) const { return goals_[int(g)].rotWeight; }
  void SetLookAtPosition(const Vec3& worldPos) { lookPos_ = worldPos; }
  Vec3 GetLookAtPosition() const { return lookPos_; }
  float GetLookAtWeight() const { return lookWeight_; }
  // weight: overall; headWeight: share taken by the head (the body does not turn here);
  // clampWeight: 0 free .. 1 no turn (limits the head's turn to (1 - clamp) x 90 degrees).
  void SetLookAtWeight(float weight, float bodyWeight = 0.f, float headWeight = 1.f, float eyesWeight = 0.f,
                       float clampWeight = 0.5f);

  // A limb goal on a target transform with one weight for position and rotation (weight 0
  // releases it); the gaze on a target's position.
  void SetGoal(AvatarIKGoal g, const Transform& target, float weight) {
    SetIKPositionWeight(g, weight);
    SetIKRotationWeight(g, weight);
    SetIKPosition(g, target.position());
    SetIKRotation(g, target.rotation());
  }
  void ReleaseGoal(AvatarIKGoal g) {
    SetIKPositionWeight(g, 0.f);
    SetIKRotationWeight(g, 0.f);
  }
  void LookAtTarget(const Transform& target, float weight) {
    SetLookAtWeight(weight);
    SetLookAtPosition(target.position());
  }

  Transform* GetBoneTransform(HumanBone b) const { return bones_[size_t(b)].get(); }
  bool hasFigure() const { return bones_[0].get() != nullptr; }

  // One animator pass for this animator (the animator system calls it for every live animator).
  void RunPass();

 private:
  struct Goal {
    Vec3 pos;
    Quat rot;
    float posWeight = 0, rotWeight = 0;
  };
  void FindOrBuildFigure();
  void BuildFigure();
  void RestPose();
  void SolveLimb(HumanBone upper, HumanBone lower, HumanBone end, const Goal& g, const Vec3& bendHint);
  void SolveLook();

  std::array<Ref<Transform>, size_t(HumanBone::Count)> bones_;
  std::array<Quat, size_t(HumanBone::Count)> restRot_;
  std::array<Vec3, size_t(HumanBone::Count)> restPos_;
  std::array<Goal, 4> goals_;
  Vec3 lookPos_;
  float lookWeight_ = 0, lookHead_ = 1, lookClamp_ = 0.5f;
  // The pass's goal setters, kept between passes so a pass does not allocate.
  std::vector<Ref<Component>> setters_;
};

// Runs every live animator in the frame's animator pass.
class AnimatorSystem : public System {
 public:
  static AnimatorSystem* Install();
  void AnimatorPass() override;
  static std::vector<Animator*>& live();

 private:
  std::vector<Animator*> pass_;  // this pass's animators (kept between passes)
};

}  // namespace eng
