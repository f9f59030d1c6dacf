// Time from a "nativeDocument" request to its preview window drawn on screen, for reports of 1, 100 and
// 700 pages, through the real coordinator, the real worker child and the real preview window; and the
// process's resident memory with the 700-page preview open. Needs a display (run under xvfb-run).
// Prints one line per size: pages, milliseconds to the first drawn page, resident memory in KiB.
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>

#include "export/PDFExportCoordinator.h"
#include "platform/WorkFolder.h"
#include "shell/PDFPreviewController.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace quorvel;

const fs::path kBundle = QUORVEL_TEST_BUNDLE;

long residentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  return -1;
}

json request(int pages) {
  json body = {{"title", "تقرير يومي"}, {"subtitle", "قياس"}, {"kind", "daily"}, {"orientation", "portrait"},
               {"pages", json::array()}, {"exportRequestId", "bench-" + std::to_string(pages)}, {"dataset", "school"}};
  for (int i = 0; i < pages; ++i) {
    json page = {{"headers", {"م", "الاسم", "الحالة"}}, {"rows", json::array()}};
    for (int row = 1; row <= 20; ++row)
      page["rows"].push_back({std::to_string(row), "موظف " + std::to_string(row), "حاضر"});
    body["pages"].push_back(page);
  }
  return body;
}

}  // namespace

int main() {
  gtk_init();
  gtk_widget_set_default_direction(GTK_TEXT_DIR_RTL);
  const fs::path app = platform::createWorkFolder(platform::temporaryDirectory(), "quorvel-preview-bench-");
  fs::create_directory(app / "Reports");

  std::shared_ptr<shell::PDFPreviewController> shown;
  bool ended = false;
  pdfexport::PDFExportCoordinator::Services services;
  services.appDirectory = [&] { return app; };
  services.reports = [&](const std::string&) { return app / "Reports"; };
  services.sendJS = [&](const std::string&, const json& payload) {
    if (payload.value("done", false)) ended = true;
  };
  services.openPreview = [&](const pdfexport::PDFPreviewRequest& r, pdfexport::PreviewCompletion completion) {
    shown = shell::PDFPreviewController::make(r, std::move(completion));
    return shown;
  };
  pdfexport::PDFExportCoordinator coordinator(std::move(services));
  const fs::path web = kBundle / "Contents/Resources/web";
  coordinator.fontReady = true;
  coordinator.pdfWorkerResources.emplace(kBundle / "Contents/MacOS/QuorvelApp", web / "assets/fonts/Cairo-Variable.ttf",
                                         web / "assets/ministry-mark.png");

  std::printf("pages\tms_to_preview_drawn\tresident_KiB_with_preview\n");
  for (int pages : {1, 100, 700}) {
    shown.reset();
    ended = false;
    const auto start = std::chrono::steady_clock::now();
    coordinator.handleNativeDocument(request(pages));
    while (!(shown && !shown->lastDrawnPages().empty()) && !ended) g_main_context_iteration(nullptr, TRUE);
    if (!shown) {
      std::fprintf(stderr, "no preview for %d pages\n", pages);
      return 1;
    }
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    std::printf("%d\t%.0f\t%ld\n", pages, ms, residentKiB());
    std::fflush(stdout);
    shown->cancelPreview();
    while (!ended) g_main_context_iteration(nullptr, TRUE);
    for (int i = 0; i < 20; ++i) g_main_context_iteration(nullptr, FALSE);
  }
  shown.reset();
  fs::remove_all(app);
  return 0;
}
