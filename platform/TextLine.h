#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FontFace.h"
#include "platform/Geometry.h"

namespace quorvel::platform {

// The paragraph direction a line is laid out with.
enum class BaseDirection {
  rightToLeft,  // Arabic pages: the line's own runs of Latin letters and digits stay left to right inside
  natural,      // taken from the first strong letter of the line (left to right when there is none)
};

// A part of a line's text (UTF-8 byte range, half open) set in a font and colour of its own.
struct TextSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
  TextFont font;
  Rgba color;
};

// One glyph placed on a line: its pen position relative to the line's origin (the start of the
// baseline), in points, y up; cluster is the UTF-8 byte offset of the text it stands for.
struct PlacedGlyph {
  uint32_t glyph = 0;
  double x = 0;
  double y = 0;
  uint32_t cluster = 0;
  double pen = 0;      // the pen position the glyph was placed from (x less its shaping offset)
  double advance = 0;  // how far the glyph moves the pen (its width plus any kerning)
};

// A directional run of one span, shaped, with its glyphs in visual (left to right) order.
struct GlyphRun {
  TextFont font;
  Rgba color;
  bool rightToLeft = false;
  std::size_t textBegin = 0;  // the run's UTF-8 byte range in the line's text
  std::size_t textEnd = 0;
  std::vector<PlacedGlyph> glyphs;
  double advanceEnd = 0;  // the pen position after the run's last glyph, relative to the line's origin
};

// One line of text laid out once: split into directional runs (FriBidi), shaped (HarfBuzz, unhinted) and
// placed in visual order. Measures are unrounded points:
// - width: the typographic width, the sum of the advances (leading and trailing spaces included);
// - ascent, descent: the largest typographic ascent and descent of the fonts used (descent positive);
// - inkBox: the union of the glyphs' unhinted outline control boxes at their pen positions, relative to
//   the line's origin, y up; nothing when no glyph has an outline.
// The line is drawn by DrawingContext::drawTextLine.
class TextLine {
 public:
  // The whole text in one font. Invalid UTF-8 bytes are laid out as U+FFFD.
  static TextLine layout(std::string_view text, const TextFont& font, BaseDirection direction, Rgba color = {});
  // Text whose spans cover it from start to end in order (bytes outside every span take the first span).
  static TextLine layout(std::string_view text, std::span<const TextSpan> spans, BaseDirection direction);

  double width() const { return width_; }
  double ascent() const { return ascent_; }
  double descent() const { return descent_; }
  const std::optional<Rect>& inkBox() const { return inkBox_; }
  const std::string& text() const { return text_; }
  const std::vector<GlyphRun>& runs() const { return runs_; }

 private:
  std::string text_;
  std::vector<GlyphRun> runs_;
  double width_ = 0;
  double ascent_ = 0;
  double descent_ = 0;
  std::optional<Rect> inkBox_;
};

}  // namespace quorvel::platform
