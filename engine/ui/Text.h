#pragma once
// A text label drawn with SDL2_ttf. The picture is rasterised into a texture once and redrawn
// only when the text, font, size, style, alignment, overflow modes, rect size or colour change.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ui/Font.h"
#include "engine/ui/Graphic.h"

namespace eng {

// Files store these as their numbers.
enum class TextAnchor : int {
  UpperLeft = 0, UpperCenter = 1, UpperRight = 2,
  MiddleLeft = 3, MiddleCenter = 4, MiddleRight = 5,
  LowerLeft = 6, LowerCenter = 7, LowerRight = 8,
};
enum class FontStyle : int { Normal = 0, Bold = 1, Italic = 2, BoldAndItalic = 3 };
// Wrap: lines break at the rect's width; Overflow: lines run on past it.
enum class HorizontalWrapMode : int { Wrap = 0, Overflow = 1 };
// Truncate: lines that do not fit the rect's height are dropped; Overflow: they show beyond it.
enum class VerticalWrapMode : int { Truncate = 0, Overflow = 1 };

// What one label lays out and rasterises at most: a longer text (a runaway table entry) is cut
// with a warning rather than eating gigabytes and seconds. The picture's sides are capped too.
inline constexpr size_t kMaxLaidOutTextBytes = 16384;
inline constexpr int kMaxTextRasterSide = 4096;
// The longest prefix of s of at most maxBytes that ends on a UTF-8 character boundary.
size_t Utf8Prefix(std::string_view s, size_t maxBytes);

class Text : public Graphic {
 public:
  Text();
  ~Text() override;

  std::string text;
  std::shared_ptr<Font> font;  // null: DejaVu Sans
  int fontSize = 14;           // canvas units (pixels at scale factor 1)
  FontStyle fontStyle = FontStyle::Normal;
  TextAnchor alignment = TextAnchor::UpperLeft;
  HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
  VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
  float lineSpacing = 1.f;     // multiple of the font's line height
  // Markup tags (<b>, <i>, <color=...>, <size=...>) are left out of what is drawn.
  bool supportRichText = true;
  bool resizeTextForBestFit = false;  // kept for files; the size is always fontSize

  void SetText(std::string s) { text = std::move(s); }

  // Size of the text laid out without wrapping (width) / wrapped at the rect's width (height),
  // in canvas units.
  float preferredWidth() const;
  float preferredHeight() const;
  // What is drawn: the text without markup when rich text is on.
  std::string displayedText() const;
  // Lines as laid out in the current rect (after wrapping and vertical truncation).
  std::vector<std::string> LayoutLines() const;

  struct Cache;
  Cache* cache() const { return cache_.get(); }

 private:
  std::unique_ptr<Cache> cache_;
};

}  // namespace eng

// Also reachable as eng::ui::Name.
namespace eng::ui {
using eng::Text;
using eng::TextAnchor;
using eng::FontStyle;
using eng::HorizontalWrapMode;
using eng::VerticalWrapMode;
}  // namespace eng::ui
