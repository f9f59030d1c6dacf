// The export coordinator as the page meets it: real request files, the real worker and engine probe of the
// built bundle as child processes (or, for failures no real child can be made to show, a worker seam), real
// PDFs read back with poppler, and a main loop the test turns by hand.
#include "export/PDFExportCoordinator.h"

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <nlohmann/json.hpp>

#include "export/ExportTestSupport.h"
#include "export/PDFExportGuidance.h"
#include "export/PDFPreviewFiles.h"
#include "platform/JsonCodec.h"
#include "platform/PdfReader.h"
#include "platform/SerialQueue.h"
#include "tests/support/TestSupport.h"

namespace quorvel::pdfexport {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using quorvel::test::TempDir;
using Clock = PDFExportCoordinator::Clock;

// The main thread's loop, turned by the test: work posted from the export queue waits here.
class ManualMainLoop {
 public:
  void post(std::function<void()> work) {
    {
      std::lock_guard lock(mutex_);
      work_.push_back(std::move(work));
    }
    arrived_.notify_all();
  }
  // Runs the next posted piece of work, waiting for it (a child run takes a moment). False on time-out.
  bool runNext(std::chrono::seconds limit = std::chrono::seconds(60)) {
    std::function<void()> work;
    {
      std::unique_lock lock(mutex_);
      if (!arrived_.wait_for(lock, limit, [&] { return !work_.empty(); })) return false;
      work = std::move(work_.front());
      work_.pop_front();
    }
    work();
    return true;
  }
  // Waits until work has been posted, without running it.
  bool waitForWork(std::chrono::seconds limit = std::chrono::seconds(60)) {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, limit, [&] { return !work_.empty(); });
  }
  void runPending() {
    for (;;) {
      std::function<void()> work;
      {
        std::lock_guard lock(mutex_);
        if (work_.empty()) return;
        work = std::move(work_.front());
        work_.pop_front();
      }
      work();
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<std::function<void()>> work_;
};

// A preview without a window: the same decisions as the real one, driven by the test.
class HeadlessPreview final : public PDFPreview {
 public:
  HeadlessPreview(const PDFPreviewRequest& request, PreviewCompletion completion)
      : session(request.file, request.staging, request.reports, request.pages, std::move(completion)) {}
  void present() override { ++presented; }
  PDFPreviewSession session;
  int presented = 0;
};

json dailyPage(int rows = 2) {
  json page = {{"headers", {"م", "الاسم", "الحالة"}}, {"rows", json::array()}};
  for (int i = 1; i <= rows; ++i) page["rows"].push_back({std::to_string(i), "موظف " + std::to_string(i), "حاضر"});
  return page;
}

json dailyRequest(int pages = 2, const std::string& id = "daily-1") {
  json body = {{"title", "تقرير يومي"},  {"subtitle", "اختبار"},  {"kind", "daily"},    {"orientation", "portrait"},
               {"pages", json::array()}, {"exportRequestId", id}, {"dataset", "school"}};
  for (int i = 0; i < pages; ++i) body["pages"].push_back(dailyPage());
  return body;
}

class Coordinator : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(reports);
    coordinator.fontReady = true;
    const fs::path web = quorvel::test::builtWebFolder();
    coordinator.pdfWorkerResources.emplace(quorvel::test::builtExecutable(), web / "assets/fonts/Cairo-Variable.ttf",
                                           web / "assets/ministry-mark.png");
  }

  PDFExportCoordinator::Services services() {
    PDFExportCoordinator::Services s;
    s.sendJS = [this](const std::string& function, const json& payload) { sent.push_back({function, payload}); };
    s.log = [this](const std::string& line) { logLines.push_back(line); };
    s.listManagedReports = [this](const std::string& dataset) { sent.push_back({"receiveExportedFiles", dataset}); };
    s.appDirectory = [this] { return appDirectory; };
    s.reports = [this](const std::string&) { return reports; };
    s.postToMain = [this](std::function<void()> work) { loop.post(std::move(work)); };
    s.openPreview = [this](const PDFPreviewRequest& request, PreviewCompletion completion) {
      auto preview = std::make_shared<HeadlessPreview>(request, std::move(completion));
      previews.push_back(preview);
      return preview;
    };
    s.runWorker = [this](const PDFWorkerJob& job, const std::function<void(PDFWorkerOutcome)>& deliver) {
      ++workerRuns;
      if (workerSeam) return workerSeam(job, deliver);
      runPDFWorker(job, deliver);
    };
    s.checkEngine = [this](const PDFWorkerResources& resources) {
      ++engineProbes;
      resources.checkEngine();
    };
    s.now = [this] { return clock; };
    return s;
  }

  // The notices sent so far, each checked to carry exactly the eight keys.
  std::vector<json> notices() const {
    std::vector<json> out;
    for (const auto& [function, payload] : sent) {
      if (function != "receiveNativePDFStatus") continue;
      EXPECT_EQ(payload.size(), 8u) << payload.dump();
      for (const char* key : {"message", "level", "requestId", "dataset", "done", "filename", "phase", "failureKind"})
        EXPECT_TRUE(payload.contains(key)) << key;
      out.push_back(payload);
    }
    return out;
  }
  std::vector<std::string> stagingFolders() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(appDirectory))
      if (entry.path().filename().string().starts_with(".pdf-preview-")) names.push_back(entry.path().string());
    return names;
  }
  // Sends the request and turns the loop until the export has left the export queue.
  void exportAndWait(const json& body) {
    coordinator.handleNativeDocument(body);
    ASSERT_TRUE(loop.runNext()) << "no result from the export queue";
  }

  TempDir root;
  fs::path appDirectory = root / "QuorvelReportsGeneral";
  fs::path reports = appDirectory / "Reports";
  ManualMainLoop loop;
  std::vector<std::pair<std::string, json>> sent;
  std::vector<std::string> logLines;
  std::vector<std::shared_ptr<HeadlessPreview>> previews;
  std::function<void(const PDFWorkerJob&, const std::function<void(PDFWorkerOutcome)>&)> workerSeam;
  int workerRuns = 0;
  int engineProbes = 0;
  Clock::time_point clock = Clock::now();
  PDFExportCoordinator coordinator{services()};
};

const char* kStart2 = "يُنشأ تقرير PDF (2 صفحة) ؛ ستظهر معاينة قبل الحفظ.";

TEST_F(Coordinator, SavedPreviewLandsInReportsAndEndsTheExport) {
  exportAndWait(dailyRequest(2));
  auto seen = notices();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0], (json{{"message", kStart2},
                           {"level", "info"},
                           {"requestId", "daily-1"},
                           {"dataset", "school"},
                           {"done", false},
                           {"filename", ""},
                           {"phase", ""},
                           {"failureKind", ""}}));
  EXPECT_EQ(seen[1]["phase"], "preview");
  EXPECT_EQ(seen[1]["done"], false);
  ASSERT_EQ(previews.size(), 1u);
  EXPECT_EQ(previews[0]->presented, 1);
  EXPECT_EQ(coordinator.activeExports, 1);
  EXPECT_EQ(coordinator.pdfPreviews.count("daily-1"), 1u);
  const fs::path staging = previews[0]->session.stagedFile().parent_path();
  EXPECT_FALSE(fs::exists(staging / ".pdf-request.json")) << "the run removes the request file";

  // While the preview is open: another request is refused as busy with its own id, readiness is busy.
  coordinator.handleNativeDocument(dailyRequest(1, "second"));
  seen = notices();
  EXPECT_EQ(seen.back()["requestId"], "second");
  EXPECT_EQ(seen.back()["level"], "warn");
  EXPECT_EQ(seen.back()["done"], true);
  EXPECT_EQ(seen.back()["failureKind"], "");
  coordinator.handlePDFReadiness({{"requestId", "r"}, {"dataset", "school"}});
  EXPECT_EQ(sent.back().second["ok"], false);
  EXPECT_EQ(workerRuns, 1);

  sent.clear();
  EXPECT_EQ(previews[0]->session.save(), std::nullopt);
  EXPECT_EQ(previews[0]->session.save(), std::nullopt) << "a save after the end does nothing";
  previews[0]->session.discard();
  loop.runPending();
  ASSERT_EQ(sent.size(), 2u) << "one saved notice only, after the managed-report list";
  EXPECT_EQ(sent[0].first, "receiveExportedFiles");
  const json saved = notices().at(0);
  EXPECT_EQ(saved["level"], "success");
  EXPECT_EQ(saved["done"], true);
  const fs::path file = reports / saved["filename"].get<std::string>();
  EXPECT_EQ(quorvel::test::permissionBits(file), 0600u);
  platform::PdfReader pdf(file);
  ASSERT_EQ(pdf.pageCount(), 2);
  EXPECT_NEAR(pdf.mediaBox(1).height, 841.89, 0.6);
  EXPECT_TRUE(stagingFolders().empty());
  EXPECT_EQ(logLines.back(), "OK preview saved pages=2 kind=daily");
  EXPECT_EQ(coordinator.activeExports, 0);
  EXPECT_TRUE(coordinator.pdfPreviews.empty());
}

TEST_F(Coordinator, DiscardedPreviewAndSaveOverAnExistingFile) {
  exportAndWait(dailyRequest(1));
  ASSERT_EQ(previews.size(), 1u);
  HeadlessPreview& preview = *previews[0];
  const fs::path taken = reports / preview.session.stagedFile().filename();
  quorvel::test::writeText(taken, "someone else's file");

  const auto alert = preview.session.save();
  ASSERT_TRUE(alert.has_value());
  EXPECT_TRUE(alert->ends_with("بياناتك محفوظة. المعاينة متاحة لإعادة الحفظ أو الإلغاء.")) << *alert;
  EXPECT_EQ(quorvel::test::readText(taken), "someone else's file");
  EXPECT_TRUE(fs::exists(preview.session.stagedFile()));
  EXPECT_EQ(coordinator.activeExports, 1);

  preview.session.discard();
  preview.session.discard();
  loop.runPending();
  const auto seen = notices();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[2]["message"], "أُلغيت المعاينة دون حفظ تقرير.");
  EXPECT_EQ(seen[2]["done"], true);
  EXPECT_TRUE(stagingFolders().empty());
  EXPECT_EQ(coordinator.activeExports, 0);
  EXPECT_TRUE(logLines.empty()) << "a discard writes no log line";
}

// Refusals change nothing: no counter, no folder, no worker run.
TEST_F(Coordinator, AdmissionRefusalsInTheirOrder) {
  json wrongReport = dailyRequest();
  wrongReport["orientation"] = "sideways";
  json longId = dailyRequest();
  longId["exportRequestId"] = std::string(150, 'x');
  // Sized so that the serialised body is exactly 4,999,999 or 5,000,000 bytes.
  const auto sized = [](std::size_t bytes) {
    json body = dailyRequest(1);
    body["padding"] = "";
    body["padding"] = std::string(bytes - platform::writeJson(body).size(), 'p');
    return body;
  };
  struct Case {
    const char* name;
    json body;
    bool fontReady;
    int running;  // exports already admitted
    std::string message, level, requestId, dataset, kind;
  };
  const std::string data = "بيانات التقرير غير مكتملة. لم يتم حفظ PDF فارغ.";
  const std::string font =
      "تعذر تحميل الخط المضمن. يُرجى إغلاق التطبيق وفتحه من التطبيقات؛ إذا تكرر الخطأ يُرجى إعادة تثبيت النسخة الكاملة.";
  const std::string busy = "هناك تقرير يُجهّز حاليًا. يُرجى إكمال بعد انتهاء التصدير الجاري.";
  json noDataset = dailyRequest();
  noDataset.erase("dataset");
  json otherDataset = dailyRequest();
  otherDataset["dataset"] = "archive";
  json numberDataset = dailyRequest();
  numberDataset["dataset"] = 7;
  json loneHalf = dailyRequest();  // a text with half of a UTF-16 pair, as the relay hands it on
  loneHalf["pages"][0]["rows"][0][1] = "موظف \xed\xa0\xbd";
  const Case cases[] = {
      {"not an object", json::array({1}), true, 0, data, "error", "", "school", "data"},
      {"no dataset", noDataset, true, 0, data, "error", "daily-1", "school", "data"},
      {"dataset not a text", numberDataset, true, 0, data, "error", "daily-1", "school", "data"},
      {"another dataset", otherDataset, true, 0, data, "error", "daily-1", "archive", "data"},
      {"report refused", wrongReport, true, 0, data, "error", "daily-1", "school", "data"},
      {"a lone surrogate in a text", loneHalf, true, 0, data, "error", "daily-1", "school", "data"},
      {"5,000,000 bytes", sized(5'000'000), true, 0, data, "error", "daily-1", "school", "data"},
      {"data before font", wrongReport, false, 0, data, "error", "daily-1", "school", "data"},
      {"font before busy", dailyRequest(), false, 1, font, "error", "daily-1", "school", "resources"},
      {"busy", longId, true, 1, busy, "warn", std::string(120, 'x'), "school", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sent.clear();
    coordinator.fontReady = c.fontReady;
    coordinator.activeExports = c.running;
    coordinator.handleNativeDocument(c.body);
    const auto seen = notices();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0]["message"], c.message);
    EXPECT_EQ(seen[0]["level"], c.level);
    EXPECT_EQ(seen[0]["requestId"], c.requestId);
    EXPECT_EQ(seen[0]["dataset"], c.dataset);
    EXPECT_EQ(seen[0]["failureKind"], c.kind);
    EXPECT_EQ(seen[0]["done"], true);
    EXPECT_EQ(coordinator.activeExports, c.running);
    EXPECT_TRUE(stagingFolders().empty());
  }
  EXPECT_EQ(workerRuns, 0);

  // One byte under the limit is admitted.
  coordinator.fontReady = true;
  coordinator.activeExports = 0;
  sent.clear();
  workerSeam = [](const PDFWorkerJob&, const std::function<void(PDFWorkerOutcome)>& deliver) {
    deliver({{}, std::make_exception_ptr(PDFWorkerTimeout())});
  };
  exportAndWait(sized(4'999'999));
  EXPECT_EQ(notices().at(0)["level"], "info");
  EXPECT_EQ(workerRuns, 1);
}

// After admission: the start notice, then exactly one ending notice, the counter back to zero and no
// staging folder left, whichever way the export ends.
TEST_F(Coordinator, EveryAdmittedPathEndsWithTheCounterAtZero) {
  const auto deliverError = [this](std::exception_ptr error) {
    // As the real run does: the staging folder is gone before a failure is delivered.
    workerSeam = [error](const PDFWorkerJob& job, const std::function<void(PDFWorkerOutcome)>& deliver) {
      PDFPreviewFiles::discard(job.stagingFolder);
      deliver({{}, error});
    };
  };
  const std::string layoutLines = "PDF_ERROR_CODE:layout\nPDF_ERROR_PAGE:2\nPDF_WORKER_ERROR: x\n";
  struct Case {
    const char* name;
    std::function<void()> arrange;
    bool viaQueue;
    std::string kind;
    bool readinessKept;   // the last readiness success survives
    std::string logLine;  // the log's new line, if any
  };
  const Case cases[] = {
      {"no worker resources", [&] { coordinator.pdfWorkerResources.reset(); }, false, "resources", true, ""},
      {"staging folder not made", [&] { fs::remove_all(appDirectory); }, false, "unknown", true, ""},
      {"time-out", [&] { deliverError(std::make_exception_ptr(PDFWorkerTimeout())); }, true, "timeout", false,
       "FAILED isolated PDF: " + PDFWorkerTimeout::errorDescription()},
      {"time-out with the worker left behind",
       [&] { deliverError(std::make_exception_ptr(PDFWorkerTimeout("PDF worker process 7 did not end"))); }, true,
       "timeout", false,
       "FAILED isolated PDF: " + PDFWorkerTimeout::errorDescription() + " PDF worker process 7 did not end"},
      {"worker layout failure",
       [&] { deliverError(std::make_exception_ptr(PDFExportGuidance::workerFailure(layoutLines, 3))); }, true, "layout",
       true, "FAILED isolated PDF: " + layoutLines},
      {"resources lost", [&] { deliverError(std::make_exception_ptr(PDFWorkerResourceFailure::unavailable())); }, true,
       "resources", false, "FAILED isolated PDF: " + PDFWorkerResourceFailure::errorDescription()},
      {"preview refuses the PDF",
       [&] {
         workerSeam = [](const PDFWorkerJob& job, const std::function<void(PDFWorkerOutcome)>& deliver) {
           test::writePdf(job.stagingFolder / "r.pdf", test::pdfShape(3));  // the report has two pages
           deliver({job.stagingFolder / "r.pdf", nullptr});
         };
       },
       true, "preview", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directories(reports);
    sent.clear();
    logLines.clear();
    workerSeam = nullptr;
    const fs::path web = quorvel::test::builtWebFolder();
    coordinator.pdfWorkerResources.emplace(quorvel::test::builtExecutable(), web / "assets/fonts/Cairo-Variable.ttf",
                                           web / "assets/ministry-mark.png");
    coordinator.lastPDFReadinessSuccessAt = clock;
    c.arrange();
    coordinator.handleNativeDocument(dailyRequest(2));
    if (c.viaQueue) {
      ASSERT_TRUE(loop.runNext());
    }
    const auto seen = notices();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0]["message"], kStart2);
    EXPECT_EQ(seen[1]["done"], true);
    EXPECT_EQ(seen[1]["level"], "error");
    EXPECT_EQ(seen[1]["failureKind"], c.kind);
    EXPECT_EQ(seen[1]["requestId"], "daily-1");
    EXPECT_EQ(coordinator.activeExports, 0);
    EXPECT_TRUE(coordinator.pdfPreviews.empty());
    EXPECT_EQ(coordinator.lastPDFReadinessSuccessAt.has_value(), c.readinessKept);
    if (fs::exists(appDirectory)) {
      EXPECT_TRUE(stagingFolders().empty());
    }
    EXPECT_EQ(logLines, c.logLine.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.logLine});
  }
}

// The real worker fails a cell that cannot fit: the layout notice, with page, row and column in the log.
TEST_F(Coordinator, RealLayoutFailureNamesItsPlace) {
  json body = dailyRequest(2);
  std::string word;
  for (int i = 0; i < 400; ++i) word += "ش";
  body["pages"][1]["rows"][1][1] = word;
  exportAndWait(body);
  const auto seen = notices();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1]["failureKind"], "layout");
  EXPECT_NE(seen[1]["message"].get<std::string>().find("صفحة 2"), std::string::npos) << seen[1]["message"];
  ASSERT_EQ(logLines.size(), 1u);
  EXPECT_NE(logLines[0].find("PDF_TABLE_CELL_FAILED row="), std::string::npos) << logLines[0];
  EXPECT_NE(logLines[0].find("column="), std::string::npos);
  EXPECT_TRUE(stagingFolders().empty());
  EXPECT_EQ(coordinator.activeExports, 0);
}

// A report kind of one letter and 50,000 combining accents is one character of 100,001 bytes. With a cell
// that cannot fit, the real worker's failure is read back without harm: the layout message names the
// place, and the log line and the notice stay bounded.
TEST_F(Coordinator, AHugeOneCharacterKindFailsLikeAnyOtherLayout) {
  json body = dailyRequest(1);
  std::string kind = "x";
  for (int i = 0; i < 50000; ++i) kind += "\xcc\x81";
  body["kind"] = kind;
  body["exportRequestId"] = "x" + kind.substr(1, 10'000);
  std::string word;
  for (int i = 0; i < 400; ++i) word += "ش";
  body["pages"][0]["rows"][1][1] = word;
  exportAndWait(body);
  const auto seen = notices();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1]["failureKind"], "layout");
  EXPECT_NE(seen[1]["message"].get<std::string>().find("(صفحة 1، صف 2، خانة 2)"), std::string::npos)
      << seen[1]["message"];
  EXPECT_LE(seen[1]["requestId"].get<std::string>().size(), 480u);
  ASSERT_EQ(logLines.size(), 1u);
  EXPECT_LE(logLines[0].size(), 17'000u);
  EXPECT_EQ(stagingFolders().size(), 0u);
}

// Admission takes what the worker's request reader reads: an unused key nested as deep as the reader goes
// is exported, one level deeper is refused as data before any worker runs.
TEST_F(Coordinator, AdmissionNestsNoDeeperThanTheWorkerReads) {
  const auto nested = [](int levels) {  // the body itself is the first level
    json body = dailyRequest(1);
    json inner = json::array();
    for (int i = 2; i < levels; ++i) inner = json::array({inner});
    body["extra"] = inner;
    return body;
  };
  coordinator.handleNativeDocument(nested(33));
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_EQ(notices()[0]["failureKind"], "data");
  EXPECT_EQ(workerRuns, 0);

  sent.clear();
  exportAndWait(nested(32));
  const auto seen = notices();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1]["phase"], "preview") << seen[1].dump();
  ASSERT_EQ(previews.size(), 1u);
  previews[0]->session.discard();
}

// With the application's own main loop (GLib's default context, which the test thread owns as the main
// thread does): a preview that ends from its own button is released on a later turn of the loop, never
// inside the call that ended it.
TEST_F(Coordinator, AFinishedPreviewIsReleasedOnALaterTurnOfTheRealLoop) {
  PDFExportCoordinator::Services real = services();
  real.postToMain = nullptr;  // the application's: the default main context
  real.later = nullptr;
  PDFExportCoordinator application(std::move(real));
  application.fontReady = true;
  application.pdfWorkerResources = coordinator.pdfWorkerResources;
  const auto turnUntil = [](const std::function<bool()>& done) {
    const auto ceiling = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!done() && std::chrono::steady_clock::now() < ceiling) platform::runMainLoopTurn(false);
    return done();
  };
  application.handleNativeDocument(dailyRequest(1));
  ASSERT_TRUE(turnUntil([&] { return previews.size() == 1; })) << "no preview";
  std::weak_ptr<HeadlessPreview> preview = previews[0];
  previews.clear();
  preview.lock()->session.discard();
  EXPECT_FALSE(preview.expired()) << "released inside its own completion";
  EXPECT_TRUE(turnUntil([&] { return preview.expired(); })) << "never released";
  EXPECT_EQ(application.activeExports, 0);
}

TEST_F(Coordinator, RequestFileOnAFullDiskUndoesTheAdmission) {
  fs::create_directories(appDirectory);
  if (::mount("tmpfs", appDirectory.c_str(), "tmpfs", 0, "size=24k") != 0) GTEST_SKIP() << "cannot mount a tmpfs";
  json body = dailyRequest(1);
  body["padding"] = std::string(200'000, 'p');
  coordinator.handleNativeDocument(body);
  const auto seen = notices();
  const bool leftover = !stagingFolders().empty();
  ::umount(appDirectory.c_str());
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1]["failureKind"], "disk");
  EXPECT_EQ(seen[1]["message"], "مساحة القرص غير كافية. يُرجى توفير مساحة ثم إعادة المحاولة. بياناتك محفوظة.");
  EXPECT_FALSE(leftover);
  EXPECT_EQ(coordinator.activeExports, 0);
  EXPECT_EQ(workerRuns, 0);
}

TEST_F(Coordinator, RequestFileIsTheWholeBodyOwnerOnly) {
  json body = dailyRequest(1);
  body["extra"] = {{"a/b", "نص"}};
  std::string seenRequest;
  unsigned mode = 0;
  workerSeam = [&](const PDFWorkerJob& job, const std::function<void(PDFWorkerOutcome)>& deliver) {
    seenRequest = quorvel::test::readText(job.requestFile);
    mode = quorvel::test::permissionBits(job.requestFile);
    deliver({{}, std::make_exception_ptr(PDFWorkerTimeout())});
  };
  exportAndWait(body);
  EXPECT_EQ(seenRequest, platform::writeJson(body));
  EXPECT_EQ(mode, 0600u);
}

TEST_F(Coordinator, ReadinessAnswers) {
  const std::string busy = "يوجد تقرير قيد الإعداد؛ يُرجى إعادة الفحص بعد اكتماله.";
  const auto ask = [&](json body) {
    sent.clear();
    coordinator.handlePDFReadiness(body);
  };
  // Ignored bodies: nothing is answered and nothing runs.
  for (const json& body : {json::array(), json{{"requestId", ""}, {"dataset", "school"}},
                           json{{"requestId", std::string(121, 'r')}, {"dataset", "school"}},
                           json{{"requestId", "r"}, {"dataset", "archive"}}, json{{"dataset", "school"}}}) {
    ask(body);
    EXPECT_TRUE(sent.empty()) << body.dump();
  }
  EXPECT_FALSE(coordinator.pdfReadinessProbeRunning);

  // The first check probes the real engine; a second one meanwhile is busy.
  ask({{"requestId", std::string(120, 'r')}, {"dataset", "school"}});
  EXPECT_TRUE(sent.empty());
  ask({{"requestId", "second"}, {"dataset", "school"}});
  EXPECT_EQ(sent.at(0).second,
            (json{{"requestId", "second"}, {"dataset", "school"}, {"ok", false}, {"message", busy}}));
  ASSERT_TRUE(loop.runNext());
  EXPECT_EQ(
      sent.back().second,
      (json{{"requestId", std::string(120, 'r')}, {"dataset", "school"}, {"ok", true}, {"message", "محرك PDF جاهز"}}));
  EXPECT_EQ(engineProbes, 1);

  struct Step {
    int secondsLater;
    json force;
    int probes;  // engine probes run so far
  };
  const Step steps[] = {{59, nullptr, 1}, {59, "true", 1}, {61, false, 2}, {1, true, 3}, {-30, nullptr, 3}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.secondsLater);
    clock += std::chrono::seconds(step.secondsLater);
    json body = {{"requestId", "r"}, {"dataset", "school"}};
    if (!step.force.is_null()) body["force"] = step.force;
    ask(body);
    ASSERT_TRUE(loop.runNext());
    EXPECT_EQ(sent.back().second["ok"], true);
    EXPECT_EQ(engineProbes, step.probes);
    EXPECT_EQ(coordinator.lastPDFReadinessSuccessAt, clock) << "every success renews the time";
  }

  coordinator.activeExports = 1;
  ask({{"requestId", "r"}, {"dataset", "school"}});
  EXPECT_EQ(sent.at(0).second["message"], busy);
  coordinator.activeExports = 0;
  coordinator.pdfWorkerResources.reset();
  ask({{"requestId", "r"}, {"dataset", "school"}});
  EXPECT_EQ(sent.at(0).second["message"], PDFWorkerResourceFailure::errorDescription());
  EXPECT_TRUE(coordinator.lastPDFReadinessSuccessAt.has_value()) << "a refusal keeps the last success";
}

// A recent success still needs the worker's files: after the bundle moved they are found there; after the
// logo changed the check answers not ready at once and forgets the success.
TEST_F(Coordinator, ReadinessFollowsAMovedBundleAndRefusesAChangedLogo) {
  const fs::path copy = quorvel::test::copyBundle(root.path());
  const fs::path web = quorvel::test::webFolderIn(copy);
  coordinator.pdfWorkerResources.emplace(quorvel::test::executableIn(copy), web / "assets/fonts/Cairo-Variable.ttf",
                                         web / "assets/ministry-mark.png");
  const fs::path moved = root / "Moved.app";
  fs::rename(copy, moved);
  coordinator.handlePDFReadiness({{"requestId", "r"}, {"dataset", "school"}, {"force", true}});
  ASSERT_TRUE(loop.runNext());
  EXPECT_EQ(sent.back().second["ok"], true);

  exportAndWait(dailyRequest(1));
  ASSERT_EQ(previews.size(), 1u) << notices().back().dump();
  previews[0]->session.discard();
  loop.runPending();

  quorvel::test::writeText(quorvel::test::webFolderIn(moved) / "assets/ministry-mark.png", "changed");
  coordinator.handlePDFReadiness({{"requestId", "r"}, {"dataset", "school"}});
  ASSERT_TRUE(loop.runNext());
  EXPECT_EQ(sent.back().second["ok"], false);
  EXPECT_EQ(sent.back().second["message"],
            "محرك PDF غير جاهز. يُرجى إعادة الفحص، أو إغلاق التطبيق وفتح النسخة المثبتة مجددًا.");
  EXPECT_FALSE(coordinator.lastPDFReadinessSuccessAt.has_value());
  EXPECT_EQ(engineProbes, 1);
}

// Results that arrive after the coordinator is gone do nothing, except that a finished PDF's staging
// folder is not left behind.
TEST_F(Coordinator, ResultsForAGoneCoordinatorDoNothing) {
  auto gone = std::make_unique<PDFExportCoordinator>(services());
  gone->fontReady = true;
  gone->pdfWorkerResources = coordinator.pdfWorkerResources;
  workerSeam = [](const PDFWorkerJob& job, const std::function<void(PDFWorkerOutcome)>& deliver) {
    test::writePdf(job.stagingFolder / "r.pdf", test::pdfShape(1));
    deliver({job.stagingFolder / "r.pdf", nullptr});
  };
  gone->handleNativeDocument(dailyRequest(1));
  const std::vector<std::string> staging = stagingFolders();
  ASSERT_EQ(staging.size(), 1u);
  sent.clear();
  ASSERT_TRUE(loop.waitForWork());
  gone.reset();
  loop.runPending();
  EXPECT_TRUE(previews.empty());
  EXPECT_TRUE(sent.empty());
  EXPECT_FALSE(fs::exists(staging[0]));
}

}  // namespace
}  // namespace quorvel::pdfexport
