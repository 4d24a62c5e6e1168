#pragma once
// RGBA8 textures. Pixels live on the CPU side (width/height/pixels work headless); the GL copy is
// made lazily the first time a draw needs it and remade when the pixels change.
// Names: "builtin:<name>" are procedural (see BuiltinTextureNames()); anything else is
// data/textures/<name>.png read through SDL2_image.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/TypeRegistry.h"
#include "engine/math/Color.h"

namespace eng {

class Texture {
 public:
  // Cached by name; null with a log line when the file is missing or unreadable.
  static std::shared_ptr<Texture> Load(const std::string& name);
  // rgba holds w * h * 4 bytes, top row first; a wrong size gives null and a log line.
  static std::shared_ptr<Texture> Create(int w, int h, std::vector<uint8_t> rgba);
  static std::shared_ptr<Texture> Create(int w, int h, Color fill);
  static const std::vector<std::string>& BuiltinTextureNames();
  static void ClearCache();

  Texture() = default;
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  int width() const { return w_; }
  int height() const { return h_; }
  const std::string& name() const { return name_; }  // empty for textures made in code
  const std::vector<uint8_t>& pixels() const { return rgba_; }
  // Texel at (x, y), y from the top; clamped to the edges.
  Color GetPixel(int x, int y) const;
  void SetPixel(int x, int y, Color c);
  // Marks the pixels changed (after SetPixel calls): the GL copy is remade before the next draw.
  void Apply() { ++version_; }

  // Sampling: repeat (tiling ground, tyres) or clamp (UI images).
  bool repeat = true;
  bool filterLinear = true;

  // ---- GL side (render and UI code) ------------------------------------------------------------
  // Uploads if needed and returns the GL texture name; 0 without a window.
  unsigned glTexture();

 private:
  std::string name_;
  int w_ = 0, h_ = 0;
  std::vector<uint8_t> rgba_;
  uint32_t version_ = 1;
  uint32_t uploadedVersion_ = 0;
  uint32_t glGen_ = 0;
  unsigned gl_ = 0;
  friend struct TextureAccess;
};

// Scene files name textures by string: "builtin:mud" or "ui/arrow" (data/textures/ui/arrow.png).
// A texture made in code is saved as {"live": n} so a copied component keeps the same one.
template <> struct Codec<std::shared_ptr<Texture>> {
  static json Save(const std::shared_ptr<Texture>& v, SaveContext& ctx);
  static void Load(std::shared_ptr<Texture>& v, const json& j, LoadContext& ctx);
  static std::string Name() { return "Texture"; }
};

}  // namespace eng
