#include "platform/TextLine.h"

#include <fribidi.h>
#include <unicode/utf8.h>

#include <algorithm>

#include "platform/TextFaceImpl.h"

namespace quorvel::platform {

namespace {

struct DecodedText {
  std::vector<FriBidiChar> codePoints;
  std::vector<std::size_t> byteStarts;  // one per code point, plus the text's length at the end
};

DecodedText decode(std::string_view text) {
  DecodedText decoded;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const int64_t length = static_cast<int64_t>(text.size());
  int64_t i = 0;
  while (i < length) {
    decoded.byteStarts.push_back(static_cast<std::size_t>(i));
    UChar32 c;
    // ICU's macro works on 32-bit offsets; step through the text in windows that fit.
    int32_t offset = 0;
    const int32_t window = static_cast<int32_t>(std::min<int64_t>(length - i, 8));
    U8_NEXT(bytes + i, offset, window, c);
    decoded.codePoints.push_back(c < 0 ? 0xFFFD : static_cast<FriBidiChar>(c));
    i += offset > 0 ? offset : 1;
  }
  decoded.byteStarts.push_back(text.size());
  return decoded;
}

// Resolved embedding levels of each code point (rules up to I2 by FriBidi, then L1 here).
std::vector<FriBidiLevel> resolveLevels(const std::vector<FriBidiChar>& codePoints, BaseDirection direction) {
  const FriBidiStrIndex count = static_cast<FriBidiStrIndex>(codePoints.size());
  std::vector<FriBidiCharType> types(codePoints.size());
  std::vector<FriBidiBracketType> brackets(codePoints.size());
  std::vector<FriBidiLevel> levels(codePoints.size());
  fribidi_get_bidi_types(codePoints.data(), count, types.data());
  fribidi_get_bracket_types(codePoints.data(), count, types.data(), brackets.data());
  FriBidiParType base = direction == BaseDirection::rightToLeft ? FRIBIDI_PAR_RTL : FRIBIDI_PAR_ON;
  const FriBidiLevel paragraph = direction == BaseDirection::rightToLeft ? 1 : 0;
  if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(), count, &base, levels.data()) == 0) {
    std::fill(levels.begin(), levels.end(), paragraph);
    return levels;
  }
  // L1: white space at the end of the line and before segment separators returns to the paragraph level.
  const FriBidiLevel resolvedParagraph = FRIBIDI_DIR_TO_LEVEL(base);
  bool trailing = true;
  for (std::size_t i = codePoints.size(); i-- > 0;) {
    const FriBidiCharType type = types[i];
    if (type == FRIBIDI_TYPE_SS || type == FRIBIDI_TYPE_BS) {
      levels[i] = resolvedParagraph;
      trailing = true;
    } else if (FRIBIDI_IS_EXPLICIT_OR_BN_OR_WS(type) || FRIBIDI_IS_ISOLATE(type)) {
      if (trailing) levels[i] = resolvedParagraph;
    } else {
      trailing = false;
    }
  }
  return levels;
}

struct LogicalRun {
  std::size_t first = 0;  // code point range, half open
  std::size_t last = 0;
  FriBidiLevel level = 0;
  std::size_t span = 0;
};

std::size_t spanOf(std::span<const TextSpan> spans, std::size_t byte) {
  for (std::size_t i = 0; i < spans.size(); ++i) {
    if (byte >= spans[i].begin && byte < spans[i].end) return i;
  }
  return 0;
}

// Rule L2: from the highest level down to the lowest odd level, reverse every maximal sequence of runs at
// that level or higher.
void reorderVisually(std::vector<LogicalRun>& runs) {
  if (runs.empty()) return;
  FriBidiLevel highest = 0, lowestOdd = FRIBIDI_BIDI_MAX_RESOLVED_LEVELS;
  for (const auto& run : runs) {
    highest = std::max(highest, run.level);
    if (run.level % 2 == 1) lowestOdd = std::min(lowestOdd, run.level);
  }
  for (int level = highest; level >= lowestOdd && level > 0; --level) {
    for (std::size_t i = 0; i < runs.size();) {
      if (runs[i].level < level) {
        ++i;
        continue;
      }
      std::size_t j = i;
      while (j < runs.size() && runs[j].level >= level) ++j;
      std::reverse(runs.begin() + static_cast<std::ptrdiff_t>(i), runs.begin() + static_cast<std::ptrdiff_t>(j));
      i = j;
    }
  }
}

}  // namespace

TextLine TextLine::layout(std::string_view text, const TextFont& font, BaseDirection direction, Rgba color) {
  const TextSpan span{0, text.size(), font, color};
  return layout(text, std::span<const TextSpan>(&span, 1), direction);
}

namespace {

// FriBidi's runs in visual order, each shaped by HarfBuzz with its span's face.
ShapedLine shape(std::string_view text, std::span<const TextSpan> spans, BaseDirection direction) {
  const DecodedText decoded = decode(text);
  const std::size_t count = decoded.codePoints.size();
  const std::vector<FriBidiLevel> levels = resolveLevels(decoded.codePoints, direction);

  std::vector<LogicalRun> runs;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t span = spanOf(spans, decoded.byteStarts[i]);
    if (runs.empty() || runs.back().level != levels[i] || runs.back().span != span) {
      runs.push_back({i, i + 1, levels[i], span});
    } else {
      runs.back().last = i + 1;
    }
  }
  reorderVisually(runs);

  ShapedLine shaped;
  if (runs.empty()) return shaped;
  const HarfBuzzBufferPtr buffer(hb_buffer_create());
  for (const LogicalRun& logical : runs) {
    const TextSpan& span = spans[logical.span];
    if (!span.font.face) throw FontError("a text span has no font");
    ShapedRun run;
    run.span = logical.span;
    run.rightToLeft = logical.level % 2 == 1;
    run.textBegin = decoded.byteStarts[logical.first];
    run.textEnd = decoded.byteStarts[logical.last];

    hb_buffer_clear_contents(buffer.get());
    hb_buffer_add_utf8(buffer.get(), text.data(), static_cast<int>(text.size()), static_cast<unsigned>(run.textBegin),
                       static_cast<int>(run.textEnd - run.textBegin));
    // Bidi controls (isolates, embeddings, marks) and other default-ignorable characters get no glyph at all:
    // HarfBuzz would otherwise draw them as zero-advance space glyphs, whose box overlaps the neighbouring
    // letter and makes poppler drop that letter from the text layer ("09:00" read as " 9:00").
    hb_buffer_set_flags(buffer.get(), HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES);
    hb_buffer_set_direction(buffer.get(), run.rightToLeft ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_guess_segment_properties(buffer.get());
    const TextFace::Impl& face = span.font.face->impl();
    hb_shape(face.shaper.get(), buffer.get(), nullptr, 0);

    unsigned glyphCount = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer.get(), &glyphCount);
    const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer.get(), &glyphCount);
    run.glyphs.reserve(glyphCount);
    for (unsigned i = 0; i < glyphCount; ++i) {
      run.glyphs.push_back({infos[i].codepoint, infos[i].cluster, positions[i].x_advance, positions[i].x_offset,
                            positions[i].y_offset, face.glyphBox(infos[i].codepoint)});
    }
    shaped.push_back(std::move(run));
  }
  return shaped;
}

}  // namespace

TextLine TextLine::layout(std::string_view text, std::span<const TextSpan> spans, BaseDirection direction) {
  if (spans.empty() || !spans.front().font.face) throw FontError("a text line needs a font");

  // A line in one face is shaped once per face: the face keeps the result for the next size asked for.
  ShapedLine shapedHere;
  const ShapedLine* shaped = nullptr;
  if (spans.size() == 1) {
    const TextFace::Impl& face = spans.front().font.face->impl();
    std::string key;
    key.reserve(text.size() + 1);
    key += direction == BaseDirection::rightToLeft ? 'r' : 'n';
    key += text;
    shaped = face.shapedLine(key);
    if (shaped == nullptr) shaped = &face.keepShapedLine(std::move(key), shape(text, spans, direction));
  } else {
    shapedHere = shape(text, spans, direction);
    shaped = &shapedHere;
  }

  TextLine line;
  line.text_ = std::string(text);
  double pen = 0;
  line.ascent_ = 0;
  line.descent_ = 0;
  auto takeVerticalMetrics = [&](const TextFont& font) {
    const TextFace::Impl& face = font.face->impl();
    line.ascent_ = std::max(line.ascent_, face.ascender * font.size / face.unitsPerEm);
    line.descent_ = std::max(line.descent_, face.descender * font.size / face.unitsPerEm);
  };
  if (shaped->empty()) takeVerticalMetrics(spans.front().font);

  line.runs_.reserve(shaped->size());
  for (const ShapedRun& shapedRun : *shaped) {
    const TextSpan& span = spans[shapedRun.span];
    const TextFace::Impl& face = span.font.face->impl();
    takeVerticalMetrics(span.font);

    GlyphRun run;
    run.font = span.font;
    run.color = span.color;
    run.rightToLeft = shapedRun.rightToLeft;
    run.textBegin = shapedRun.textBegin;
    run.textEnd = shapedRun.textEnd;
    // The measuring face runs at one pixel per font unit, so HarfBuzz's 26.6 values are font units × 64.
    const double scale = span.font.size / (face.unitsPerEm * 64.0);
    run.glyphs.reserve(shapedRun.glyphs.size());
    for (const ShapedGlyph& shapedGlyph : shapedRun.glyphs) {
      const PlacedGlyph glyph{shapedGlyph.glyph,
                              pen + shapedGlyph.xOffset * scale,
                              shapedGlyph.yOffset * scale,
                              shapedGlyph.cluster,
                              pen,
                              shapedGlyph.xAdvance * scale};
      if (const auto& box = shapedGlyph.box) {
        const Rect ink{glyph.x + box->xMin * scale, glyph.y + box->yMin * scale, (box->xMax - box->xMin) * scale,
                       (box->yMax - box->yMin) * scale};
        line.inkBox_ = line.inkBox_ ? line.inkBox_->united(ink) : ink;
      }
      run.glyphs.push_back(glyph);
      pen += shapedGlyph.xAdvance * scale;
    }
    run.advanceEnd = pen;
    line.runs_.push_back(std::move(run));
  }
  line.width_ = pen;
  return line;
}

}  // namespace quorvel::platform
