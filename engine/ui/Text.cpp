/*
 * Turns a label's string into laid-out lines and then into one white texture, in two steps that
 * share the label's Text::Cache. UpdateTextLayout strips markup, splits at newlines, wraps,
 * truncates and measures; RasteriseText then draws the cached lines, so it must run after the
 * layout step. Both return early while the inputs they depend on are unchanged. Work is done in
 * raster pixels, which are canvas units times TextRasterScale. The preferred sizes are measured
 * afresh, without reading or changing the cache, and divided back into canvas units.
 */
#include "engine/ui/Text.h"

#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Texture.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextLayout.h"
#include "engine/ui/UISystem.h"

namespace eng {

namespace {

// Tags the label art uses; anything else in angle brackets is shown as typed.
bool IsRichTag(std::string_view s, size_t at, size_t& end) {
  static constexpr std::string_view kTags[] = {"b", "i", "color", "size", "material", "quad"};
  // p is at most s.size() here and after the slash step, which compare accepts; a '<' at the very
  // end simply matches no tag.
  size_t p = at + 1;
  if (p < s.size() && s[p] == '/') ++p;
  for (std::string_view tag : kTags) {
    if (s.compare(p, tag.size(), tag) != 0) continue;
    size_t q = p + tag.size();
    // The character after the name decides, so "<bold>" does not pass as "b": its next character
    // is 'o'.
    if (q < s.size() && (s[q] == '>' || s[q] == '=' || s[q] == ' ')) {
      size_t close = s.find('>', q);
      // An opening such as "<size=3" that is never closed is left in the text as typed.
      if (close == std::string_view::npos) return false;
      end = close + 1;
      return true;
    }
  }
  return false;
}

// Jumps over whole tags and copies the other bytes: "<b>Hi</b> <3" becomes "Hi <3". Working on
// bytes is fine for UTF-8, because '<' never occurs inside a multi-byte character.
std::string StripRich(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    size_t end;
    if (s[i] == '<' && IsRichTag(s, i, end)) {
      i = end;
      continue;
    }
    out += s[i++];
  }
  return out;
}

// Width in raster pixels. An empty string, a missing face or a failed measurement counts as 0, so
// such text is treated as fitting.
int Measure(TTF_Font* f, const std::string& s) {
  if (s.empty() || !f) return 0;
  int w = 0, h = 0;
  if (TTF_SizeUTF8(f, s.c_str(), &w, &h) != 0) return 0;
  return w;
}

// Greedy word wrap of one paragraph at maxWidth pixels. A word wider than the line goes on a
// line of its own (it is not split).
void WrapParagraph(TTF_Font* f, const std::string& para, int maxWidth, std::vector<std::string>& out) {
  // A limit of 0 or less means no wrapping. An empty paragraph also leaves here as one empty line,
  // which keeps blank lines in the layout.
  if (maxWidth <= 0 || Measure(f, para) <= maxWidth) {
    out.push_back(para);
    return;
  }
  std::string line;
  size_t i = 0;
  // The <= admits one more, empty word when the paragraph ends in a space; after a normal last
  // word i is already size + 1.
  while (i <= para.size()) {
    size_t sp = para.find(' ', i);
    if (sp == std::string::npos) sp = para.size();
    std::string word = para.substr(i, sp - i);
    std::string candidate = line.empty() ? word : line + " " + word;
    // With a limit of 100, a 60 wide line plus a 5 wide space and a 50 wide word makes 115, so the
    // line is pushed and the word starts the next one. The empty test lets an over-wide word stand
    // alone without pushing an empty line before it.
    if (!line.empty() && Measure(f, candidate) > maxWidth) {
      out.push_back(line);
      line = word;
    } else {
      line = std::move(candidate);
    }
    i = sp + 1;
  }
  out.push_back(line);
}

// Cuts a laid-out line to at most maxWidth raster pixels, on a character boundary (found by
// halving over the boundaries: widths only grow with the prefix).
void CutToWidth(TTF_Font* f, std::string& line, int maxWidth) {
  std::vector<size_t> ends;  // byte offset after each character
  // A byte of the form 10xxxxxx continues a character, so no boundary lies before it: "aé" takes
  // three bytes and gives ends 1 and 3.
  for (size_t i = 1; i <= line.size(); ++i)
    if (i == line.size() || (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ends.push_back(i);
  size_t lo = 0, hi = ends.size();  // characters kept: lo fits, more than hi does not
  while (lo < hi) {
    // Rounded up so that lo = mid always advances. With lo 3 and hi 4, rounding down would give 3
    // again and never finish.
    const size_t mid = lo + (hi - lo + 1) / 2;
    if (Measure(f, line.substr(0, ends[mid - 1])) <= maxWidth) lo = mid;
    else hi = mid - 1;
  }
  line.resize(lo == 0 ? 0 : ends[lo - 1]);
}

}  // namespace

size_t Utf8Prefix(std::string_view s, size_t maxBytes) {
  if (maxBytes >= s.size()) return s.size();
  // Backs up from the cut to the start of the character it would split: "aé" with maxBytes 2
  // returns 1. Reading s[n] is in range because maxBytes is below the size here.
  size_t n = maxBytes;
  while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
  return n;
}

Text::Text() : cache_(std::make_unique<Cache>()) {}
// Defined here because destroying the unique_ptr needs the full Cache type, which Text.h only
// declares.
Text::~Text() = default;

std::string Text::displayedText() const { return supportRichText ? StripRich(text) : text; }

// At scale factor 2 a size 14 font is rasterised at 28 pixels. A factor of 6 is held at 4, and
// since drawing divides by the same value, the label keeps its size in canvas units.
float TextRasterScale(const Text& t) {
  Canvas* c = t.canvas();
  if (!c || !c->isScreenSpace()) return 1.f;
  // Crisp glyphs on scaled screen canvases, within reason.
  return std::clamp(c->scaleFactor(), 0.25f, 4.f);
}

// Whatever affects the lines must be both compared and stored below, or a change to it would leave
// stale lines. Alignment is absent because it moves the lines without changing them; RasteriseText
// checks its horizontal part.
bool UpdateTextLayout(const Text& t, float rs) {
  Text::Cache& c = *t.cache();
  Font* font = t.font ? t.font.get() : Font::Default().get();
  int px = std::max(1, static_cast<int>(std::lround(t.fontSize * rs)));
  int style = static_cast<int>(t.fontStyle) & 3;
  int hOv = static_cast<int>(t.horizontalOverflow), vOv = static_cast<int>(t.verticalOverflow);
  Rect r = t.rectTransform() ? t.rectTransform()->rect() : Rect{};
  // A wrapping rect without width gives 0 here, which WrapParagraph takes as no limit.
  int wrapW = hOv == 0 ? std::max(0, static_cast<int>(std::floor(r.width * rs + 0.5f))) : 0;
  int boxH = vOv == 0 ? std::max(0, static_cast<int>(std::floor(r.height * rs + 0.5f))) : 0;
  if (c.valid && c.source == t.text && c.font == font && c.pixelSize == px && c.style == style &&
      c.hOverflow == hOv && c.vOverflow == vOv && c.wrapWidth == wrapW && c.boxHeight == boxH &&
      c.lineSpacing == t.lineSpacing && c.rich == t.supportRichText && c.rasterScale == rs)
    return false;

  // The inputs are stored before the early returns below, so a label with no face or no text is
  // not laid out again until something changes.
  c.valid = true;
  c.source = t.text;
  c.font = font;
  c.pixelSize = px;
  c.style = style;
  c.hOverflow = hOv;
  c.vOverflow = vOv;
  c.wrapWidth = wrapW;
  c.boxHeight = boxH;
  c.lineSpacing = t.lineSpacing;
  c.rich = t.supportRichText;
  c.rasterScale = rs;
  // Makes the next RasteriseText replace the picture, even if the new layout is empty.
  c.rasterDirty = true;
  c.lines.clear();
  c.lineWidths.clear();
  c.blockWidth = c.blockHeight = 0;

  TTF_Font* f = font->Face(px, style);
  if (!f) return true;
  c.fontHeight = TTF_FontHeight(f);
  c.lineSkip = std::max(1, static_cast<int>(std::lround(TTF_FontLineSkip(f) * t.lineSpacing)));

  std::string shown = t.displayedText();
  if (shown.empty()) return true;
  const std::string where = t.gameObject() ? t.gameObject()->name : std::string("(unplaced)");
  // Checked after the markup is gone, so tags do not use up the byte limit when rich text is on.
  if (shown.size() > kMaxLaidOutTextBytes) {
    Debug::LogWarning("text: label \"", where, "\" has ", shown.size(), " bytes; only the first ",
                      kMaxLaidOutTextBytes, " are laid out");
    shown.resize(Utf8Prefix(shown, kMaxLaidOutTextBytes));
  }
  size_t start = 0;
  while (true) {
    size_t nl = shown.find('\n', start);
    std::string para = shown.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    // Drops the carriage return of a CR LF line end, which would otherwise be measured and drawn
    // as a character.
    if (!para.empty() && para.back() == '\r') para.pop_back();
    if (hOv == 0) WrapParagraph(f, para, wrapW, c.lines);
    else c.lines.push_back(para);
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  // Line n ends at n * lineSkip + fontHeight, and one pixel of excess is allowed. With fontHeight
  // 17, lineSkip 20 and boxH 56 the third line ends at 57 and still fits.
  if (vOv == 0) {
    // Only whole lines that fit the rect's height are kept.
    size_t fit = 0;
    while (fit < c.lines.size() && static_cast<int>(fit) * c.lineSkip + c.fontHeight <= boxH + 1) ++fit;
    c.lines.resize(fit);
  }
  // The picture is at most kMaxTextRasterSide on each side: lines past its height are dropped and
  // lines past its width cut.
  const size_t maxLines = static_cast<size_t>(std::max(1, (kMaxTextRasterSide - c.fontHeight) / c.lineSkip + 1));
  bool cut = false;
  // With fontHeight and lineSkip both 20, maxLines is 4076 / 20 + 1 = 204, and 204 lines are 4080
  // pixels high.
  if (c.lines.size() > maxLines) {
    c.lines.resize(maxLines);
    cut = true;
  }
  for (std::string& l : c.lines) {
    int w = Measure(f, l);
    if (w > kMaxTextRasterSide) {
      CutToWidth(f, l, kMaxTextRasterSide);
      // Measured again because lineWidths must describe the cut line: RasteriseText aligns by it.
      w = Measure(f, l);
      cut = true;
    }
    c.lineWidths.push_back(w);
    c.blockWidth = std::max(c.blockWidth, w);
  }
  if (cut)
    Debug::LogWarning("text: label \"", where, "\" is cut to the ", kMaxTextRasterSide, "x", kMaxTextRasterSide,
                      " pixels a label may rasterise");
  if (!c.lines.empty())
    c.blockHeight = static_cast<int>(c.lines.size() - 1) * c.lineSkip + c.fontHeight;
  return true;
}

bool RasteriseText(const Text& t) {
  Text::Cache& c = *t.cache();
  // Just the column matters to the picture: MiddleRight (5) and UpperRight (2) both give 2. The
  // row is applied when the label is drawn.
  int halign = static_cast<int>(t.alignment) % 3;
  if (!c.rasterDirty && c.rasterAlignment == halign) return false;
  c.rasterDirty = false;
  c.rasterAlignment = halign;
  // Released first, so an empty layout or a failed face leaves no old picture behind.
  c.texture.reset();
  if (c.lines.empty() || c.blockWidth <= 0 || c.blockHeight <= 0) return true;
  TTF_Font* f = const_cast<Font*>(c.font)->Face(c.pixelSize, c.style);
  if (!f) return true;
  const int W = c.blockWidth, H = c.blockHeight;
  std::vector<uint8_t> rgba(static_cast<size_t>(W) * H * 4, 0);
  for (size_t i = 0; i < c.lines.size(); ++i) {
    if (c.lines[i].empty()) continue;
    SDL_Surface* s = TTF_RenderUTF8_Blended(f, c.lines[i].c_str(), SDL_Color{255, 255, 255, 255});
    if (!s) continue;
    // RGBA32 puts the bytes in R, G, B, A order on any platform, so the coverage is always at
    // offset 3 of a pixel.
    SDL_Surface* conv = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    if (!conv) continue;
    int x0 = halign == 0 ? 0 : halign == 1 ? (W - c.lineWidths[i]) / 2 : W - c.lineWidths[i];
    int y0 = static_cast<int>(i) * c.lineSkip;
    SDL_LockSurface(conv);
    for (int y = 0; y < conv->h; ++y) {
      int ty = y0 + y;
      if (ty < 0 || ty >= H) continue;
      const uint8_t* src = static_cast<const uint8_t*>(conv->pixels) + y * conv->pitch;
      for (int x = 0; x < conv->w; ++x) {
        int tx = x0 + x;
        if (tx < 0 || tx >= W) continue;
        uint8_t a = src[x * 4 + 3];
        uint8_t* d = &rgba[(static_cast<size_t>(ty) * W + tx) * 4];
        d[0] = d[1] = d[2] = 255;
        // Lines overlap when lineSkip is less than the glyph picture's height; taking the larger
        // alpha keeps a line's transparent pixels from erasing the one above.
        d[3] = std::max(d[3], a);
      }
    }
    SDL_UnlockSurface(conv);
    SDL_FreeSurface(conv);
  }
  c.texture = Texture::Create(W, H, std::move(rgba));
  if (c.texture) {
    c.texture->repeat = false;
    c.texture->filterLinear = true;
  }
  if (UISystem* sys = UISystem::Get()) sys->CountTextRaster();
  return true;
}

std::vector<std::string> Text::LayoutLines() const {
  UpdateTextLayout(*this, TextRasterScale(*this));
  return cache_->lines;
}

float Text::preferredWidth() const {
  float rs = TextRasterScale(*this);
  Font* font = this->font ? this->font.get() : Font::Default().get();
  TTF_Font* f = font->Face(std::max(1, static_cast<int>(std::lround(fontSize * rs))), static_cast<int>(fontStyle) & 3);
  if (!f) return 0.f;
  std::string shown = displayedText();
  int w = 0;
  size_t start = 0;
  while (true) {
    size_t nl = shown.find('\n', start);
    w = std::max(w, Measure(f, shown.substr(start, nl == std::string::npos ? std::string::npos : nl - start)));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return static_cast<float>(w) / rs;
}

// Height of all the wrapped lines, before truncation: three lines with skip 20 and font height 17
// give 57 at scale 1. Without a rect or width the lines stay unwrapped.
float Text::preferredHeight() const {
  float rs = TextRasterScale(*this);
  Font* font = this->font ? this->font.get() : Font::Default().get();
  TTF_Font* f = font->Face(std::max(1, static_cast<int>(std::lround(fontSize * rs))), static_cast<int>(fontStyle) & 3);
  if (!f) return 0.f;
  std::vector<std::string> lines;
  std::string shown = displayedText();
  int wrapW = 0;
  if (horizontalOverflow == HorizontalWrapMode::Wrap && rectTransform())
    wrapW = static_cast<int>(std::floor(rectTransform()->rect().width * rs + 0.5f));
  size_t start = 0;
  while (true) {
    size_t nl = shown.find('\n', start);
    std::string para = shown.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (wrapW > 0) WrapParagraph(f, para, wrapW, lines);
    else lines.push_back(para);
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  // Empty text still splits into one empty line, so without this test it would report a line's
  // height.
  if (shown.empty()) return 0.f;
  int skip = std::max(1, static_cast<int>(std::lround(TTF_FontLineSkip(f) * lineSpacing)));
  return static_cast<float>(static_cast<int>(lines.size() - 1) * skip + TTF_FontHeight(f)) / rs;
}

ENG_REGISTER(Text) {
  r.base<Graphic>()
      .field("text", &Text::text)
      .field("font", &Text::font)
      .field("fontSize", &Text::fontSize)
      .field("fontStyle", &Text::fontStyle)
      .field("alignment", &Text::alignment)
      .field("horizontalOverflow", &Text::horizontalOverflow)
      .field("verticalOverflow", &Text::verticalOverflow)
      .field("lineSpacing", &Text::lineSpacing)
      .field("supportRichText", &Text::supportRichText)
      .field("resizeTextForBestFit", &Text::resizeTextForBestFit)
      .op("SetText", &Text::SetText);
}

}  // namespace eng
