#include "platform/RasterImage.h"

#include <cairo.h>
#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>

#include "platform/FileIO.h"
#include "platform/GraphicsOwners.h"

namespace quorvel::platform {

namespace {

using PixbufLoaderPtr = GObjectPtr<GdkPixbufLoader>;

enum class Format { png, jpeg };

struct Header {
  Format format;
  std::uint32_t width;
  std::uint32_t height;
};

std::uint32_t bigEndian32(std::string_view bytes, std::size_t at) {
  return (std::uint32_t{static_cast<unsigned char>(bytes[at])} << 24) |
         (std::uint32_t{static_cast<unsigned char>(bytes[at + 1])} << 16) |
         (std::uint32_t{static_cast<unsigned char>(bytes[at + 2])} << 8) | static_cast<unsigned char>(bytes[at + 3]);
}

std::uint32_t bigEndian16(std::string_view bytes, std::size_t at) {
  return (std::uint32_t{static_cast<unsigned char>(bytes[at])} << 8) | static_cast<unsigned char>(bytes[at + 1]);
}

constexpr std::string_view kPngSignature{"\x89PNG\r\n\x1a\n", 8};

// PNG: the signature, then the IHDR chunk, whose first eight data bytes are the width and the height. The
// chunk sequence must be whole and end with IEND: a file cut short is no image, even where the decoder
// would hand back the rows it had.
Header pngHeader(std::string_view bytes) {
  if (bytes.size() < 33 || bytes.substr(12, 4) != "IHDR" || bigEndian32(bytes, 8) != 13) {
    throw ImageError("not a readable image");
  }
  std::size_t at = 8;
  bool ended = false;
  while (!ended) {
    if (bytes.size() - at < 12) throw ImageError("not a readable image: the image is cut short");
    const std::uint64_t length = bigEndian32(bytes, at);
    if (length > bytes.size() - at - 12) throw ImageError("not a readable image: the image is cut short");
    ended = bytes.substr(at + 4, 4) == "IEND";
    at += 12 + length;
  }
  return {Format::png, bigEndian32(bytes, 16), bigEndian32(bytes, 20)};
}

// JPEG: the markers up to the first start of frame (SOF0 to SOF15 but DHT, JPG and DAC), whose data holds
// the height and the width; the file must end with the end-of-image marker (trailing bytes after it, which
// some cameras write, are allowed).
Header jpegHeader(std::string_view bytes) {
  std::size_t at = 2;
  for (;;) {
    if (at >= bytes.size() || static_cast<unsigned char>(bytes[at]) != 0xFF) throw ImageError("not a readable image");
    while (at < bytes.size() && static_cast<unsigned char>(bytes[at]) == 0xFF) ++at;  // fill bytes
    if (at + 3 > bytes.size()) throw ImageError("not a readable image");
    const auto marker = static_cast<unsigned char>(bytes[at]);
    ++at;
    if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) continue;  // no length
    const std::uint32_t length = bigEndian16(bytes, at);
    if (length < 2 || at + length > bytes.size()) throw ImageError("not a readable image");
    const bool startOfFrame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    if (startOfFrame) {
      if (length < 7) throw ImageError("not a readable image");
      const Header header{Format::jpeg, bigEndian16(bytes, at + 5), bigEndian16(bytes, at + 3)};
      constexpr std::string_view kEndOfImage{"\xFF\xD9", 2};
      if (bytes.find(kEndOfImage, at + length) == std::string_view::npos) {
        throw ImageError("not a readable image: the image is cut short");
      }
      return header;
    }
    if (marker == 0xDA || marker == 0xD9) throw ImageError("not a readable image");  // scan before any frame
    at += length;
  }
}

Header readHeader(std::string_view bytes) {
  if (bytes.starts_with(kPngSignature)) return pngHeader(bytes);
  if (bytes.size() >= 3 && bytes.substr(0, 3) == std::string_view("\xFF\xD8\xFF", 3)) return jpegHeader(bytes);
  throw ImageError("not a readable image: only PNG and JPEG images are read");
}

// A unique id for every decoded image: a surface that carries it is embedded once in a PDF however many
// times it is drawn.
std::string nextUniqueId() {
  static std::atomic<std::uint64_t> counter{0};
  return "quorvel-raster-" + std::to_string(++counter);
}

// PNG through cairo's own reader, which decodes straight into a premultiplied surface and fails on any
// decoder error up to the end of the stream (a CRC error in a critical chunk, too little image data).
std::shared_ptr<cairo_surface_t> decodePng(std::string_view bytes) {
  struct Reader {
    std::string_view rest;
  } reader{bytes};
  const auto read = [](void* closure, unsigned char* data, unsigned int length) {
    auto* source = static_cast<Reader*>(closure);
    if (length > source->rest.size()) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, source->rest.data(), length);
    source->rest.remove_prefix(length);
    return CAIRO_STATUS_SUCCESS;
  };
  std::shared_ptr<cairo_surface_t> surface(cairo_image_surface_create_from_png_stream(read, &reader),
                                           cairo_surface_destroy);
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) throw ImageError("not a readable image");
  return surface;
}

// Copies gdk-pixbuf's RGB(A) rows into cairo's premultiplied native-endian ARGB32.
std::shared_ptr<cairo_surface_t> toCairoSurface(GdkPixbuf* pixbuf) {
  const int width = gdk_pixbuf_get_width(pixbuf), height = gdk_pixbuf_get_height(pixbuf);
  const int channels = gdk_pixbuf_get_n_channels(pixbuf), rowstride = gdk_pixbuf_get_rowstride(pixbuf);
  const bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
  if (gdk_pixbuf_get_bits_per_sample(pixbuf) != 8 || channels < (alpha ? 4 : 3)) {
    throw ImageError("unsupported pixel layout");
  }
  std::shared_ptr<cairo_surface_t> surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height),
                                           cairo_surface_destroy);
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) throw ImageError("cannot hold the image");
  cairo_surface_flush(surface.get());
  const guchar* source = gdk_pixbuf_read_pixels(pixbuf);
  unsigned char* target = cairo_image_surface_get_data(surface.get());
  const int targetStride = cairo_image_surface_get_stride(surface.get());
  for (int y = 0; y < height; ++y) {
    const guchar* in = source + static_cast<size_t>(y) * rowstride;
    auto* out = reinterpret_cast<uint32_t*>(target + static_cast<size_t>(y) * targetStride);
    for (int x = 0; x < width; ++x, in += channels) {
      const uint32_t a = alpha ? in[3] : 255;
      const auto premultiply = [a](uint32_t c) { return (c * a + 127) / 255; };
      out[x] = (a << 24) | (premultiply(in[0]) << 16) | (premultiply(in[1]) << 8) | premultiply(in[2]);
    }
  }
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

// The rows the JPEG decoder has delivered so far: an image counts only when every row arrived.
void onAreaUpdated(GdkPixbufLoader*, int, int y, int, int height, gpointer data) {
  auto* lastRow = static_cast<int*>(data);
  *lastRow = std::max(*lastRow, y + height);
}

std::shared_ptr<cairo_surface_t> decodeJpeg(std::string_view bytes, const Header& header) {
  PixbufLoaderPtr loader(gdk_pixbuf_loader_new_with_type("jpeg", nullptr));
  if (!loader) throw ImageError("not a readable image");
  int rowsDelivered = 0;
  g_signal_connect(loader.get(), "area-updated", G_CALLBACK(onAreaUpdated), &rowsDelivered);
  const bool written = gdk_pixbuf_loader_write(loader.get(), reinterpret_cast<const guchar*>(bytes.data()),
                                               bytes.size(), nullptr) != FALSE;
  GError* error = nullptr;
  const bool closed = gdk_pixbuf_loader_close(loader.get(), &error) != FALSE;
  if (error != nullptr) g_error_free(error);
  GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());  // owned by the loader
  if (!written || !closed || pixbuf == nullptr || gdk_pixbuf_get_width(pixbuf) != static_cast<int>(header.width) ||
      gdk_pixbuf_get_height(pixbuf) != static_cast<int>(header.height) ||
      rowsDelivered < static_cast<int>(header.height)) {
    throw ImageError("not a readable image");
  }
  return toCairoSurface(pixbuf);
}

}  // namespace

RasterImage RasterImage::decode(std::string_view bytes, ImageLimits limits) {
  if (bytes.size() > limits.maxBytes) throw ImageError("the image file is larger than admitted");
  // The size is taken from the header before the decoder sees a byte: a small file that declares a huge
  // picture is refused without any pixel memory.
  const Header header = readHeader(bytes);
  if (header.width == 0 || header.height == 0) throw ImageError("not a readable image");
  if (header.width > static_cast<std::uint32_t>(limits.maxWidth) ||
      header.height > static_cast<std::uint32_t>(limits.maxHeight)) {
    throw ImageError("the image is larger than admitted");
  }
  std::shared_ptr<cairo_surface_t> surface =
      header.format == Format::png ? decodePng(bytes) : decodeJpeg(bytes, header);
  const int width = cairo_image_surface_get_width(surface.get());
  const int height = cairo_image_surface_get_height(surface.get());
  if (width != static_cast<int>(header.width) || height != static_cast<int>(header.height)) {
    throw ImageError("not a readable image");
  }
  // cairo keeps the bytes and hands the closure to the destroy function when the surface goes.
  const std::string id = nextUniqueId();
  gchar* idBytes = g_strdup(id.c_str());
  cairo_surface_set_mime_data(surface.get(), CAIRO_MIME_TYPE_UNIQUE_ID, reinterpret_cast<const unsigned char*>(idBytes),
                              id.size(), g_free, idBytes);
  return RasterImage(std::move(surface), width, height);
}

RasterImage RasterImage::read(const std::filesystem::path& file, ImageLimits limits) {
  std::string bytes;
  try {
    bytes = readRegularFileWithin(file, limits.maxBytes);
  } catch (const std::exception& error) {
    throw ImageError(error.what());
  }
  return decode(bytes, limits);
}

std::string RasterImage::pixelBytes() const {
  std::optional<std::string> bytes = imageSurfacePixelBytes(surface_.get());
  if (!bytes) throw ImageError("no pixel memory");
  return std::move(*bytes);
}

}  // namespace quorvel::platform
