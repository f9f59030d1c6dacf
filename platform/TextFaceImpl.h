#pragma once

// The inside of a TextFace, shared by the font, text-line and drawing sources of platform/.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/FontFace.h"
#include "platform/GraphicsOwners.h"

namespace quorvel::platform {

// One FreeType library per embedded font; every FreeType face made from the font holds it.
class FreeTypeLibrary {
 public:
  FreeTypeLibrary();
  ~FreeTypeLibrary();
  FreeTypeLibrary(const FreeTypeLibrary&) = delete;
  FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;
  FT_Library get() const { return library_; }

 private:
  FT_Library library_ = nullptr;
};

// A glyph's outline control box in font units × 64, y up from the baseline.
struct GlyphBox {
  double xMin, yMin, xMax, yMax;
};

// HarfBuzz's answer for one glyph, in font units × 64 (the measuring face runs at one pixel per unit),
// with the glyph's outline box.
struct ShapedGlyph {
  uint32_t glyph;
  uint32_t cluster;
  int32_t xAdvance;
  int32_t xOffset;
  int32_t yOffset;
  std::optional<GlyphBox> box;
};

// One directional run of a line as FriBidi and HarfBuzz give it, in visual order, before any size is
// applied: shaping does not depend on the size (the measuring face has one fixed size), so a text shaped
// once is placed at every size it is asked for.
struct ShapedRun {
  std::size_t span = 0;  // index of the line's span
  bool rightToLeft = false;
  std::size_t textBegin = 0;
  std::size_t textEnd = 0;
  std::vector<ShapedGlyph> glyphs;
};
using ShapedLine = std::vector<ShapedRun>;

struct TextFace::Impl {
  std::shared_ptr<FreeTypeLibrary> library;  // outlives every FreeType face below
  std::shared_ptr<const std::string> bytes;  // the font file; FreeType reads it in place
  // The measuring face: FreeType's size is set to one pixel per font unit, so outlines, advances and
  // positions come out in font units × 64 (26.6) without rounding to whole pixels.
  FreeTypeFacePtr measureFace;
  HarfBuzzFontPtr shaper;  // hb-ft over measureFace, unhinted
  // The drawing face: cairo's own FreeType face over the same bytes at the same instance (cairo changes
  // its face's size as it draws, which must not reach the measuring face). cairo takes the variation
  // coordinates from the face itself; no variation font option is set (cairo 1.16 leaks those).
  CairoFontFacePtr cairoFace;
  std::string family;
  std::string style;
  std::optional<double> weight;
  double unitsPerEm = 1000;
  double ascender = 0;   // font units, up from the baseline
  double descender = 0;  // font units, down from the baseline (positive)
  // A glyph without outline that carries, in the PDF text layer, the letters of a right-to-left ligature
  // after its first one (0: the font has none). See DrawingContext::drawTextLine.
  uint32_t textCarrierGlyph = 0;
  double textCarrierWidth = 0;  // its advance, in em

  // The unhinted outline control box of a glyph, or nothing for a glyph without outline (a space).
  std::optional<GlyphBox> glyphBox(uint32_t glyph) const;

  // Lines of this face alone, shaped before: the fitting code lays the same text out at several sizes and
  // measures a cell before it draws it. Keyed by the direction and the text; bounded (see TextLine.cpp).
  const ShapedLine* shapedLine(const std::string& key) const;
  const ShapedLine& keepShapedLine(std::string key, ShapedLine line) const;

 private:
  mutable std::unordered_map<uint32_t, std::optional<GlyphBox>> glyphBoxes_;
  mutable std::unordered_map<std::string, ShapedLine> shapedLines_;
  mutable std::size_t shapedBytes_ = 0;
};

}  // namespace quorvel::platform
