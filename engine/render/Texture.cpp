/*
 * Makes RGBA8 textures from painter functions, PNG files or bytes given by code, and copies them
 * to OpenGL on demand. Load() looks in one name cache shared by the whole program, then paints or
 * decodes the picture and stores the result, so users of a name share one object until
 * ClearCache(). Both Create() overloads skip the cache and leave the name empty. Pixel edits stay
 * on the CPU until Apply() raises the version, which glTexture() compares with the uploaded one.
 * The Codec at the end saves a cached texture as its name and any other as a live id.
 */
#include "engine/render/Texture.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <epoxy/gl.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>

#include "engine/core/Log.h"
#include "engine/render/LiveAssets.h"
#include "engine/render/QualitySettings.h"
#include "engine/render/Window.h"
#include "engine/res/Resources.h"

namespace eng {

namespace detail {
uint32_t QualityGeneration();  // QualitySettings.cpp
}

// Sets a new Texture's private fields through friendship. It does not check that px holds w * h *
// 4 bytes, so callers must see to that. version_ starts at 1 and uploadedVersion_ at 0, so the
// first glTexture() call with a window uploads.
struct TextureAccess {
  static std::shared_ptr<Texture> Make(std::string name, int w, int h, std::vector<uint8_t> px) {
    auto t = std::make_shared<Texture>();
    t->name_ = std::move(name);
    t->w_ = w;
    t->h_ = h;
    t->rgba_ = std::move(px);
    return t;
  }
};

namespace {

// A null entry marks a name that failed, which is why Load() tests for the key and not for the
// pointer.
std::map<std::string, std::shared_ptr<Texture>, std::less<>>& Cache() {
  static std::map<std::string, std::shared_ptr<Texture>, std::less<>> c;
  return c;
}

// ---- procedural textures ---------------------------------------------------------------------
// Small value noise so ground and bark read as surfaces without any art files. Deterministic:
// the same picture every run.
float Hash(int x, int y, int seed) {
  // Unsigned arithmetic wraps on overflow by definition, and negative coordinates convert cleanly.
  // Only 24 bits are kept at the end because a float holds them exactly, giving 0..1 with both
  // ends possible.
  uint32_t h = static_cast<uint32_t>(x) * 374761393u + static_cast<uint32_t>(y) * 668265263u +
               static_cast<uint32_t>(seed) * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return static_cast<float>((h ^ (h >> 16)) & 0xffffff) / 16777215.f;
}
// Tileable over `period` cells.
float Noise(float x, float y, int period, int seed) {
  int xi = static_cast<int>(std::floor(x)), yi = static_cast<int>(std::floor(y));
  float fx = x - xi, fy = y - yi;
  // Wraps the lattice corners into 0..period-1, negative cells too: with period 4, cell 4 reads
  // cell 0 and cell -1 reads cell 3. This makes the right edge meet the left.
  auto at = [&](int a, int b) { return Hash(((a % period) + period) % period, ((b % period) + period) % period, seed); };
  float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  float a = at(xi, yi) + (at(xi + 1, yi) - at(xi, yi)) * sx;
  float b = at(xi, yi + 1) + (at(xi + 1, yi + 1) - at(xi, yi + 1)) * sx;
  return a + (b - a) * sy;
}
// Three octaves, 0..1, tileable across a texture of `size` pixels.
float Fbm(int px, int py, int size, int cells, int seed) {
  float v = 0, amp = 0.5f, total = 0;
  for (int o = 0; o < 3; ++o) {
    // Each octave doubles the cells and halves the weight; passing c as the period too keeps every
    // octave tileable. With cells = 4 the octaves have 4, 8 and 16 cells, weighted 0.5, 0.25 and
    // 0.125, and dividing by their sum 0.875 brings the result back to 0..1.
    int c = cells << o;
    v += amp * Noise(px * c / static_cast<float>(size), py * c / static_cast<float>(size), c, seed + o);
    total += amp;
    amp *= 0.5f;
  }
  return v / total;
}

using Painter = std::function<Color(int x, int y, int size)>;

// Runs the painter once per texel, row by row. Channels are clamped before the cast, so painters
// may overshoot 0..1; adding 0.5 rounds to nearest, so a channel of 0.5 becomes 127.5 + 0.5 = 128.
std::vector<uint8_t> Paint(int size, const Painter& p) {
  std::vector<uint8_t> px(static_cast<size_t>(size) * size * 4);
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      Color c = p(x, y, size);
      uint8_t* o = &px[(static_cast<size_t>(y) * size + x) * 4];
      o[0] = static_cast<uint8_t>(Mathf::Clamp01(c.r) * 255.f + 0.5f);
      o[1] = static_cast<uint8_t>(Mathf::Clamp01(c.g) * 255.f + 0.5f);
      o[2] = static_cast<uint8_t>(Mathf::Clamp01(c.b) * 255.f + 0.5f);
      o[3] = static_cast<uint8_t>(Mathf::Clamp01(c.a) * 255.f + 0.5f);
    }
  return px;
}

// GLSL-style smoothstep: 0 below e0, 1 above e1.
float Edge(float e0, float e1, float x) {
  float t = Mathf::Clamp01((x - e0) / (e1 - e0));
  return t * t * (3 - 2 * t);
}

// Unclamped: grass passes t from about -0.07 to 1.08, and the overshoot is limited only when
// Paint() clamps the channels.
Color Mix(Color a, Color b, float t) { return Color::LerpUnclamped(a, b, t); }

struct Builtin {
  const char* name;
  int size;
  Painter paint;
};

// Built on first use and kept. It stores painters, not pixels; Load() runs one when its name is
// not in the cache.
const std::vector<Builtin>& Builtins() {
  static const std::vector<Builtin> b = {
      {"white", 4, [](int, int, int) { return Color::white(); }},
      {"black", 4, [](int, int, int) { return Color::black(); }},
      // A flat tangent-space normal map: the default "_BumpMap", bending nothing.
      {"normal", 4, [](int, int, int) { return Color{0.5f, 0.5f, 1.f, 1.f}; }},
      {"checker", 64,
       [](int x, int y, int) { return ((x / 8) + (y / 8)) % 2 ? Color{0.85f, 0.85f, 0.85f, 1} : Color{0.35f, 0.35f, 0.35f, 1}; }},
      {"mud", 128,
       [](int x, int y, int s) {
         float n = Fbm(x, y, s, 4, 11);
         float wet = Fbm(x, y, s, 2, 12) > 0.6f ? 0.75f : 1.f;  // darker wet patches
         return Mix(Color{0.20f, 0.14f, 0.08f, 1}, Color{0.42f, 0.31f, 0.19f, 1}, n) * wet;
       }},
      {"dirt", 128,
       [](int x, int y, int s) {
         float n = Fbm(x, y, s, 8, 21);
         float grit = Hash(x, y, 22) > 0.93f ? 0.15f : 0.f;
         Color c = Mix(Color{0.40f, 0.31f, 0.22f, 1}, Color{0.60f, 0.50f, 0.36f, 1}, n);
         return Color{c.r + grit, c.g + grit, c.b + grit, 1};
       }},
      {"rock", 128,
       [](int x, int y, int s) {
         // Grey stone in layered blocks: broad tone, strata lines and a few dark cracks.
         float n = Fbm(x, y, s, 6, 41), fine = Fbm(x, y, s, 24, 42);
         // Five whole sine periods over the height, so the bands tile; the noise shifts them by up
         // to 6 * 128 / 16 = 48 rows.
         float strata = 0.5f + 0.5f * std::sin((y + 6.f * n * s / 16.f) * 6.2832f * 5.f / s);
         float crack = Hash(x / 3, y, 43) > 0.985f ? -0.12f : 0.f;
         float v = 0.34f + 0.22f * n + 0.08f * fine + 0.05f * strata + crack;
         return Color{v * 1.02f, v, v * 0.95f, 1};
       }},
      {"grass", 128,
       [](int x, int y, int s) {
         float n = Fbm(x, y, s, 8, 31);
         float blade = Hash(x, y, 32) * 0.15f;
         return Mix(Color{0.16f, 0.32f, 0.09f, 1}, Color{0.36f, 0.55f, 0.18f, 1}, n + blade - 0.07f);
       }},
      {"asphalt", 128,
       [](int x, int y, int s) {
         float n = Fbm(x, y, s, 16, 41) * 0.5f + Hash(x, y, 42) * 0.5f;
         return Mix(Color{0.16f, 0.16f, 0.17f, 1}, Color{0.32f, 0.32f, 0.33f, 1}, n);
       }},
      {"bark", 128,
       [](int x, int y, int s) {
         // Vertical furrows: stretched noise along v.
         float n = Noise(x * 16.f / s, y * 2.f / s, 16, 51) * 0.7f + Fbm(x, y, s, 8, 52) * 0.3f;
         return Mix(Color{0.18f, 0.12f, 0.07f, 1}, Color{0.42f, 0.30f, 0.19f, 1}, n);
       }},
      {"leaves", 128,
       [](int x, int y, int s) {
         float n = Fbm(x, y, s, 8, 61);
         float a = n > 0.42f ? 1.f : 0.f;  // cut-out gaps between leaf clumps
         return Color{0.10f + 0.2f * n, 0.28f + 0.3f * n, 0.08f + 0.1f * n, a};
       }},
      {"tyre", 64,
       [](int x, int y, int s) {
         // Tread blocks across u, rubber grain on top.
         bool groove = (x % 16) < 3 || ((y / 8) % 2 == 0 && (x % 16) > 12);
         float g = Hash(x, y, 71) * 0.04f;
         float v = groove ? 0.05f : 0.13f;
         return Color{v + g, v + g, v + g, 1};
       }},
      {"tyre_muddy", 64,
       [](int x, int y, int s) {
         float n = Fbm(x, y, s, 4, 81);
         Color mud = Mix(Color{0.24f, 0.17f, 0.10f, 1}, Color{0.38f, 0.28f, 0.17f, 1}, n);
         bool groove = (x % 16) < 3;
         return groove ? mud * 0.7f : mud;
       }},
      {"raindrop", 64,
       [](int x, int y, int s) {
         // A round drop with a bright rim and a clear middle, alpha falling off at the edge.
         float dx = (x + 0.5f) / s * 2 - 1, dy = (y + 0.5f) / s * 2 - 1;
         float r = std::sqrt(dx * dx + dy * dy);
         // Alpha is 0.25 at the centre and climbs to about 0.65 at r = 0.85, then Edge() takes it
         // down to 0 at r = 1, so the drop has no hard outline.
         float a = r < 1 ? (0.25f + 0.55f * r * r) * (1 - Edge(0.85f, 1.f, r)) : 0.f;
         return Color{0.85f, 0.9f, 1.f, a};
       }},
      {"particle", 32,
       [](int x, int y, int s) {
         float dx = (x + 0.5f) / s * 2 - 1, dy = (y + 0.5f) / s * 2 - 1;
         // The clamp matters in the corners: there r would reach about 1.37, and (1 - r) squared
         // would rise again to about 0.14 and show as a faint square.
         float r = Mathf::Clamp01(std::sqrt(dx * dx + dy * dy));
         return Color{1, 1, 1, (1 - r) * (1 - r)};
       }},
  };
  return b;
}

}  // namespace

const std::vector<std::string>& Texture::BuiltinTextureNames() {
  static std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (auto& b : Builtins()) n.push_back(std::string("builtin:") + b.name);
    return n;
  }();
  return names;
}

// Returns a cached entry even when it is null, so a name cached as failed stays null until
// ClearCache(), even if the file turns up later. The object is shared: SetPixel() on it changes
// the picture for all its users.
std::shared_ptr<Texture> Texture::Load(const std::string& name) {
  auto& cache = Cache();
  if (auto it = cache.find(name); it != cache.end()) return it->second;
  std::shared_ptr<Texture> t;
  if (name.rfind("builtin:", 0) == 0) {
    std::string_view key = std::string_view(name).substr(8);
    for (auto& b : Builtins())
      if (key == b.name) t = TextureAccess::Make(name, b.size, b.size, Paint(b.size, b.paint));
    if (!t) {
      Debug::LogError("texture \"", name, "\": no such built-in texture");
      cache[name] = nullptr;  // said once; draws that name it every frame stay quiet
      return nullptr;
    }
  } else {
    std::string path = Resources::PathOf("textures/" + name + ".png"), why;
    SDL_Surface* raw = Resources::CheckDataFile(path, why) ? IMG_Load(path.c_str()) : nullptr;
    if (!raw && !why.empty()) {
      Debug::LogError("texture \"", name, "\": cannot read ", why);
      cache[name] = nullptr;
      return nullptr;
    }
    if (!raw) {
      Debug::LogError("texture \"", name, "\": cannot read ", path, ": ", IMG_GetError());
      cache[name] = nullptr;
      return nullptr;
    }
    SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_ABGR8888, 0);  // bytes R,G,B,A
    SDL_FreeSurface(raw);
    if (!s) {
      Debug::LogError("texture \"", name, "\": cannot convert ", path, ": ", SDL_GetError());
      return nullptr;
    }
    std::vector<uint8_t> px(static_cast<size_t>(s->w) * s->h * 4);
    SDL_LockSurface(s);
    // Copied row by row because pitch, the bytes from one row to the next, may be larger than w *
    // 4.
    for (int y = 0; y < s->h; ++y)
      std::memcpy(&px[static_cast<size_t>(y) * s->w * 4], static_cast<uint8_t*>(s->pixels) + y * s->pitch, s->w * 4);
    SDL_UnlockSurface(s);
    t = TextureAccess::Make(name, s->w, s->h, std::move(px));
    SDL_FreeSurface(s);
  }
  cache[name] = t;
  return t;
}

std::shared_ptr<Texture> Texture::Create(int w, int h, std::vector<uint8_t> rgba) {
  // The product is taken in size_t, so a large size does not overflow int and match by accident.
  if (w <= 0 || h <= 0 || rgba.size() != static_cast<size_t>(w) * h * 4) {
    Debug::LogError("Texture::Create: ", w, "x", h, " needs ", (w > 0 && h > 0 ? w * h * 4 : 0),
                    " bytes of RGBA, got ", rgba.size());
    return nullptr;
  }
  return TextureAccess::Make("", w, h, std::move(rgba));
}

std::shared_ptr<Texture> Texture::Create(int w, int h, Color fill) {
  if (w <= 0 || h <= 0) return Create(w, h, std::vector<uint8_t>{});
  // Paints a single texel to get the same clamping and rounding as the built-in textures, then
  // repeats its four bytes.
  std::vector<uint8_t> px = Paint(1, [fill](int, int, int) { return fill; });
  std::vector<uint8_t> all(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < all.size(); i += 4) std::memcpy(&all[i], px.data(), 4);
  return Create(w, h, std::move(all));
}

void Texture::ClearCache() { Cache().clear(); }

// The GL name is deleted only in the context that made it. In a later context the same number
// could belong to another texture.
Texture::~Texture() {
  if (gl_ && glGen_ == Window::contextGeneration() && Window::IsOpen()) glDeleteTextures(1, &gl_);
}

Color Texture::GetPixel(int x, int y) const {
  if (w_ <= 0 || h_ <= 0) return Color::clear();
  x = Mathf::Clamp(x, 0, w_ - 1);
  y = Mathf::Clamp(y, 0, h_ - 1);
  const uint8_t* p = &rgba_[(static_cast<size_t>(y) * w_ + x) * 4];
  return {p[0] / 255.f, p[1] / 255.f, p[2] / 255.f, p[3] / 255.f};
}

// Points outside are ignored, where GetPixel() clamps them. The version stays as it was, so call
// Apply() after the last edit; that way many edits cost one upload.
void Texture::SetPixel(int x, int y, Color c) {
  if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
  uint8_t* p = &rgba_[(static_cast<size_t>(y) * w_ + x) * 4];
  p[0] = static_cast<uint8_t>(Mathf::Clamp01(c.r) * 255.f + 0.5f);
  p[1] = static_cast<uint8_t>(Mathf::Clamp01(c.g) * 255.f + 0.5f);
  p[2] = static_cast<uint8_t>(Mathf::Clamp01(c.b) * 255.f + 0.5f);
  p[3] = static_cast<uint8_t>(Mathf::Clamp01(c.a) * 255.f + 0.5f);
}

// Needs the window's context to be current. It leaves the texture bound to the active texture
// unit, and a caller that wants another unit must select it first.
unsigned Texture::glTexture() {
  if (!Window::IsOpen() || w_ <= 0) return 0;
  static uint32_t seenQuality = 0;
  uint32_t gen = Window::contextGeneration();
  if (glGen_ != gen) {  // made in a context that is gone: its name means nothing now
    gl_ = 0;
    // version_ starts at 1, so 0 forces a fresh upload into the new context.
    uploadedVersion_ = 0;
    glGen_ = gen;
  }
  bool fresh = false;
  if (!gl_) {
    glGenTextures(1, &gl_);
    fresh = true;
  }
  glBindTexture(GL_TEXTURE_2D, gl_);
  const QualityLevel& q = QualitySettings::current();
  if (uploadedVersion_ != version_) {
    // Rows are stored without padding. An alignment of 8 left by other code would make GL read a
    // 3-texel row of 12 bytes as 16 and skew the picture.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w_, h_, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba_.data());
    // Built whatever the quality level, since the filter below decides whether they are used.
    glGenerateMipmap(GL_TEXTURE_2D);
    uploadedVersion_ = version_;
    fresh = true;
  }
  if (fresh || seenQuality != detail::QualityGeneration()) {
    GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    GLint minf = !filterLinear ? GL_NEAREST : (q.mipmaps ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minf);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filterLinear ? GL_LINEAR : GL_NEAREST);
    if (epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic"))
      glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, q.anisotropy);
    seenQuality = detail::QualityGeneration();
  }
  return gl_;
}

// The name is written only while the cache holds this very object. After ClearCache() the name
// could load a different one, so the texture is then saved by its live id.
json Codec<std::shared_ptr<Texture>>::Save(const std::shared_ptr<Texture>& v, SaveContext&) {
  if (!v) return nullptr;
  if (!v->name().empty()) {
    auto it = Cache().find(v->name());
    if (it != Cache().end() && it->second == v) return v->name();
  }
  return {{"live", detail::LiveAssets<Texture>::IdOf(v)}};
}

void Codec<std::shared_ptr<Texture>>::Load(std::shared_ptr<Texture>& v, const json& j, LoadContext& ctx) {
  // Reset first, so a failing branch leaves null and not the old texture. A JSON null is a valid
  // empty value, not an error.
  v.reset();
  if (j.is_null()) return;
  if (j.is_string()) {
    v = Texture::Load(j.get<std::string>());
    if (!v) ctx.Error("no texture \"" + j.get<std::string>() + "\"");
  } else if (j.is_object() && j.contains("live")) {
    if (j["live"].is_number_unsigned()) v = detail::LiveAssets<Texture>::Find(j["live"].get<uint64_t>());
    if (!v) ctx.Error("texture " + j.dump() + " no longer exists");
  } else {
    ctx.Error("expected a texture name, got " + JsonKind(j));
  }
}

}  // namespace eng
