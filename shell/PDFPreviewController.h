#pragma once

#include <filesystem>
#include <memory>
#include <vector>

#include "export/PDFExportCoordinator.h"
#include "export/PDFPreviewSession.h"
#include "platform/PdfDrawingDocument.h"

namespace quorvel::shell {

// The preview window of one export: the staged PDF's pages fitted to the window's width in one continuous
// vertical column, a label with the page count, and two buttons from the leading edge: "إلغاء" (Escape)
// and "حفظ التقرير" (Return). Save moves the PDF into the reports folder, never over an existing file, and
// shows an alert when that fails; cancel or closing the window discards it. The outcome reaches the
// completion exactly once (PDFPreviewSession keeps that promise).
//
// Only the pages visible in the window, or next to them, are drawn: the column's height is worked out from
// the page sizes alone, and a scroll position picks the pages to draw, so opening a 700-page report costs
// about what a one-page one does.
//
// Main thread only. The window is built but not shown by make(); present() shows it. The window is hidden,
// not destroyed, when it closes, and destroyed with the controller.
class PDFPreviewController final : public pdfexport::PDFPreview {
 public:
  // Checks the staged PDF first (throws that check's error and builds nothing), then builds the window.
  static std::shared_ptr<PDFPreviewController> make(const pdfexport::PDFPreviewRequest& request,
                                                    pdfexport::PreviewCompletion completion);
  ~PDFPreviewController() override;
  PDFPreviewController(const PDFPreviewController&) = delete;
  PDFPreviewController& operator=(const PDFPreviewController&) = delete;

  void present() override;
  // The buttons' actions.
  void savePDF();
  void cancelPreview();

  static constexpr const char* windowTitle = "معاينة PDF قبل الحفظ";
  static constexpr int windowWidth = 1040;
  static constexpr int windowHeight = 780;
  static constexpr int minimumWidth = 700;
  static constexpr int minimumHeight = 500;

  // Where the column's pages stand for a drawing width (pixels): each page's top, from the top of the
  // column, and its height, and the column's whole height. Pages are fitted to the width less the margins.
  struct ColumnLayout {
    std::vector<double> tops;
    std::vector<double> heights;
    double total = 0;
    double pageWidth = 0;
  };
  static constexpr double columnMargin = 12;  // pixels around and between pages
  static ColumnLayout layoutColumn(const std::vector<platform::PdfDrawingDocument::Size>& sizes, double width);
  // The pages [first, end) that meet the band [top, top + height) of the column (pixels from its top).
  static std::pair<int, int> pagesNear(const ColumnLayout& layout, double top, double height);

  // For tests: the window (GtkWindow*), and the pages the last drawing drew.
  void* nativeWindow() const { return window_; }
  const std::vector<int>& lastDrawnPages() const { return lastDrawn_; }

 private:
  PDFPreviewController(const pdfexport::PDFPreviewRequest& request, pdfexport::PreviewCompletion completion);
  void build(int pages);
  void draw(void* cairo, int width, int height);
  void relayout(int width);
  void showSaveFailure(const std::string& text);
  void windowClosing();

  static void onDraw(void* area, void* cairo, int width, int height, void* self);
  static void onResize(void* area, int width, int height, void* self);
  static int onCloseRequest(void* window, void* self);
  static int onKey(void* controller, unsigned keyval, unsigned keycode, unsigned state, void* self);
  static void onScrolled(void* adjustment, void* self);
  static void onSaveClicked(void* button, void* self);
  static void onCancelClicked(void* button, void* self);

  pdfexport::PDFPreviewSession session_;
  std::unique_ptr<platform::PdfDrawingDocument> document_;  // none once the preview has ended
  ColumnLayout layout_;
  int layoutWidth_ = -1;
  std::vector<int> lastDrawn_;
  void* window_ = nullptr;      // GtkWindow*, one reference held
  void* area_ = nullptr;        // GtkDrawingArea*
  void* spacer_ = nullptr;      // the scrolled column's stand-in, as tall as the column
  void* adjustment_ = nullptr;  // the vertical scroll position (pixels from the column's top)
};

// The preview opener the export coordinator is given in the windowed application.
std::shared_ptr<pdfexport::PDFPreview> openPDFPreview(const pdfexport::PDFPreviewRequest& request,
                                                      pdfexport::PreviewCompletion completion);

}  // namespace quorvel::shell
