/*
 * Turns a font name into opened SDL2_ttf faces, one per pixel size and style. Load shares one Font
 * per name, and nothing is opened until Face is first asked for a size; Face then resolves the
 * path, opens the file and keeps the result. A font that fails passes the request to the default
 * font, which returns null if it fails too.
 */
#include "engine/ui/Font.h"

#include <SDL2/SDL_ttf.h>

#include <filesystem>
#include <unordered_map>

#include "engine/core/Log.h"
#include "engine/res/Resources.h"

namespace eng {

namespace {
constexpr const char* kDejaVuDir = "/usr/share/fonts/truetype/dejavu/";
constexpr const char* kDefaultName = "DejaVuSans";

bool EnsureTtf() {
  // The static initializer runs once, so a failed start is logged once and not tried again.
  static bool ok = [] {
    if (TTF_WasInit() || TTF_Init() == 0) return true;
    Debug::LogError("text: SDL2_ttf could not start (", TTF_GetError(), "); texts draw as nothing");
    return false;
  }();
  return ok;
}

// Weak entries let a font close when its last user lets go; a later Load of that name makes a new
// one.
std::unordered_map<std::string, std::weak_ptr<Font>>& Cache() {
  static auto* m = new std::unordered_map<std::string, std::weak_ptr<Font>>();  // lives to exit
  return *m;
}

bool IsFile(const std::string& p) {
  std::error_code ec;
  if (p.empty() || !std::filesystem::exists(p, ec)) return false;
  std::string why;
  if (Resources::CheckDataFile(p, why)) return true;
  Debug::LogError("text: font ", why);
  return false;
}
}  // namespace

Font::~Font() {
  // After SDL2_ttf has shut down, closing a face is no longer valid.
  if (!TTF_WasInit()) return;
  for (auto& [k, f] : faces_)
    if (f) TTF_CloseFont(f);
}

std::shared_ptr<Font> Font::Load(const std::string& name) {
  // An empty name shares the instance of the default name.
  std::string key = name.empty() ? kDefaultName : name;
  auto& cache = Cache();
  if (auto sp = cache[key].lock()) return sp;
  auto f = std::make_shared<Font>(key);
  cache[key] = f;
  return f;
}

std::shared_ptr<Font> Font::Default() {
  // Held for the whole run: every text without a font of its own draws with it.
  static auto* def = new std::shared_ptr<Font>(Load(kDefaultName));
  return *def;
}

std::string Font::ResolvePath() const {
  const std::string& n = name_;
  if (IsFile(n)) return n;
  if (n.rfind("DejaVu", 0) == 0) {
    // "DejaVuSans-Bold" gets .ttf appended; "DejaVuSans.ttf" is used as it is.
    std::string p = std::string(kDejaVuDir) + n + (n.size() > 4 && n.substr(n.size() - 4) == ".ttf" ? "" : ".ttf");
    if (IsFile(p)) return p;
  }
  // The empty extension comes first, so a name that already has one is found unchanged.
  for (const char* ext : {"", ".ttf", ".otf", ".TTF", ".OTF"}) {
    std::string p = Resources::PathOf(n + ext);
    if (IsFile(p)) return p;
  }
  return {};
}

TTF_Font* Font::Face(int pixelSize, int style) {
  if (!EnsureTtf()) return nullptr;
  if (pixelSize < 1) pixelSize = 1;
  if (pixelSize > 1024) pixelSize = 1024;  // a runaway size should not eat the texture memory
  style &= 3;
  // Style takes the low two bits: size 20 in bold italic gives 20 * 4 + 3 = 83.
  int key = pixelSize * 4 + style;
  auto it = faces_.find(key);
  if (it != faces_.end()) return it->second;
  TTF_Font* f = nullptr;
  std::string path = ResolvePath();
  if (!path.empty()) f = TTF_OpenFont(path.c_str(), pixelSize);
  if (!f) {
    if (!reported_) {
      reported_ = true;
      Debug::LogWarning("text: font \"", name_, "\" could not be opened",
                        path.empty() ? std::string(" (no such file)") : " (" + std::string(TTF_GetError()) + ")",
                        name_ == kDefaultName ? "; texts draw as nothing" : "; using DejaVu Sans");
    }
    // The name check stops the default font from calling itself forever.
    if (name_ != kDefaultName) return Default()->Face(pixelSize, style);
    // Storing the null spares the default font another file search at this size and style.
    faces_[key] = nullptr;
    return nullptr;
  }
  int ttfStyle = TTF_STYLE_NORMAL;
  if (style & 1) ttfStyle |= TTF_STYLE_BOLD;
  if (style & 2) ttfStyle |= TTF_STYLE_ITALIC;
  TTF_SetFontStyle(f, ttfStyle);
  faces_[key] = f;
  return f;
}

void Codec<std::shared_ptr<Font>>::Load(std::shared_ptr<Font>& f, const json& j, LoadContext& ctx) {
  if (j.is_null()) {
    f.reset();
    return;
  }
  if (!j.is_string()) {
    ctx.Error("expected a font name, got " + JsonKind(j));
    // A value of the wrong type leaves the font as it was.
    return;
  }
  f = Font::Load(j.get<std::string>());
}

}  // namespace eng
