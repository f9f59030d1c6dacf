// The delegate's side of PDF export: the coordinator made with this delegate's page, log and folders,
// and start-up's capture of the worker's files.
#include "app/AttendanceAppDelegate.h"
#include "platform/FileIO.h"

namespace quorvel::app {

// Makes the coordinator on the first call and returns the same one afterwards. The services
// capture `this`, so the coordinator must not be used after the delegate is gone.
pdfexport::PDFExportCoordinator& AttendanceAppDelegate::pdfExports() {
  if (!pdfExports_) {
    pdfexport::PDFExportCoordinator::Services services;
    services.sendJS = [this](const std::string& function, const nlohmann::json& payload) { sendJS(function, payload); };
    services.log = [this](const std::string& line) { log(line); };
    services.appDirectory = [this] { return appDirectory(); };
    services.reports = [this](const std::string& dataset) { return reports(dataset); };
    services.now = [this] { return now(); };
    services.listManagedReports = [this](const std::string& dataset) { listManagedReports(dataset); };
    pdfExports_ = std::make_unique<pdfexport::PDFExportCoordinator>(std::move(services), activeDataset);
  }
  return *pdfExports_;
}

void AttendanceAppDelegate::startPDFExports(pdfexport::PDFExportCoordinator::PreviewOpener openPreview) {
  pdfexport::PDFExportCoordinator& exports = pdfExports();
  exports.fontReady = fontReady;
  exports.setPreviewOpener(std::move(openPreview));
  const auto resources = resourceFolder();
  try {
    // A missing resource folder or font is thrown into the catch below, so it ends like a capture
    // that fails: logged, with start-up going on.
    if (!resources || !fontURL) throw pdfexport::PDFWorkerResourceFailure::unavailable();
    exports.pdfWorkerResources.emplace(platform::executablePath(), *fontURL, *resources / "web/assets/ministry-mark.png");
  } catch (const std::exception&) {
    // Needed when start-up runs again: the throw for a missing font comes before `emplace`, so
    // files captured by an earlier call would otherwise remain in place.
    exports.pdfWorkerResources.reset();
    log("PDF worker source capture unavailable; data entry remains available");
  }
}

}  // namespace quorvel::app
