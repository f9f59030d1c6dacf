#pragma once

#include <filesystem>
#include <string>

namespace quorvel::pdfexport::test {

// A real PDF drawn with cairo: `pages` pages, the first of width × height points, the later ones of
// laterWidth × laterHeight (the first size when not given). Text, when given, is drawn on the last page
// with its baseline at (x, y) in the page drawing space (points, y up).
struct PdfShape {
  int pages = 1;
  double width = 595.28;
  double height = 841.89;
  double laterWidth = 0;
  double laterHeight = 0;
  std::string text;
  double textX = 0;
  double textY = 0;
};
inline PdfShape pdfShape(int pages, double width = 595.28, double height = 841.89, double laterWidth = 0,
                         double laterHeight = 0, std::string text = {}, double textX = 0, double textY = 0) {
  return PdfShape{pages, width, height, laterWidth, laterHeight, std::move(text), textX, textY};
}
void writePdf(const std::filesystem::path& file, const PdfShape& shape = {});

// The scriptable stand-in for the application's executable (see FakePDFWorker.cpp).
std::filesystem::path fakeWorker();

// A bundle-shaped folder "<name>.app" inside `parent`: the fake worker as Contents/MacOS/QuorvelApp and
// copies of the built bundle's font, its marker and the logo under Contents/Resources/web/assets.
struct FakeBundle {
  std::filesystem::path root;
  std::filesystem::path executable() const { return root / "Contents/MacOS/QuorvelApp"; }
  std::filesystem::path fonts() const { return root / "Contents/Resources/web/assets/fonts"; }
  std::filesystem::path font() const { return fonts() / "Cairo-Variable.ttf"; }
  std::filesystem::path marker() const { return fonts() / ".cairo-pinned-source"; }
  std::filesystem::path logo() const { return root / "Contents/Resources/web/assets/ministry-mark.png"; }
};
FakeBundle makeFakeBundle(const std::filesystem::path& parent, const std::string& name = "Fake");

// The same bundle after its root folder was moved to `root`.
inline FakeBundle movedTo(const std::filesystem::path& root) { return FakeBundle{root}; }

// Sets an environment variable for the life of the value, then restores the old value.
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::string name, const std::string& value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string name_;
  bool hadValue_ = false;
  std::string oldValue_;
};

}  // namespace quorvel::pdfexport::test
