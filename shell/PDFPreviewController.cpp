#include "shell/PDFPreviewController.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <string>

namespace quorvel::shell {

namespace {

constexpr const char* kSaveTitle = "حفظ التقرير";
constexpr const char* kCancelTitle = "إلغاء";
constexpr const char* kLabelLead = "A4 • ";
constexpr const char* kLabelTail = " صفحة — راجع التقرير ثم اختر الحفظ أو الإلغاء";

}  // namespace

PDFPreviewController::ColumnLayout PDFPreviewController::layoutColumn(
    const std::vector<platform::PdfDrawingDocument::Size>& sizes, double width) {
  ColumnLayout layout;
  layout.pageWidth = std::max(1.0, width - 2 * columnMargin);
  double top = columnMargin;
  for (const auto& size : sizes) {
    const double height = size.width > 0 ? size.height * layout.pageWidth / size.width : 0;
    layout.tops.push_back(top);
    layout.heights.push_back(height);
    top += height + columnMargin;
  }
  layout.total = top;
  return layout;
}

std::pair<int, int> PDFPreviewController::pagesNear(const ColumnLayout& layout, double top, double height) {
  // The first page whose bottom lies below the band's top, and the first page whose top lies at or below
  // the band's bottom; both found by bisection over the ordered tops.
  const auto& tops = layout.tops;
  if (tops.empty()) return {0, 0};
  int first = static_cast<int>(std::upper_bound(tops.begin(), tops.end(), top) - tops.begin()) - 1;
  first = std::max(first, 0);
  if (tops[static_cast<std::size_t>(first)] + layout.heights[static_cast<std::size_t>(first)] <= top &&
      first + 1 < static_cast<int>(tops.size()))
    ++first;
  const int end = static_cast<int>(std::lower_bound(tops.begin(), tops.end(), top + height) - tops.begin());
  return {first, std::max(end, first + 1)};
}

std::shared_ptr<PDFPreviewController> PDFPreviewController::make(const pdfexport::PDFPreviewRequest& request,
                                                                 pdfexport::PreviewCompletion completion) {
  std::shared_ptr<PDFPreviewController> controller(new PDFPreviewController(request, std::move(completion)));
  controller->build(request.pages);
  return controller;
}

PDFPreviewController::PDFPreviewController(const pdfexport::PDFPreviewRequest& request,
                                           pdfexport::PreviewCompletion completion)
    : session_(request.file, request.staging, request.reports, request.pages, std::move(completion)),
      document_(std::make_unique<platform::PdfDrawingDocument>(request.file)) {}

PDFPreviewController::~PDFPreviewController() {
  for (void* object : {window_, area_, adjustment_}) {
    if (object != nullptr) g_signal_handlers_disconnect_by_data(object, this);
  }
  if (area_ != nullptr) gtk_drawing_area_set_draw_func(GTK_DRAWING_AREA(area_), nullptr, nullptr, nullptr);
  if (window_ != nullptr) {
    gtk_window_destroy(GTK_WINDOW(window_));
    g_object_unref(window_);
  }
}

void PDFPreviewController::build(int pages) {
  GtkWidget* window = gtk_window_new();
  window_ = g_object_ref_sink(window);
  if (GApplication* application = g_application_get_default(); GTK_IS_APPLICATION(application)) {
    gtk_window_set_application(GTK_WINDOW(window), GTK_APPLICATION(application));
  }
  gtk_window_set_title(GTK_WINDOW(window), windowTitle);
  gtk_window_set_default_size(GTK_WINDOW(window), windowWidth, windowHeight);
  gtk_widget_set_size_request(window, minimumWidth, minimumHeight);
  gtk_window_set_hide_on_close(GTK_WINDOW(window), TRUE);
  g_signal_connect(window, "close-request", G_CALLBACK(onCloseRequest), this);

  GtkWidget* content = gtk_box_new(GTK_ORIENTATION_VERTICAL, 10);

  // The page column: a drawing area that paints the visible pages, under a scrolled window whose only
  // child is an empty stand-in as tall as the column. Scrolling moves the stand-in; the drawing follows.
  GtkWidget* overlay = gtk_overlay_new();
  gtk_widget_set_hexpand(overlay, TRUE);
  gtk_widget_set_vexpand(overlay, TRUE);
  GtkWidget* area = gtk_drawing_area_new();
  area_ = area;
  gtk_drawing_area_set_draw_func(
      GTK_DRAWING_AREA(area),
      [](GtkDrawingArea* a, cairo_t* cr, int w, int h, gpointer self) { onDraw(a, cr, w, h, self); }, this, nullptr);
  g_signal_connect(area, "resize", G_CALLBACK(onResize), this);
  gtk_overlay_set_child(GTK_OVERLAY(overlay), area);
  GtkWidget* scroller = gtk_scrolled_window_new();
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scroller), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
  GtkWidget* spacer = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  spacer_ = spacer;
  gtk_scrolled_window_set_child(GTK_SCROLLED_WINDOW(scroller), spacer);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay), scroller);
  adjustment_ = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scroller));
  g_signal_connect(adjustment_, "value-changed", G_CALLBACK(onScrolled), this);
  gtk_box_append(GTK_BOX(content), overlay);

  // The buttons and the label, from the leading edge.
  GtkWidget* bar = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 12);
  gtk_widget_set_margin_start(bar, 16);
  gtk_widget_set_margin_end(bar, 16);
  gtk_widget_set_margin_bottom(bar, 12);
  gtk_widget_set_size_request(bar, -1, 36);
  GtkWidget* cancel = gtk_button_new_with_label(kCancelTitle);
  g_signal_connect(cancel, "clicked", G_CALLBACK(onCancelClicked), this);
  GtkWidget* save = gtk_button_new_with_label(kSaveTitle);
  gtk_widget_add_css_class(save, "suggested-action");
  g_signal_connect(save, "clicked", G_CALLBACK(onSaveClicked), this);
  GtkWidget* label = gtk_label_new((kLabelLead + std::to_string(pages) + kLabelTail).c_str());
  gtk_label_set_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD);
  gtk_label_set_justify(GTK_LABEL(label), GTK_JUSTIFY_RIGHT);
  gtk_widget_set_hexpand(label, TRUE);
  // Right-aligned on the screen whatever the text direction (xalign counts from the leading edge).
  gtk_label_set_xalign(GTK_LABEL(label), gtk_widget_get_direction(label) == GTK_TEXT_DIR_RTL ? 0.0f : 1.0f);
  for (GtkWidget* child : {cancel, save, label}) {
    gtk_widget_set_valign(child, GTK_ALIGN_CENTER);
    gtk_box_append(GTK_BOX(bar), child);
  }
  gtk_box_append(GTK_BOX(content), bar);
  gtk_window_set_child(GTK_WINDOW(window), content);

  // Return saves and Escape cancels wherever the focus is.
  GtkEventController* keys = gtk_event_controller_key_new();
  gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
  g_signal_connect(keys, "key-pressed", G_CALLBACK(onKey), this);
  gtk_widget_add_controller(window, keys);
  gtk_window_set_default_widget(GTK_WINDOW(window), save);
}

void PDFPreviewController::present() {
  if (window_ != nullptr) gtk_window_present(GTK_WINDOW(window_));
}

void PDFPreviewController::savePDF() {
  if (session_.finished()) return;
  const auto failure = session_.save([this] {
    document_.reset();
    gtk_window_close(GTK_WINDOW(window_));  // its close handler finds the preview finished
  });
  if (failure) showSaveFailure(*failure);
}

void PDFPreviewController::cancelPreview() {
  if (window_ != nullptr) gtk_window_close(GTK_WINDOW(window_));
}

void PDFPreviewController::windowClosing() {
  if (session_.finished()) return;
  document_.reset();
  gtk_widget_queue_draw(GTK_WIDGET(area_));
  session_.discard();
}

void PDFPreviewController::showSaveFailure(const std::string& text) {
  GtkWidget* alert = gtk_message_dialog_new(
      GTK_WINDOW(window_), static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      GTK_MESSAGE_WARNING, GTK_BUTTONS_NONE, "%s", pdfexport::PDFPreviewSession::saveFailedTitle);
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(alert), "%s", text.c_str());
  gtk_dialog_add_button(GTK_DIALOG(alert), pdfexport::PDFPreviewSession::saveFailedButton, GTK_RESPONSE_CLOSE);
  gtk_dialog_set_default_response(GTK_DIALOG(alert), GTK_RESPONSE_CLOSE);
  g_signal_connect(alert, "response",
                   G_CALLBACK(+[](GtkDialog* dialog, int, gpointer) { gtk_window_destroy(GTK_WINDOW(dialog)); }),
                   nullptr);
  gtk_window_present(GTK_WINDOW(alert));
}

void PDFPreviewController::relayout(int width) {
  if (width == layoutWidth_) return;
  layoutWidth_ = width;
  std::vector<platform::PdfDrawingDocument::Size> sizes;
  if (document_) {
    for (int page = 0; page < document_->pageCount(); ++page) sizes.push_back(*document_->pageSize(page));
  }
  layout_ = layoutColumn(sizes, width);
  gtk_widget_set_size_request(GTK_WIDGET(spacer_), -1, static_cast<int>(layout_.total + 0.5));
}

void PDFPreviewController::draw(void* cairo, int width, int height) {
  cairo_t* cr = static_cast<cairo_t*>(cairo);
  cairo_set_source_rgb(cr, 0.82, 0.83, 0.85);
  cairo_paint(cr);
  lastDrawn_.clear();
  if (!document_) return;
  relayout(width);
  const double top = gtk_adjustment_get_value(GTK_ADJUSTMENT(adjustment_));
  const auto [first, end] = pagesNear(layout_, top, height);
  for (int page = first; page < end && page < document_->pageCount(); ++page) {
    const std::size_t index = static_cast<std::size_t>(page);
    const double y = layout_.tops[index] - top;
    const double scale = layout_.pageWidth / document_->pageSize(page)->width;
    cairo_save(cr);
    cairo_translate(cr, columnMargin, y);
    cairo_rectangle(cr, 0, 0, layout_.pageWidth, layout_.heights[index]);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill_preserve(cr);
    cairo_clip(cr);
    cairo_scale(cr, scale, scale);
    document_->draw(page, cr);
    cairo_restore(cr);
    lastDrawn_.push_back(page);
  }
}

void PDFPreviewController::onDraw(void*, void* cairo, int width, int height, void* self) {
  static_cast<PDFPreviewController*>(self)->draw(cairo, width, height);
}

void PDFPreviewController::onResize(void*, int width, int, void* self) {
  static_cast<PDFPreviewController*>(self)->relayout(width);
}

int PDFPreviewController::onCloseRequest(void*, void* self) {
  static_cast<PDFPreviewController*>(self)->windowClosing();
  return FALSE;  // let the window hide
}

int PDFPreviewController::onKey(void*, unsigned keyval, unsigned, unsigned state, void* self) {
  auto* controller = static_cast<PDFPreviewController*>(self);
  if ((state & (GDK_CONTROL_MASK | GDK_ALT_MASK | GDK_SUPER_MASK)) != 0) return FALSE;
  if (keyval == GDK_KEY_Return || keyval == GDK_KEY_KP_Enter) {
    controller->savePDF();
    return TRUE;
  }
  if (keyval == GDK_KEY_Escape) {
    controller->cancelPreview();
    return TRUE;
  }
  return FALSE;
}

void PDFPreviewController::onScrolled(void*, void* self) {
  gtk_widget_queue_draw(GTK_WIDGET(static_cast<PDFPreviewController*>(self)->area_));
}

void PDFPreviewController::onSaveClicked(void*, void* self) { static_cast<PDFPreviewController*>(self)->savePDF(); }

void PDFPreviewController::onCancelClicked(void*, void* self) {
  static_cast<PDFPreviewController*>(self)->cancelPreview();
}

std::shared_ptr<pdfexport::PDFPreview> openPDFPreview(const pdfexport::PDFPreviewRequest& request,
                                                      pdfexport::PreviewCompletion completion) {
  return PDFPreviewController::make(request, std::move(completion));
}

}  // namespace quorvel::shell
