/*
 * Draws tyre marks as one mesh of quads whose storage is a fixed ring of sections. A caller passes
 * the index AddSkidMark returned back in as lastIndex to continue a mark, or a negative one to
 * start a new mark. Section k owns quad k, which joins it to the section before it, so adding a
 * section rewrites just four vertices. Positions are in world space, and so is the box that
 * bounds() returns.
 */
#include "engine/render/SkidmarkStrip.h"

#include <cmath>

#include "engine/core/Log.h"

namespace eng {

ENG_REGISTER(SkidmarkStrip) {
  r.base<Renderer>()
      .field("maxMarks", &SkidmarkStrip::maxMarks)
      .field("markWidth", &SkidmarkStrip::markWidth)
      .field("groundOffset", &SkidmarkStrip::groundOffset)
      .field("minDistance", &SkidmarkStrip::minDistance);
}

void SkidmarkStrip::Awake() { EnsureBuffers(); }

void SkidmarkStrip::EnsureBuffers() {
  int n = Mathf::Max(maxMarks, 2);  // a mark joins two sections
  // Cheap when the size is unchanged, so AddSkidMark can call it every time. A changed maxMarks
  // rebuilds the ring and drops all marks.
  if (static_cast<int>(sections_.size()) == n) return;
  sections_.assign(static_cast<size_t>(n), Section{});
  next_ = count_ = 0;
  haveBounds_ = false;
  // Quad k joins section k to its predecessor; unused quads are degenerate (all at the origin).
  std::vector<Vec3> v(static_cast<size_t>(n) * 4), nn(static_cast<size_t>(n) * 4, Vec3::up());
  std::vector<Vec2> uv(static_cast<size_t>(n) * 4);
  std::vector<Color> c(static_cast<size_t>(n) * 4, Color::clear());
  std::vector<int> t(static_cast<size_t>(n) * 6);
  for (int k = 0; k < n; ++k) {
    int b = k * 4;
    uv[b] = {0, 0};
    uv[b + 1] = {1, 0};
    uv[b + 2] = {0, 1};
    uv[b + 3] = {1, 1};
    int* o = &t[static_cast<size_t>(k) * 6];
    // Vertices b and b+1 are the earlier section's left and right, b+2 and b+3 this section's.
    // Quad 1 gets the triangles 4,6,5 and 6,7,5.
    o[0] = b; o[1] = b + 2; o[2] = b + 1; o[3] = b + 2; o[4] = b + 3; o[5] = b + 1;
  }
  mesh_.name = "Skidmarks";
  mesh_.SetVertices(std::move(v));
  mesh_.SetNormals(std::move(nn));
  mesh_.SetUVs(std::move(uv));
  mesh_.SetColors(std::move(c));
  mesh_.SetTriangles(std::move(t));
}

void SkidmarkStrip::ClearMarks() {
  // An empty ring never matches the wanted size of at least 2, which forces EnsureBuffers to
  // rebuild everything.
  sections_.clear();
  EnsureBuffers();
}

int SkidmarkStrip::AddSkidMark(Vec3 pos, Vec3 normal, float intensity, int lastIndex) {
  EnsureBuffers();
  const int n = static_cast<int>(sections_.size());
  // Non-finite positions or a near-zero normal would spoil the vertices and the box. The -1,
  // passed back as lastIndex, starts a new mark.
  if (!std::isfinite(pos.x) || !std::isfinite(pos.y) || !std::isfinite(pos.z) || normal.sqrMagnitude() < 1e-12f) return -1;
  if (lastIndex >= n) lastIndex = -1;
  intensity = Mathf::Clamp01(intensity);
  Vec3 up = normal.normalized();
  // Too close to the last section: nothing is written, and the caller keeps its index to continue
  // from.
  if (lastIndex >= 0 && (pos - sections_[static_cast<size_t>(lastIndex)].pos).sqrMagnitude() < minDistance * minDistance)
    return lastIndex;

  int index = next_;
  // With 4 sections, index 3 is followed by 0, so the oldest section is overwritten first.
  next_ = (next_ + 1) % n;
  count_ = Mathf::Min(count_ + 1, n);
  Section& s = sections_[static_cast<size_t>(index)];
  s.pos = pos + up * groundOffset;
  s.normal = up;
  s.intensity = intensity;
  s.last = lastIndex;

  auto& v = mesh_.EditVertices();
  auto& col = mesh_.EditColors();
  auto& nn = mesh_.EditNormals();
  const int b = index * 4;
  if (lastIndex < 0) {
    // A new mark starts here: nothing to join yet, so its quad stays empty.
    s.left = s.right = s.pos;
    for (int i = 0; i < 4; ++i) {
      v[static_cast<size_t>(b + i)] = s.pos;
      col[static_cast<size_t>(b + i)] = Color::clear();
    }
  } else {
    Section& last = sections_[static_cast<size_t>(lastIndex)];
    Vec3 dir = s.pos - last.pos;
    // Perpendicular to both travel and the surface normal, half the width long: a markWidth of 0.3
    // puts the edges 0.15 either side of the centre.
    Vec3 across = Vec3::Cross(dir, up).normalized() * (markWidth * 0.5f);
    s.left = s.pos + across;
    s.right = s.pos - across;
    if (last.last < 0) {  // the first section had no direction: give it this one
      last.left = last.pos + across;
      last.right = last.pos - across;
    }
    v[static_cast<size_t>(b)] = last.left;
    v[static_cast<size_t>(b + 1)] = last.right;
    v[static_cast<size_t>(b + 2)] = s.left;
    v[static_cast<size_t>(b + 3)] = s.right;
    // Alpha carries the intensity, so the mark blends from the last section's strength to this
    // one's along the quad.
    Color a{1, 1, 1, last.intensity}, c{1, 1, 1, intensity};
    col[static_cast<size_t>(b)] = a;
    col[static_cast<size_t>(b + 1)] = a;
    col[static_cast<size_t>(b + 2)] = c;
    col[static_cast<size_t>(b + 3)] = c;
    for (int i = 0; i < 4; ++i) nn[static_cast<size_t>(b + i)] = up;
  }
  // The ring only grows the box (old marks may be overwritten, a slightly big box is harmless).
  Bounds sb = Bounds::FromMinMax(Vec3::Min(s.left, s.right), Vec3::Max(s.left, s.right));
  if (!haveBounds_) worldBounds_ = sb;
  else worldBounds_.Encapsulate(sb);
  haveBounds_ = true;
  mesh_.MarkModified();
  return index;
}

Bounds SkidmarkStrip::bounds() const {
  // Before the first section there is no box, so an empty one at the object's position stands in.
  if (!haveBounds_) return {transform()->position(), {}};
  return worldBounds_;
}

}  // namespace eng
