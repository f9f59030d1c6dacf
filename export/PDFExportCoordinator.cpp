/*
 * Takes an export request through admission, a worker run on a queue, a preview and a closing
 * notice, and answers readiness checks of the PDF engine. Queue tasks get copies of what they need
 * and post their results to the main thread, where the coordinator's state is changed. An export
 * stays counted in activeExports until its preview is answered or a step fails, and new exports
 * and readiness checks are refused meanwhile. Posted results test a weak reference to lifetime_
 * before they use the coordinator.
 */
#include "export/PDFExportCoordinator.h"

#include "export/PDFExportGuidance.h"
#include "export/PDFPreviewFiles.h"
#include "platform/ControlCharacters.h"
#include "platform/FileOperations.h"
#include "platform/FileWrite.h"
#include "platform/JsonCodec.h"
#include "platform/UnicodeText.h"
#include "report/Report.h"
#include "report/ReportRequestParser.h"

namespace quorvel::pdfexport {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Counts characters, not bytes: an export id beyond this is shortened, while a readiness request
// with a longer id is ignored.
constexpr std::size_t kRequestIdCharacters = 120;
constexpr std::size_t kDiagnosticCharacters = 4096;
// Texts from the page or the worker are bounded in bytes too before they reach a log line or a notice: a
// single character may hold any number of combining marks.
constexpr std::size_t kDiagnosticBytes = 4 * kDiagnosticCharacters;
constexpr std::size_t kEchoedTextBytes = 4 * kRequestIdCharacters;
constexpr std::size_t kLoggedKindBytes = 64;
constexpr const char* kRequestFileName = ".pdf-request.json";

// The notices' fixed texts.
constexpr const char* kDataRefusal = "بيانات التقرير غير مكتملة. لم يتم حفظ PDF فارغ.";
constexpr const char* kFontRefusal =
    "تعذر تحميل الخط المضمن. يُرجى إغلاق التطبيق وفتحه من التطبيقات؛ إذا تكرر الخطأ يُرجى إعادة تثبيت النسخة الكاملة.";
constexpr const char* kBusyRefusal = "هناك تقرير يُجهّز حاليًا. يُرجى إكمال بعد انتهاء التصدير الجاري.";
constexpr const char* kStartLead = "يُنشأ تقرير PDF (";
constexpr const char* kStartTail = " صفحة) ؛ ستظهر معاينة قبل الحفظ.";
constexpr const char* kNoResources =
    "تعذر تشغيل محرك التصدير. يُرجى إغلاق التطبيق وفتحه من التطبيقات ثم إعادة المحاولة.";
constexpr const char* kStagingFailure = "تعذر إعداد معاينة PDF؛ لم يُحفظ تقرير.";
constexpr const char* kPreviewFailure = "تعذر عرض معاينة PDF؛ لم يُحفظ تقرير.";
constexpr const char* kPreviewReady = "معاينة PDF جاهزة؛ اختر حفظ التقرير أو إلغاء.";
constexpr const char* kSaved = "تم حفظ التقرير بعد المعاينة؛ يظهر في ملفاتي المصدرة.";
constexpr const char* kDiscarded = "أُلغيت المعاينة دون حفظ تقرير.";

// The readiness answers' fixed texts.
constexpr const char* kReadinessBusy = "يوجد تقرير قيد الإعداد؛ يُرجى إعادة الفحص بعد اكتماله.";
constexpr const char* kEngineReady = "محرك PDF جاهز";
constexpr const char* kEngineNotReady =
    "محرك PDF غير جاهز. يُرجى إعادة الفحص، أو إغلاق التطبيق وفتح النسخة المثبتة مجددًا.";

// Rethrowing is how the type behind an exception_ptr is found. The pointer must not be null, since
// rethrowing a null one is undefined.
bool isResourceFailure(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const PDFWorkerResourceFailure&) {
    return true;
  } catch (...) {
    return false;
  }
}

// The worker's standard error for a guidance error, else the error's own description.
std::string diagnosticOf(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const PDFGuidanceError& guidance) {
    return guidance.diagnostic();
  } catch (const PDFWorkerTimeout& timeout) {
    return timeout.leftBehind().empty() ? timeout.what() : timeout.what() + std::string(" ") + timeout.leftBehind();
  } catch (const std::exception& other) {
    return other.what();
  } catch (...) {
    return "unknown error";
  }
}

// Whether arrays and objects nest no deeper than the worker's request reader reads: admission takes only
// what the worker can read.
bool nestsWithin(const json& value, std::size_t depth = 1) {
  if (!value.is_structured()) return true;
  // The outermost container has depth 1 and plain values are not counted, so {"a":[1]} has depth
  // 2. Testing before the loop also stops this recursion one level past the limit.
  if (depth > report::ReportRequestParser::Limits{}.maxDepth) return false;
  for (const json& member : value) {
    if (!nestsWithin(member, depth + 1)) return false;
  }
  return true;
}

// A page's text as a notice repeats it: whole when it is short, as every real one is.
std::string echoed(const std::string& text) {
  return text.substr(0, platform::codePointPrefixLength(text, kEchoedTextBytes));
}

}  // namespace

json ExportNotice::json() const {
  // Inside this method the name json means the method itself, so the type is written with its
  // namespace.
  return nlohmann::json{
      {"message", message}, {"level", level},       {"requestId", requestId}, {"dataset", dataset},
      {"done", done},       {"filename", filename}, {"phase", phase},         {"failureKind", failureKind}};
}

// The values of one admitted export, fixed at admission.
struct PDFExportCoordinator::Export {
  std::string requestId;
  std::string dataset;        // the notice dataset
  std::string activeDataset;  // whose managed reports are listed after a save
  int pages = 0;
  std::string kind;
  fs::path staging;
  fs::path reports;
};

PDFExportCoordinator::PDFExportCoordinator(Services services, std::string activeDataset)
    : services_(std::move(services)), activeDataset_(std::move(activeDataset)) {
  // Services left empty get the real implementation here. sendJS, openPreview, log and
  // listManagedReports may stay empty and are tested before use; appDirectory and reports are
  // called without a test, so the caller must supply them.
  if (!services_.runWorker) {
    services_.runWorker = [](const PDFWorkerJob& job, const std::function<void(PDFWorkerOutcome)>& deliver) {
      runPDFWorker(job, deliver);
    };
  }
  if (!services_.checkEngine) services_.checkEngine = [](const PDFWorkerResources& r) { r.checkEngine(); };
  if (!services_.now) services_.now = [] { return Clock::now(); };
  if (!services_.postToMain) services_.postToMain = platform::postToMainThread;
  if (!services_.later) services_.later = platform::runOnLaterTurn;
}

PDFExportCoordinator::~PDFExportCoordinator() = default;

void PDFExportCoordinator::notifyPDF(const ExportNotice& notice) {
  if (services_.sendJS) services_.sendJS("receiveNativePDFStatus", notice.json());
}

// Admits or refuses one export and leaves an admitted one to the queue. Each early return sends a
// notice with done set, while the normal path ends with the job queued and the page told only that
// work has started.
void PDFExportCoordinator::handleNativeDocument(const json& body) {
  const std::string* idText = platform::jsonText(body, "exportRequestId");
  const std::string requestId =
      idText ? echoed(platform::graphemePrefix(*idText, kRequestIdCharacters)) : std::string();
  const std::string* datasetText = platform::jsonText(body, "dataset");
  const std::string dataset = datasetText ? echoed(*datasetText) : activeDataset_;
  const auto notice = [&](std::string message, std::string level, bool done, std::string kind = {}) {
    notifyPDF(ExportNotice{std::move(message), std::move(level), requestId, dataset, done, "", "", std::move(kind)});
  };

  // Admission: the data checks, then the font, then one export at a time. A refusal changes nothing.
  std::optional<report::Report> report;
  std::string requestJSON;
  bool usable = datasetText != nullptr && *datasetText == activeDataset_;
  if (usable) {
    // The depth test comes first, so Report::from is not given a body nested deeper than the
    // worker reads.
    report = nestsWithin(body) ? report::Report::from(body) : std::nullopt;
    usable = report.has_value();
  }
  if (usable) {
    try {
      requestJSON = platform::writeJson(body);
      // The limit is exclusive: a request of exactly maximumRequestBytes is refused.
      usable = requestJSON.size() < maximumRequestBytes;
    } catch (const platform::JsonError&) {
      usable = false;
    }
  }
  if (!usable) return notice(kDataRefusal, "error", true, "data");
  if (!fontReady) return notice(kFontRefusal, "error", true, "resources");
  // An export whose preview is still open counts too, since it ends only in finishPDFPreview.
  if (activeExports >= 1) return notice(kBusyRefusal, "warn", true);

  // From here each failing return has to call endExport first, or later exports and readiness
  // checks would stay refused as busy.
  ++activeExports;
  const int pages = static_cast<int>(report->pages().size());
  notice(kStartLead + std::to_string(pages) + kStartTail, "info", false);

  if (!pdfWorkerResources) {
    endExport();
    return notice(kNoResources, "error", true, "resources");
  }
  fs::path staging;
  try {
    staging = PDFPreviewFiles::create(services_.appDirectory());
  } catch (...) {
    endExport();
    return notice(kStagingFailure, "error", true, PDFExportGuidance::failureKind(std::current_exception()));
  }
  const fs::path requestFile = staging / kRequestFileName;
  // The active dataset and its reports folder are fixed now, so a change of dataset during the
  // export would not redirect the save or the listing.
  Export job{requestId, dataset, activeDataset_, pages, report->kind(), staging, services_.reports(activeDataset_)};
  try {
    platform::writeFileAtomically(requestFile, requestJSON, 0600);
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    endExport();
    PDFPreviewFiles::discard(staging);
    return notice(PDFExportGuidance::message(error), "error", true, PDFExportGuidance::failureKind(error));
  }
  platform::setPermissions(requestFile, 0600);  // best effort: the file was made 0600 already

  PDFWorkerJob workerJob{requestFile, *pdfWorkerResources, staging, staging, pages};
  // The task runs on the queue, so it takes copies of the services and the job; `this` is only
  // passed on to the posted callback.
  exportQueue_.async([this, weak = std::weak_ptr<int>(lifetime_), post = services_.postToMain,
                      run = services_.runWorker, workerJob, job] {
    // This callback captures by reference, so runWorker must call it before returning, while the
    // task's own copies still exist.
    run(workerJob, [&](PDFWorkerOutcome outcome) {
      post([this, weak, job, outcome = std::move(outcome)] {
        if (outcome.succeeded()) {
          // With the coordinator gone, no preview will take over the finished PDF, so its staging
          // folder is removed here without touching `this`.
          if (weak.expired()) return PDFPreviewFiles::discard(job.staging);
          presentPDFPreview(job, outcome.pdf);
        } else {
          if (weak.expired()) return;
          failPDFExport(outcome.error, job.requestId, job.dataset);
        }
      });
    });
  });
}

// Opens the preview of a finished PDF and keeps it in pdfPreviews until it is answered. Success
// does not end the export, so no second one can start behind an open preview.
void PDFExportCoordinator::presentPDFPreview(const Export& job, const fs::path& pdf) {
  std::shared_ptr<PDFPreview> preview;
  try {
    // Thrown so that a missing service, a null preview and a failing openPreview share the one
    // cleanup below.
    if (!services_.openPreview) throw std::runtime_error("no preview window");
    // Holds the job by value, since the answer may come long after this function has returned; the
    // weak token covers an answer that comes after the coordinator's end.
    auto completion = [this, weak = std::weak_ptr<int>(lifetime_), job](std::optional<fs::path> saved) {
      if (!weak.expired()) finishPDFPreview(job, saved);
    };
    preview = services_.openPreview(PDFPreviewRequest{pdf, job.staging, job.reports, job.pages}, completion);
    if (!preview) throw std::runtime_error("no preview window");
  } catch (...) {
    PDFPreviewFiles::discard(job.staging);
    endExport();
    return notifyPDF(ExportNotice{kPreviewFailure, "error", job.requestId, job.dataset, true, "", "", "preview"});
  }
  // Stored before present(), so that a completion called from inside present() would find the
  // entry to release.
  pdfPreviews[job.requestId] = preview;
  preview->present();
  notifyPDF(ExportNotice{kPreviewReady, "info", job.requestId, job.dataset, false, "", "preview", ""});
}

void PDFExportCoordinator::finishPDFPreview(const Export& job, const std::optional<fs::path>& saved) {
  // The preview calls this from its own button or close handler: it is released on a later turn of the
  // main loop, never inside its own call.
  if (const auto entry = pdfPreviews.find(job.requestId); entry != pdfPreviews.end()) {
    // The callback's body is empty: it only carries the moved reference, and destroying the
    // callback drops it. The map entry erased next holds a null pointer.
    services_.later([kept = std::move(entry->second)] {});
    pdfPreviews.erase(entry);
  }
  // Ended before the notices, so a page that answers one with a new export is not refused as busy.
  endExport();
  if (!saved) return notifyPDF(ExportNotice{kDiscarded, "info", job.requestId, job.dataset, true, "", "", ""});
  if (services_.log) {
    services_.log("OK preview saved pages=" + std::to_string(job.pages) +
                  " kind=" + platform::oneLineText(job.kind, kLoggedKindBytes));
  }
  if (services_.listManagedReports) services_.listManagedReports(job.activeDataset);
  notifyPDF(ExportNotice{kSaved, "success", job.requestId, job.dataset, true, saved->filename().string(), "", ""});
}

void PDFExportCoordinator::failPDFExport(const std::exception_ptr& error, const std::string& requestId,
                                         const std::string& dataset) {
  endExport();
  // Resource failures are recognised here by their type, before the general classification is
  // asked.
  const std::string kind = isResourceFailure(error) ? "resources" : PDFExportGuidance::failureKind(error);
  // A failure that may lie in the engine itself makes the next readiness check probe again.
  if (kind != "layout" && kind != "disk" && kind != "permission" && kind != "data" && kind != "preview") {
    lastPDFReadinessSuccessAt.reset();
  }
  if (services_.log) {
    const std::string diagnostic = platform::graphemePrefix(diagnosticOf(error), kDiagnosticCharacters);
    services_.log("FAILED isolated PDF: " +
                  diagnostic.substr(0, platform::codePointPrefixLength(diagnostic, kDiagnosticBytes)));
  }
  notifyPDF(ExportNotice{PDFExportGuidance::message(error), "error", requestId, dataset, true, "", "", kind});
}

bool PDFExportCoordinator::presentOpenPreviews() {
  // With no preview open the loop does nothing and the result is false.
  for (auto& [id, preview] : pdfPreviews) preview->present();
  return !pdfPreviews.empty();
}

// Answers at once when busy or without resources, otherwise queues a check whose result arrives in
// finishPDFReadiness. A request with a missing field, another dataset or an unusable id gets no
// answer at all.
void PDFExportCoordinator::handlePDFReadiness(const json& body) {
  const std::string* requestId = platform::jsonText(body, "requestId");
  const std::string* dataset = platform::jsonText(body, "dataset");
  if (requestId == nullptr || dataset == nullptr || *dataset != activeDataset_) return;
  if (requestId->empty() || !platform::isValidUtf8(*requestId) ||
      platform::graphemeCount(*requestId) > kRequestIdCharacters)
    return;

  const auto answer = [&](bool ok, const std::string& message) {
    if (services_.sendJS) {
      services_.sendJS("receivePDFReadiness",
                       json{{"requestId", *requestId}, {"dataset", *dataset}, {"ok", ok}, {"message", message}});
    }
  };
  if (pdfReadinessProbeRunning || activeExports != 0) return answer(false, kReadinessBusy);
  if (!pdfWorkerResources) return answer(false, PDFWorkerResourceFailure::errorDescription());

  const auto force = body.find("force");
  // Only a JSON true forces a probe; a string or a number counts as not forced, and get<bool> is
  // not called on it.
  const bool forced = force != body.end() && force->is_boolean() && force->get<bool>();
  // A success less than 60 s old is reused (one in the future counts as recent).
  const bool recent =
      !forced && lastPDFReadinessSuccessAt && *lastPDFReadinessSuccessAt - services_.now() > -readinessReuse;

  // Set before queueing, so that a second request arriving before the result is refused;
  // finishPDFReadiness clears it.
  pdfReadinessProbeRunning = true;
  exportQueue_.async([this, weak = std::weak_ptr<int>(lifetime_), post = services_.postToMain,
                      check = services_.checkEngine, resources = *pdfWorkerResources, skip = recent, id = *requestId,
                      set = *dataset] {
    bool ready = true;
    try {
      // Runs even when the engine check is skipped, so a recent success does not hide resources
      // that fail to resolve.
      resources.resolve();
      if (!skip) check(resources);
    } catch (...) {
      ready = false;
    }
    post([this, weak, ready, id, set] {
      if (!weak.expired()) finishPDFReadiness(ready, id, set);
    });
  });
}

void PDFExportCoordinator::finishPDFReadiness(bool ready, const std::string& requestId, const std::string& dataset) {
  pdfReadinessProbeRunning = false;
  if (ready) {
    lastPDFReadinessSuccessAt = services_.now();
  } else {
    // Forgetting the last success makes the next readiness check run the engine probe again.
    lastPDFReadinessSuccessAt.reset();
  }
  if (services_.sendJS) {
    services_.sendJS("receivePDFReadiness", json{{"requestId", requestId},
                                                 {"dataset", dataset},
                                                 {"ok", ready},
                                                 {"message", ready ? kEngineReady : kEngineNotReady}});
  }
}

}  // namespace quorvel::pdfexport
