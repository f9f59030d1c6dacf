#pragma once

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

// Keeps poppler's own reports about damaged files off standard error for the rest of the process (poppler
// writes them there by default): the readers here turn a failure into a PdfReadError of their own, and
// standard error of the PDF worker carries status lines that must not be mixed with poppler's. Every
// reader of PDFs here calls it before it opens a file.
void silencePopplerDiagnostics();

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

}  // namespace quorvel::platform
