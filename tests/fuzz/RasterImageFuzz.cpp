// Fuzz target: the bytes of an image file through the image reader (PNG through cairo, JPEG through
// gdk-pixbuf, anything else refused), with the limits the renderer uses. The run's memory limit
// (-rss_limit_mb) turns a header that makes the decoder allocate past the limits into a finding; so does
// any crash, sanitizer report, or a decoded image outside the limits or of another size than it reports.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/RasterImage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using quorvel::platform::ImageError;
  using quorvel::platform::ImageLimits;
  using quorvel::platform::RasterImage;
  const ImageLimits limits;
  try {
    const RasterImage image = RasterImage::decode(std::string_view(reinterpret_cast<const char*>(data), size), limits);
    const bool consistent = image.width() > 0 && image.height() > 0 && image.width() <= limits.maxWidth &&
                            image.height() <= limits.maxHeight &&
                            image.pixelBytes().size() ==
                                static_cast<std::size_t>(image.width()) * static_cast<std::size_t>(image.height()) * 4;
    if (!consistent) {
      std::fprintf(stderr, "broken invariant: a decoded image within its limits and its own size\n");
      std::abort();
    }
  } catch (const ImageError&) {
    // Refused: the reader's one way to say no.
  }
  return 0;
}
