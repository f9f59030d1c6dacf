#pragma once

#include <string>

#include "platform/Bitmap.h"
#include "platform/RasterImage.h"

namespace quorvel::platform {

// The image as the bytes of a PNG file (8 bits per component with alpha, no metadata of the source).
// Throws ImageError when the encoder fails.
std::string encodePng(const RasterImage& image);

// The bitmap as the bytes of a PNG file (cairo's encoder, 8 bits per component with alpha). Throws
// BitmapError when the encoder fails.
std::string encodePng(const Bitmap& bitmap);

// The bitmap laid over white as the bytes of a baseline JPEG file (gdk-pixbuf's encoder) at the quality
// given (0 to 100). Throws BitmapError when the encoder fails.
std::string encodeJpeg(const Bitmap& bitmap, int quality);

}  // namespace quorvel::platform
