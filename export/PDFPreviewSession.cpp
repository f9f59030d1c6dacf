/*
 * Ends a preview by exactly one of two routes, a successful save or a discard, with finished_ as
 * the gate both test first. A failed save leaves the gate open, so either route can still follow.
 */
#include "export/PDFPreviewSession.h"

#include "export/PDFExportGuidance.h"
#include "export/PDFPreviewFiles.h"

namespace quorvel::pdfexport {

PDFPreviewSession::PDFPreviewSession(std::filesystem::path file, std::filesystem::path staging,
                                     std::filesystem::path reports, int pages, PreviewCompletion completion)
    : stagedFile_(std::move(file)),
      stagingFolder_(std::move(staging)),
      reportsFolder_(std::move(reports)),
      pageCount_(pages),
      completion_(std::move(completion)) {
  // A throw here leaves no session behind, so the completion never runs and the staging folder
  // stays for the caller to remove.
  PDFPreviewFiles::validate(stagedFile_, stagingFolder_, pageCount_);
}

std::string PDFPreviewSession::saveFailedText(const std::exception_ptr& error) {
  return PDFExportGuidance::message(error) + " المعاينة متاحة لإعادة الحفظ أو الإلغاء.";
}

std::optional<std::string> PDFPreviewSession::save(const std::function<void()>& closeWindow) {
  if (finished_) return std::nullopt;
  std::filesystem::path saved;
  try {
    saved = PDFPreviewFiles::commit(stagedFile_, stagingFolder_, pageCount_, reportsFolder_);
  } catch (...) {
    return saveFailedText(std::current_exception());
  }
  // Set before closeWindow(), because the closing window calls discard(), which would otherwise
  // report the saved preview as discarded.
  finished_ = true;
  PDFPreviewFiles::discard(stagingFolder_);
  if (closeWindow) closeWindow();
  // closeWindow() must leave this session alive, since completion_ is read after it.
  auto completion = std::move(completion_);
  if (completion) completion(saved);
  return std::nullopt;
}

void PDFPreviewSession::discard() {
  if (finished_) return;
  finished_ = true;
  PDFPreviewFiles::discard(stagingFolder_);
  auto completion = std::move(completion_);
  if (completion) completion(std::nullopt);
}

}  // namespace quorvel::pdfexport
