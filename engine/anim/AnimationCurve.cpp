/*
 * Stores keys in ascending time order and evaluates the curve by binary search between them.
 * Evaluate and SmoothTangents divide by the time between neighbouring keys, so the code that
 * changes keys has to keep them sorted with no two at one time. SetKeys does this by sorting and
 * dropping duplicates, AddKey by inserting in place, and MoveKey by refusing a taken time and
 * sorting again. The codec builds its curve through AddKey and smooths tangents in a second step.
 */
#include "engine/anim/AnimationCurve.h"

#include <algorithm>
#include <cmath>

namespace eng {

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) { SetKeys(std::move(keys)); }

void AnimationCurve::SetKeys(std::vector<Keyframe> keys) {
  keys_ = std::move(keys);
  Sort();
  // Two keys at one time would make a zero-length segment: keep the first of them.
  keys_.erase(std::unique(keys_.begin(), keys_.end(),
                          [](const Keyframe& a, const Keyframe& b) { return a.time == b.time; }),
              keys_.end());
}

void AnimationCurve::Sort() {
  // The sort is stable so that, of two keys at one time, the one given first stays first and is
  // the one SetKeys keeps.
  std::stable_sort(keys_.begin(), keys_.end(),
                   [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
}

float AnimationCurve::Evaluate(float t) const {
  if (keys_.empty()) return 0.f;
  // NaN fails both comparisons below, and the search would then return end(), which must not be
  // dereferenced.
  if (std::isnan(t)) return keys_.front().value;
  if (t <= keys_.front().time) return keys_.front().value;
  // Past this line t lies strictly between the first and last key, so the search result has a key
  // before it and is never end(). A curve with one key has already returned.
  if (t >= keys_.back().time) return keys_.back().value;
  // First key whose time is above t; the segment is [i - 1, i].
  auto it = std::upper_bound(keys_.begin(), keys_.end(), t,
                             [](float x, const Keyframe& k) { return x < k.time; });
  const Keyframe& a = *(it - 1);
  const Keyframe& b = *it;
  float dt = b.time - a.time;
  // Returning here also keeps infinity out of the sum below, where 0 * infinity would give NaN at
  // the start of the segment.
  if (std::isinf(a.outTangent) || std::isinf(b.inTangent)) return a.value;  // stepped segment
  float s = (t - a.time) / dt;
  float s2 = s * s, s3 = s2 * s;
  // Hermite weights. The tangents are multiplied by dt because they are slopes per unit of time
  // while s runs from 0 to 1. Halfway, s = 0.5 gives 0.5, 0.125, 0.5 and -0.125, so flat keys (0,
  // 0) and (2, 4) give 2 at t = 1.
  float h00 = 2 * s3 - 3 * s2 + 1;
  float h10 = s3 - 2 * s2 + s;
  float h01 = -2 * s3 + 3 * s2;
  float h11 = s3 - s2;
  return h00 * a.value + h10 * dt * a.outTangent + h01 * b.value + h11 * dt * b.inTangent;
}

int AnimationCurve::AddKey(const Keyframe& key) {
  auto it = std::lower_bound(keys_.begin(), keys_.end(), key.time,
                             [](const Keyframe& k, float x) { return k.time < x; });
  if (it != keys_.end() && it->time == key.time) return -1;
  // Inserting may reallocate, so the index is taken from the iterator that insert returns.
  it = keys_.insert(it, key);
  return static_cast<int>(it - keys_.begin());
}

int AnimationCurve::AddKey(float time, float value) {
  int i = AddKey(Keyframe(time, value));
  // Only the new key is smoothed; its neighbours keep the tangents they had.
  if (i >= 0) SmoothTangents(i);
  return i;
}

int AnimationCurve::MoveKey(int index, const Keyframe& key) {
  if (index < 0 || index >= length()) return -1;
  // Checked before anything is written, so a refused move leaves the curve as it was.
  for (int i = 0; i < length(); ++i)
    if (i != index && keys_[size_t(i)].time == key.time) return -1;
  keys_[size_t(index)] = key;
  Sort();
  // Times are unique, so the time identifies the key after sorting. With keys at 0, 1 and 2,
  // moving key 0 to 1.5 returns 1.
  for (int i = 0; i < length(); ++i)
    if (keys_[size_t(i)].time == key.time) return i;
  return -1;
}

void AnimationCurve::RemoveKey(int index) {
  if (index < 0 || index >= length()) return;
  keys_.erase(keys_.begin() + index);
}

void AnimationCurve::SmoothTangents(int index, float weight) {
  if (index < 0 || index >= length()) return;
  Keyframe& k = keys_[size_t(index)];
  if (length() == 1) {
    k.inTangent = k.outTangent = 0.f;
    return;
  }
  auto slope = [](const Keyframe& a, const Keyframe& b) { return (b.value - a.value) / (b.time - a.time); };
  float m;
  if (index == 0) {
    m = slope(k, keys_[1]);
  } else if (index == length() - 1) {
    m = slope(keys_[size_t(index - 1)], k);
  } else {
    float left = slope(keys_[size_t(index - 1)], k);
    float right = slope(k, keys_[size_t(index + 1)]);
    // weight -1..1 leans the tangent toward the left or the right segment.
    float w = std::clamp(weight, -1.f, 1.f);
    // With slopes 1 on the left and 3 on the right, weight 0 gives 2, weight -1 gives 1 and weight
    // 1 gives 3.
    m = 0.5f * (1 - w) * left + 0.5f * (1 + w) * right;
  }
  k.inTangent = k.outTangent = m;
}

AnimationCurve AnimationCurve::Linear(float t0, float v0, float t1, float v1) {
  // Equal times would divide by zero below; the single key holds the end value v1.
  if (t0 == t1) return AnimationCurve({Keyframe(t0, v1)});
  float m = (v1 - v0) / (t1 - t0);
  return AnimationCurve({Keyframe(t0, v0, 0, m), Keyframe(t1, v1, m, 0)});
}

AnimationCurve AnimationCurve::Constant(float t0, float t1, float v) {
  return AnimationCurve({Keyframe(t0, v), Keyframe(t1, v)});
}

json Codec<AnimationCurve>::Save(const AnimationCurve& c, SaveContext&) {
  json a = json::array();
  // Writing all four numbers makes Load keep these tangents instead of smoothing them again.
  for (const Keyframe& k : c.keys()) a.push_back({k.time, k.value, k.inTangent, k.outTangent});
  return a;
}

void Codec<AnimationCurve>::Load(AnimationCurve& c, const json& j, LoadContext& ctx) {
  if (!j.is_array()) {
    ctx.Error("expected a list of keys, got " + JsonKind(j));
    return;
  }
  AnimationCurve out;
  std::vector<int> smooth;
  // Each key's errors carry its index, as in "[2]" after the outer path. The outer path is
  // restored once the loop ends.
  std::string outer = ctx.where;
  for (size_t i = 0; i < j.size(); ++i) {
    ctx.where = outer + "[" + std::to_string(i) + "]";
    const json& e = j[i];
    Keyframe k;
    bool auto_ = false;
    auto num = [&](const json& v, float& dst) {
      if (!v.is_number()) {
        ctx.Error("expected a number, got " + JsonKind(v));
        return false;
      }
      dst = v.get<float>();
      return true;
    };
    if (e.is_array() && (e.size() == 2 || e.size() == 4)) {
      // A bad key is reported and skipped, and the remaining keys still load.
      if (!num(e[0], k.time) || !num(e[1], k.value)) continue;
      if (e.size() == 4) {
        if (!num(e[2], k.inTangent) || !num(e[3], k.outTangent)) continue;
      } else {
        auto_ = true;
      }
    } else if (e.is_object() && e.contains("time") && e.contains("value")) {
      if (!num(e["time"], k.time) || !num(e["value"], k.value)) continue;
      // One given tangent is enough to turn smoothing off; the other then stays 0.
      auto_ = !e.contains("inTangent") && !e.contains("outTangent");
      if (e.contains("inTangent") && !num(e["inTangent"], k.inTangent)) continue;
      if (e.contains("outTangent") && !num(e["outTangent"], k.outTangent)) continue;
    } else {
      ctx.Error("expected a key [time, value] or [time, value, inTangent, outTangent], got " + JsonKind(e));
      continue;
    }
    int idx = out.AddKey(k);
    if (idx < 0) {
      ctx.Error("two keys at time " + std::to_string(k.time));
      continue;
    }
    // The position in the file is stored, not idx, because a later key with an earlier time shifts
    // the curve's indices.
    if (auto_) smooth.push_back(static_cast<int>(i));
  }
  ctx.where = outer;
  // Smooth tangents once every key is in, so each sees both neighbours.
  if (!smooth.empty()) {
    for (int si : smooth) {
      float t = j[size_t(si)].is_array() ? j[size_t(si)][0].get<float>() : j[size_t(si)]["time"].get<float>();
      for (int i = 0; i < out.length(); ++i)
        if (out[i].time == t) out.SmoothTangents(i);
    }
  }
  // Assigned only now, so a value that is not a list leaves c untouched.
  c = std::move(out);
}

}  // namespace eng
