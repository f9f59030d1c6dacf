// The preview window on a private X server: a real window, real PDFs drawn by poppler, real key presses
// (xdotool), real files moved into a reports folder.
#include "shell/PDFPreviewController.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include "export/PDFPreviewFiles.h"
#include "platform/PdfSurface.h"
#include "tests/support/TestSupport.h"

namespace quorvel::shell {
namespace {

namespace fs = std::filesystem;
using pdfexport::PDFPreviewFiles::create;
using quorvel::test::TempDir;

void writeA4Pdf(const fs::path& file, int pages) {
  platform::PdfSurface pdf(file, 595.28, 841.89);
  for (int page = 0; page < pages; ++page) {
    if (page > 0) pdf.nextPage(595.28, 841.89);
    pdf.context().fillRect({40, 841.89 - 160, 515, 120}, {0.1, 0.3, 0.6, 1});
  }
  pdf.finish();
}

using test::iterateMainLoopUntil;

// Focuses the shown preview window and presses a key there, as a person at the keyboard would.
void pressInPreview(const char* key) {
  const std::string command = std::string("xdotool search --sync --onlyvisible --name '") +
                              PDFPreviewController::windowTitle + "' windowfocus --sync key " + key;
  gchar* argv[] = {g_strdup("sh"), g_strdup("-c"), g_strdup(command.c_str()), nullptr};
  GError* error = nullptr;
  ASSERT_TRUE(g_spawn_async(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, &error));
  for (gchar* arg : argv) g_free(arg);
}

// Presses the key in the preview until the condition holds: on a crowded X server a key can reach a window of
// the previous test that is still being unmapped, as it would reach whatever had the focus. The condition is a
// change that only the preview's answer to the key makes, so a second press never acts twice.
// Each press is given twice as long as the one before, up to the work ceiling in all, so a loaded machine
// that answers late is not pressed again and again.
bool pressInPreviewUntil(const char* key, const std::function<bool()>& condition) {
  const auto ceiling = std::chrono::steady_clock::now() + test::kWorkCeiling;
  for (int seconds = 5; std::chrono::steady_clock::now() < ceiling; seconds *= 2) {
    pressInPreview(key);
    if (iterateMainLoopUntil(condition, seconds)) return true;
  }
  return false;
}

class PreviewWindow : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    gtk_init();
    gtk_widget_set_default_direction(GTK_TEXT_DIR_RTL);
  }
  void SetUp() override { fs::create_directories(reports); }

  std::shared_ptr<PDFPreviewController> open(int pages, const std::string& name = "تقرير.pdf") {
    writeA4Pdf(staging / name, pages);
    auto controller = PDFPreviewController::make({staging / name, staging, reports, pages},
                                                 [this](std::optional<fs::path> saved) { outcomes.push_back(saved); });
    controller->present();
    EXPECT_TRUE(iterateMainLoopUntil([&] { return !controller->lastDrawnPages().empty(); })) << "never drawn";
    return controller;
  }
  bool visible(const PDFPreviewController& controller) const {
    return gtk_widget_get_visible(GTK_WIDGET(controller.nativeWindow()));
  }

  TempDir root;
  fs::path staging = create(root.path());
  fs::path reports = root / "Reports";
  std::vector<std::optional<fs::path>> outcomes;
};

TEST_F(PreviewWindow, ReturnSavesIntoReports) {
  auto controller = open(2);
  GtkWindow* window = GTK_WINDOW(controller->nativeWindow());
  EXPECT_STREQ(gtk_window_get_title(window), "معاينة PDF قبل الحفظ");
  int width = 0, height = 0;
  gtk_window_get_default_size(window, &width, &height);
  EXPECT_EQ(width, 1040);
  EXPECT_EQ(height, 780);
  gtk_widget_get_size_request(GTK_WIDGET(window), &width, &height);
  EXPECT_EQ(width, 700);
  EXPECT_EQ(height, 500);

  ASSERT_TRUE(pressInPreviewUntil("Return", [&] { return !outcomes.empty(); }));
  iterateMainLoopUntil([] { return false; }, 0);
  ASSERT_EQ(outcomes.size(), 1u);
  ASSERT_TRUE(outcomes[0].has_value());
  EXPECT_EQ(*outcomes[0], reports / "تقرير.pdf");
  EXPECT_EQ(quorvel::test::permissionBits(reports / "تقرير.pdf"), 0600u);
  EXPECT_FALSE(fs::exists(staging));
  EXPECT_FALSE(visible(*controller));
  controller->savePDF();
  controller->cancelPreview();
  EXPECT_EQ(outcomes.size(), 1u) << "the completion runs once";
}

TEST_F(PreviewWindow, EscapeAndTheCloseButtonDiscard) {
  auto controller = open(1);
  ASSERT_TRUE(pressInPreviewUntil("Escape", [&] { return !outcomes.empty(); }));
  EXPECT_EQ(outcomes, (std::vector<std::optional<fs::path>>{std::nullopt}));
  EXPECT_FALSE(fs::exists(staging));
  EXPECT_TRUE(fs::is_empty(reports));

  outcomes.clear();
  staging = create(root.path());
  auto second = open(1);
  gtk_window_close(GTK_WINDOW(second->nativeWindow()));  // what the title bar's close button asks
  ASSERT_TRUE(iterateMainLoopUntil([&] { return !outcomes.empty(); }));
  EXPECT_EQ(outcomes, (std::vector<std::optional<fs::path>>{std::nullopt}));
  EXPECT_FALSE(fs::exists(staging));
}

TEST_F(PreviewWindow, SaveOverAnExistingReportShowsTheAlertAndChangesNothing) {
  quorvel::test::writeText(reports / "تقرير.pdf", "older report");
  auto controller = open(1);
  GtkWindow* alert = nullptr;
  ASSERT_TRUE(pressInPreviewUntil("Return", [&] {
    GListModel* windows = gtk_window_get_toplevels();
    for (guint i = 0; i < g_list_model_get_n_items(windows); ++i) {
      auto* candidate = GTK_WINDOW(g_list_model_get_item(windows, i));
      g_object_unref(candidate);
      if (GTK_IS_MESSAGE_DIALOG(candidate) && gtk_widget_get_visible(GTK_WIDGET(candidate))) alert = candidate;
    }
    return alert != nullptr;
  }));
  gchar* title = nullptr;
  gchar* text = nullptr;
  g_object_get(alert, "text", &title, "secondary-text", &text, nullptr);
  EXPECT_STREQ(title, "تعذر حفظ التقرير");
  EXPECT_TRUE(std::string(text).ends_with("بياناتك محفوظة. المعاينة متاحة لإعادة الحفظ أو الإلغاء.")) << text;
  g_free(title);
  g_free(text);
  EXPECT_TRUE(outcomes.empty());
  EXPECT_EQ(quorvel::test::readText(reports / "تقرير.pdf"), "older report");
  EXPECT_TRUE(fs::exists(staging / "تقرير.pdf"));

  gtk_dialog_response(GTK_DIALOG(alert), GTK_RESPONSE_CLOSE);
  fs::remove(reports / "تقرير.pdf");
  controller->savePDF();  // a second save after the failure ends the preview normally
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(*outcomes[0], reports / "تقرير.pdf");
}

// A 700-page report: only the pages in view are drawn, at the top and after scrolling to the end.
TEST_F(PreviewWindow, LongReportDrawsOnlyWhatIsInView) {
  auto controller = open(700);
  EXPECT_LE(controller->lastDrawnPages().size(), 2u);
  EXPECT_EQ(controller->lastDrawnPages().front(), 0);
  GtkAdjustment* adjustment = nullptr;
  // Scroll to the end as the scroll bar would.
  std::function<void(GtkWidget*)> find = [&](GtkWidget* widget) {
    if (GTK_IS_SCROLLED_WINDOW(widget)) adjustment = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(widget));
    for (GtkWidget* child = gtk_widget_get_first_child(widget); child; child = gtk_widget_get_next_sibling(child))
      find(child);
  };
  find(GTK_WIDGET(controller->nativeWindow()));
  ASSERT_NE(adjustment, nullptr);
  ASSERT_TRUE(iterateMainLoopUntil([&] { return gtk_adjustment_get_upper(adjustment) > 700 * 500; }));
  gtk_adjustment_set_value(adjustment, gtk_adjustment_get_upper(adjustment));
  ASSERT_TRUE(iterateMainLoopUntil([&] {
    const auto& drawn = controller->lastDrawnPages();
    return !drawn.empty() && drawn.back() == 699;
  }));
  EXPECT_LE(controller->lastDrawnPages().size(), 2u);
}

TEST(PreviewColumn, PagesMeetingABand) {
  const std::vector<platform::PdfDrawingDocument::Size> sizes(3, {595.28, 841.89});
  const auto layout = PDFPreviewController::layoutColumn(sizes, 595.28 + 2 * PDFPreviewController::columnMargin);
  ASSERT_NEAR(layout.heights[0], 841.89, 1e-9);
  const double page = 841.89 + PDFPreviewController::columnMargin;  // one page and the gap after it
  struct Case {
    double top, height;
    std::pair<int, int> pages;
  };
  for (const Case& c : {Case{0, 100, {0, 1}}, Case{page - 5, 20, {0, 2}}, Case{page + 20, 100, {1, 2}},
                        Case{0, 3 * page + 50, {0, 3}}, Case{layout.total - 10, 100, {2, 3}}}) {
    SCOPED_TRACE(c.top);
    EXPECT_EQ(PDFPreviewController::pagesNear(layout, c.top, c.height), c.pages);
  }
}

}  // namespace
}  // namespace quorvel::shell
