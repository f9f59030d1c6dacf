// Draws the project's own emblem as a PNG: the ministry mark shown on reports ("mark", 512 x 512,
// transparent background) or the application icon ("icon", 512 x 512 on a rounded tile).
// Usage: make_emblem mark|icon <output.png>
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace {

constexpr double kTeal[] = {0.075, 0.204, 0.231};
constexpr double kGold[] = {0.780, 0.604, 0.267};
constexpr double kPaper[] = {0.976, 0.965, 0.933};

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_sub_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

// An open register with a tick over it, inside two rings: a plain emblem of our own.
void drawEmblem(cairo_t* cr, double cx, double cy, double radius) {
  cairo_set_source_rgb(cr, kTeal[0], kTeal[1], kTeal[2]);
  cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
  cairo_fill(cr);
  cairo_set_source_rgb(cr, kGold[0], kGold[1], kGold[2]);
  cairo_set_line_width(cr, radius * 0.06);
  cairo_arc(cr, cx, cy, radius * 0.88, 0, 2 * M_PI);
  cairo_stroke(cr);

  // Two pages of the open register.
  const double w = radius * 0.52, h = radius * 0.62, top = cy - h * 0.25;
  cairo_set_source_rgb(cr, kPaper[0], kPaper[1], kPaper[2]);
  for (int side : {-1, 1}) {
    cairo_move_to(cr, cx, top + h * 0.08);
    cairo_curve_to(cr, cx + side * w * 0.4, top - h * 0.06, cx + side * w * 0.8, top - h * 0.04, cx + side * w, top);
    cairo_line_to(cr, cx + side * w, top + h);
    cairo_curve_to(cr, cx + side * w * 0.8, top + h * 0.96, cx + side * w * 0.4, top + h * 0.94, cx, top + h * 1.08);
    cairo_close_path(cr);
    cairo_fill(cr);
  }
  // Ruled lines on the pages.
  cairo_set_source_rgb(cr, kTeal[0], kTeal[1], kTeal[2]);
  cairo_set_line_width(cr, radius * 0.025);
  for (int line = 1; line <= 4; ++line) {
    const double y = top + h * (0.2 + 0.17 * line);
    for (int side : {-1, 1}) {
      cairo_move_to(cr, cx + side * w * 0.18, y);
      cairo_line_to(cr, cx + side * w * 0.82, y - h * 0.03);
    }
  }
  cairo_stroke(cr);
  // The tick of a confirmed attendance.
  cairo_set_source_rgb(cr, kGold[0], kGold[1], kGold[2]);
  cairo_set_line_width(cr, radius * 0.11);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_move_to(cr, cx - radius * 0.22, cy - radius * 0.52);
  cairo_line_to(cr, cx - radius * 0.05, cy - radius * 0.36);
  cairo_line_to(cr, cx + radius * 0.26, cy - radius * 0.66);
  cairo_stroke(cr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "mark") != 0 && std::strcmp(argv[1], "icon") != 0)) {
    std::fprintf(stderr, "usage: make_emblem mark|icon <output.png>\n");
    return 2;
  }
  const bool icon = std::strcmp(argv[1], "icon") == 0;
  const int size = 512;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size);
  cairo_t* cr = cairo_create(surface);
  if (icon) {
    roundedRect(cr, 24, 24, size - 48, size - 48, 96);
    cairo_set_source_rgb(cr, kPaper[0], kPaper[1], kPaper[2]);
    cairo_fill(cr);
    drawEmblem(cr, size / 2.0, size / 2.0, size * 0.38);
  } else {
    drawEmblem(cr, size / 2.0, size / 2.0, size * 0.48);
  }
  cairo_destroy(cr);
  const cairo_status_t status = cairo_surface_write_to_png(surface, argv[2]);
  cairo_surface_destroy(surface);
  if (status != CAIRO_STATUS_SUCCESS) {
    std::fprintf(stderr, "make_emblem: cannot write %s: %s\n", argv[2], cairo_status_to_string(status));
    return 1;
  }
  return 0;
}
