// The line icons of summary cards and dashboard panels, stroked on a 24 × 24 grid.

#include "report/SummaryIcons.h"

#include <initializer_list>

#include "report/Color.h"

namespace quorvel::report::NativeReportPDF {

namespace {

using platform::Point;

// Compares raw UTF-8 bytes without folding, so a keyword also hits inside a longer word (استئذان
// in الاستئذانات), while a vowel mark makes a different spelling.
bool contains(std::string_view title, std::string_view keyword) {
  return title.find(keyword) != std::string_view::npos;
}

// Shapes in grid units (origin at the square's top-left corner, y down; the context is set up so).
class IconPen {
 public:
  IconPen(DrawingContext& context, const Color& color) : context_(context), color_(color.rgba()) {}
  void circle(double x, double y, double r) {
    context_.addCircle({x, y}, r);
    stroke();
  }
  void box(double x, double y, double width, double height, double radius) {
    context_.addRoundedRect({x, y, width, height}, radius);
    stroke();
  }
  void polyline(std::initializer_list<Point> points) {
    // An empty list has no first point to move to, and begin() + 1 would run past its end.
    if (points.size() == 0) return;
    context_.moveTo(*points.begin());
    for (auto p = points.begin() + 1; p != points.end(); ++p) context_.lineTo(*p);
    stroke();
  }
  // The width is in grid units and scales with the icon: in a 14-point square it comes to 1.65 ×
  // 14 / 24 = 0.9625 points.
  void stroke() { context_.stroke(color_, 1.65, platform::LineCap::round, platform::LineJoin::round); }
  DrawingContext& context() { return context_; }

 private:
  DrawingContext& context_;
  platform::Rgba color_;
};

void calendarFrame(IconPen& pen) {
  pen.box(4, 5, 16, 16, 2);
  pen.polyline({{8, 2}, {8, 7}});
  pen.polyline({{16, 2}, {16, 7}});
  pen.polyline({{4, 10}, {20, 10}});
}

}  // namespace

// The first matching rule wins, so the order decides: مدة الاستئذانات الشخصية has words of the
// first two rules and gets "clock".
std::string summaryIconKey(std::string_view title) {
  if (contains(title, "مدة") || contains(title, "تأخير")) return "clock";
  // The two exclusions let titles pass on to later rules: one with رسمي reaches "calendar-check",
  // while إجمالي الاستئذانات matches nothing more and ends as "clipboard".
  if ((contains(title, "شخصية") || contains(title, "استئذان")) && !contains(title, "إجمالي") &&
      !contains(title, "رسمي")) {
    return "person-clock";
  }
  if (contains(title, "غياب")) return "calendar";
  // Must stay ahead of the attendance words, or حضور عن بعد would turn into "calendar-check".
  if (contains(title, "بُعد") || contains(title, "بعد")) return "monitor";
  if (contains(title, "رسمي") || contains(title, "حضور") || contains(title, "الدوام") || contains(title, "العمل")) {
    return "calendar-check";
  }
  return "clipboard";
}

void drawSummaryIcon(DrawingContext& context, std::string_view key, const Rect& rect, const Color& color) {
  const platform::SavedGraphicsState saved(context);
  context.translate(rect.minX(), rect.maxY());
  // The negative factor turns y downward: grid y 0 lands on rect.maxY() and 24 on rect.minY().
  // Unequal sides would stretch the shapes.
  context.scale(rect.width / 24, -rect.height / 24);
  IconPen pen(context, color);
  if (key == "clock") {
    pen.circle(12, 12, 8);
    pen.polyline({{12, 7}, {12, 12}, {16, 14}});
  } else if (key == "calendar") {
    calendarFrame(pen);
    for (double y : {14.0, 18.0}) {
      for (double x : {8.0, 12.0, 16.0}) pen.polyline({{x, y}, {x + 1, y}});
    }
  } else if (key == "calendar-check") {
    calendarFrame(pen);
    pen.polyline({{8, 15}, {11, 18}, {16, 13}});
  } else if (key == "person-clock") {
    pen.circle(9, 7, 4);
    // The pen's polyline has no curves, so the shoulder is built on the context and then stroked
    // through the pen, which keeps colour and width the same.
    context.moveTo({2, 21});
    context.lineTo({2, 19});
    context.curveTo({2, 13}, {7, 11}, {12, 13});
    pen.stroke();
    pen.circle(17, 17, 5);
    pen.polyline({{17, 14}, {17, 17}, {20, 17}});
  } else if (key == "monitor") {
    pen.box(3, 4, 18, 13, 2);
    pen.polyline({{12, 17}, {12, 21}});
    pen.polyline({{7, 21}, {17, 21}});
    pen.polyline({{8, 10}, {11, 13}, {16, 8}});
  } else {
    pen.box(5, 4, 15, 18, 2);
    pen.box(8, 2, 8, 4, 1);
    pen.polyline({{9, 11}, {16, 11}});
    pen.polyline({{9, 15}, {16, 15}});
    pen.polyline({{9, 19}, {13, 19}});
  }
}

}  // namespace quorvel::report::NativeReportPDF
