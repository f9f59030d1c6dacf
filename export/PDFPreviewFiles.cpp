/*
 * Carries a rendered PDF from a fresh staging folder to its destination and clears up afterwards.
 * commit() runs validate() itself before it moves anything, so a caller cannot skip the check, and
 * discard() is a separate last step that commit() leaves to its caller. PDF reader errors become
 * invalidOutput, while system errors pass through, except for a name already taken.
 * verifyQuietFooter() stands apart and works on a document that is already open.
 */
#include "export/PDFPreviewFiles.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <string>
#include <system_error>

#include "export/FilePaths.h"
#include "platform/FileOperations.h"
#include "report/RenderObserver.h"
#include "platform/UnicodeText.h"
#include "platform/WorkFolder.h"
#include "report/NativePDFError.h"

namespace quorvel::pdfexport::PDFPreviewFiles {

namespace fs = std::filesystem;
using report::NativePDFError;

namespace {

bool isA4(const platform::Rect& box) {
  // Sorting the sides first lets one comparison serve both orientations: 841.89 × 595.28 is
  // compared as 595.28 and 841.89.
  const double shorter = std::min(box.width, box.height);
  const double longer = std::max(box.width, box.height);
  return std::fabs(shorter - a4ShortSide) < a4Tolerance && std::fabs(longer - a4LongSide) < a4Tolerance;
}

bool isWhiteSpaceOnly(const std::string& text) {
  const auto tokens = platform::splitAtWhiteSpace(text);
  // A result without a value counts as text, so the footer check refuses a page whose text cannot
  // be split.
  return tokens && tokens->empty();
}

}  // namespace

fs::path create(const fs::path& parent) {
  const fs::path folder = parent / (std::string(stagingPrefix) + platform::newUuidString());
  platform::createFolder(folder, 0700);
  return folder;
}

std::unique_ptr<platform::PdfReader> validate(const fs::path& pdf, const fs::path& staging, int pages) {
  const fs::path file = standardizedPath(pdf);
  if (file.parent_path() != standardizedPath(staging)) throw NativePDFError::invalidOutput();
  if (canonicalPath(file).parent_path() != canonicalPath(staging)) throw NativePDFError::invalidOutput();
  std::string extension = file.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (extension != ".pdf") throw NativePDFError::invalidOutput();
  // Zero must be refused before the file is opened: a document without pages would match it and
  // the page loop would check nothing.
  if (pages <= 0) throw NativePDFError::invalidOutput();
  std::unique_ptr<platform::PdfReader> document;
  try {
    document = std::make_unique<platform::PdfReader>(file);
    if (document->pageCount() != pages) throw NativePDFError::invalidOutput();
    for (int page = 0; page < pages; ++page) {
      if (!isA4(document->mediaBox(page))) throw NativePDFError::invalidOutput();
    }
  } catch (const platform::PdfReadError&) {
    throw NativePDFError::invalidOutput();
  }
  return document;
}

fs::path commit(const fs::path& pdf, const fs::path& staging, int pages, const fs::path& destination) {
  // The returned reader is dropped at once, so it is gone before the file moves.
  validate(pdf, staging, pages);
  const fs::path source = standardizedPath(pdf);
  const fs::path target = destination / source.filename();
  std::error_code error;
  // symlink_status looks at the entry itself, so a dangling link also counts as taken. A missing
  // destination folder gives not_found too and goes on to the move, which reports it.
  if (fs::symlink_status(target, error).type() != fs::file_type::not_found) throw NativePDFError::invalidOutput();
  try {
    platform::moveWithoutReplacing(source, target);
  } catch (const std::system_error& failure) {
    // Something appeared under the name since the look above: still never replaced, still a refusal.
    if (failure.code() == std::errc::file_exists) throw NativePDFError::invalidOutput();
    throw;
  }
  (void)platform::setPermissions(target, 0600);
  return target;
}

void discard(const fs::path& staging) noexcept {
  try {
    const fs::path folder = standardizedPath(staging);
    // The name is tested after standardising, so ".pdf-preview-A/../Reports" is judged as
    // "Reports" and left alone.
    if (!folder.filename().string().starts_with(stagingPrefix)) return;
    std::error_code ignored;
    fs::remove_all(folder, ignored);
  } catch (...) {
    // Never reports: a staging folder that cannot be removed is removed at a later start.
  }
}

void verifyQuietFooter(const platform::PdfReader& document) {
  for (int page = 0; page < document.pageCount(); ++page) {
    std::string text;
    try {
      const double width = document.mediaBox(page).width;
      // The strip is centred because 85 is half of 170: on a page 595.28 wide it runs from x
      // 212.64 to 382.64.
      text = document.textIn(page, platform::Rect{width / 2 - 85, 17, 170, 12.2});
    } catch (const platform::PdfReadError&) {
      throw NativePDFError::invalidOutput();
    }
    if (!isWhiteSpaceOnly(text)) {
      report::reportRenderLine(report::RenderLine::status,
                               "REPORT_FOOTER_TEXT_FAILED page=" + std::to_string(page + 1));
      throw NativePDFError::invalidOutput();
    }
  }
}

}  // namespace quorvel::pdfexport::PDFPreviewFiles
