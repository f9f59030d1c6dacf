#pragma once

// Owning handles for the C objects of the text, drawing and image layers. Only platform/ sources include
// this header: it pulls in cairo, FreeType, HarfBuzz and GObject.

#include <cairo.h>
#include <ft2build.h>
#include <glib-object.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <memory>
#include <optional>
#include <string>

namespace quorvel::platform {

struct CairoContextRelease {
  void operator()(cairo_t* context) const { cairo_destroy(context); }
};
struct CairoSurfaceRelease {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct CairoFontFaceRelease {
  void operator()(cairo_font_face_t* face) const { cairo_font_face_destroy(face); }
};
struct CairoFontOptionsRelease {
  void operator()(cairo_font_options_t* options) const { cairo_font_options_destroy(options); }
};
struct FreeTypeFaceRelease {
  void operator()(FT_Face face) const { FT_Done_Face(face); }
};
struct HarfBuzzFontRelease {
  void operator()(hb_font_t* font) const { hb_font_destroy(font); }
};
struct HarfBuzzBufferRelease {
  void operator()(hb_buffer_t* buffer) const { hb_buffer_destroy(buffer); }
};

// Drops one reference of a GObject (a poppler-glib document or page, a gdk-pixbuf loader).
struct GObjectRelease {
  void operator()(gpointer object) const { g_object_unref(object); }
};

using CairoContextPtr = std::unique_ptr<cairo_t, CairoContextRelease>;
using CairoSurfacePtr = std::unique_ptr<cairo_surface_t, CairoSurfaceRelease>;
using CairoFontFacePtr = std::unique_ptr<cairo_font_face_t, CairoFontFaceRelease>;
using CairoFontOptionsPtr = std::unique_ptr<cairo_font_options_t, CairoFontOptionsRelease>;
using FreeTypeFacePtr = std::unique_ptr<std::remove_pointer_t<FT_Face>, FreeTypeFaceRelease>;
using HarfBuzzFontPtr = std::unique_ptr<hb_font_t, HarfBuzzFontRelease>;
using HarfBuzzBufferPtr = std::unique_ptr<hb_buffer_t, HarfBuzzBufferRelease>;
template <typename T>
using GObjectPtr = std::unique_ptr<T, GObjectRelease>;

// The pixel bytes of a cairo image surface of 32-bit pixels: the rows from the top downwards, of each row
// its first width × 4 bytes (padding at a row's end left out). Flushes pending drawing first. Nothing when
// the surface has no pixel memory.
std::optional<std::string> imageSurfacePixelBytes(cairo_surface_t* surface);

}  // namespace quorvel::platform
