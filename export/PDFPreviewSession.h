#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace quorvel::pdfexport {

// The outcome of one preview, handed to its completion exactly once: the saved file in the reports
// folder, or nothing when the preview was discarded.
using PreviewCompletion = std::function<void(std::optional<std::filesystem::path>)>;

// What a preview window decides, without the window: the staged PDF is checked before anything is shown;
// a save moves it into the reports folder (never over an existing file) and a discard throws it away;
// either way the staging folder goes and the completion runs once. The window (shell/) draws the pages and
// forwards its buttons and its closing here. Main thread only.
//
// Invariant: the completion runs at most once; every path that runs it sets `finished` first and none
// runs once it is set. Once finished, the staging folder has been discarded.
class PDFPreviewSession {
 public:
  // Checks the file with PDFPreviewFiles::validate() in the staging folder with the page count; throws
  // that check's error and keeps nothing.
  PDFPreviewSession(std::filesystem::path file, std::filesystem::path staging, std::filesystem::path reports, int pages,
                    PreviewCompletion completion);
  PDFPreviewSession(const PDFPreviewSession&) = delete;
  PDFPreviewSession& operator=(const PDFPreviewSession&) = delete;

  // Commits the PDF into the reports folder. On success, in this order: finished, staging folder
  // discarded, `closeWindow` (its closing finds the preview finished), the completion with the saved path;
  // returns nothing. On failure nothing changes and the alert's
  // informative text is returned: the guidance message of the error followed by the sentence that the
  // preview is still there. After the preview has ended: nothing, and nothing happens.
  std::optional<std::string> save(const std::function<void()>& closeWindow = {});

  // The window closed while the preview was open: finished, staging folder discarded, completion with
  // nothing. After the preview has ended nothing happens.
  void discard();

  bool finished() const { return finished_; }
  int pageCount() const { return pageCount_; }
  const std::filesystem::path& stagedFile() const { return stagedFile_; }

  // The text of the alert of a failed save: its message and its one button.
  static constexpr const char* saveFailedTitle = "تعذر حفظ التقرير";
  static constexpr const char* saveFailedButton = "العودة للمعاينة";
  static std::string saveFailedText(const std::exception_ptr& error);

 private:
  std::filesystem::path stagedFile_;
  std::filesystem::path stagingFolder_;
  std::filesystem::path reportsFolder_;
  int pageCount_;
  PreviewCompletion completion_;
  bool finished_ = false;
};

}  // namespace quorvel::pdfexport
