#pragma once

#include <nlohmann/json_fwd.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "export/PDFPreviewSession.h"
#include "export/PDFWorkerResources.h"
#include "export/PDFWorkerRun.h"
#include "platform/SerialQueue.h"

namespace quorvel::pdfexport {

// One export notice, sent through "receiveNativePDFStatus" as an object of exactly these eight keys.
struct ExportNotice {
  std::string message;
  std::string level;      // "info", "success", "warn" or "error"
  std::string requestId;  // the request's "exportRequestId", its first 120 characters, or ""
  std::string dataset;    // the request's "dataset" when it is a text, else the active dataset
  bool done = false;      // true on the last notice of a request
  std::string filename;   // the saved report's name, only in the saved notice
  std::string phase;      // "preview", only in the preview-ready notice
  std::string failureKind;
  nlohmann::json json() const;
};

// An open preview window, as the coordinator holds it until the preview's completion has run.
class PDFPreview {
 public:
  virtual ~PDFPreview() = default;
  // Shows the window and makes it key and frontmost (also to bring it forward again).
  virtual void present() = 0;
};

// What the coordinator hands the preview opener: the checked PDF, its staging folder, the reports folder and
// the page count the PDF must have.
struct PDFPreviewRequest {
  std::filesystem::path file;
  std::filesystem::path staging;
  std::filesystem::path reports;
  int pages = 0;
};

// Turns the page's "nativeDocument" into a previewed PDF and answers "pdfReadiness": admission in a fixed
// order, one export at a time, the staging folder and the request file, the worker run and the engine probe
// on the export queue, the preview, the notices and the diagnostics log lines.
//
// Thread safety: every member and every field below is used on the main thread only. The export queue (one
// thread, first in first out, shared by worker runs and engine probes) gets copies of what it needs, touches
// no field, and returns each result through `postToMain`; a result that finds the coordinator gone does
// nothing (a successful run's staging folder is still discarded).
class PDFExportCoordinator {
 public:
  using Clock = std::chrono::system_clock;

  // What the coordinator asks of the application. The seams (openPreview, runWorker, checkEngine) default
  // to the real preview-less refusal, the real worker run and the real engine probe.
  using PreviewOpener = std::function<std::shared_ptr<PDFPreview>(const PDFPreviewRequest&, PreviewCompletion)>;
  struct Services {
    std::function<void(const std::string& function, const nlohmann::json& payload)> sendJS;
    std::function<void(const std::string& line)> log;                          // the diagnostics log
    std::function<void(const std::string& dataset)> listManagedReports;        // "receiveExportedFiles"
    std::function<std::filesystem::path()> appDirectory;                       // where staging folders go
    std::function<std::filesystem::path(const std::string& dataset)> reports;  // the reports folder
    std::function<void(std::function<void()>)> postToMain = platform::postToMainThread;
    // Runs work on a later turn of the main loop, never inside the call that asks for it.
    std::function<void(std::function<void()>)> later = platform::runOnLaterTurn;
    // Makes (not shows) the preview of a checked PDF; throws the preview's own check's error.
    PreviewOpener openPreview;
    // Runs on the export queue and calls `deliver` once (see runPDFWorker).
    std::function<void(const PDFWorkerJob&, const std::function<void(PDFWorkerOutcome)>&)> runWorker;
    // Runs on the export queue; throws when the engine is not ready.
    std::function<void(const PDFWorkerResources&)> checkEngine;
    std::function<Clock::time_point()> now;
  };

  explicit PDFExportCoordinator(Services services, std::string activeDataset = "school");
  ~PDFExportCoordinator();
  PDFExportCoordinator(const PDFExportCoordinator&) = delete;
  PDFExportCoordinator& operator=(const PDFExportCoordinator&) = delete;

  // The "nativeDocument" branch, after the message gate, with the body untouched. Every answer is an export
  // notice; nothing is silent.
  void handleNativeDocument(const nlohmann::json& body);
  // The "pdfReadiness" branch: a malformed body, a request id that is empty or longer than 120 characters,
  // or another dataset is ignored; otherwise "receivePDFReadiness" answers, at once or after the probe.
  void handlePDFReadiness(const nlohmann::json& body);

  void notifyPDF(const ExportNotice& notice);

  // The windowed application gives the preview window once it has a display.
  void setPreviewOpener(PreviewOpener openPreview) { services_.openPreview = std::move(openPreview); }

  // Brings the open previews forward (the close guard does so after its refusal). True when there was one.
  bool presentOpenPreviews();

  // The serialised request must be shorter than this (bytes).
  static constexpr std::size_t maximumRequestBytes = 5'000'000;
  static constexpr std::chrono::seconds readinessReuse{60};

  // --- Export state (main thread only) ---
  bool fontReady = false;                                          // the embedded font passed its check
  std::optional<PDFWorkerResources> pdfWorkerResources;            // none when capturing failed at start-up
  int activeExports = 0;                                           // admitted and not ended; never below 0
  std::map<std::string, std::shared_ptr<PDFPreview>> pdfPreviews;  // open previews by request id
  bool pdfReadinessProbeRunning = false;
  std::optional<Clock::time_point> lastPDFReadinessSuccessAt;

 private:
  struct Export;

  void presentPDFPreview(const Export& job, const std::filesystem::path& pdf);
  void finishPDFPreview(const Export& job, const std::optional<std::filesystem::path>& saved);
  void failPDFExport(const std::exception_ptr& error, const std::string& requestId, const std::string& dataset);
  void finishPDFReadiness(bool ready, const std::string& requestId, const std::string& dataset);
  void endExport() { activeExports = activeExports > 0 ? activeExports - 1 : 0; }

  Services services_;
  const std::string activeDataset_;
  std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);  // queued work holds it weakly
  platform::SerialQueue exportQueue_;                         // last: dropped first
};

}  // namespace quorvel::pdfexport
