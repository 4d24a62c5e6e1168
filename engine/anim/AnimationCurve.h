#pragma once
// A keyframed curve: keys sorted by time, cubic Hermite segments between them, the first key's
// value before the first key and the last key's value past the last key (the curve "holds").
//
// Tangents are slopes (value per unit of time). A key added with AddKey(time, value) gets smooth
// tangents: the mean of the slopes of the segments on either side of it (the slope of its only
// segment at an end). Keys added as full Keyframes keep the tangents they carry; a Keyframe made
// from (time, value) alone is flat (tangents 0). An infinite tangent makes its segment a step.
//
// File form (Codec): a list of keys, each [time, value] (smooth tangents) or
// [time, value, inTangent, outTangent] or {"time", "value", "inTangent", "outTangent"}.
#include <string>
#include <vector>

#include "engine/core/TypeRegistry.h"

namespace eng {

struct Keyframe {
  float time = 0.f;
  float value = 0.f;
  float inTangent = 0.f;
  float outTangent = 0.f;

  Keyframe() = default;
  Keyframe(float t, float v) : time(t), value(v) {}
  Keyframe(float t, float v, float in, float out) : time(t), value(v), inTangent(in), outTangent(out) {}
};

class AnimationCurve {
 public:
  AnimationCurve() = default;
  explicit AnimationCurve(std::vector<Keyframe> keys);
  AnimationCurve(std::initializer_list<Keyframe> keys) : AnimationCurve(std::vector<Keyframe>(keys)) {}

  // Value at time t; 0 for a curve without keys.
  float Evaluate(float t) const;

  // Inserts a key with smooth tangents; returns its index, or -1 when a key already sits at
  // that time (the curve is unchanged then).
  int AddKey(float time, float value);
  // Inserts the key as given (tangents kept); -1 when a key already sits at that time.
  int AddKey(const Keyframe& key);
  // Replaces key `index` with `key` and re-sorts; returns the key's new index (-1 when the index
  // is out of range, or when another key sits at the new time: the old key stays then).
  int MoveKey(int index, const Keyframe& key);
  void RemoveKey(int index);
  // Gives key `index` smooth tangents from its neighbours (weight 0 = the plain mean of slopes).
  void SmoothTangents(int index, float weight = 0.f);

  int length() const { return static_cast<int>(keys_.size()); }
  const std::vector<Keyframe>& keys() const { return keys_; }
  const Keyframe& operator[](int i) const { return keys_[static_cast<size_t>(i)]; }
  void SetKeys(std::vector<Keyframe> keys);

  static AnimationCurve Linear(float t0, float v0, float t1, float v1);
  static AnimationCurve Constant(float t0, float t1, float v);

 private:
  void Sort();
  std::vector<Keyframe> keys_;
};

template <> struct Codec<AnimationCurve> {
  static json Save(const AnimationCurve& c, SaveContext& ctx);
  static void Load(AnimationCurve& c, const json& j, LoadContext& ctx);
  static std::string Name() { return "AnimationCurve"; }
};

}  // namespace eng
