// Time from a "nativeDocument" request to its preview window drawn on screen, for reports of 1, 100 and
// 700 pages, through the real coordinator, the real worker child and the real preview window; and the
// process's resident memory with the 700-page preview open. Needs a display (run under xvfb-run).
// Prints one line per size: pages, milliseconds to the first drawn page, the part of them spent from the
// worker's accepted PDF to the drawn window, resident memory in KiB.
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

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
  json body = {{"title", "تقرير يومي"},  {"subtitle", "قياس"},
               {"kind", "daily"},        {"orientation", "portrait"},
               {"pages", json::array()}, {"exportRequestId", "bench-" + std::to_string(pages)},
               {"dataset", "school"}};
  for (int i = 0; i < pages; ++i) {
    json page = {{"headers", {"م", "الاسم", "الحالة"}}, {"rows", json::array()}};
    for (int row = 1; row <= 20; ++row)
      page["rows"].push_back({std::to_string(row), "موظف " + std::to_string(row), "حاضر"});
    body["pages"].push_back(page);
  }
  return body;
}

}  // namespace

// With "--hold PAGES" it opens that one preview and leaves it on screen until it is saved or cancelled
// (for looking at the window, e.g. with a screenshot).
int main(int argc, char** argv) {
  const bool hold = argc == 3 && std::string(argv[1]) == "--hold";
  gtk_init();
  gtk_widget_set_default_direction(GTK_TEXT_DIR_RTL);
  const fs::path app = platform::createWorkFolder(platform::temporaryDirectory(), "quorvel-preview-bench-");
  fs::create_directory(app / "Reports");

  std::shared_ptr<shell::PDFPreviewController> shown;
  bool ended = false;
  std::chrono::steady_clock::time_point opened;  // when the worker's PDF reached the preview
  pdfexport::PDFExportCoordinator::Services services;
  services.appDirectory = [&] { return app; };
  services.reports = [&](const std::string&) { return app / "Reports"; };
  services.sendJS = [&](const std::string&, const json& payload) {
    if (payload.value("done", false)) ended = true;
  };
  services.openPreview = [&](const pdfexport::PDFPreviewRequest& r, pdfexport::PreviewCompletion completion) {
    opened = std::chrono::steady_clock::now();
    shown = shell::PDFPreviewController::make(r, std::move(completion));
    return shown;
  };
  pdfexport::PDFExportCoordinator coordinator(std::move(services));
  const fs::path web = kBundle / "Contents/Resources/web";
  coordinator.fontReady = true;
  coordinator.pdfWorkerResources.emplace(kBundle / "Contents/MacOS/QuorvelApp", web / "assets/fonts/Cairo-Variable.ttf",
                                         web / "assets/ministry-mark.png");

  std::printf("pages\tms_to_preview_drawn\tms_of_that_in_the_preview\tresident_KiB_with_preview\n");
  const std::vector<int> sizes = hold ? std::vector<int>{std::stoi(argv[2])} : std::vector<int>{1, 100, 700};
  for (int pages : sizes) {
    shown.reset();
    ended = false;
    const auto start = std::chrono::steady_clock::now();
    coordinator.handleNativeDocument(request(pages));
    while (!(shown && !shown->lastDrawnPages().empty()) && !ended) g_main_context_iteration(nullptr, TRUE);
    if (!shown) {
      std::fprintf(stderr, "no preview for %d pages\n", pages);
      return 1;
    }
    const auto drawn = std::chrono::steady_clock::now();
    const double ms = std::chrono::duration<double, std::milli>(drawn - start).count();
    const double previewMs = std::chrono::duration<double, std::milli>(drawn - opened).count();
    std::printf("%d\t%.0f\t%.0f\t%ld\n", pages, ms, previewMs, residentKiB());
    std::fflush(stdout);
    if (!hold) shown->cancelPreview();
    while (!ended) g_main_context_iteration(nullptr, TRUE);
    for (int i = 0; i < 20; ++i) g_main_context_iteration(nullptr, FALSE);
  }
  shown.reset();
  fs::remove_all(app);
  return 0;
}
