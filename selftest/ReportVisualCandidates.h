#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// Visual candidates: PNG images of the pages of PDFs that passed the acceptance checks, drawn at twice their
// size in points over opaque white, each recorded with the SHA-256 of its raw pixels and of its PNG file,
// and listed in "visual-manifest.json" with the digests of the font and of the running executable. They are
// written for people and tools outside the application; nothing here reads them back.
//
// Every refusal is report::NativePDFError::invalidOutput(); errors of the file system (std::system_error)
// and of serialisation pass through unchanged. Files are never removed: PNG files written before a failure
// stay.
namespace quorvel::selftest::ReportVisualCandidates {

// One page of one candidate PDF.
struct PageRecord {
  std::string id;           // candidate id + ":" + page number from 1
  std::string file;         // "<id>-page-<n>.png", without folder
  int width = 0;            // pixels
  int height = 0;           // pixels
  std::string pixelSHA256;  // digest text of the pixel bytes (rows top down, blue-green-red-alpha)
  std::string pngSHA256;    // digest text of the PNG file as read back after writing
};

// The candidate ids admitted: "^[a-z0-9-]{1,80}$" over the whole text.
bool isCandidateId(std::string_view id);

// The bitmap side in pixels for a page side in points: twice the side, rounded half away from zero.
int bitmapSide(double points);

// Draws every page of the PDF into "<id>-page-<n>.png" in the folder (made with missing parents, 0700;
// an existing folder is kept) and returns the page records in page order. Refuses, before opening or
// writing anything, an id that is no candidate id; then a PDF that cannot be opened, a missing page, a
// bitmap side outside 1 … 3999 pixels, and a bitmap or PNG file that cannot be made. A PNG file of the
// same name is replaced.
std::vector<PageRecord> pages(const std::filesystem::path& pdf, std::string_view id,
                              const std::filesystem::path& folder);

// The manifest's "scope": the machine as uname names it, "-linux-", the major, minor and patch numbers of
// the running kernel's release and "-2x" (the scale): "x86_64-linux-6.1.0-2x" for the release
// "6.1.0-18-amd64".
std::string scope();
// The scope for a machine name and a kernel release: the release's first three dot-separated decimal
// numbers without leading zeros, a missing one taken as 0; the text after them is left out.
std::string scopeFor(std::string_view machine, std::string_view release);

// Writes "visual-manifest.json" into the folder atomically (pretty-printed, keys sorted): schema
// "quorvel-visual-candidates-v1", "syntheticOnly" true, scope(), the font file's and the running
// executable's digests and the page records in the order given; then prints
// "PDF_VISUAL_CANDIDATES_OK pages=<n>" on standard output. invalidOutput when the executable cannot be
// located; read and write errors pass through.
void manifest(const std::vector<PageRecord>& records, const std::filesystem::path& font,
              const std::filesystem::path& folder);

}  // namespace quorvel::selftest::ReportVisualCandidates
