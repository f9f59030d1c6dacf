#pragma once

#include "platform/Geometry.h"

namespace quorvel::report {

// A renderer colour: opaque sRGB, or a generic grey level (grey is set; red = green = blue = the level).
struct Color {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;
  bool grey = false;

  static constexpr Color sRGB(double r, double g, double b) { return Color{r, g, b, 1, false}; }
  static constexpr Color greyLevel(double level) { return Color{level, level, level, 1, true}; }

  platform::Rgba rgba() const { return {red, green, blue, alpha}; }
  bool operator==(const Color&) const = default;
};

}  // namespace quorvel::report
