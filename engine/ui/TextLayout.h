#pragma once
// Internals of Text: the laid-out lines and the rasterised picture, kept until something that
// changes them changes. Used by Text.cpp and the UI renderer only.
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/Text.h"

namespace eng {

class Texture;

struct Text::Cache {
  // What the layout was made from.
  bool valid = false;
  std::string source;  // text as set
  const Font* font = nullptr;
  int pixelSize = 0;
  int style = 0;
  int hOverflow = 0, vOverflow = 0;
  int wrapWidth = 0;   // raster pixels (0 when not wrapping)
  int boxHeight = 0;   // raster pixels (0 when not truncating)
  float lineSpacing = 1.f;
  bool rich = true;
  float rasterScale = 1.f;  // raster pixels per canvas unit

  // The layout.
  std::vector<std::string> lines;
  std::vector<int> lineWidths;  // raster pixels
  int blockWidth = 0, blockHeight = 0;
  int lineSkip = 0, fontHeight = 0;

  // The picture (white glyphs; the colour is applied when drawn).
  std::shared_ptr<Texture> texture;
  int rasterAlignment = -1;  // horizontal alignment the picture was made with
  bool rasterDirty = true;
};

// Lays out `t` for a raster scale (re-using the cache when nothing changed). True when the
// layout was redone.
bool UpdateTextLayout(const Text& t, float rasterScale);
// Rasterises the laid-out lines into the cache's texture when it is out of date. True when it
// was redrawn.
bool RasteriseText(const Text& t);
// Raster pixels per canvas unit for this text (its canvas's scale factor on screen, else 1).
float TextRasterScale(const Text& t);

}  // namespace eng
