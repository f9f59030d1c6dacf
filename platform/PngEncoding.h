#pragma once

#include <string>

#include "platform/RasterImage.h"

namespace quorvel::platform {

// The image as the bytes of a PNG file (8 bits per component with alpha, no metadata of the source).
// Throws ImageError when the encoder fails.
std::string encodePng(const RasterImage& image);

}  // namespace quorvel::platform
