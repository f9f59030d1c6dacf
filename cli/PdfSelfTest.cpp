#include "cli/PdfSelfTest.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <string>
#include <system_error>

#include "export/PDFPreviewFiles.h"
#include "export/PDFWorkerResources.h"
#include "platform/Bundle.h"
#include "platform/Digest.h"
#include "platform/FileIO.h"
#include "platform/PdfReader.h"
#include "platform/Process.h"
#include "platform/UnicodeNormalization.h"
#include "platform/FileWrite.h"
#include "platform/UserFolders.h"
#include "platform/WorkFolder.h"
#include "report/CairoResourceGuard.h"
#include "report/NativePDFError.h"
#include "report/Report.h"
#include "report/ReportFonts.h"
#include "report/ReportRender.h"
#include "selftest/ControlSupport.h"
#include "selftest/PdfSelfTestFixtures.h"
#include "selftest/RendererControls.h"
#include "selftest/WorkerRelocationCheck.h"

namespace quorvel::cli {

namespace fs = std::filesystem;
using platform::Stream;
using report::NativePDFError;
using selftest::PdfSelfTestFixture;

namespace {

constexpr double kPageTolerance = 0.6;  // points; a difference must be strictly below it

// The user-facing description of any error the run meets.
std::string describe(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const NativePDFError& e) {
    return e.errorDescription();
  } catch (const pdfexport::PDFWorkerResourceFailure& e) {
    return pdfexport::PDFWorkerResourceFailure::errorDescription();
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

void say(const std::string& line) { platform::writeStatusLine(Stream::output, line); }

// The bundle folder of the running executable: the folder that holds "Contents/MacOS/<executable>", or
// the executable's own folder when it does not lie in such a place (the relocation check refuses it then).
fs::path bundleFolderOf(const fs::path& executable) {
  const fs::path macOS = executable.parent_path();
  const fs::path contents = macOS.parent_path();
  if (macOS.filename() == "MacOS" && contents.filename() == "Contents") return contents.parent_path();
  return macOS;
}

std::optional<fs::path> qaCopyFolder() {
  const char* value = std::getenv("QUORVEL_PDF_QA_OUTPUT");
  if (value == nullptr) return std::nullopt;
  const std::string text = value;
  if (text.find_first_not_of(" \t\n\r\v\f") == std::string::npos) return std::nullopt;
  return fs::path(text);  // the value itself, untrimmed
}

std::string qaCopyName(int passed, const PdfSelfTestFixture& fixture) {
  char number[16];
  std::snprintf(number, sizeof number, "%02d", passed);
  return std::string(number) + "-" + fixture.kind + "-" + fixture.orientation + ".pdf";
}

// The length of the first page's "rows" when it is a list of lists of texts, else 0.
std::size_t firstPageRowCount(const PdfSelfTestFixture& fixture) {
  if (!fixture.pages.is_array() || fixture.pages.empty() || !fixture.pages[0].is_object()) return 0;
  const auto rows = fixture.pages[0].find("rows");
  if (rows == fixture.pages[0].end() || !rows->is_array()) return 0;
  for (const auto& row : *rows) {
    if (!row.is_array()) return 0;
    for (const auto& cell : row) {
      if (!cell.is_string()) return 0;
    }
  }
  return rows->size();
}

class PdfSelfTestRun {
 public:
  [[noreturn]] void run();

 private:
  [[noreturn]] void fail(const std::string& description);
  [[noreturn]] void fail(const NativePDFError& error) { fail(error.errorDescription()); }
  void start();
  // Renders and checks one fixture; false when its rendering failed (counted, the run goes on).
  bool runFixture(const PdfSelfTestFixture& fixture);
  void checkPages(const PdfSelfTestFixture& fixture, const platform::PdfReader& document);
  void rehearsePreview(const fs::path& rendered, int pages);
  bool runControls();

  fs::path webFolder_;
  fs::path font_;
  fs::path logo_;
  std::optional<fs::path> workFolder_;
  std::optional<fs::path> qaFolder_;
  int passed_ = 0;
  int failed_ = 0;
  std::string controlFailure_;  // the description of the control that failed, if one did
};

void PdfSelfTestRun::fail(const std::string& description) {
  if (workFolder_) platform::removeTree(*workFolder_);
  say("PDF_SELF_TEST_FAILED: " + description);
  platform::exitProcess(3);
}

void PdfSelfTestRun::start() {
  const std::optional<fs::path> resources = platform::bundleResourceFolder();
  if (!resources) fail(NativePDFError::missingCairo());
  webFolder_ = *resources / "web";
  font_ = webFolder_ / "assets/fonts/Cairo-Variable.ttf";
  if (!report::CairoResourceGuard::isValid(font_)) fail(NativePDFError::missingCairo());
  // The renderer draws with the font file's own bytes; no process-wide font registration is needed.

  const fs::path workFolder = selftest::pdfCheckFolder() / ("VornSmoke-" + platform::newUuidString());
  try {
    fs::create_directories(workFolder);
  } catch (const std::exception&) {
    fail(describe(std::current_exception()));
  }
  workFolder_ = workFolder;

  try {
    const fs::path probe = workFolder / ".write-access-test";
    platform::writeFileAtomically(probe, "pdf-self-test", 0666);
    fs::remove(probe);  // throws when it cannot be removed
  } catch (const std::exception&) {
    fail(describe(std::current_exception()));
  }
  // No test of the logo here: a missing or unreadable logo makes every fixture's rendering fail.
  logo_ = webFolder_ / "assets/ministry-mark.png";
}

void PdfSelfTestRun::checkPages(const PdfSelfTestFixture& fixture, const platform::PdfReader& document) {
  const bool portrait = fixture.orientation == "portrait";
  const report::NativeReportPDF::PageSize expected =
      portrait ? report::NativeReportPDF::kPortraitA4 : report::NativeReportPDF::kLandscapeA4;
  for (int page = 0; page < document.pageCount(); ++page) {
    const std::string number = std::to_string(page + 1);
    platform::Rect box;
    std::string text;
    try {
      box = document.mediaBox(page);
      text = document.pageText(page);
    } catch (const platform::PdfReadError&) {
      fail(NativePDFError::invalidOutput());
    }
    if (!(std::fabs(box.width - expected.width) < kPageTolerance) ||
        !(std::fabs(box.height - expected.height) < kPageTolerance)) {
      say("PDF_A4_CHECK_FAILED: kind=" + fixture.kind + ", page=" + number);
      fail(NativePDFError::invalidOutput());
    }
    if (!platform::containsLetterOrMark(text)) {
      say("PDF_PAGE_TEXT_SELECTABILITY_FAILED: kind=" + fixture.kind + ", page=" + number);
      fail(NativePDFError::missingSelectableText());
    }
  }
}

void PdfSelfTestRun::rehearsePreview(const fs::path& rendered, int pages) {
  const fs::path& work = *workFolder_;
  // Save: stage a copy, commit it into "PreviewSaved" and compare the committed bytes with the staged ones.
  const fs::path staging = pdfexport::PDFPreviewFiles::create(work);
  const fs::path staged = staging / rendered.filename();
  platform::copyFileExclusive(rendered, staged, 0666);
  const std::string stagedDigest = platform::sha256Hex(platform::readFile(staged));
  const fs::path saved = work / "PreviewSaved";
  fs::create_directories(saved);
  const fs::path committed = pdfexport::PDFPreviewFiles::commit(staged, staging, pages, saved);
  const std::string committedDigest = platform::sha256Hex(platform::readFile(committed));
  std::error_code ignored;
  if (stagedDigest != committedDigest || fs::exists(fs::symlink_status(staged, ignored))) {
    fail(NativePDFError::invalidOutput());
  }
  pdfexport::PDFPreviewFiles::discard(staging);

  // Cancel: a staged copy that is discarded leaves no folder behind.
  const fs::path cancelled = pdfexport::PDFPreviewFiles::create(work);
  platform::copyFileExclusive(rendered, cancelled / "cancelled.pdf", 0666);
  pdfexport::PDFPreviewFiles::discard(cancelled);
  if (fs::exists(fs::symlink_status(cancelled, ignored))) fail(NativePDFError::invalidOutput());
}

bool PdfSelfTestRun::runFixture(const PdfSelfTestFixture& fixture) {
  const std::optional<report::Report> report = report::Report::from(selftest::pdfSelfTestRequest(fixture));
  if (!report) fail(NativePDFError::invalidDocument());

  fs::path rendered;
  try {
    rendered = report::NativeReportPDF::render(*report, font_, logo_, *workFolder_);
  } catch (const std::exception&) {
    say("PDF_SELF_TEST_CASE_FAILED: " + fixture.kind + ", " + fixture.orientation + ", " +
        std::to_string(fixture.pages.size()) + " page(s), " + std::to_string(firstPageRowCount(fixture)) +
        " rows: " + describe(std::current_exception()));
    ++failed_;
    return false;
  }

  std::unique_ptr<platform::PdfReader> document;
  try {
    document = std::make_unique<platform::PdfReader>(rendered);
    if (document->pageCount() != static_cast<int>(fixture.pages.size())) fail(NativePDFError::invalidOutput());
    (void)document->mediaBox(0);
  } catch (const platform::PdfReadError&) {
    fail(NativePDFError::invalidOutput());
  }
  checkPages(fixture, *document);

  try {
    pdfexport::PDFPreviewFiles::verifyQuietFooter(*document);
  } catch (const std::exception&) {
    fail(describe(std::current_exception()));
  }
  say("ALL_REPORT_FOOTERS_CLEAR_OK");
  if (fixture.kind == "individual" || fixture.kind == "employee-events") say("INDIVIDUAL_FOOTER_CLEAR_OK");

  try {
    rehearsePreview(rendered, document->pageCount());
  } catch (const std::exception&) {
    fail(describe(std::current_exception()));
  }

  ++passed_;
  if (qaFolder_) {
    try {
      platform::copyFileExclusive(rendered, *qaFolder_ / qaCopyName(passed_, fixture), 0666);
    } catch (const std::exception&) {
      fail(describe(std::current_exception()));
    }
  }
  return true;
}

bool PdfSelfTestRun::runControls() {
  try {
    // The controls draw with the fonts of the same checked font file the fixtures were rendered with.
    const std::optional<report::CairoResourceGuard::GuardedFont> guarded = report::CairoResourceGuard::guarded(font_);
    if (!guarded) throw NativePDFError::missingCairo();
    auto fonts = report::NativeReportPDF::ReportFonts::load(guarded->bytes, platform::bundleResourceFolder());
    selftest::verifyCardTextRaster(fonts);
    fs::path executable;
    try {
      executable = platform::executablePath();
    } catch (const std::system_error&) {
      throw pdfexport::PDFWorkerResourceFailure::unavailable();
    }
    selftest::verifyMovedWorker(*workFolder_, bundleFolderOf(executable), executable, font_, logo_);
    return true;
  } catch (...) {
    controlFailure_ = describe(std::current_exception());
    say("PDF_CONTROL_FAILED: " + controlFailure_);
    return false;
  }
}

void PdfSelfTestRun::run() {
  try {
    start();
    const std::vector<PdfSelfTestFixture> fixtures = selftest::pdfSelfTestFixtures();
    qaFolder_ = qaCopyFolder();
    if (qaFolder_) {
      try {
        fs::create_directories(*qaFolder_);
      } catch (const std::exception&) {
        fail(describe(std::current_exception()));
      }
    }

    for (const PdfSelfTestFixture& fixture : fixtures) runFixture(fixture);
    const bool controls = runControls();

    const int total = static_cast<int>(fixtures.size());
    say("PDF_SELF_TEST_CASES_SUMMARY passed=" + std::to_string(passed_) + " failed=" + std::to_string(failed_) +
        " total=" + std::to_string(total) + " controls=" + (controls ? "passed" : "failed"));
    if (failed_ != 0 || passed_ != total) fail(NativePDFError::invalidOutput());
    // Every document passed: the verdict names the control's own failure (a bundle copy that ran out of
    // room, say), not a page check that did not fail.
    if (!controls) fail(controlFailure_);

    say("PDF_A4_ALL_PAGES_OK fixtures=" + std::to_string(passed_));
    say("CARD_TEXT_RASTER_OK");
    say("PDF_TEXT_SELECTABILITY_OK");
    say("PDF_PREVIEW_ATOMIC_SAVE_CANCEL_OK fixtures=" + std::to_string(passed_));
    say("PDF_SELF_TEST_OK");
    platform::removeTree(*workFolder_);
    platform::exitProcess(0);
  } catch (...) {
    // Anything unforeseen (memory, a library failure) still ends the run with its line and no work folder.
    fail(describe(std::current_exception()));
  }
}

}  // namespace

void runPdfSelfTest(const CommandLine&) {
  platform::silenceLibraryDiagnostics();
  PdfSelfTestRun run;
  run.run();
}

}  // namespace quorvel::cli
