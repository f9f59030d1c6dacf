#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "platform/PdfReader.h"

namespace quorvel::pdfexport {

// The file protocol every rendered PDF goes through: a private staging folder per export, one acceptance
// check of a produced PDF (where it lies, its type, its page count and the size of every page), a move into
// the reports folder that never replaces a file, and the removal of a staging folder. Stateless: the file
// system is its only state. A staging folder belongs to one export, whose steps follow one another, so
// two operations never work on the same folder at once.
//
// Every refusal of a check is report::NativePDFError::invalidOutput(); failures of the file system
// (creating the folder, the move) are std::system_error with the errno, so the failure guidance can tell a
// full disk or a missing permission.
namespace PDFPreviewFiles {

// The name prefix of a staging folder; the only mark by which discard() recognises one.
inline constexpr std::string_view stagingPrefix = ".pdf-preview-";

// A4 in points, and how far (strictly less than) a page's sides may be from it.
inline constexpr double a4ShortSide = 595.28;
inline constexpr double a4LongSide = 841.89;
inline constexpr double a4Tolerance = 0.6;

// Makes parent/".pdf-preview-<UUID>" (upper-case UUID), owner-only (0700) from its creation on, without
// creating a missing parent. Throws std::system_error.
std::filesystem::path create(const std::filesystem::path& parent);

// Accepts the PDF only when it lies directly in the staging folder (compared once with both paths
// standardised and once more with symbolic links resolved, so a link to a file elsewhere is refused), its
// extension is "pdf" in any case, `pages` is above 0, it opens as a PDF with exactly that many pages and
// every page's media box is A4 in either orientation. Returns the opened document. Changes nothing on disk.
std::unique_ptr<platform::PdfReader> validate(const std::filesystem::path& pdf, const std::filesystem::path& staging,
                                              int pages);

// Checks the PDF with validate(), then moves it under its own name into `destination` without ever
// replacing a file there (invalidOutput when that name is taken; the staged file stays), makes it 0600
// (best effort) and returns its new path. A failed move throws std::system_error and leaves the staged file.
std::filesystem::path commit(const std::filesystem::path& pdf, const std::filesystem::path& staging, int pages,
                             const std::filesystem::path& destination);

// Removes a staging folder with everything in it. A folder whose name does not begin with the staging
// prefix is left alone; errors (already gone, no right) are ignored.
void discard(const std::filesystem::path& staging) noexcept;

// Refuses a document with text in the footer strip of any page (x = page width / 2 − 85, y = 17, 170 ×
// 12.2 points, y up from the bottom of the page), writing "REPORT_FOOTER_TEXT_FAILED page=<n>" (1-based) to
// standard output first. An unreadable page is refused without a line. White space alone is quiet.
void verifyQuietFooter(const platform::PdfReader& document);

}  // namespace PDFPreviewFiles
}  // namespace quorvel::pdfexport
