#pragma once
// A font by name, opened through SDL2_ttf at each size it is asked for.
//   "" or "DejaVuSans"       DejaVu Sans (the default for every text), data/fonts/DejaVuSans.ttf
//   "DejaVuSans-Bold", ...   the other DejaVu faces the game ships in data/fonts/
//   "fonts/Offroad"          data/fonts/Offroad.ttf (or .otf) in the game's data folder
// The fonts travel with the data (the phone and browser builds have no system fonts to find).
// A font that cannot be opened logs once and draws with the default font instead.
#include <map>
#include <memory>
#include <string>

#include "engine/core/TypeRegistry.h"

typedef struct _TTF_Font TTF_Font;

namespace eng {

class Font {
 public:
  explicit Font(std::string name) : name_(std::move(name)) {}
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Shared instance per name.
  static std::shared_ptr<Font> Load(const std::string& name);
  static std::shared_ptr<Font> Default();

  const std::string& name() const { return name_; }
  // The opened face at a pixel size; null when neither this font nor the default can be opened
  // (no SDL2_ttf, no font files): texts then measure and draw as nothing.
  TTF_Font* Face(int pixelSize, int style);
  // File the name resolves to ("" when none found).
  std::string ResolvePath() const;

 private:
  std::string name_;
  std::map<int, TTF_Font*> faces_;  // key: size * 4 + style
  bool reported_ = false;
};

template <> struct Codec<std::shared_ptr<Font>> {
  static json Save(const std::shared_ptr<Font>& f, SaveContext&) {
    return f ? json(f->name()) : json(nullptr);
  }
  static void Load(std::shared_ptr<Font>& f, const json& j, LoadContext& ctx);
  static std::string Name() { return "font"; }
};

}  // namespace eng

// Also reachable as eng::ui::Name.
namespace eng::ui {
using eng::Font;
}  // namespace eng::ui
