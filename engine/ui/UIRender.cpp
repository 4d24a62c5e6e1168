/*
 * Draws the UI with OpenGL, one canvas after another in sorted order. For each canvas Draw picks a
 * projection, Walk descends the hierarchy, the Emit functions append coloured triangles through
 * Quad, Tri and Push, and Flush uploads them and issues the draw calls. Push stamps the current
 * clip_ on its batches, so clip_ must be set before anything is emitted. Submission order is
 * painting order: parents come before their children and later siblings cover earlier ones.
 * EnsureGl must succeed first, and it rebuilds the GL objects whenever the window's context
 * generation changes.
 */
#include <epoxy/gl.h>

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/Texture.h"
#include "engine/render/Window.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Focus.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextLayout.h"
#include "engine/ui/UIRenderer.h"

namespace eng {

namespace {
// Compile puts the window's shader prologue in front of this source. The three locations must
// match the attribute setup in EnsureGl. Positions arrive in world space, so uMvp holds no object
// transform.
const char* kVs = R"(layout(location = 0) in vec3 aPos;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aCol;
uniform mat4 uMvp;
out vec2 vUv;
out vec4 vCol;
void main() {
  vUv = aUv;
  vCol = aCol;
  gl_Position = uMvp * vec4(aPos, 1.0);
}
)";
// Multiplying by the vertex colour lets one program serve pictures, text and plain shapes; the
// last use a white texture.
const char* kFs = R"(in vec2 vUv;
in vec4 vCol;
uniform sampler2D uTex;
out vec4 fragColor;
void main() { fragColor = texture(uTex, vUv) * vCol; }
)";

// Returns 0 on failure, which GL never uses as a shader name, so callers can test the result
// directly.
unsigned Compile(GLenum kind, const char* src) {
  unsigned s = glCreateShader(kind);
  const char* parts[2] = {Window::shaderPrologue(), src};
  glShaderSource(s, 2, parts, nullptr);
  glCompileShader(s);
  int ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024];
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    Debug::LogError("ui: shader does not compile: ", log);
    glDeleteShader(s);
    return 0;
  }
  return s;
}

unsigned g_sampler = 0;

float Clamp01(float v) { return v < 0.f ? 0.f : (v > 1.f ? 1.f : v); }

// Texture coordinates: the picture's top row is v = 0. Rect positions map linearly.
Vec2 UvAt(const Rect& r, Vec2 p) {
  // A rect without width or height gives 0 instead of dividing by zero. In a 100 x 50 rect at the
  // origin, the point (25, 50) maps to u 0.25, v 0.
  float u = r.width != 0.f ? (p.x - r.xMin()) / r.width : 0.f;
  float vUp = r.height != 0.f ? (p.y - r.yMin()) / r.height : 0.f;
  return {u, 1.f - vUp};
}

// Where a ray from c at angle a (degrees) leaves the rect.
Vec2 Boundary(const Rect& r, Vec2 c, float a) {
  float rad = a * Mathf::Deg2Rad;
  float dx = std::cos(rad), dy = std::sin(rad);
  // t becomes the distance to the nearest side in the ray's direction; components near zero are
  // skipped as they would divide by almost nothing. From the centre of a 100 wide square, angle 0
  // gives t = 50.
  float t = 1e30f;
  if (dx > 1e-6f) t = std::min(t, (r.xMax() - c.x) / dx);
  if (dx < -1e-6f) t = std::min(t, (r.xMin() - c.x) / dx);
  if (dy > 1e-6f) t = std::min(t, (r.yMax() - c.y) / dy);
  if (dy < -1e-6f) t = std::min(t, (r.yMin() - c.y) / dy);
  // With no side ahead the result is c itself, which makes the triangle collapse instead of
  // stretching far away.
  if (t > 1e29f || t < 0.f) t = 0.f;
  return {c.x + dx * t, c.y + dy * t};
}
}  // namespace

UISystem::Renderer::Renderer() {
  verts_.reserve(4096);
  batches_.reserve(256);
}

UISystem::Renderer::~Renderer() = default;  // GL objects go with the context

bool UISystem::Renderer::EnsureGl() {
  if (contextGen_ == Window::contextGeneration() && program_) return true;
  if (contextGen_ == Window::contextGeneration() && failed_) return false;
  // A new context: objects of an older one are gone with it.
  contextGen_ = Window::contextGeneration();
  // Set in advance so that each early return below leaves it set. Building is then tried once per
  // context rather than on each frame.
  failed_ = true;
  // The old names are forgotten, not deleted: in the new context the same numbers could belong to
  // other objects.
  program_ = vao_ = vbo_ = 0;
  // Makes the next Flush allocate storage for the new buffer.
  vboBytes_ = 0;
  unsigned vs = Compile(GL_VERTEX_SHADER, kVs), fs = Compile(GL_FRAGMENT_SHADER, kFs);
  if (!vs || !fs) return false;
  unsigned p = glCreateProgram();
  glAttachShader(p, vs);
  glAttachShader(p, fs);
  glLinkProgram(p);
  // GL keeps attached shaders alive until the program goes, so they can be released here whether
  // or not linking worked.
  glDeleteShader(vs);
  glDeleteShader(fs);
  int ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    Debug::LogError("ui: shader program does not link");
    glDeleteProgram(p);
    return false;
  }
  program_ = p;
  uMvp_ = glGetUniformLocation(p, "uMvp");
  uTex_ = glGetUniformLocation(p, "uTex");
  glGenVertexArrays(1, &vao_);
  glGenBuffers(1, &vbo_);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  glEnableVertexAttribArray(0);
  // A Vertex is nine floats: position at byte 0, texture coordinates at 12, colour at 20. Changing
  // Vertex means changing these offsets and the inputs of kVs.
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(0));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(3 * sizeof(float)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(5 * sizeof(float)));
  glBindVertexArray(0);
  // UI pictures are clamped at their edges whatever the texture says for 3D use.
  glGenSamplers(1, &g_sampler);
  glSamplerParameteri(g_sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(g_sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glSamplerParameteri(g_sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glSamplerParameteri(g_sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  if (!white_) white_ = Texture::Create(1, 1, Color::white());
  failed_ = false;
  return true;
}

void UISystem::Renderer::Push(unsigned tex, const Vertex* v, int n) {
  // A batch grows while texture and clip stay the same. Only neighbours are joined, because
  // joining across other batches would change what covers what: image A, a text, then image A
  // again make three batches.
  if (batches_.empty() || batches_.back().tex != tex || batches_.back().clip.on != clip_.on ||
      (clip_.on && (batches_.back().clip.x != clip_.x || batches_.back().clip.y != clip_.y ||
                    batches_.back().clip.w != clip_.w || batches_.back().clip.h != clip_.h)))
    batches_.push_back({tex, static_cast<int>(verts_.size()), 0, clip_});
  verts_.insert(verts_.end(), v, v + n);
  batches_.back().count += n;
}

void UISystem::Renderer::Quad(unsigned tex, const Mat4& m, Vec2 p0, Vec2 p1, Vec2 uv0, Vec2 uv1, Color c) {
  // Corners are transformed here rather than in the shader, so quads of differently placed objects
  // can share a draw call. The triangles are a-b-d and a-d-e, with uv0 at p0 and uv1 at p1.
  Vec3 a = m.MultiplyPoint3x4({p0.x, p0.y, 0}), b = m.MultiplyPoint3x4({p1.x, p0.y, 0});
  Vec3 d = m.MultiplyPoint3x4({p1.x, p1.y, 0}), e = m.MultiplyPoint3x4({p0.x, p1.y, 0});
  Vertex v[6] = {
      {a.x, a.y, a.z, uv0.x, uv0.y, c.r, c.g, c.b, c.a}, {b.x, b.y, b.z, uv1.x, uv0.y, c.r, c.g, c.b, c.a},
      {d.x, d.y, d.z, uv1.x, uv1.y, c.r, c.g, c.b, c.a}, {a.x, a.y, a.z, uv0.x, uv0.y, c.r, c.g, c.b, c.a},
      {d.x, d.y, d.z, uv1.x, uv1.y, c.r, c.g, c.b, c.a}, {e.x, e.y, e.z, uv0.x, uv1.y, c.r, c.g, c.b, c.a},
  };
  Push(tex, v, 6);
}

void UISystem::Renderer::Tri(unsigned tex, const Mat4& m, const Vec2 p[3], const Vec2 uv[3], Color c) {
  Vertex v[3];
  for (int i = 0; i < 3; ++i) {
    Vec3 w = m.MultiplyPoint3x4({p[i].x, p[i].y, 0});
    v[i] = {w.x, w.y, w.z, uv[i].x, uv[i].y, c.r, c.g, c.b, c.a};
  }
  Push(tex, v, 3);
}

void UISystem::Renderer::EmitImage(const Image& img, const Mat4& m, Color c) {
  Texture* sprite = img.sprite.get();
  unsigned tex = sprite ? sprite->glTexture() : 0;
  // Without a usable sprite the image becomes a plain rectangle in its own colour.
  if (!tex) tex = white_->glTexture();
  Rect r = img.rectTransform()->rect();
  if (img.preserveAspect && sprite && sprite->width() > 0 && sprite->height() > 0 && r.width > 0 && r.height > 0) {
    // Fit the picture inside the rect, centred.
    float aspect = static_cast<float>(sprite->width()) / static_cast<float>(sprite->height());
    Vec2 ctr = r.center();
    float w = r.width, h = r.height;
    // A square sprite in a 200 x 100 rect has aspect 1 against 2, so the width shrinks to 100 and
    // 50 units stay free on each side.
    if (w / h > aspect) w = h * aspect;
    else h = w / aspect;
    r = Rect{ctr.x - w * 0.5f, ctr.y - h * 0.5f, w, h};
  }
  if (img.type != Image::Type::Filled) {
    // The bottom edge gets v = 1, because v = 0 is the picture's top row.
    Quad(tex, m, r.min(), r.max(), {0, 1}, {1, 0}, c);
    return;
  }
  const float f = Clamp01(img.fillAmount.raw());
  if (f <= 0.f) return;
  switch (img.fillMethod) {
    case Image::FillMethod::Horizontal: {
      // Origin 1 fills from the right: at 0.25 a rect from 0 to 100 shows x 75 to 100 with u 0.75
      // to 1. Coordinates come from the full rect, so the picture is uncovered, not squeezed.
      float x0 = r.xMin(), x1 = r.xMax(), w = r.width * f;
      if (img.fillOrigin == 1) x0 = x1 - w;
      else x1 = x0 + w;
      Quad(tex, m, {x0, r.yMin()}, {x1, r.yMax()}, UvAt(r, {x0, r.yMin()}), UvAt(r, {x1, r.yMax()}), c);
      return;
    }
    case Image::FillMethod::Vertical: {
      // Origin 1 fills downwards from the top edge, other values upwards from the bottom.
      float y0 = r.yMin(), y1 = r.yMax(), h = r.height * f;
      if (img.fillOrigin == 1) y0 = y1 - h;
      else y1 = y0 + h;
      Quad(tex, m, {r.xMin(), y0}, {r.xMax(), y1}, UvAt(r, {r.xMin(), y0}), UvAt(r, {r.xMax(), y1}), c);
      return;
    }
    default:
      break;
  }
  // Radial fills: a fan from a centre point; angles in degrees counter-clockwise from +X, a
  // clockwise fill sweeps with decreasing angle.
  Vec2 centre;
  // startCw is the angle where a clockwise fill begins, and range is what a full fill covers.
  float startCw = 0.f, range = 360.f;
  const int o = img.fillOrigin & 3;
  if (img.fillMethod == Image::FillMethod::Radial90) {
    range = 90.f;
    const Vec2 corners[4] = {r.min(), {r.xMin(), r.yMax()}, r.max(), {r.xMax(), r.yMin()}};
    // Entries pair with corners above. From the bottom-left corner a clockwise fill starts
    // pointing up at 90 degrees and ends pointing right at 0, which stays inside the rect.
    const float starts[4] = {90.f, 0.f, -90.f, 180.f};
    centre = corners[o];
    startCw = starts[o];
  } else if (img.fillMethod == Image::FillMethod::Radial180) {
    range = 180.f;
    const Vec2 mids[4] = {{r.center().x, r.yMin()}, {r.xMin(), r.center().y}, {r.center().x, r.yMax()}, {r.xMax(), r.center().y}};
    // From the middle of the bottom edge the sweep runs from 180 (left) over the top to 0 (right).
    const float starts[4] = {180.f, 90.f, 0.f, -90.f};
    centre = mids[o];
    startCw = starts[o];
  } else {
    // Radial360 origins: bottom, right, top, left.
    const float starts[4] = {-90.f, 0.f, 90.f, 180.f};
    centre = r.center();
    startCw = starts[o];
  }
  const float dir = img.fillClockwise ? -1.f : 1.f;
  // A counter-clockwise fill begins at the other end of the range. For the bottom-left quarter at
  // half fill, clockwise covers 90 down to 45 and counter-clockwise 0 up to 45.
  const float start = img.fillClockwise ? startCw : startCw - range;
  const float sweep = range * f;
  // Break the fan at every rect corner it passes so each triangle's outer edge lies on one side.
  float cuts[8];
  // At most six entries are used: the start, four corners and the end.
  int nc = 0;
  cuts[nc++] = 0.f;
  const Vec2 rc[4] = {r.min(), {r.xMin(), r.yMax()}, r.max(), {r.xMax(), r.yMin()}};
  for (const Vec2& k : rc) {
    Vec2 d = k - centre;
    // In a quarter fill one corner is the centre itself and has no direction.
    if (d.sqrMagnitude() < 1e-8f) continue;
    float a = std::atan2(d.y, d.x) * Mathf::Rad2Deg;
    // Turns the corner's angle into degrees travelled from the start. For a clockwise full circle
    // from -90, a square's bottom-left corner at -135 lies at 45. fmod keeps the sign of its
    // input, hence the added turn below.
    float u = std::fmod((a - start) * dir, 360.f);
    if (u < 0.f) u += 360.f;
    // Corners practically at either end are left out, as they would add triangles of no visible
    // width.
    if (u > 1e-4f && u < sweep - 1e-4f) cuts[nc++] = u;
  }
  cuts[nc++] = sweep;
  // Corners were added in rect order, not sweep order; the fan needs rising angles to cover each
  // part once.
  for (int i = 1; i < nc; ++i)  // a handful of angles
    for (int j = i; j > 0 && cuts[j - 1] > cuts[j]; --j) std::swap(cuts[j - 1], cuts[j]);
  const Vec2 cuv = UvAt(r, centre);
  for (int i = 0; i + 1 < nc; ++i) {
    Vec2 a = Boundary(r, centre, start + dir * cuts[i]);
    Vec2 b = Boundary(r, centre, start + dir * cuts[i + 1]);
    const Vec2 p[3] = {centre, a, b};
    const Vec2 uv[3] = {cuv, UvAt(r, a), UvAt(r, b)};
    Tri(tex, m, p, uv, c);
  }
}

void UISystem::Renderer::EmitRaw(const RawImage& img, const Mat4& m, Color c) {
  unsigned tex = img.texture ? img.texture->glTexture() : 0;
  if (!tex) tex = white_->glTexture();
  Rect r = img.rectTransform()->rect();
  const Rect& uv = img.uvRect;  // v measured up from the bottom of the picture
  // uvRect counts v upwards and the texture downwards, so both ends are flipped. With y 0 and
  // height 0.5 the bottom edge gets v 1 and the top edge 0.5, showing the picture's lower half.
  Quad(tex, m, r.min(), r.max(), {uv.x, 1.f - uv.y}, {uv.x + uv.width, 1.f - (uv.y + uv.height)}, c);
}

void UISystem::Renderer::EmitText(const Text& t, const Mat4& m, Color c, UISystem::Stats&) {
  float rs = TextRasterScale(t);
  // Layout comes first because rasterising reads its lines; both use the same rs, which is also
  // the divisor that returns the block to canvas units below.
  UpdateTextLayout(t, rs);
  RasteriseText(t);
  Text::Cache& k = *t.cache();
  if (!k.texture || k.blockWidth <= 0) return;
  unsigned tex = k.texture->glTexture();
  if (!tex) return;
  Rect r = t.rectTransform()->rect();
  const int a = static_cast<int>(t.alignment);
  // The anchor number splits into column and row: LowerCenter (7) gives hf 0.5 and vf 1, so the
  // block is centred and rests on the bottom edge.
  const float hf = (a % 3) * 0.5f, vf = (a / 3) * 0.5f;
  const float bw = static_cast<float>(k.blockWidth) / rs, bh = static_cast<float>(k.blockHeight) / rs;
  // Pixel-align screen text so glyphs stay sharp.
  float x0 = r.xMin() + (r.width - bw) * hf;
  float top = r.yMax() - (r.height - bh) * vf;
  x0 = std::floor(x0 + 0.5f);
  top = std::floor(top + 0.5f);
  Quad(tex, m, {x0, top - bh}, {x0 + bw, top}, {0, 1}, {1, 0}, c);
}

// Visits an object, then its children. Alpha and clip are passed by value, so what a group or mask
// changes reaches its descendants but not its siblings.
void UISystem::Renderer::Walk(Transform* t, float alpha, Clip clip, Canvas* canvas, const Mat4& toClip,
                              UISystem::Stats& stats) {
  GameObject* go = t->gameObject();
  if (!go->activeInHierarchy()) return;
  if (auto* g = go->GetComponent<CanvasGroup>(); g && g->enabled()) {
    // Nested groups multiply: 0.5 inside 0.5 draws at 0.25. A group that ignores its parents
    // starts again from its own alpha.
    alpha = g->ignoreParentGroups ? g->alpha : alpha * g->alpha;
    if (alpha <= 0.f) return;
  }
  auto* rt = eng::detail::ComponentAs<RectTransform>(t);
  Mask* mask = go->GetComponent<Mask>();
  if (mask && !mask->enabled()) mask = nullptr;
  RectMask2D* rmask = go->GetComponent<RectMask2D>();
  if (rmask && !rmask->enabled()) rmask = nullptr;

  // Kept apart from clip because the masking object's own graphics are drawn with the clip it
  // inherited.
  Clip childClip = clip;
  if (rt && (mask || rmask)) {
    // Children are clipped to this rect's box on the screen.
    Vec3 wc[4];
    rt->GetWorldCorners(wc);
    float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
    const float W = static_cast<float>(Window::width()), H = static_cast<float>(Window::height());
    for (const Vec3& p : wc) {
      Vec4 h = toClip * Vec4{p.x, p.y, p.z, 1.f};
      // Corners at or behind the camera are skipped, since dividing by such a w would mirror them
      // or blow them up.
      if (h.w <= 1e-6f) continue;
      // Maps -1..1 to window pixels with y upwards, as glScissor expects: 0.5 in an 800 wide
      // window becomes 600.
      float sx = (h.x / h.w * 0.5f + 0.5f) * W, sy = (h.y / h.w * 0.5f + 0.5f) * H;
      x0 = std::min(x0, sx), y0 = std::min(y0, sy), x1 = std::max(x1, sx), y1 = std::max(y1, sy);
    }
    if (x0 > x1) x0 = x1 = y0 = y1 = 0.f;  // all behind the camera: clip everything
    Clip c{true, static_cast<int>(std::floor(x0)), static_cast<int>(std::floor(y0)), 0, 0};
    // Low edges round down and high edges up, so partly covered pixels stay visible: 10.4 to 20.2
    // becomes x 10, width 11.
    c.w = std::max(0, static_cast<int>(std::ceil(x1)) - c.x);
    c.h = std::max(0, static_cast<int>(std::ceil(y1)) - c.y);
    if (clip.on) {
      // Nested masks narrow each other: 0..100 and 60..200 leave 60..100. Boxes that do not meet
      // give size 0, which hides the children.
      int nx = std::max(c.x, clip.x), ny = std::max(c.y, clip.y);
      int nx1 = std::min(c.x + c.w, clip.x + clip.w), ny1 = std::min(c.y + c.h, clip.y + clip.h);
      c = Clip{true, nx, ny, std::max(0, nx1 - nx), std::max(0, ny1 - ny)};
    }
    childClip = c;
  }

  // A mask with its graphic hidden skips its own drawing but still clips its children. The Emit
  // functions read the rect, so an object without one draws nothing itself.
  const bool drawOwn = rt && !(mask && !mask->showMaskGraphic);
  if (drawOwn) {
    clip_ = clip;
    Mat4 m = t->localToWorldMatrix();
    for (const auto& comp : go->components()) {
      auto* g = eng::detail::ComponentAs<Graphic>(comp.get());
      if (!g || !g->isActiveAndEnabled()) continue;
      Color col = g->color * g->stateTint();
      // Clamped because the tint can push a channel out of range; the groups' alpha affects
      // opacity alone.
      col = {Clamp01(col.r), Clamp01(col.g), Clamp01(col.b), Clamp01(col.a * alpha)};
      if (col.a <= 0.f) continue;  // nothing to see (it still takes the pointer)
      ++stats.graphics;
      if (auto* im = eng::detail::ComponentAs<Image>(g)) EmitImage(*im, m, col);
      else if (auto* raw = eng::detail::ComponentAs<RawImage>(g)) EmitRaw(*raw, m, col);
      else if (auto* tx = eng::detail::ComponentAs<Text>(g)) EmitText(*tx, m, col, stats);
    }
  }
  for (Transform* ch : t->children()) Walk(ch, alpha, childClip, canvas, toClip, stats);
}

void UISystem::Renderer::Flush(const Mat4& mvp, bool depthTest, UISystem::Stats& stats) {
  if (verts_.empty()) return;
  glUseProgram(program_);
  glUniformMatrix4fv(uMvp_, 1, GL_FALSE, mvp.data());
  glUniform1i(uTex_, 0);
  glBindVertexArray(vao_);
  glBindBuffer(GL_ARRAY_BUFFER, vbo_);
  const size_t bytes = verts_.size() * sizeof(Vertex);
  if (bytes > vboBytes_) {
    // At least doubles, so slow growth does not reallocate each time: from 1000 bytes, a need of
    // 1200 gives 2000, while 5000 gives 5000.
    vboBytes_ = std::max(bytes, vboBytes_ * 2);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vboBytes_), nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(bytes), verts_.data());
  // Canvases in the world can be hidden by nearer scene geometry; screen canvases ignore depth.
  if (depthTest) glEnable(GL_DEPTH_TEST);
  else glDisable(GL_DEPTH_TEST);
  glActiveTexture(GL_TEXTURE0);
  glBindSampler(0, g_sampler);
  for (const Batch& b : batches_) {
    if (b.count <= 0) continue;
    // Scissoring is switched both ways for each batch, since the previous one may have left it on
    // with another box.
    if (b.clip.on) {
      glEnable(GL_SCISSOR_TEST);
      glScissor(b.clip.x, b.clip.y, b.clip.w, b.clip.h);
    } else {
      glDisable(GL_SCISSOR_TEST);
    }
    glBindTexture(GL_TEXTURE_2D, b.tex);
    glDrawArrays(GL_TRIANGLES, b.first, b.count);
    ++stats.drawCalls;
  }
}

namespace {
// A transform counts as being under itself, so a control on the canvas object is found too.
bool Under(Transform* t, Transform* root) {
  for (; t; t = t->parent())
    if (t == root) return true;
  return false;
}
}  // namespace

// The keyboard focus (engine/ui/Focus.h): a yellow frame just outside the focused control, drawn
// over its canvas.
void UISystem::Renderer::EmitFocusRing(Canvas* canvas) {
  Selectable* s = UIFocus::Focused();
  auto* rt = s ? dynamic_cast<RectTransform*>(s->transform()) : nullptr;
  // Limits the ring to the canvas that holds the focused control.
  if (!rt || !s->gameObject()->activeInHierarchy() || !Under(rt, canvas->transform())) return;
  Vec3 w[4];
  rt->GetWorldCorners(w);
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  // Takes the upright box around the corners, so a rotated control gets an unrotated frame. These
  // world units are pixels, because Draw calls this for screen-space canvases.
  for (const Vec3& p : w) x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
  const float gap = 3.f, t = 4.f;  // pixels
  // A control spanning x 100 to 200 has the frame's inner edges at 97 and 203 and its outer edges
  // at 93 and 207.
  x0 -= gap, y0 -= gap, x1 += gap, y1 += gap;
  const Color ring{1.f, 0.85f, 0.1f, 1.f};
  const unsigned tex = white_->glTexture();
  const Mat4 id = Mat4::Identity();
  // Clears the clip left by Walk, so a mask around the control does not cut the frame.
  clip_ = Clip{};
  // The top and bottom bars include the corners and the side bars fit between them, so no area is
  // drawn twice.
  Quad(tex, id, {x0 - t, y1}, {x1 + t, y1 + t}, {0, 0}, {1, 1}, ring);
  Quad(tex, id, {x0 - t, y0 - t}, {x1 + t, y0}, {0, 0}, {1, 1}, ring);
  Quad(tex, id, {x0 - t, y0}, {x0, y1}, {0, 0}, {1, 1}, ring);
  Quad(tex, id, {x1, y0}, {x1 + t, y1}, {0, 0}, {1, 1}, ring);
}

void UISystem::Renderer::Draw(UISystem& sys, UISystem::Stats& stats) {
  if (!EnsureGl()) return;
  const int W = Window::width(), H = Window::height();
  if (W <= 0 || H <= 0) return;
  glViewport(0, 0, W, H);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  // Alpha uses its own factors so the target's opacity adds up properly: 0.5 over an opaque pixel
  // stays 0.5 + 0.5 = 1, where the colour factors would give 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // Graphics of a canvas often share one plane; writing depth would let earlier ones block later
  // ones.
  glDepthMask(GL_FALSE);
  const std::vector<Canvas*>& canvases = sys.SortedCanvases();
  for (size_t i = 0; i < canvases.size(); ++i) {
    Canvas* c = canvases[i];
    Mat4 mvp;
    if (c->isScreenSpace()) {
      // World units of a screen-space canvas are screen pixels.
      mvp = Mat4::Ortho(0.f, static_cast<float>(Canvas::ScreenWidth()), 0.f,
                        static_cast<float>(Canvas::ScreenHeight()), -1e5f, 1e5f);
    } else {
      Camera* cam = c->worldCamera.get() ? c->worldCamera.get() : Camera::main();
      // A world canvas with neither its own nor a main camera has no projection, so it is skipped.
      if (!cam) continue;
      mvp = cam->viewProjection();
    }
    // Emptied per canvas because each flush has its own matrix and depth setting.
    verts_.clear();
    batches_.clear();
    Walk(c->transform(), 1.f, Clip{}, c, mvp, stats);
    if (c->isScreenSpace()) EmitFocusRing(c);
    Flush(mvp, !c->isScreenSpace(), stats);
  }
  // Sets fixed values for what draws next rather than restoring earlier ones. The depth mask
  // matters most: while it is off, clearing the depth buffer has no effect.
  glDisable(GL_SCISSOR_TEST);
  glBindSampler(0, 0);
  glBindVertexArray(0);
  glUseProgram(0);
  glDepthMask(GL_TRUE);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
}

}  // namespace eng
