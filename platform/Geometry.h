#pragma once

namespace quorvel::platform {

// Page drawing space: points, origin at the lower-left corner of the page, y growing upward.
struct Point {
  double x = 0;
  double y = 0;
};

// A rectangle of the page drawing space; (x, y) is its lower-left corner, so its top is y + height.
struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;

  double minX() const { return x; }
  double maxX() const { return x + width; }
  double minY() const { return y; }
  double maxY() const { return y + height; }
  double midX() const { return x + width / 2; }
  double midY() const { return y + height / 2; }
  // Shrinks by dx on the left and on the right and by dy at the bottom and at the top.
  Rect insetBy(double dx, double dy) const { return {x + dx, y + dy, width - 2 * dx, height - 2 * dy}; }
  Rect offsetBy(double dx, double dy) const { return {x + dx, y + dy, width, height}; }
  // The smallest rectangle holding both.
  Rect united(const Rect& other) const;
};

inline Rect Rect::united(const Rect& other) const {
  const double left = minX() < other.minX() ? minX() : other.minX();
  const double bottom = minY() < other.minY() ? minY() : other.minY();
  const double right = maxX() > other.maxX() ? maxX() : other.maxX();
  const double top = maxY() > other.maxY() ? maxY() : other.maxY();
  return {left, bottom, right - left, top - bottom};
}

// An opaque or translucent sRGB colour; components 0…1.
struct Rgba {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;
};

}  // namespace quorvel::platform
