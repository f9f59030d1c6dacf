/*
 * Runs PDF worker jobs against a scripted executable and checks how each ending reaches the
 * caller. A test's script is written into the request file, the run launches the bundle's
 * executable with it, and the fixture collects the outcome while checking delivery and clean-up.
 * Successes are judged by the PDF's path and pages or by the recorded arguments, failures by
 * unwrapping the stored exception by type. A failed run discards the staging folder, so loops
 * create it again before each job. The last test renders with the built application, or skips when
 * its worker mode is absent.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "export/ExportTestSupport.h"
#include "export/PDFExportGuidance.h"
#include "export/PDFPreviewFiles.h"
#include "export/PDFWorkerRun.h"
#include "report/NativePDFError.h"
#include "tests/support/TestSupport.h"

namespace quorvel::pdfexport {
namespace {

namespace fs = std::filesystem;
using quorvel::test::readText;
using quorvel::test::TempDir;
using quorvel::test::writeText;
using report::NativePDFError;

// At most 400 ms to finish, 300 ms after SIGTERM and 300 ms after SIGKILL, so an overrunning
// worker costs about one second.
const platform::ChildTimeLimits kQuick{std::chrono::milliseconds(400), std::chrono::milliseconds(300),
                                       std::chrono::milliseconds(300)};

// One export's folders: an application folder with a staging folder holding the request file, which is
// the stand-in worker's script.
class WorkerRun : public testing::Test {
 protected:
  // The members are set up in this order and depend on it: the bundle needs root, the resources
  // capture the bundle, and the request lies in the staging folder. The capture is complete before
  // a test body starts, so whatever a test does to the bundle counts as a later change.
  TempDir root;
  test::FakeBundle bundle = test::makeFakeBundle(root.path());
  PDFWorkerResources resources{bundle.executable(), bundle.font(), bundle.logo()};
  fs::path staging = PDFPreviewFiles::create(root.path());
  fs::path request = staging / ".pdf-request.json";

  PDFWorkerJob job(const std::string& script, int pages = 1) {
    // The staging folder must exist at this point, or the script cannot be written.
    writeText(request, script);
    // The staging folder serves as the output folder too. Tests that look for traces after a
    // failed run replace outputFolder, because the staging folder is gone by then.
    return PDFWorkerJob{request, resources, staging, staging, pages};
  }

  // Runs the job and checks the promises every run keeps: one delivery, the staging folder gone before a
  // failure is delivered, the request file gone afterwards.
  PDFWorkerOutcome run(const PDFWorkerJob& job, const platform::ChildTimeLimits& limits = pdfWorkerLimits) {
    int deliveries = 0;
    PDFWorkerOutcome delivered;
    runPDFWorker(
        job,
        [&](PDFWorkerOutcome outcome) {
          ++deliveries;
          // Checked inside the callback, the only place where the order can be seen: the folder
          // must already be gone for a failure and still be there for a success.
          EXPECT_EQ(fs::exists(job.stagingFolder), outcome.succeeded()) << "staging folder at delivery";
          delivered = std::move(outcome);
        },
        limits);
    EXPECT_EQ(deliveries, 1);
    EXPECT_FALSE(fs::exists(job.requestFile));
    return delivered;
  }
};

// Rethrows the stored exception to find its type. Gives null for a success or for an error of
// another type, so a test can both check the type and read the details.
template <typename Error>
const Error* errorAs(const PDFWorkerOutcome& outcome) {
  try {
    if (outcome.error) std::rethrow_exception(outcome.error);
  } catch (const Error& error) {
    // One slot per error type and thread. The returned pointer stays usable until a later match of
    // the same type replaces the copy, so it should be read before the next such call.
    static thread_local std::optional<Error> kept;
    kept.emplace(error);
    return &*kept;
  } catch (...) {
  }
  return nullptr;
}

// False for a success, for another error type and for a NativePDFError of another kind.
bool isInvalidOutput(const PDFWorkerOutcome& outcome) {
  const auto* error = errorAs<NativePDFError>(outcome);
  return error != nullptr && error->kind() == NativePDFError::Case::invalidOutput;
}

TEST_F(WorkerRun, AcceptsTheCheckedPdfTheWorkerNamesAndPassesTheFiveArguments) {
  const PDFWorkerOutcome outcome =
      run(job("args-file args.txt\nout rendering\n\npdf report.pdf 2 595.28 841.89\nok report.pdf", 2));
  ASSERT_TRUE(outcome.succeeded());
  EXPECT_EQ(outcome.pdf, staging / "report.pdf");
  EXPECT_EQ(platform::PdfReader(outcome.pdf).pageCount(), 2);
  // The executable comes first, followed by the five arguments. Executable, font and logo appear
  // as canonical paths because resolve() returns those, while the request and the staging folder
  // are passed on as the job holds them.
  EXPECT_EQ(readText(staging / "args.txt"), fs::canonical(bundle.executable()).string() + "\n--pdf-worker\n" +
                                                request.string() + "\n" + fs::canonical(bundle.font()).string() + "\n" +
                                                fs::canonical(bundle.logo()).string() + "\n" + staging.string() + "\n");
}

TEST_F(WorkerRun, RunsTheMovedExecutableAfterTheBundleMoved) {
  const fs::path movedRoot = root / "Moved.app";
  // The fixture has captured the resources already, so the job still carries the old paths and the
  // run itself must find the new ones.
  fs::rename(bundle.root, movedRoot);
  const PDFWorkerOutcome outcome = run(job("args-file args.txt\npdf r.pdf 1 595.28 841.89\nok r.pdf"));
  ASSERT_TRUE(outcome.succeeded());
  EXPECT_TRUE(
      readText(staging / "args.txt").starts_with(fs::canonical(test::movedTo(movedRoot).executable()).string() + "\n"));
}

// The worker fills both pipes far beyond their 64 KiB before it ends: reading them only after the end
// would stall it until the time limit and turn a good export into a time-out.
TEST_F(WorkerRun, OutputLargerThanThePipeBufferNeverStallsTheWorker) {
  // A stalled worker would end only at the limit: the ceiling, not a span a loaded machine could overrun.
  const platform::ChildTimeLimits generous{quorvel::test::kWorkCeiling, std::chrono::seconds(3),
                                           std::chrono::seconds(3)};
  // 2097152 is 32 times 64 KiB, and it is written before the success line, so a worker that stalls
  // never gets to name its PDF.
  const PDFWorkerOutcome outcome = run(job("flood 2097152\npdf r.pdf 1 595.28 841.89\nok r.pdf"), generous);
  ASSERT_TRUE(outcome.succeeded()) << (errorAs<PDFWorkerTimeout>(outcome) ? "timed out" : "failed");
  EXPECT_EQ(outcome.pdf, staging / "r.pdf");
}

TEST_F(WorkerRun, OnlyTheFirstSuccessLineCounts) {
  // The good file is named second. The run takes missing.pdf from the first line, fails its check
  // and does not fall back to the next line.
  const PDFWorkerOutcome outcome = run(job("pdf good.pdf 1 595.28 841.89\nout noise\nok missing.pdf\nok good.pdf"));
  EXPECT_TRUE(isInvalidOutput(outcome));
}

TEST_F(WorkerRun, AProducedPdfThatFailsTheCheckIsRefusedAndTheStagingFolderDiscarded) {
  // Written as a real PDF, so that its place and not its contents is what the first case tests.
  const fs::path outside = root / "outside.pdf";
  test::writePdf(outside);
  // Each script names a file and ends normally, so the refusal comes from the check of the file
  // and not from the worker's status. 612 by 792 is the US Letter size in points; the accepted
  // runs use 595.28 by 841.89.
  const std::vector<std::pair<const char*, std::string>> scripts = {
      {"outside the staging folder", "out PDF_OK:" + outside.string()},
      {"two pages for a one-page report", "pdf r.pdf 2 595.28 841.89\nok r.pdf"},
      {"US Letter", "pdf r.pdf 1 612 792\nok r.pdf"},
      {"not a PDF", "touch r.pdf\nok r.pdf"},
      {"a path with a trailing space", "pdf r.pdf 1 595.28 841.89\nout PDF_OK:" + (staging / "r.pdf ").string()},
  };
  for (const auto& [name, script] : scripts) {
    SCOPED_TRACE(name);
    // The previous pass ended with this folder discarded, and job() writes the request into it.
    fs::create_directories(staging);
    EXPECT_TRUE(isInvalidOutput(run(job(script))));
    EXPECT_FALSE(fs::exists(staging));
  }
  EXPECT_TRUE(fs::exists(outside)) << "a file outside the staging folder is not touched";
}

TEST_F(WorkerRun, AFailedWorkerGivesTheGuidanceErrorOfItsStandardError) {
  struct Case {
    const char* name;
    std::string script;
    int code;
    std::string kind;
  };
  // The expected code is the exit status, or the signal number when the worker did not exit, hence
  // 11 for the crash. Standard output is searched only after a successful end, so the success line
  // before "exit 3" is ignored and the case still ends as a worker failure with code 3.
  const std::vector<Case> cases = {
      {"status 0 without a success line", "out done", 0, "output"},
      {"success line on standard error only", "pdf r.pdf 1 595.28 841.89\nerr PDF_OK:" + (staging / "r.pdf").string(),
       0, "output"},
      {"undecodable standard output", "pdf r.pdf 1 595.28 841.89\nbad-utf8-out", 0, "output"},
      {"layout failure",
       "err PDF_TABLE_CELL_FAILED row=4 column=2\nerr PDF_ERROR_CODE:layout\nerr PDF_ERROR_PAGE:3\n"
       "err PDF_WORKER_ERROR: تعذر\nexit 3",
       3, "layout"},
      {"success line but status 3", "pdf r.pdf 1 595.28 841.89\nok r.pdf\nexit 3", 3, "output"},
      {"bad font", "err PDF_WORKER_BAD_CAIRO: mismatched or missing embedded font\nexit 3", 3, "resources"},
      {"crash", "crash", 11, "output"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::create_directories(staging);
    const PDFWorkerOutcome outcome = run(job(c.script));
    const auto* error = errorAs<PDFGuidanceError>(outcome);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->code(), c.code);
    EXPECT_EQ(error->errorCode(), c.kind);
    // The kind must be the same whether read from the error itself or worked out from the stored
    // exception.
    EXPECT_EQ(PDFExportGuidance::failureKind(outcome.error), c.kind);
  }
  const PDFGuidanceError* layout = nullptr;
  fs::create_directories(staging);
  // A separate run to look at the texts: the reported page 3 must show up in the description for
  // the user, and the diagnostic must hold the worker's standard error unchanged.
  const PDFWorkerOutcome outcome = run(job("err PDF_ERROR_CODE:layout\nerr PDF_ERROR_PAGE:3\nexit 3"));
  layout = errorAs<PDFGuidanceError>(outcome);
  ASSERT_NE(layout, nullptr);
  EXPECT_NE(layout->errorDescription().find("(صفحة 3)"), std::string::npos);
  EXPECT_EQ(layout->diagnostic(), "PDF_ERROR_CODE:layout\nPDF_ERROR_PAGE:3\n");
}

TEST_F(WorkerRun, AWorkerThatOverrunsItsLimitEndsInATimeOutWhateverItDoesThen) {
  // The first script can be ended by SIGTERM, the second needs SIGKILL. Both end by a signal, yet
  // must be reported as a time-out and not as a worker failure with that signal's number.
  for (const char* script : {"sleep 20000\npdf r.pdf 1 595.28 841.89\nok r.pdf", "ignore-term\nsleep 20000"}) {
    SCOPED_TRACE(script);
    fs::create_directories(staging);
    const PDFWorkerOutcome outcome = run(job(script), kQuick);
    EXPECT_NE(errorAs<PDFWorkerTimeout>(outcome), nullptr);
    EXPECT_EQ(PDFExportGuidance::failureKind(outcome.error), "timeout");
  }
}

TEST_F(WorkerRun, AWorkerThatIgnoresTerminationIsKilled) {
  // The worker writes into a folder of its own here, so that a survivor would show after the run.
  const fs::path output = root / "output";
  fs::create_directories(output);
  // The file would appear about 1.5 s after the start, while SIGKILL is due after about 0.7 s, the
  // 400 ms limit plus the 300 ms grace.
  PDFWorkerJob killed = job("ignore-term\nsleep 1500\ntouch survived");
  killed.outputFolder = output;
  const PDFWorkerOutcome outcome = run(killed, kQuick);
  EXPECT_NE(errorAs<PDFWorkerTimeout>(outcome), nullptr);
  // Starts after the run has returned, so these two seconds alone outlast the 1.5 s a survivor
  // would need to leave its file.
  std::this_thread::sleep_for(std::chrono::milliseconds(2000));
  EXPECT_FALSE(fs::exists(output / "survived"));
}

TEST_F(WorkerRun, ResourcesThatCannotBeResolvedEndTheRunBeforeAnyLaunch) {
  const fs::path output = root / "output";
  fs::create_directories(output);
  // The script leaves its trace as its first step and would otherwise succeed, so a launch could
  // not go unnoticed. The separate output folder keeps that trace from vanishing with the staging
  // folder.
  PDFWorkerJob tampered = job("touch launched\npdf r.pdf 1 595.28 841.89\nok r.pdf");
  tampered.outputFolder = output;
  // The temporary stream closes at the end of the statement, so the logo has other bytes on disk
  // before the run resolves it.
  std::ofstream(bundle.logo(), std::ios::trunc) << "changed";
  const PDFWorkerOutcome outcome = run(tampered);
  EXPECT_NE(errorAs<PDFWorkerResourceFailure>(outcome), nullptr);
  EXPECT_FALSE(fs::exists(output / "launched"));
}

// The application's own worker mode, once the executable has it: a real report rendered from a moved copy of
// the built bundle and accepted only with the report's page count.
TEST(WorkerRunOfTheBuiltBundle, RendersARealReportFromAMovedCopy) {
  const std::string entry = readText(fs::path(QUORVEL_TEST_SOURCE_DIR) / "cli/AttendanceMain.cpp");
  // Only an entry with an opening brace, the quoted option and a comma counts, so a mention of the
  // option elsewhere does not start the test too early.
  if (!std::regex_search(entry, std::regex(R"(\{\s*"--pdf-worker"\s*,)"))) {
    GTEST_SKIP() << "the executable has no worker mode yet";
  }
  const TempDir root;
  const fs::path copy = quorvel::test::copyBundle(root.path());
  const fs::path web = quorvel::test::webFolderIn(copy);
  const PDFWorkerResources resources(quorvel::test::executableIn(copy), web / "assets/fonts/Cairo-Variable.ttf",
                                     web / "assets/ministry-mark.png");
  // Moved between capture and run, so both passes below depend on the references.
  fs::rename(copy, root / "Moved.app");

  const nlohmann::json page = {{"headers", {"م", "الاسم", "الحالة"}}, {"rows", {{"1", "موظف 1", "حاضر"}}}};
  const nlohmann::json request = {{"title", "تقرير يومي"},
                                  {"subtitle", "اختبار"},
                                  {"kind", "daily"},
                                  {"orientation", "landscape"},
                                  {"pages", {page, page}}};
  // The same two-page request runs twice. With 2 as the expected count the PDF is accepted; with 3
  // the worker does the same work and the page check refuses the result.
  for (const int pages : {2, 3}) {
    SCOPED_TRACE(pages);
    // A fresh folder for each pass, since the run removes the request file and, on failure, the
    // folder as well.
    const fs::path staging = PDFPreviewFiles::create(root.path());
    writeText(staging / ".pdf-request.json", request.dump());
    PDFWorkerOutcome outcome;
    // The outcome is delivered before this call returns, so it can be read right below without
    // waiting.
    runPDFWorker({staging / ".pdf-request.json", resources, staging, staging, pages},
                 [&](PDFWorkerOutcome delivered) { outcome = std::move(delivered); });
    EXPECT_FALSE(fs::exists(staging / ".pdf-request.json"));
    if (pages == 2) {
      ASSERT_TRUE(outcome.succeeded()) << PDFExportGuidance::message(outcome.error);
      EXPECT_EQ(outcome.pdf.parent_path(), staging);
      // The request asks for landscape, so the longer side, 841.89, is expected as the width.
      EXPECT_NEAR(platform::PdfReader(outcome.pdf).mediaBox(1).width, 841.89, 0.01);
    } else {
      EXPECT_TRUE(isInvalidOutput(outcome)) << "a PDF of two pages for a three-page report";
      EXPECT_FALSE(fs::exists(staging));
    }
  }
}

}  // namespace
}  // namespace quorvel::pdfexport
