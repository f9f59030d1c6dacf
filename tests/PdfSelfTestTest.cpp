// The "--pdf-self-test" mode run as CI or a support engineer runs it: as a child process of the built
// bundle, of a moved copy and of copies with damaged resources, with its caches folder redirected into a
// temporary folder.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <algorithm>

#include <fstream>
#include <set>

#include "platform/Digest.h"
#include "platform/FileIO.h"
#include "report/NativePDFError.h"
#include "selftest/PdfSelfTestFixtures.h"
#include "tests/support/TestSupport.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using report::NativePDFError;
using test::TempDir;

constexpr const char* kCheckFolder = "org.vorn.moltrevian.quorvel.pdf-check";

struct SelfTestRun {
  platform::ChildResult result;
  std::vector<std::string> lines;
};

// Runs the mode with XDG_CACHE_HOME inside `sandbox`/cache, the working folder `sandbox`/cwd and the QA
// variable as given (removed when absent).
SelfTestRun runSelfTest(const fs::path& executable, const TempDir& sandbox,
                        std::optional<std::string> qaOutput = std::nullopt) {
  fs::create_directories(sandbox / "cache");
  fs::create_directories(sandbox / "cwd");
  platform::ChildOptions options;
  options.environment = {{"DISPLAY", std::nullopt},
                         {"WAYLAND_DISPLAY", std::nullopt},
                         {"XDG_CACHE_HOME", (sandbox / "cache").string()},
                         {"QUORVEL_PDF_QA_OUTPUT", qaOutput}};
  options.workingDirectory = sandbox / "cwd";
  options.limits.limit = test::kWorkCeiling;
  SelfTestRun run{test::runExecutable(executable, {"--pdf-self-test"}, options), {}};
  run.lines = platform::outputLines(run.result.standardOutput);
  return run;
}

// What the check folder holds after a run (the run's own work folder must be gone).
std::vector<std::string> checkFolderEntries(const TempDir& sandbox) {
  std::vector<std::string> names;
  const fs::path folder = sandbox / "cache" / kCheckFolder;
  if (!fs::exists(folder)) return names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return names;
}

// Every line of a successful run, in order.
std::vector<std::string> expectedSuccessLines() {
  std::vector<std::string> lines;
  const auto fixtures = selftest::pdfSelfTestFixtures();
  for (const auto& fixture : fixtures) {
    for (const auto& page : fixture.pages) {
      if (page.contains("groups")) {
        // The renderer's own lines while it draws a rankings dashboard in the self-test.
        int rows = 0;
        for (const auto& group : page["groups"]) rows += static_cast<int>(group["bars"].size());
        lines.push_back("EDITORIAL_RANKINGS_ROWS_OK rows=" + std::to_string(rows));
        lines.push_back("RANKING_LIST_HEADER_OK");
        lines.push_back("RANKING_COLUMNS_HEADER_OK");
      }
    }
    lines.push_back("ALL_REPORT_FOOTERS_CLEAR_OK");
    if (fixture.kind == "individual") lines.push_back("INDIVIDUAL_FOOTER_CLEAR_OK");
  }
  for (const char* line : {"PDF_IMPORT_AUDIT_COLUMNS_OK",
                           "PDF_COMPACT_ARABIC_CELL_OK",
                           "PDF_ABSENCE_REVIEW_LAYOUT_OK",
                           "PDF_NO_SILENT_TABLE_CLIP_GUARD_OK",
                           "INSET_PANEL_NO_BLACK_EDGE_OK",
                           "DURATION_ONLY_CLOCK_CELL_OK",
                           "PERMISSION_CELL_INK_METRICS_OK",
                           "DAILY_ALL_COLUMNS_MEASURE_OK",
                           "DAILY_PERMISSION_FLOW_OK",
                           "RANKING_ARABIC_HEIGHT_OK",
                           "UNIFIED_CARD_IDENTITY_OK",
                           "SUMMARY_CENTERED_LINE_OK",
                           "SUMMARY_VECTOR_CARDS_OK",
                           "PDF_ENGINE_PROBE_OK",
                           "PDF_WORKER_RELOCATION_OK",
                           "PDF_SELF_TEST_CASES_SUMMARY passed=23 failed=0 total=23 controls=passed",
                           "PDF_A4_ALL_PAGES_OK fixtures=23",
                           "CARD_TEXT_RASTER_OK",
                           "PDF_TEXT_SELECTABILITY_OK",
                           "PDF_PREVIEW_ATOMIC_SAVE_CANCEL_OK fixtures=23",
                           "PDF_SELF_TEST_OK"}) {
    lines.push_back(line);
  }
  return lines;
}

std::string failedLine(const NativePDFError& error) { return "PDF_SELF_TEST_FAILED: " + error.errorDescription(); }

TEST(PdfSelfTest, BuiltBundlePassesWithEveryMarkerInOrderAndLeavesNoWorkFolder) {
  const TempDir sandbox;
  // A value of white space alone names no QA folder.
  const SelfTestRun run = runSelfTest(test::builtExecutable(), sandbox, std::string(" \t\n "));
  EXPECT_TRUE(run.result.exited);
  EXPECT_EQ(run.result.exitStatus, 0);
  EXPECT_EQ(run.lines, expectedSuccessLines());
  EXPECT_EQ(run.result.standardError, "");
  // The check folder outlives the run; the run's "VornSmoke-" folder (and the controls' folders) do not.
  EXPECT_TRUE(fs::is_directory(sandbox / "cache" / kCheckFolder));
  EXPECT_EQ(checkFolderEntries(sandbox), std::vector<std::string>{});
  EXPECT_TRUE(fs::is_empty(sandbox / "cwd"));
}

// A cache folder with room for the documents but not for the bundle copy of the relocation check: the
// verdict names the failed copy, not a page check that every document passed. The documents take a few
// MB; the bundle takes 4 MB in a Release build and 70 in a Debug one, so the run uses a copy of the bundle
// padded, from its own size, to well past the folder's 24 MB.
TEST(PdfSelfTest, BundleCopyIntoAFullCacheFolderIsTheVerdictsReason) {
  const TempDir sandbox;
  constexpr std::uintmax_t kCacheBytes = 24u << 20;
  fs::create_directories(sandbox / "bundle");
  const fs::path bundle = test::copyBundle(sandbox / "bundle");
  std::uintmax_t bundleBytes = 0;
  for (const auto& entry : fs::recursive_directory_iterator(bundle)) {
    if (entry.is_regular_file()) bundleBytes += entry.file_size();
  }
  if (bundleBytes <= 2 * kCacheBytes) {
    test::writeText(bundle / "Contents/Resources/padding.bin", std::string(2 * kCacheBytes - bundleBytes + 1, '\0'));
  }
  fs::create_directories(sandbox / "cache");
  if (::mount("tmpfs", (sandbox / "cache").c_str(), "tmpfs", 0, ("size=" + std::to_string(kCacheBytes)).c_str()) != 0) {
    GTEST_SKIP() << "cannot mount a small tmpfs";
  }
  const SelfTestRun run = runSelfTest(test::executableIn(bundle), sandbox);
  ::umount((sandbox / "cache").c_str());
  ASSERT_GE(run.lines.size(), 3u) << run.result.standardOutput;
  const std::string copyFailure = "copying the application bundle to ";
  const auto control = std::find_if(run.lines.begin(), run.lines.end(),
                                    [](const std::string& line) { return line.starts_with("PDF_CONTROL_FAILED: "); });
  ASSERT_NE(control, run.lines.end()) << run.result.standardOutput;
  EXPECT_TRUE(control->starts_with("PDF_CONTROL_FAILED: " + copyFailure)) << *control;
  EXPECT_EQ(run.lines[run.lines.size() - 2], "PDF_SELF_TEST_CASES_SUMMARY passed=23 failed=0 total=23 controls=failed");
  EXPECT_EQ(run.lines.back(), "PDF_SELF_TEST_FAILED: " + control->substr(std::string("PDF_CONTROL_FAILED: ").size()));
  EXPECT_EQ(run.result.exitStatus, 3);
}

TEST(PdfSelfTest, MovedAndRenamedBundleCopyPasses) {
  const TempDir sandbox;
  const fs::path copy = test::copyBundle(sandbox.path());
  fs::create_directories(sandbox / "elsewhere");
  const fs::path moved = sandbox / "elsewhere" / "Renamed.app";
  fs::rename(copy, moved);
  const SelfTestRun run = runSelfTest(test::executableIn(moved), sandbox);
  EXPECT_EQ(run.result.exitStatus, 0) << run.result.standardOutput;
  EXPECT_EQ(run.lines, expectedSuccessLines());
  EXPECT_EQ(run.result.standardError, "");
  EXPECT_EQ(checkFolderEntries(sandbox), std::vector<std::string>{});
}

TEST(PdfSelfTest, ChangedFontByteFailsBeforeAnyWorkFolder) {
  const TempDir sandbox;
  const fs::path copy = test::copyBundle(sandbox.path());
  const fs::path font = test::webFolderIn(copy) / "assets/fonts/Cairo-Variable.ttf";
  std::string bytes = platform::readFile(font);
  bytes[bytes.size() / 2] = static_cast<char>(bytes[bytes.size() / 2] ^ 0x01);
  test::writeText(font, bytes);

  const SelfTestRun run = runSelfTest(test::executableIn(copy), sandbox);
  EXPECT_EQ(run.result.exitStatus, 3);
  EXPECT_EQ(run.lines, std::vector<std::string>{failedLine(NativePDFError::missingCairo())});
  EXPECT_EQ(run.result.standardError, "");
  EXPECT_EQ(checkFolderEntries(sandbox), std::vector<std::string>{});
}

// The dispatch tests "--self-test" before "--pdf-self-test", and "--pdf-self-test" before the probe and
// the worker, wherever the flags stand.
TEST(PdfSelfTest, DispatchOrderAroundTheFlag) {
  const TempDir sandbox;
  const SelfTestRun resources = [&] {
    platform::ChildOptions options;
    options.environment = {{"XDG_CACHE_HOME", (sandbox / "cache").string()}};
    SelfTestRun run{test::runExecutable(test::builtExecutable(), {"--pdf-self-test", "--self-test"}, options), {}};
    return run;
  }();
  EXPECT_EQ(resources.result.exitStatus, 0);
  EXPECT_EQ(resources.result.standardOutput, "SELF_TEST_OK\n");
  EXPECT_FALSE(fs::exists(sandbox / "cache" / kCheckFolder));

  // A copy whose font is refused answers at once, so the mode that ran is plain from its line.
  const fs::path copy = test::copyBundle(sandbox.path());
  const fs::path font = test::webFolderIn(copy) / "assets/fonts/Cairo-Variable.ttf";
  fs::resize_file(font, fs::file_size(font) - 1);
  platform::ChildOptions options;
  options.environment = {{"XDG_CACHE_HOME", (sandbox / "cache").string()}};
  const auto result = test::runExecutable(
      test::executableIn(copy), {"--pdf-worker", "a", "b", "c", "d", "--pdf-engine-check", "--pdf-self-test"}, options);
  EXPECT_EQ(result.exitStatus, 3);
  EXPECT_EQ(result.standardOutput, failedLine(NativePDFError::missingCairo()) + "\n");
  EXPECT_EQ(result.standardError, "");
}

TEST(PdfSelfTest, WorkFolderThatCannotBeMadeFailsWithTheSystemsErrorAndNothingElse) {
  const TempDir sandbox;
  test::writeText(sandbox / "not-a-folder", "x");  // the caches folder is a file
  platform::ChildOptions options;
  options.environment = {{"XDG_CACHE_HOME", (sandbox / "not-a-folder").string()}};
  const auto result = test::runExecutable(test::builtExecutable(), {"--pdf-self-test"}, options);
  EXPECT_EQ(result.exitStatus, 3);
  const auto lines = platform::outputLines(result.standardOutput);
  ASSERT_EQ(lines.size(), 1u) << result.standardOutput;
  EXPECT_TRUE(lines[0].starts_with("PDF_SELF_TEST_FAILED: ")) << lines[0];
  EXPECT_NE(lines[0].find("Not a directory"), std::string::npos) << lines[0];
  EXPECT_EQ(result.standardError, "");
}

TEST(PdfSelfTest, MissingLogoFailsEveryFixtureStillRunsTheControlsAndFails) {
  const TempDir sandbox;
  const fs::path copy = test::copyBundle(sandbox.path());
  fs::remove(test::webFolderIn(copy) / "assets/ministry-mark.png");

  SelfTestRun run = runSelfTest(test::executableIn(copy), sandbox);
  EXPECT_EQ(run.result.exitStatus, 3);
  const auto fixtures = selftest::pdfSelfTestFixtures();
  ASSERT_GE(run.lines.size(), fixtures.size() + 3) << run.result.standardOutput;
  EXPECT_EQ(run.lines.back(), failedLine(NativePDFError::invalidOutput()));
  run.lines.pop_back();
  for (std::size_t i = 0; i < fixtures.size(); ++i) {
    const auto& f = fixtures[i];
    std::size_t rows = f.pages[0].contains("rows") ? f.pages[0]["rows"].size() : 0;
    EXPECT_EQ(run.lines[i], "PDF_SELF_TEST_CASE_FAILED: " + f.kind + ", " + f.orientation + ", " +
                                std::to_string(f.pages.size()) + " page(s), " + std::to_string(rows) +
                                " rows: " + NativePDFError::missingLogo().errorDescription());
  }
  // The card controls still run and pass (the font was loaded by the renders); the relocation check then
  // cannot read the bundle's logo, so the controls fail, and the run fails after its summary.
  ASSERT_GE(run.lines.size(), 3u);
  const std::size_t last = run.lines.size() - 1;
  EXPECT_EQ(run.lines[last - 2], "SUMMARY_VECTOR_CARDS_OK");
  EXPECT_TRUE(run.lines[last - 1].starts_with("PDF_CONTROL_FAILED: ")) << run.lines[last - 1];
  EXPECT_NE(run.lines[last - 1].find("ministry-mark.png"), std::string::npos) << run.lines[last - 1];
  EXPECT_EQ(run.lines[last], "PDF_SELF_TEST_CASES_SUMMARY passed=0 failed=23 total=23 controls=failed");
  EXPECT_EQ(checkFolderEntries(sandbox), std::vector<std::string>{});
}

TEST(PdfSelfTest, QaCopiesAreNumberedNeverReplacedAndKeepTheFolderNamesSpaces) {
  const TempDir sandbox;
  // A relative value with a leading space: the folder is " qa copies" in the working folder, spaces kept.
  const SelfTestRun first = runSelfTest(test::builtExecutable(), sandbox, std::string(" qa copies"));
  ASSERT_EQ(first.result.exitStatus, 0) << first.result.standardOutput;
  const fs::path qa = sandbox / "cwd" / " qa copies";
  ASSERT_TRUE(fs::is_directory(qa));

  std::set<std::string> expected;
  const auto fixtures = selftest::pdfSelfTestFixtures();
  for (std::size_t i = 0; i < fixtures.size(); ++i) {
    const std::string number = (i + 1 < 10 ? "0" : "") + std::to_string(i + 1);
    expected.insert(number + "-" + fixtures[i].kind + "-" + fixtures[i].orientation + ".pdf");
  }
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(qa)) names.insert(entry.path().filename().string());
  EXPECT_EQ(names, expected);
  EXPECT_TRUE(names.count("01-daily-summary-landscape.pdf"));
  EXPECT_TRUE(names.count("23-permission-monthly-landscape.pdf"));
  const std::string firstCopy = platform::sha256Hex(platform::readFile(qa / "01-daily-summary-landscape.pdf"));

  // A second run into the same folder meets the first copy's name and fails there, replacing nothing.
  const SelfTestRun second = runSelfTest(test::builtExecutable(), sandbox, std::string(" qa copies"));
  EXPECT_EQ(second.result.exitStatus, 3);
  ASSERT_FALSE(second.lines.empty());
  EXPECT_TRUE(second.lines.back().starts_with("PDF_SELF_TEST_FAILED: ")) << second.lines.back();
  for (const std::string& line : second.lines) EXPECT_FALSE(line.starts_with("PDF_SELF_TEST_CASES_SUMMARY"));
  EXPECT_EQ(second.lines.size(), 2u);  // the first fixture's footer line, then the failure
  EXPECT_EQ(platform::sha256Hex(platform::readFile(qa / "01-daily-summary-landscape.pdf")), firstCopy);
  EXPECT_EQ(checkFolderEntries(sandbox), std::vector<std::string>{});
}

}  // namespace
}  // namespace quorvel
