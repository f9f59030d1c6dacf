#pragma once

#include <memory>
#include <span>
#include <stdexcept>

#include "platform/Geometry.h"

typedef struct _cairo cairo_t;

namespace quorvel::platform {

class RasterImage;
class TextLine;

// cairo refused a drawing operation (its context or surface went into an error state).
class DrawingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class LineCap { butt, round };

// One colour stop of a gradient; offset 0…1 along the gradient's axis.
struct GradientStop {
  double offset = 0;
  Rgba color;
};
enum class LineJoin { miter, round };

// The drawing context of one page, in the page drawing space of the reports: points, origin at the
// lower-left corner, y up. This class is the one place where that space meets cairo's (origin at the
// upper-left, y down): every point passes through toCairo (y_cairo = page height − y); the page itself is
// never flipped, so text and images keep their orientation.
//
// Paths are built with the path calls and consumed by fill, stroke or clip. Operations on a context whose
// cairo state has failed throw DrawingError.
class DrawingContext {
 public:
  // Takes a reference of the cairo context; pageHeight is the height of the page in points.
  DrawingContext(cairo_t* context, double pageHeight);
  ~DrawingContext();
  DrawingContext(const DrawingContext&) = delete;
  DrawingContext& operator=(const DrawingContext&) = delete;

  double pageHeight() const { return pageHeight_; }
  // A new page of another height (the context's transform must be the identity, i.e. nothing saved).
  void setPageHeight(double pageHeight) { pageHeight_ = pageHeight; }

  void save();
  void restore();

  // Path building.
  void moveTo(Point p);
  void lineTo(Point p);
  void curveTo(Point control1, Point control2, Point end);
  void closePath();
  void addRect(const Rect& rect);
  // A rounded rectangle with circular corners of the radius (cubic approximations of quarter circles).
  void addRoundedRect(const Rect& rect, double radius);
  void addCircle(Point centre, double radius);
  // A circular arc of the page drawing space from startAngle to endAngle (radians, measured from the x
  // axis toward y up), turning with increasing angle, i.e. counter-clockwise as the page is seen. Joins the
  // current point, if any, with a line to the arc's start. Angles are as in the y-up space; the flip to
  // cairo's y-down space mirrors them (cairo_arc_negative of the negated angles).
  void addArc(Point centre, double radius, double startAngle, double endAngle);

  // Consumers of the current path. Fill and clip use the non-zero winding rule.
  void fill(const Rgba& color);
  void stroke(const Rgba& color, double lineWidth, LineCap cap = LineCap::butt, LineJoin join = LineJoin::miter);
  void clip();

  // The dash pattern of later strokes: lengths in points, alternately on and off, starting at phase into
  // the pattern. An empty pattern strokes solid lines again.
  void setDash(std::span<const double> pattern, double phase = 0);

  void fillRect(const Rect& rect, const Rgba& color);
  void clipToRect(const Rect& rect);

  // Paints a linear gradient along the axis from start to end over the current clip, with no extension
  // beyond the axis ends (nothing is painted there). Call it inside a clip of the area to shade.
  void paintLinearGradient(std::span<const GradientStop> stops, Point start, Point end);

  // Changes of the user space, expressed in the page drawing space (so scale(1, -1) turns y downward).
  void translate(double dx, double dy);
  void scale(double sx, double sy);

  // Draws a laid-out line with its baseline starting at origin. The glyphs go out with their text and
  // cluster map, so the PDF text can be selected and searched.
  void drawTextLine(const TextLine& line, Point origin);

  // Draws an image stretched over the rectangle; highQuality asks for the best interpolation.
  void drawImage(const RasterImage& image, const Rect& rect, bool highQuality);

  // Throws DrawingError when cairo's context has failed.
  void checkStatus() const;

  cairo_t* native() const { return context_; }

 private:
  struct PointPair {
    double x, y;
  };
  PointPair toCairo(Point p) const { return {p.x, pageHeight_ - p.y}; }

  cairo_t* context_;
  double pageHeight_;
};

// Saves the graphics state for a scope and restores it however the scope ends.
class SavedGraphicsState {
 public:
  explicit SavedGraphicsState(DrawingContext& context) : context_(context) { context_.save(); }
  ~SavedGraphicsState() { context_.restore(); }
  SavedGraphicsState(const SavedGraphicsState&) = delete;
  SavedGraphicsState& operator=(const SavedGraphicsState&) = delete;

 private:
  DrawingContext& context_;
};

}  // namespace quorvel::platform
