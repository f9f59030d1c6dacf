#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Geometry.h"

namespace quorvel::platform {

// A PDF that poppler cannot open (missing, damaged, encrypted).
class PdfReadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A finished PDF read back with poppler-cpp: its pages, their media boxes and their text layer (the one
// pdftotext uses). Pages are counted from 0; rectangles are in the page drawing space (points, y up).
class PdfReader {
 public:
  explicit PdfReader(const std::filesystem::path& file);  // throws PdfReadError
  ~PdfReader();
  PdfReader(const PdfReader&) = delete;
  PdfReader& operator=(const PdfReader&) = delete;

  int pageCount() const;
  Rect mediaBox(int page) const;
  // The page's text in physical layout, UTF-8.
  std::string pageText(int page) const;
  // The text of the part of the page inside the rectangle.
  std::string textIn(int page, const Rect& area) const;
  // True when the page's text layer, read in logical order, holds the text (case-sensitive; within one
  // line). This is what a reader copies out of the page.
  bool contains(int page, std::string_view text) const;
  // poppler's own case-sensitive search: where the text stands on the page (its first occurrence), or
  // nothing. poppler 22.12 does not find words with hamza letters (أ إ ؤ ئ) this way although its text
  // layer holds them; use contains() for those.
  std::optional<Rect> find(int page, std::string_view text) const;

  // The words of the page's text layer with their boxes and font sizes (points).
  struct Word {
    std::string text;
    Rect box;
    double fontSize = 0;
    std::string fontName;
  };
  std::vector<Word> words(int page) const;

 private:
  struct Document;
  std::unique_ptr<Document> document_;
};

// A page of a PDF drawn by poppler-glib into a bitmap on white, for pixel checks.
class PageRaster {
 public:
  struct Pixel {
    uint8_t red, green, blue;
  };

  // Throws PdfReadError.
  PageRaster(const std::filesystem::path& file, int page, double pixelsPerPoint);

  int width() const { return width_; }
  int height() const { return height_; }
  // The pixel under a point of the page drawing space.
  Pixel at(Point point) const;
  // Pixels inside the rectangle whose every channel is at most the threshold (0 black … 255 white).
  int countDarkerThan(const Rect& area, int threshold) const;
  // Pixels inside the rectangle that are not (near) white.
  int countInked(const Rect& area) const { return countDarkerThan(area, 235); }
  // The bounds (page drawing space) of the pixels inside the area darker than the threshold, or nothing.
  std::optional<Rect> inkedBounds(const Rect& area, int threshold = 235) const;
  // Writes the bitmap as a PNG file (for looking at it).
  void writePng(const std::filesystem::path& file) const;

 private:
  Pixel pixel(int x, int y) const;
  struct PixelRange {
    int left, right, top, bottom;  // half open, rows counted from the top
  };
  PixelRange pixelsOf(const Rect& area) const;
  int width_ = 0;
  int height_ = 0;
  int stride_ = 0;
  double scale_ = 1;
  double pageHeight_ = 0;
  std::vector<unsigned char> data_;  // cairo ARGB32, native endian
};

}  // namespace quorvel::platform
