// The PDF acceptance suite as a developer runs it: the built executable in "--pdf-acceptance-suite" mode on
// suite files written here, its lines and exit status compared exactly, its run folder, PDFs, PNG files and
// manifests read back from disk.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/utsname.h>

#include <nlohmann/json.hpp>
#include <regex>

#include "platform/Digest.h"
#include "platform/FileIO.h"
#include "platform/PdfReader.h"
#include "platform/RasterImage.h"
#include "selftest/ReportVisualCandidates.h"
#include "tests/support/TestSupport.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::TempDir;

// Standard error is compared whole, line feed included, so an extra diagnostic line in front of
// this marker fails a test unless that test spells the line out.
const std::string kSuiteFailed = "PDF_ACCEPTANCE_SUITE_FAILED\n";
// These texts are what a case line carries after "reason=". They are compared byte for byte, so
// rewording one in the application means changing it here as well.
const std::string kInvalidOutput = "لم يجتز المستند فحص الصفحات أو المحتوى";
const std::string kMissingSelectableText =
    "فشل اختبار استخراج النصوص القابلة للتحديد والبحث من PDF؛ لا تُستبدل النسخة السابقة";
const std::string kUnreadableTableText =
    "توجد خلية لا يتسع لها تخطيط التقرير دون قص النص؛ أُوقف التصدير ولم يُحفظ ملف ناقص. البيانات الأصلية محفوظة.";
const std::string kMissingCairo = "لم يتوفر Cairo المطلوب داخل التطبيق";

// Runs the mode without a window system in its environment. The executable is a parameter so that
// a test can damage a copied bundle and run that instead of the shared build.
platform::ChildResult runSuite(const std::vector<std::string>& arguments,
                               const fs::path& executable = test::builtExecutable()) {
  platform::ChildOptions options;
  // In the sanitizer build LeakSanitizer would report its suppressions on standard error, which the
  // tests compare exactly.
  options.environment = {
      {"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"LSAN_OPTIONS", "print_suppressions=0"}};
  // A ceiling for a run that hangs; no test here measures speed against it.
  options.limits.limit = test::kWorkCeiling;
  return test::runExecutable(executable, arguments, options);
}

// Rows are numbered from firstRow, so pages built with adjoining ranges carry distinct markers:
// dailyPage(1, 3) gives QA0001 to QA0003 and dailyPage(4, 2) gives QA0004 and QA0005. The marker
// sits in the name column, behind an Arabic word.
json dailyPage(int firstRow, int rows) {
  json page = {{"headers", {"م", "الاسم", "الحالة"}}, {"rows", json::array()}};
  for (int i = firstRow; i < firstRow + rows; ++i) {
    // "QA", four digits and the terminating zero take 7 bytes. A five-digit row still fits in 8;
    // beyond that snprintf would cut the marker.
    char marker[8];
    std::snprintf(marker, sizeof marker, "QA%04d", i);
    page["rows"].push_back({std::to_string(i), std::string("موظف ") + marker, "حاضر"});
  }
  return page;
}

// Two landscape pages with the signature block (names QAATTEND and QAMGR) and a row marker per row.
json landscapeWithSignatures() {
  return {{"title", "تقرير الحضور اليومي"},
          {"subtitle", "بيانات اصطناعية"},
          {"kind", "daily"},
          {"orientation", "landscape"},
          {"attendanceOfficer", "QAATTEND"},
          {"principal", "QAMGR"},
          {"pages", {dailyPage(1, 3), dailyPage(4, 2)}}};
}

// One portrait page without signatures.
json portraitWithoutSignatures() {
  // Rows 101 and 102, so the markers are QA0101 and QA0102. The signature switch belongs to the
  // page object, not to the report around it.
  json page = dailyPage(101, 2);
  page["showSignatures"] = false;
  return {{"title", "تقرير شهري"},
          {"subtitle", "اختبار"},
          {"kind", "monthly"},
          {"orientation", "portrait"},
          {"pages", {page}}};
}

// A vector, not a json: a braced list of one object would otherwise become that object instead of a list.
json suiteOf(std::vector<json> cases) {
  return {{"schema", "quorvel-synthetic-pdf-acceptance-v1"}, {"privateData", false}, {"cases", json(std::move(cases))}};
}

json acceptanceCase(std::string id, json report) { return {{"id", std::move(id)}, {"report", std::move(report)}}; }

// Directory iteration has no defined order, so the paths are sorted to make comparisons
// repeatable. A missing folder throws from the iterator rather than giving an empty list.
std::vector<fs::path> entriesOf(const fs::path& folder) {
  std::vector<fs::path> entries;
  for (const auto& entry : fs::directory_iterator(folder)) entries.push_back(entry.path());
  std::sort(entries.begin(), entries.end());
  return entries;
}

// The names come back in byte order, with capitals before small letters, so expected lists must be
// written that way: "Visual" stands before "acceptance.json".
std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const fs::path& entry : entriesOf(folder)) names.push_back(entry.filename().string());
  return names;
}

// The one run folder in the destination.
fs::path runFolderIn(const fs::path& destination) {
  // A function that returns a value cannot use ASSERT, so a wrong count is recorded as a failure
  // and an empty path is returned. Callers test for that path before building on it, because an
  // empty path joined with "Reports" would name a folder in the current directory.
  const std::vector<fs::path> entries = entriesOf(destination);
  EXPECT_EQ(entries.size(), 1u);
  if (entries.size() != 1) return {};
  // Five groups of 8, 4, 4, 4 and 12 capital hexadecimal digits after "Run-". regex_match must
  // cover the whole name, so a prefix or suffix fails too.
  static const std::regex kRunName("Run-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}");
  EXPECT_TRUE(std::regex_match(entries[0].filename().string(), kRunName)) << entries[0];
  return entries[0];
}

// Built from the running machine through the application's own scopeFor, so the manifest test
// holds on different machines. It therefore checks that the manifest uses this value, not how the
// value is formed.
std::string expectedScope() {
  struct utsname name {};
  EXPECT_EQ(::uname(&name), 0);
  // Only the release's major, minor and patch numbers (their parsing is pinned by the manifest's own tests).
  return selftest::ReportVisualCandidates::scopeFor(name.machine, name.release);
}

class PdfAcceptanceSuite : public ::testing::Test {
 protected:
  // Several tests name a local path "run", which hides this method from there to the end of the
  // block; a further call has to come before that declaration or in another block.
  platform::ChildResult run(const json& suite) { return runText(suite.dump()); }
  platform::ChildResult runText(const std::string& text) {
    // The same suite file is overwritten by each call, so a test can send many suites in turn. Run
    // folders are not cleared here; a test that loops over runs which create one removes them
    // itself.
    test::writeText(suiteFile_, text);
    return runSuite({"--pdf-acceptance-suite", suiteFile_.string(), destination_.string()});
  }
  // Members are initialised in the order they are declared, and both paths below are built from
  // this folder, so it has to stay first.
  TempDir dir_;
  fs::path suiteFile_ = dir_ / "suite.json";
  fs::path destination_ = dir_ / "runs" / "nested";  // missing: the suite makes it
};

// The full success path: a two-page and a one-page case, hence cases=2 and pages=3 on standard
// output and again in acceptance.json. What the run left on disk is then read back and checked
// independently of what it printed.
TEST_F(PdfAcceptanceSuite, PassedRunLeavesCheckedPdfsCandidatesAndResults) {
  const auto result = run(suiteOf({acceptanceCase("daily-landscape", landscapeWithSignatures()),
                                   acceptanceCase("monthly-portrait", portraitWithoutSignatures())}));
  // Fatal, with both streams in the message: after a failed run the checks on files below would
  // only bury the cause.
  ASSERT_EQ(result.exitStatus, 0) << result.standardOutput << result.standardError;
  EXPECT_EQ(result.standardOutput, "PDF_VISUAL_CANDIDATES_OK pages=3\nPDF_ACCEPTANCE_SUITE_OK cases=2 pages=3\n");
  EXPECT_EQ(result.standardError, "");

  // Folders: the missing destination folders and the run folder 0700, Visual 0700.
  EXPECT_EQ(quorvel::test::permissionBits(dir_ / "runs"), 0700u);
  EXPECT_EQ(quorvel::test::permissionBits(destination_), 0700u);
  const fs::path run = runFolderIn(destination_);
  // Stops before an empty path turns the following checks into lookups relative to the current
  // directory.
  ASSERT_FALSE(run.empty());
  EXPECT_EQ(quorvel::test::permissionBits(run), 0700u);
  EXPECT_EQ(namesIn(run), (std::vector<std::string>{"Approvals", "Reports", "Visual", "acceptance.json"}));
  EXPECT_EQ(quorvel::test::permissionBits(run / "Visual"), 0700u);

  // Reports: one PDF per case, with its pages in its orientation.
  std::vector<std::pair<int, double>> pdfs;  // page count, width of page 1
  // The PDFs are told apart by content instead of by name. Sorting the pairs puts the one-page
  // portrait file before the two-page landscape one, whatever order the folder gave.
  for (const fs::path& pdf : entriesOf(run / "Reports")) {
    EXPECT_EQ(pdf.extension(), ".pdf");
    const platform::PdfReader reader(pdf);
    pdfs.emplace_back(reader.pageCount(), reader.mediaBox(0).width);
  }
  std::sort(pdfs.begin(), pdfs.end());
  ASSERT_EQ(pdfs.size(), 2u);
  EXPECT_EQ(pdfs[0].first, 1);
  // A4 in points, at 72 to the inch: 210 mm / 25.4 × 72 = 595.28, and 297 mm gives 841.89 for the
  // landscape width below.
  EXPECT_NEAR(pdfs[0].second, 595.28, 0.01);
  EXPECT_EQ(pdfs[1].first, 2);
  EXPECT_NEAR(pdfs[1].second, 841.89, 0.01);

  // Approvals: one 160 × 80 image written three times.
  EXPECT_EQ(namesIn(run / "Approvals"), (std::vector<std::string>{"attendance.png", "manager.png", "stamp.png"}));
  const std::string approval = test::readText(run / "Approvals/attendance.png");
  EXPECT_EQ(test::readText(run / "Approvals/manager.png"), approval);
  EXPECT_EQ(test::readText(run / "Approvals/stamp.png"), approval);
  const auto approvalImage = platform::RasterImage::read(run / "Approvals/stamp.png");
  EXPECT_EQ(approvalImage.width(), 160);
  EXPECT_EQ(approvalImage.height(), 80);

  // The result file.
  EXPECT_EQ(json::parse(test::readText(run / "acceptance.json")), (json{{"a4", true},
                                                                        {"approvalLabels", true},
                                                                        {"cases", 2},
                                                                        {"pages", 3},
                                                                        {"searchableRowMarkers", true},
                                                                        {"syntheticOnly", true}}));

  // The manifest and every candidate it names: the file's digest, its size and the digest of its pixels.
  const fs::path visual = run / "Visual";
  EXPECT_EQ(namesIn(visual), (std::vector<std::string>{"daily-landscape-page-1.png", "daily-landscape-page-2.png",
                                                       "monthly-portrait-page-1.png", "visual-manifest.json"}));
  const std::string manifestText = test::readText(visual / "visual-manifest.json");
  // A line feed and two spaces before the key appear only in indented output; the parsed
  // comparison below would not notice a compact file.
  EXPECT_NE(manifestText.find("\n  \"pages\""), std::string::npos) << "pretty-printed";
  const json manifest = json::parse(manifestText);
  EXPECT_EQ(manifest["schema"], "quorvel-visual-candidates-v1");
  EXPECT_EQ(manifest["syntheticOnly"], true);
  EXPECT_EQ(manifest["scope"], expectedScope());
  // Both digests are recomputed from the files of this build, so a rebuilt executable or a
  // replaced font needs no new constant here.
  EXPECT_EQ(manifest["fontSHA256"],
            platform::sha256Hex(platform::readFile(test::builtWebFolder() / "assets/fonts/Cairo-Variable.ttf")));
  EXPECT_EQ(manifest["appSHA256"], platform::sha256Hex(platform::readFile(test::builtExecutable())));
  // The five keys checked above and "pages" make six, so a key added to the manifest fails here
  // until the test covers it.
  EXPECT_EQ(manifest.size(), 6u);

  struct Expected {
    std::string id, file;
    int width, height;
  };
  // The sizes are the A4 points doubled and brought to whole pixels: 841.89 × 2 = 1683.78 gives
  // 1684, and 595.28 × 2 = 1190.56 gives 1191. The order is that of the cases in the suite, then
  // of their pages, with page numbers from 1.
  const std::vector<Expected> expected = {{"daily-landscape:1", "daily-landscape-page-1.png", 1684, 1191},
                                          {"daily-landscape:2", "daily-landscape-page-2.png", 1684, 1191},
                                          {"monthly-portrait:1", "monthly-portrait-page-1.png", 1191, 1684}};
  // Fatal because the loop indexes the manifest by the expected count.
  ASSERT_EQ(manifest["pages"].size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const json& record = manifest["pages"][i];
    SCOPED_TRACE(expected[i].id);
    EXPECT_EQ(record.size(), 6u);
    EXPECT_EQ(record["id"], expected[i].id);
    EXPECT_EQ(record["file"], expected[i].file);
    EXPECT_EQ(record["width"], expected[i].width);
    EXPECT_EQ(record["height"], expected[i].height);
    const fs::path png = visual / expected[i].file;
    // This digest covers the PNG file as stored, compression included; pixelSHA256 below covers
    // the decoded pixels, so it would stay the same if the same picture were merely compressed
    // differently.
    EXPECT_EQ(record["pngSHA256"], platform::sha256Hex(platform::readFile(png)));
    const auto image = platform::RasterImage::read(png);
    EXPECT_EQ(image.width(), expected[i].width);
    EXPECT_EQ(image.height(), expected[i].height);
    EXPECT_EQ(record["pixelSHA256"], platform::sha256Hex(image.pixelBytes()));
  }
  // The two pages hold different rows, so equal digests would mean that one page had been drawn
  // twice.
  EXPECT_NE(manifest["pages"][0]["pixelSHA256"], manifest["pages"][1]["pixelSHA256"]);
}

TEST_F(PdfAcceptanceSuite, EveryRunMakesItsOwnRunFolder) {
  const json suite = suiteOf({acceptanceCase("one", portraitWithoutSignatures())});
  const auto firstRun = run(suite);
  ASSERT_EQ(firstRun.exitStatus, 0) << firstRun.standardOutput << firstRun.standardError;
  // Looked up before the second run, because runFolderIn accepts exactly one entry in the
  // destination.
  const fs::path first = runFolderIn(destination_);
  const std::string firstManifest = test::readText(first / "Visual/visual-manifest.json");
  const auto second = run(suite);
  ASSERT_EQ(second.exitStatus, 0) << second.standardOutput;
  EXPECT_EQ(entriesOf(destination_).size(), 2u);
  // An unchanged manifest shows that the second run wrote to a folder of its own and left the
  // first one's results alone.
  EXPECT_EQ(test::readText(first / "Visual/visual-manifest.json"), firstManifest);
}

// Refusals of the suite file itself: the failure marker alone, and nothing made in the destination.
TEST_F(PdfAcceptanceSuite, RefusedSuiteFilesCreateNothing) {
  // A suite with valid fields, from which the helpers below change or drop a single key, so that a
  // refusal can be traced to that key.
  const json valid = suiteOf({acceptanceCase("a", portraitWithoutSignatures())});
  auto with = [&](const std::string& key, json value) {
    json suite = valid;
    suite[key] = std::move(value);
    return suite.dump();
  };
  auto without = [&](const std::string& key) {
    json suite = valid;
    suite.erase(key);
    return suite.dump();
  };
  // The ids differ, so the repeated-id rule cannot be what refuses this list. The empty reports
  // would not explain it either: a report is looked at after the run folder is made, and this test
  // demands that no folder exists.
  json fiftyOne = json::array();
  for (int i = 0; i < 51; ++i) fiftyOne.push_back(acceptanceCase("case-" + std::to_string(i), json::object()));

  // Lists in braces here hold at least two elements or go through json::array, since a single
  // braced object would not become a list.
  const std::vector<std::pair<std::string, std::string>> refused = {
      {"not JSON", "{\"schema\":"},
      {"empty file", ""},
      {"top level array", "[]"},
      {"top level number", "1"},
      {"schema missing", without("schema")},
      {"schema of another version", with("schema", "quorvel-synthetic-pdf-acceptance-v2")},
      {"privateData true", with("privateData", true)},
      {"privateData missing", without("privateData")},
      {"privateData as text", with("privateData", "false")},
      {"privateData as number", with("privateData", 0)},
      {"cases missing", without("cases")},
      {"cases not a list", with("cases", json::object())},
      {"cases empty", with("cases", json::array())},
      {"51 cases", with("cases", fiftyOne)},
      {"a case that is no object", with("cases", {acceptanceCase("a", portraitWithoutSignatures()), 3})},
      // Repeated ids would give two cases the same candidate file names.
      {"repeated case ids", with("cases", {acceptanceCase("same", portraitWithoutSignatures()),
                                           acceptanceCase("other", portraitWithoutSignatures()),
                                           acceptanceCase("same", portraitWithoutSignatures())})},
      // A line feed in an id would let its failure line forge a success line.
      {"line feed in an id", with("cases", json::array({acceptanceCase("a\nPDF_ACCEPTANCE_SUITE_OK cases=1 pages=1",
                                                                       portraitWithoutSignatures())}))},
      {"tab in an id", with("cases", {acceptanceCase("a\tb", portraitWithoutSignatures()),
                                      acceptanceCase("c", portraitWithoutSignatures())})},
  };
  for (const auto& [name, text] : refused) {
    SCOPED_TRACE(name);
    const auto result = runText(text);
    EXPECT_EQ(result.exitStatus, 4);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError, kSuiteFailed);
    // The parent of the destination is checked, so not even the first missing level may have been
    // made. No round needs cleaning up as long as this holds.
    EXPECT_FALSE(fs::exists(dir_ / "runs"));
  }
}

TEST_F(PdfAcceptanceSuite, SuiteFileSizeLimitAndUnreadableFiles) {
  // A suite of 10,000,000 bytes is refused before it is parsed; one byte less is read, parsed and run (its
  // only case is then refused by the report model, after the run folder was made).
  json suite = suiteOf({acceptanceCase("a", json{{"title", "no pages"}})});
  std::string text = suite.dump();
  // Trailing spaces are valid JSON, so the padding changes the length and nothing else; both runs
  // below differ by one space alone.
  text.append(10'000'000 - text.size(), ' ');
  ASSERT_EQ(text.size(), 10'000'000u);
  auto result = runText(text);
  EXPECT_EQ(result.exitStatus, 4);
  EXPECT_EQ(result.standardError, kSuiteFailed);
  EXPECT_FALSE(fs::exists(dir_ / "runs"));

  // Leaves 9,999,999 bytes. Exit status and marker are the same as before, so the approval image
  // on disk is what proves that the suite got past the size check.
  text.pop_back();
  result = runText(text);
  EXPECT_EQ(result.exitStatus, 4);
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(result.standardError, kSuiteFailed);
  EXPECT_TRUE(fs::exists(runFolderIn(destination_) / "Approvals/stamp.png"));
  // The refusals that follow are checked by the absence of this folder, so the one just made has
  // to go.
  fs::remove_all(dir_ / "runs");

  // A missing suite file, a folder in its place, one operand only.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--pdf-acceptance-suite", (dir_ / "absent.json").string(), destination_.string()},
        std::vector<std::string>{"--pdf-acceptance-suite", dir_.path().string(), destination_.string()},
        std::vector<std::string>{"--pdf-acceptance-suite", suiteFile_.string()}}) {
    SCOPED_TRACE(arguments[1]);
    const auto refused = runSuite(arguments);
    EXPECT_EQ(refused.exitStatus, 4);
    EXPECT_EQ(refused.standardOutput, "");
    EXPECT_EQ(refused.standardError, kSuiteFailed);
    EXPECT_FALSE(fs::exists(dir_ / "runs"));
  }
}

// A render that fails with a system error names its errno: a destination on a small file system holds the
// approval images but not the first PDF (ENOSPC, 28).
TEST_F(PdfAcceptanceSuite, FullDiskFailsTheRenderWithItsErrno) {
  const fs::path small = dir_ / "small-disk";
  fs::create_directory(small);
  // Mounting needs privileges, so the test is skipped where they are lacking.
  if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=40k") != 0) GTEST_SKIP() << "cannot mount a small tmpfs";
  test::writeText(suiteFile_, suiteOf({acceptanceCase("full", landscapeWithSignatures())}).dump());
  const auto result = runSuite({"--pdf-acceptance-suite", suiteFile_.string(), (small / "runs").string()});
  // Everything needed from the small disk is read before it is unmounted, since its files vanish
  // with the mount. The expectations wait until afterwards, so that a failed one cannot end the
  // test with the disk still mounted.
  const fs::path run = runFolderIn(small / "runs");
  const auto approvals = run.empty() ? std::vector<std::string>{} : namesIn(run / "Approvals");
  const auto reports = run.empty() ? std::vector<std::string>{} : namesIn(run / "Reports");
  ::umount(small.c_str());
  EXPECT_EQ(result.exitStatus, 4);
  EXPECT_EQ(result.standardOutput, "PDF_ACCEPTANCE_CASE_FAILED id=full stage=render reason=native-error code=28\n");
  EXPECT_EQ(result.standardError, kSuiteFailed);
  EXPECT_EQ(approvals.size(), 3u);
  EXPECT_TRUE(reports.empty()) << "the renderer leaves no partial file";
}

// The rankings dashboard prints its status lines in this mode, before the suite's own lines.
TEST_F(PdfAcceptanceSuite, RankingsDashboardPrintsItsStatusLines) {
  const json committed = json::parse(
      test::readText(fs::path(QUORVEL_TEST_SOURCE_DIR) / "tests/fixtures/pdf-acceptance/release-suite.json"));
  json rankings;
  for (const json& item : committed["cases"]) {
    if (item["id"] == "rankings-landscape") rankings = item;
  }
  // The value stays null when the committed suite has no case of that id, and this stops the test
  // with a clear cause instead of running a null case.
  ASSERT_TRUE(rankings.is_object());
  const auto result = run(suiteOf({rankings}));
  ASSERT_EQ(result.exitStatus, 0) << result.standardError;
  EXPECT_EQ(result.standardOutput,
            "EDITORIAL_RANKINGS_ROWS_OK rows=13\nRANKING_LIST_HEADER_OK\nRANKING_COLUMNS_HEADER_OK\n"
            "PDF_VISUAL_CANDIDATES_OK pages=1\nPDF_ACCEPTANCE_SUITE_OK cases=1 pages=1\n");
  EXPECT_EQ(result.standardError, "");
}

// The mode's place in the dispatch order: after the resource self-test, before the engine probe and the
// worker, whose flags may even stand in its operand positions.
TEST_F(PdfAcceptanceSuite, DispatchOrder) {
  // The self-test flag stands where the destination would be and still wins. The suite file has
  // not been written yet, so the suite mode could not have succeeded here.
  const auto selfTest = runSuite({"--pdf-acceptance-suite", suiteFile_.string(), "--self-test"});
  EXPECT_EQ(selfTest.exitStatus, 0);
  EXPECT_EQ(selfTest.standardOutput, "SELF_TEST_OK\n");

  // The suite flag comes last and has no operands, so the suite's own failure status and marker
  // show that it, not the engine probe named first, took the command line.
  const auto beforeProbe = runSuite({"--pdf-engine-check", "a", "b", "c", "--pdf-acceptance-suite"});
  EXPECT_EQ(beforeProbe.exitStatus, 4);
  EXPECT_EQ(beforeProbe.standardOutput, "");
  EXPECT_EQ(beforeProbe.standardError, kSuiteFailed);

  test::writeText(suiteFile_, suiteOf({acceptanceCase("a", portraitWithoutSignatures())}).dump());
  // The flag need not be the first argument: its two operands follow it directly, and the worker
  // flag on either side changes nothing.
  const auto flagsAsOperands =
      runSuite({"--pdf-worker", "--pdf-acceptance-suite", suiteFile_.string(), destination_.string(), "--pdf-worker"});
  EXPECT_EQ(flagsAsOperands.exitStatus, 0) << flagsAsOperands.standardError;
  EXPECT_TRUE(flagsAsOperands.standardOutput.ends_with("PDF_ACCEPTANCE_SUITE_OK cases=1 pages=1\n"));
}

TEST_F(PdfAcceptanceSuite, BundleWithoutResourceFolderFails) {
  const fs::path bundle = test::copyBundle(dir_.path());
  fs::remove_all(bundle / "Contents/Resources");
  // The suite itself is valid, which leaves the missing resource folder as the reason for the
  // refusal. It is noticed before the destination is made.
  test::writeText(suiteFile_, suiteOf({acceptanceCase("a", portraitWithoutSignatures())}).dump());
  const auto result =
      runSuite({"--pdf-acceptance-suite", suiteFile_.string(), destination_.string()}, test::executableIn(bundle));
  EXPECT_EQ(result.exitStatus, 4);
  EXPECT_EQ(result.standardOutput, "");
  EXPECT_EQ(result.standardError, kSuiteFailed);
  EXPECT_FALSE(fs::exists(dir_ / "runs"));
}

// A case that fails a stage: its line on standard output with the stage and the error's description, the
// marker on standard error, and no results; what the run wrote up to the failure stays.
TEST_F(PdfAcceptanceSuite, CaseFailuresNameTheirStage) {
  // 400 letters without a space give the table no place between words to break the line. The text
  // goes into rows[0][1], which the diagnostic counts from 1 as row=1 column=2.
  json tooWide = portraitWithoutSignatures();
  std::string word;
  for (int i = 0; i < 400; ++i) word += "ش";
  tooWide["pages"][0]["rows"][0][1] = "QA0001" + word;
  json hiddenMarker = portraitWithoutSignatures();
  // A marker outside the rows is still looked for in the PDF text. As it is not drawn, the render
  // succeeds and the search stage fails.
  hiddenMarker["exportRequestId"] = "QA9999";  // a key the renderer does not draw
  json unnamedSignatures = landscapeWithSignatures();
  // The signature block is still asked for, but the text of the PDF now lacks QAMGR, so the
  // approval-label check fails after a good render.
  unnamedSignatures["principal"] = "المدير";
  const std::string eightyOne(81, 'a');

  struct Failure {
    std::string id;
    json report;
    std::string stage, reason, standardErrorBeforeMarker;
    int pdfs;  // PDFs left in Reports
  };
  // The count of PDFs follows the stage: 0 when the render itself fails, 1 when a later check
  // refuses a finished file. The last two ids pass the checks on the suite file and are turned
  // down at the candidate stage, one for its capitals and one for its 81 characters.
  const std::vector<Failure> failures = {
      {"too-wide", tooWide, "render", kUnreadableTableText,
       "PDF_TABLE_CELL_FAILED row=1 column=2 header=false\nPDF_TABLE_PAGE_FAILED kind=monthly page=1 rows=2\n", 0},
      {"hidden-marker", hiddenMarker, "searchable-row-markers", kMissingSelectableText, "", 1},
      {"unnamed-signatures", unnamedSignatures, "approval-labels", kMissingSelectableText, "", 1},
      {"Upper-Case", portraitWithoutSignatures(), "visual-candidate", kInvalidOutput, "", 1},
      {eightyOne, portraitWithoutSignatures(), "visual-candidate", kInvalidOutput, "", 1},
  };
  for (const Failure& failure : failures) {
    SCOPED_TRACE(failure.stage + " " + failure.id);
    // The second case is valid and would leave one more PDF in Reports, so the count below also
    // shows that the run stopped at the first failure.
    const auto result = run(suiteOf(
        {acceptanceCase(failure.id, failure.report), acceptanceCase("never-run", portraitWithoutSignatures())}));
    EXPECT_EQ(result.exitStatus, 4);
    EXPECT_EQ(result.standardOutput, "PDF_ACCEPTANCE_CASE_FAILED id=" + failure.id + " stage=" + failure.stage +
                                         " reason=" + failure.reason + "\n");
    EXPECT_EQ(result.standardError, failure.standardErrorBeforeMarker + kSuiteFailed);
    const fs::path run = runFolderIn(destination_);
    ASSERT_FALSE(run.empty());
    EXPECT_EQ(entriesOf(run / "Reports").size(), static_cast<size_t>(failure.pdfs));
    EXPECT_EQ(namesIn(run / "Approvals").size(), 3u);
    EXPECT_FALSE(fs::exists(run / "Visual")) << "an id is refused before anything is drawn";
    EXPECT_FALSE(fs::exists(run / "acceptance.json"));
    // Without this the next round would find two run folders and runFolderIn would fail.
    fs::remove_all(dir_ / "runs");
  }
}

// Covers cases with no id, an id that is a number, a report that is text and a report the model
// refuses. Unlike a failed stage, these print no case line, and they are found when their turn
// comes, after the first case has been fully processed.
TEST_F(PdfAcceptanceSuite, RefusedCaseEndsTheRunWithoutACaseLineAndKeepsEarlierCases) {
  for (const json& refused :
       {json{{"report", portraitWithoutSignatures()}}, json{{"id", 7}, {"report", portraitWithoutSignatures()}},
        json{{"id", "no-report-object"}, {"report", "text"}},
        acceptanceCase("refused-request", json{{"title", "no pages"}})}) {
    SCOPED_TRACE(refused.dump().substr(0, 60));
    const auto result = run(suiteOf({acceptanceCase("first", portraitWithoutSignatures()), refused}));
    EXPECT_EQ(result.exitStatus, 4);
    EXPECT_EQ(result.standardOutput, "");
    EXPECT_EQ(result.standardError, kSuiteFailed);
    const fs::path run = runFolderIn(destination_);
    ASSERT_FALSE(run.empty());
    EXPECT_EQ(entriesOf(run / "Reports").size(), 1u);
    // The first case's page is already drawn, but there is no manifest beside it: a run that ends
    // early leaves candidates without the file that vouches for them.
    EXPECT_EQ(namesIn(run / "Visual"), std::vector<std::string>{"first-page-1.png"});
    EXPECT_FALSE(fs::exists(run / "acceptance.json"));
    fs::remove_all(dir_ / "runs");
  }
}

TEST_F(PdfAcceptanceSuite, FontFailingTheGuardFailsTheFirstCaseAtRender) {
  // The damage is done to a copy, because the other tests share the built bundle.
  const fs::path bundle = test::copyBundle(dir_.path());
  const fs::path font = test::webFolderIn(bundle) / "assets/fonts/Cairo-Variable.ttf";
  std::string bytes = test::readText(font);
  // Flipping the lowest bit always changes the byte and keeps the file's length, so a check of the
  // size alone would not catch it.
  bytes[bytes.size() / 2] ^= 0x01;
  test::writeText(font, bytes);
  test::writeText(suiteFile_, suiteOf({acceptanceCase("a", portraitWithoutSignatures())}).dump());
  const auto result =
      runSuite({"--pdf-acceptance-suite", suiteFile_.string(), destination_.string()}, test::executableIn(bundle));
  EXPECT_EQ(result.exitStatus, 4);
  // The font is refused when the first case is rendered, not at start-up, which is why this
  // failure has a case line and a run folder.
  EXPECT_EQ(result.standardOutput, "PDF_ACCEPTANCE_CASE_FAILED id=a stage=render reason=" + kMissingCairo + "\n");
  EXPECT_EQ(result.standardError, kSuiteFailed);
  const fs::path run = runFolderIn(destination_);
  ASSERT_FALSE(run.empty());
  EXPECT_EQ(namesIn(run / "Approvals").size(), 3u) << "the approval images come before the first case";
  EXPECT_TRUE(entriesOf(run / "Reports").empty());
}

}  // namespace
}  // namespace quorvel
