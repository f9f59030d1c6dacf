#include "platform/DrawingContext.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/GraphicsOwners.h"
#include "platform/RasterImage.h"
#include "platform/TextFaceImpl.h"
#include "platform/TextLine.h"

namespace quorvel::platform {

namespace {

// Control-point distance of a cubic Bézier that approximates a quarter circle of radius 1.
constexpr double kQuarterCircle = 0.5522847498307936;

bool isUtf8Lead(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) != 0x80; }

// Whether the code point at the byte offset is a combining mark (an Arabic vowel sign, a shadda …).
bool isMarkAt(const std::string& text, std::size_t at) {
  UChar32 c = 0;
  int32_t offset = 0;
  const auto window = static_cast<int32_t>(std::min<std::size_t>(text.size() - at, 4));
  U8_NEXT(reinterpret_cast<const uint8_t*>(text.data() + at), offset, window, c);
  if (c < 0) return false;
  const auto type = static_cast<UCharCategory>(u_charType(c));
  return type == U_NON_SPACING_MARK || type == U_COMBINING_SPACING_MARK || type == U_ENCLOSING_MARK;
}

// The glyphs of one run as cairo draws them (visual order) with the cluster map that attaches the run's
// text to them: clusters in text order, each with its byte and glyph count; for a right-to-left run the
// glyphs are consumed from the end of the array.
//
// Text extractors that read a right-to-left line by position (poppler's, for one) lay the letters of one
// glyph out from left to right, and start a new word at a gap between two letters. So in a right-to-left
// run every letter gets a place of its own, in an outline-less carrier glyph where the font drew none:
// - a ligature (one glyph for several letters, as in "لا" and "الله") stands for its last letter, and
//   each earlier letter gets a carrier inside the ligature's advance, further right the earlier the
//   letter, the first across its right edge;
// - a letter with combining marks (a vowel sign, a shadda) keeps its glyphs, marks included, and each
//   mark gets a carrier across the letter's left edge, further left the later the mark;
// - a letter that kerning moved away from the letter after it has its carrier in the gap the kerning
//   opened, so the letter's place reaches its neighbour's and the word stays whole.
// A carrier sits across an edge so that, read by position, it follows its neighbour without a gap and
// without overlapping it much (poppler starts a new word for either).
struct RunGlyphs {
  std::vector<cairo_glyph_t> glyphs;
  std::vector<cairo_text_cluster_t> clusters;
  bool valid = true;
};

constexpr double kCarrierInset = 0.15;  // em: how far a carrier reaches over the edge it sits across
constexpr double kCarrierStep = 0.15;   // em: the distance between carriers of one glyph
constexpr double kKerningGap = 0.03;    // em: the least gap kerning must open to get a carrier

RunGlyphs runGlyphs(const GlyphRun& run, const std::string& text, uint32_t carrier, double carrierWidth,
                    const std::function<cairo_glyph_t(const PlacedGlyph&, double dx)>& place) {
  RunGlyphs out;
  const std::size_t count = run.glyphs.size();
  // Groups of glyphs sharing a cluster, in text order; each holds glyph indices in visual order.
  struct Group {
    std::size_t begin;
    std::vector<std::size_t> glyphs;
  };
  std::vector<Group> groups;
  for (std::size_t k = 0; k < count; ++k) {
    const std::size_t index = run.rightToLeft ? count - 1 - k : k;
    const uint32_t cluster = run.glyphs[index].cluster;
    if (!groups.empty() && cluster == groups.back().begin) {
      if (run.rightToLeft) {
        groups.back().glyphs.insert(groups.back().glyphs.begin(), index);
      } else {
        groups.back().glyphs.push_back(index);
      }
      continue;
    }
    if (!groups.empty() && cluster < groups.back().begin) out.valid = false;
    groups.push_back({cluster, {index}});
  }
  if (groups.empty() || groups.front().begin < run.textBegin || groups.back().begin >= run.textEnd) {
    out.valid = false;
  }
  if (!out.valid) return out;
  groups.front().begin = run.textBegin;  // bytes before the first cluster join it

  const double em = run.font.size;
  // Built in text order; a right-to-left run is turned into visual order at the end.
  std::vector<cairo_glyph_t> ordered;
  const auto addCarrier = [&](const PlacedGlyph& from, double x) {
    PlacedGlyph carried = from;
    carried.glyph = carrier;
    carried.x = x;
    ordered.push_back(place(carried, 0));
  };
  const auto addGlyphs = [&](const std::vector<std::size_t>& indices) {
    if (run.rightToLeft) {
      for (auto i = indices.rbegin(); i != indices.rend(); ++i) ordered.push_back(place(run.glyphs[*i], 0));
    } else {
      for (std::size_t i : indices) ordered.push_back(place(run.glyphs[i], 0));
    }
  };
  const auto addCluster = [&](std::size_t from, std::size_t to, int glyphs) {
    out.clusters.push_back({static_cast<int>(to - from), glyphs});
  };

  for (std::size_t g = 0; g < groups.size(); ++g) {
    const std::vector<std::size_t>& indices = groups[g].glyphs;
    const std::size_t begin = groups[g].begin;
    const std::size_t end = g + 1 < groups.size() ? groups[g + 1].begin : run.textEnd;
    std::vector<std::size_t> letters;  // byte offsets of the code points
    for (std::size_t at = begin; at < end; ++at) {
      if (isUtf8Lead(text[at])) letters.push_back(at);
    }
    if (!run.rightToLeft || carrier == 0 || letters.empty()) {
      addGlyphs(indices);
      addCluster(begin, end, static_cast<int>(indices.size()));
      continue;
    }
    const PlacedGlyph& first = run.glyphs[indices.front()];
    double penLeft = first.pen, penRight = first.pen + first.advance;
    for (std::size_t i : indices) {
      penLeft = std::min(penLeft, run.glyphs[i].pen);
      penRight = std::max(penRight, run.glyphs[i].pen + run.glyphs[i].advance);
    }

    // The pieces below are pushed in reverse of their final order: cairo writes a right-to-left cluster's
    // glyphs from its last to its first, and poppler reads a cluster's text as spanning from the first
    // glyph written to the end of the last one, so a cluster's leftmost glyph is pushed first.
    if (letters.size() == 1) {
      const PlacedGlyph& glyph = run.glyphs[indices.back()];
      const bool kerned = indices.size() == 1 && glyph.advance > 0 && glyph.x - glyph.pen > kKerningGap * em;
      if (kerned) addCarrier(glyph, glyph.pen);
      addGlyphs(indices);
      addCluster(begin, end, static_cast<int>(indices.size()) + (kerned ? 1 : 0));
      continue;
    }

    const bool marks =
        std::all_of(letters.begin() + 1, letters.end(), [&](std::size_t at) { return isMarkAt(text, at); });
    if (marks) {
      std::vector<std::size_t> base, markGlyphs;
      for (std::size_t i : indices) (run.glyphs[i].advance > 0 ? base : markGlyphs).push_back(i);
      if (base.empty()) std::swap(base, markGlyphs);
      addGlyphs(base);
      addCluster(begin, letters[1], static_cast<int>(base.size()));
      for (std::size_t k = 1; k < letters.size(); ++k) {
        const std::size_t to = k + 1 < letters.size() ? letters[k + 1] : end;
        addCarrier(first, penLeft - (kCarrierStep * static_cast<double>(k - 1) + carrierWidth - kCarrierInset) * em);
        const bool drawsMarks = k == 1 && !markGlyphs.empty();
        if (drawsMarks) addGlyphs(markGlyphs);
        addCluster(letters[k], to, 1 + (drawsMarks ? static_cast<int>(markGlyphs.size()) : 0));
      }
      continue;
    }

    for (std::size_t k = 0; k + 1 < letters.size(); ++k) {
      addCarrier(first, penRight - (kCarrierInset + kCarrierStep * static_cast<double>(k)) * em);
      addCluster(letters[k], letters[k + 1], 1);
    }
    addGlyphs(indices);
    addCluster(letters.back(), end, static_cast<int>(indices.size()));
  }
  if (run.rightToLeft) std::reverse(ordered.begin(), ordered.end());
  out.glyphs = std::move(ordered);
  return out;
}

}  // namespace

DrawingContext::DrawingContext(cairo_t* context, double pageHeight)
    : context_(cairo_reference(context)), pageHeight_(pageHeight) {}

DrawingContext::~DrawingContext() { cairo_destroy(context_); }

void DrawingContext::save() { cairo_save(context_); }
void DrawingContext::restore() { cairo_restore(context_); }

void DrawingContext::moveTo(Point p) {
  const auto q = toCairo(p);
  cairo_move_to(context_, q.x, q.y);
}

void DrawingContext::lineTo(Point p) {
  const auto q = toCairo(p);
  cairo_line_to(context_, q.x, q.y);
}

void DrawingContext::curveTo(Point control1, Point control2, Point end) {
  const auto a = toCairo(control1), b = toCairo(control2), c = toCairo(end);
  cairo_curve_to(context_, a.x, a.y, b.x, b.y, c.x, c.y);
}

void DrawingContext::closePath() { cairo_close_path(context_); }

void DrawingContext::addRect(const Rect& rect) {
  moveTo({rect.minX(), rect.minY()});
  lineTo({rect.maxX(), rect.minY()});
  lineTo({rect.maxX(), rect.maxY()});
  lineTo({rect.minX(), rect.maxY()});
  closePath();
}

void DrawingContext::addRoundedRect(const Rect& rect, double radius) {
  if (radius <= 0) {
    addRect(rect);
    return;
  }
  const double r = radius, k = radius * kQuarterCircle;
  const double left = rect.minX(), right = rect.maxX(), bottom = rect.minY(), top = rect.maxY();
  moveTo({left + r, bottom});
  lineTo({right - r, bottom});
  curveTo({right - r + k, bottom}, {right, bottom + r - k}, {right, bottom + r});
  lineTo({right, top - r});
  curveTo({right, top - r + k}, {right - r + k, top}, {right - r, top});
  lineTo({left + r, top});
  curveTo({left + r - k, top}, {left, top - r + k}, {left, top - r});
  lineTo({left, bottom + r});
  curveTo({left, bottom + r - k}, {left + r - k, bottom}, {left + r, bottom});
  closePath();
}

void DrawingContext::addCircle(Point c, double r) {
  const double k = r * kQuarterCircle;
  moveTo({c.x + r, c.y});
  curveTo({c.x + r, c.y + k}, {c.x + k, c.y + r}, {c.x, c.y + r});
  curveTo({c.x - k, c.y + r}, {c.x - r, c.y + k}, {c.x - r, c.y});
  curveTo({c.x - r, c.y - k}, {c.x - k, c.y - r}, {c.x, c.y - r});
  curveTo({c.x + k, c.y - r}, {c.x + r, c.y - k}, {c.x + r, c.y});
  closePath();
}

void DrawingContext::addArc(Point centre, double radius, double startAngle, double endAngle) {
  const auto c = toCairo(centre);
  cairo_arc_negative(context_, c.x, c.y, radius, -startAngle, -endAngle);
}

void DrawingContext::fill(const Rgba& color) {
  cairo_set_source_rgba(context_, color.red, color.green, color.blue, color.alpha);
  cairo_set_fill_rule(context_, CAIRO_FILL_RULE_WINDING);
  cairo_fill(context_);
}

void DrawingContext::stroke(const Rgba& color, double lineWidth, LineCap cap, LineJoin join) {
  cairo_set_source_rgba(context_, color.red, color.green, color.blue, color.alpha);
  cairo_set_line_width(context_, lineWidth);
  cairo_set_line_cap(context_, cap == LineCap::round ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
  cairo_set_line_join(context_, join == LineJoin::round ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
  cairo_stroke(context_);
}

void DrawingContext::clip() {
  cairo_set_fill_rule(context_, CAIRO_FILL_RULE_WINDING);
  cairo_clip(context_);
}

void DrawingContext::setDash(std::span<const double> pattern, double phase) {
  cairo_set_dash(context_, pattern.data(), static_cast<int>(pattern.size()), phase);
}

void DrawingContext::paintLinearGradient(std::span<const GradientStop> stops, Point start, Point end) {
  const PointPair from = toCairo(start);
  const PointPair to = toCairo(end);
  cairo_pattern_t* gradient = cairo_pattern_create_linear(from.x, from.y, to.x, to.y);
  for (const GradientStop& stop : stops) {
    cairo_pattern_add_color_stop_rgba(gradient, stop.offset, stop.color.red, stop.color.green, stop.color.blue,
                                      stop.color.alpha);
  }
  cairo_pattern_set_extend(gradient, CAIRO_EXTEND_NONE);
  cairo_set_source(context_, gradient);
  cairo_pattern_destroy(gradient);
  cairo_paint(context_);
  checkStatus();
}

void DrawingContext::fillRect(const Rect& rect, const Rgba& color) {
  addRect(rect);
  fill(color);
}

void DrawingContext::clipToRect(const Rect& rect) {
  addRect(rect);
  clip();
}

// With F the flip y → H − y, a change M of the page drawing space is F·M·F in cairo's user space.
void DrawingContext::translate(double dx, double dy) { cairo_translate(context_, dx, -dy); }

void DrawingContext::scale(double sx, double sy) {
  cairo_translate(context_, 0, pageHeight_ * (1 - sy));
  cairo_scale(context_, sx, sy);
}

void DrawingContext::drawTextLine(const TextLine& line, Point origin) {
  const CairoFontOptionsPtr options(cairo_font_options_create());
  cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
  std::vector<cairo_glyph_t> glyphs;
  for (const GlyphRun& run : line.runs()) {
    if (run.glyphs.empty()) continue;
    const TextFace::Impl& face = run.font.face->impl();
    cairo_set_font_face(context_, face.cairoFace.get());
    cairo_set_font_size(context_, run.font.size);
    cairo_set_font_options(context_, options.get());
    cairo_set_source_rgba(context_, run.color.red, run.color.green, run.color.blue, run.color.alpha);

    const auto place = [&](const PlacedGlyph& glyph, double dx) {
      const auto at = toCairo({origin.x + glyph.x + dx, origin.y + glyph.y});
      return cairo_glyph_t{glyph.glyph, at.x, at.y};
    };
    const std::string& text = line.text();
    const RunGlyphs mapped = runGlyphs(run, text, face.textCarrierGlyph, face.textCarrierWidth, place);
    if (mapped.valid) {
      cairo_show_text_glyphs(context_, text.data() + run.textBegin, static_cast<int>(run.textEnd - run.textBegin),
                             mapped.glyphs.data(), static_cast<int>(mapped.glyphs.size()), mapped.clusters.data(),
                             static_cast<int>(mapped.clusters.size()),
                             run.rightToLeft ? CAIRO_TEXT_CLUSTER_FLAG_BACKWARD : cairo_text_cluster_flags_t(0));
    } else {
      glyphs.clear();
      for (const PlacedGlyph& glyph : run.glyphs) glyphs.push_back(place(glyph, 0));
      cairo_show_glyphs(context_, glyphs.data(), static_cast<int>(glyphs.size()));
    }
  }
  checkStatus();
}

void DrawingContext::drawImage(const RasterImage& image, const Rect& rect, bool highQuality) {
  if (image.width() <= 0 || image.height() <= 0 || rect.width <= 0 || rect.height <= 0) return;
  const auto topLeft = toCairo({rect.minX(), rect.maxY()});
  cairo_save(context_);
  cairo_translate(context_, topLeft.x, topLeft.y);
  cairo_scale(context_, rect.width / image.width(), rect.height / image.height());
  cairo_set_source_surface(context_, image.native(), 0, 0);
  cairo_pattern_t* pattern = cairo_get_source(context_);
  cairo_pattern_set_filter(pattern, highQuality ? CAIRO_FILTER_BEST : CAIRO_FILTER_GOOD);
  // The picture itself, not a padded copy: a PDF surface then places the one image object that carries
  // the picture's unique id, so a picture drawn on every page is embedded once.
  cairo_pattern_set_extend(pattern, CAIRO_EXTEND_NONE);
  cairo_rectangle(context_, 0, 0, image.width(), image.height());
  cairo_fill(context_);
  cairo_restore(context_);
  checkStatus();
}

void DrawingContext::checkStatus() const {
  const cairo_status_t status = cairo_status(context_);
  if (status != CAIRO_STATUS_SUCCESS) throw DrawingError(std::string("cairo: ") + cairo_status_to_string(status));
}

}  // namespace quorvel::platform
