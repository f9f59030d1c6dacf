/*
 * Exercises the staging protocol on real files in temporary folders, from creating a staging
 * folder through checking and committing a PDF to discarding the folder. Acceptance and footer
 * rules are tables of cases, each run in its own root so that equal file names cannot collide.
 * Refusals go through one helper that demands the invalidOutput kind, while file system failures
 * are caught as std::system_error and compared by code. The tests of failed commits also check
 * that the staged file survives.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <regex>

#include "export/ExportTestSupport.h"
#include "export/PDFPreviewFiles.h"
#include "report/RendererTestSupport.h"
#include "report/NativePDFError.h"
#include "tests/support/TestSupport.h"

namespace quorvel::pdfexport {
namespace {

namespace fs = std::filesystem;
using quorvel::test::readText;
using quorvel::test::TempDir;
using quorvel::test::writeText;
using report::NativePDFError;
using test::PdfShape;
using test::pdfShape;
using test::writePdf;

// False both when nothing is thrown and when the error is of another kind, so a test cannot pass
// on the wrong refusal. An exception of another type, such as std::system_error, escapes and fails
// the test.
bool refusedAsInvalidOutput(const std::function<void()>& action) {
  try {
    action();
  } catch (const NativePDFError& error) {
    return error.kind() == NativePDFError::Case::invalidOutput;
  }
  return false;
}

TEST(PDFPreviewFiles, CreatesAFreshOwnerOnlyStagingFolderEvenUnderAPermissiveUmask) {
  const TempDir parent;
  // With a umask of 0 the folder gets exactly the mode that was asked for, so a mode wider than
  // 0700 would show. The umask belongs to the whole process and is therefore restored before the
  // checks.
  const mode_t previous = ::umask(0);
  const fs::path first = PDFPreviewFiles::create(parent.path());
  const fs::path second = PDFPreviewFiles::create(parent.path());
  ::umask(previous);

  // Lower-case hexadecimal digits do not match, which pins the upper-case form of the UUID.
  const std::regex name(R"(\.pdf-preview-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12})");
  EXPECT_TRUE(std::regex_match(first.filename().string(), name)) << first;
  EXPECT_EQ(first.parent_path(), parent.path());
  EXPECT_NE(first, second);
  EXPECT_TRUE(fs::is_directory(first));
  EXPECT_EQ(quorvel::test::permissionBits(first), 0700u);
}

TEST(PDFPreviewFiles, CreateInAMissingParentFailsWithTheSystemErrorAndCreatesNothing) {
  const TempDir root;
  try {
    PDFPreviewFiles::create(root / "missing");
    FAIL() << "created a staging folder in a missing parent";
  } catch (const std::system_error& error) {
    EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
  }
  // An empty root proves that the missing parent was not created on the way to the error.
  EXPECT_TRUE(fs::is_empty(root.path()));
}

// One acceptance case: how the file is laid out around the staging folder, the page count expected, and
// whether the check passes.
struct ValidationCase {
  const char* name;
  // Puts the file in place and returns the path to hand to validate(), which may be spelled
  // differently from where the file lies. `outside` does not exist until a case creates it.
  std::function<fs::path(const fs::path& staging, const fs::path& outside)> place;
  int pages;
  bool accepted;
};

// Creates the folder when needed, so cases can name subfolders freely. The default shape serves as
// a single A4 page.
fs::path pdfIn(const fs::path& folder, const std::string& name, const PdfShape& shape = {}) {
  fs::create_directories(folder);
  writePdf(folder / name, shape);
  return folder / name;
}

TEST(PDFPreviewFiles, ValidateAcceptsOnlyA4PdfsLyingDirectlyInTheStagingFolder) {
  // The sizes bracket the tolerance of 0.6: 595.87 and 842.48 are each 0.59 too large and pass,
  // while 595.9 is 0.62 too large and fails. In the A5 case the count of three is right, so only
  // the check of each page's size can refuse it.
  const std::vector<ValidationCase> cases = {
      {"A4 portrait, one page", [](auto& s, auto&) { return pdfIn(s, "r.pdf", pdfShape(1, 595, 842)); }, 1, true},
      {"one page expected two", [](auto& s, auto&) { return pdfIn(s, "r.pdf"); }, 2, false},
      {"no pages expected", [](auto& s, auto&) { return pdfIn(s, "r.pdf"); }, 0, false},
      {"A4 landscape", [](auto& s, auto&) { return pdfIn(s, "r.pdf", pdfShape(1, 841.89, 595.28)); }, 1, true},
      {"just inside the tolerance", [](auto& s, auto&) { return pdfIn(s, "r.pdf", pdfShape(1, 595.87, 842.48)); }, 1,
       true},
      {"US Letter", [](auto& s, auto&) { return pdfIn(s, "r.pdf", pdfShape(1, 612, 792)); }, 1, false},
      {"0.62 too wide", [](auto& s, auto&) { return pdfIn(s, "r.pdf", pdfShape(1, 595.9, 841.89)); }, 1, false},
      {"second of three pages A5",
       [](auto& s, auto&) { return pdfIn(s, "r.pdf", pdfShape(3, 595.28, 841.89, 419.53, 595.28)); }, 3, false},
      {"three A4 pages", [](auto& s, auto&) { return pdfIn(s, "r.pdf", pdfShape(3)); }, 3, true},
      {"upper-case extension", [](auto& s, auto&) { return pdfIn(s, "R.PDF"); }, 1, true},
      {"extension .pdf.tmp", [](auto& s, auto&) { return pdfIn(s, "r.pdf.tmp"); }, 1, false},
      {"no extension", [](auto& s, auto&) { return pdfIn(s, "report"); }, 1, false},
      {"text file named .pdf",
       [](auto& s, auto&) {
         // The extension passes here, so the refusal has to come from opening the file.
         writeText(s / "r.pdf", "not a PDF at all\n");
         return s / "r.pdf";
       },
       1, false},
      {"in a subfolder", [](auto& s, auto&) { return pdfIn(s / "sub", "r.pdf"); }, 1, false},
      {"parent only after standardising",
       [](auto& s, auto&) {
         // The file exists and the path leads to it, so only its location is wrong: standardised,
         // its parent is "other" and not the staging folder.
         pdfIn(s / "other", "r.pdf");
         fs::create_directories(s / "sub");
         return s / "sub/../other/r.pdf";
       },
       1, false},
      {"dot components inside the staging folder",
       [](auto& s, auto&) {
         pdfIn(s, "r.pdf");
         // "sub" has to exist, because the file system walks through it before it follows "..".
         fs::create_directories(s / "sub");
         return s / "sub/../r.pdf";
       },
       1, true},
      {"link to a PDF elsewhere",
       [](auto& s, auto& o) {
         const fs::path elsewhere = pdfIn(o, "real.pdf");
         // The link itself lies directly in the staging folder and passes the comparison of the
         // standardised paths. Only resolving it reveals the parent outside.
         fs::create_symlink(elsewhere, s / "r.pdf");
         return s / "r.pdf";
       },
       1, false},
      {"missing file", [](auto& s, auto&) { return s / "r.pdf"; }, 1, false},
  };
  for (const ValidationCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir root;
    const fs::path staging = PDFPreviewFiles::create(root.path());
    const fs::path pdf = c.place(staging, root / "outside");
    if (c.accepted) {
      const auto document = PDFPreviewFiles::validate(pdf, staging, c.pages);
      // Stops here on a null document, since the next line dereferences it.
      ASSERT_TRUE(document);
      EXPECT_EQ(document->pageCount(), c.pages);
    } else {
      EXPECT_TRUE(refusedAsInvalidOutput([&] { PDFPreviewFiles::validate(pdf, staging, c.pages); }));
    }
  }
}

TEST(PDFPreviewFiles, AStagingFolderReachedThroughALinkedParentIsAccepted) {
  const TempDir root;
  fs::create_directories(root / "real");
  fs::create_directory_symlink(root / "real", root / "linked");
  // Both paths below are spelled through the link, so they agree as written, and they agree again
  // once the link is resolved to "real".
  const fs::path staging = PDFPreviewFiles::create(root / "linked");
  const fs::path pdf = pdfIn(staging, "r.pdf");
  EXPECT_NO_THROW(PDFPreviewFiles::validate(pdf, staging, 1));
  // The same file named through the real parent is not "directly in" the staging folder as given.
  EXPECT_TRUE(refusedAsInvalidOutput(
      [&] { PDFPreviewFiles::validate(root / "real" / staging.filename() / "r.pdf", staging, 1); }));
}

TEST(PDFPreviewFiles, CommitMovesTheCheckedPdfUnderItsOwnNameAndMakesItOwnerOnly) {
  const TempDir root;
  const fs::path staging = PDFPreviewFiles::create(root.path());
  const fs::path reports = root / "Reports";
  fs::create_directories(reports);
  const fs::path pdf = pdfIn(staging, "daily 2026-12-16.pdf");
  // Read before the commit, because the staged file is gone afterwards.
  const std::string bytes = readText(pdf);

  const fs::path committed = PDFPreviewFiles::commit(pdf, staging, 1, reports);
  EXPECT_EQ(committed, reports / "daily 2026-12-16.pdf");
  EXPECT_FALSE(fs::exists(pdf));
  EXPECT_EQ(readText(committed), bytes);
  EXPECT_EQ(quorvel::test::permissionBits(committed), 0600u);
  EXPECT_TRUE(fs::is_directory(staging)) << "the staging folder stays until it is discarded";
}

TEST(PDFPreviewFiles, CommitNeverReplacesAnExistingReportOrLink) {
  // The dangling link matters because a plain existence check follows links and would report the
  // name as free.
  for (const bool dangling : {false, true}) {
    SCOPED_TRACE(dangling ? "dangling link in the way" : "report in the way");
    const TempDir root;
    const fs::path staging = PDFPreviewFiles::create(root.path());
    const fs::path reports = root / "Reports";
    fs::create_directories(reports);
    const fs::path pdf = pdfIn(staging, "r.pdf");
    const std::string staged = readText(pdf);
    if (dangling)
      fs::create_symlink(root / "nowhere.pdf", reports / "r.pdf");
    else
      writeText(reports / "r.pdf", "the report saved yesterday");

    EXPECT_TRUE(refusedAsInvalidOutput([&] { PDFPreviewFiles::commit(pdf, staging, 1, reports); }));
    EXPECT_EQ(readText(pdf), staged);
    if (dangling)
      EXPECT_TRUE(fs::is_symlink(reports / "r.pdf"));
    else
      EXPECT_EQ(readText(reports / "r.pdf"), "the report saved yesterday");
  }
}

TEST(PDFPreviewFiles, CommitOfARefusedPdfOrIntoAMissingFolderLeavesTheStagedFile) {
  const TempDir root;
  const fs::path staging = PDFPreviewFiles::create(root.path());
  const fs::path pdf = pdfIn(staging, "r.pdf");
  fs::create_directories(root / "Reports");
  // The PDF has one page, so expecting two makes validate() refuse it before the destination is
  // touched.
  EXPECT_TRUE(refusedAsInvalidOutput([&] { PDFPreviewFiles::commit(pdf, staging, 2, root / "Reports"); }));
  EXPECT_TRUE(fs::is_empty(root / "Reports"));
  try {
    // Nothing is found under the target name, so it looks free and the move itself fails. That is
    // why a system error is expected here and not invalidOutput.
    PDFPreviewFiles::commit(pdf, staging, 1, root / "Missing");
    FAIL() << "committed into a missing folder";
  } catch (const std::system_error& error) {
    EXPECT_EQ(error.code(), std::errc::no_such_file_or_directory);
  }
  EXPECT_TRUE(fs::exists(pdf));
}

TEST(PDFPreviewFiles, CommitAcrossFileSystemsCopiesWithoutLeavingPartialFiles) {
  // A rename cannot cross file systems, so this commit needs a second one to reach the copying
  // path.
  const fs::path shm = "/dev/shm";
  struct stat shared {
  }, temporary{};
  const TempDir root;
  // The two stat calls come first because the device numbers mean nothing unless both succeeded.
  // Equal devices would make the move an ordinary rename and prove nothing.
  if (::stat(shm.c_str(), &shared) != 0 || ::stat(root.path().c_str(), &temporary) != 0 ||
      shared.st_dev == temporary.st_dev || ::access(shm.c_str(), W_OK) != 0) {
    GTEST_SKIP() << "no second writable file system at /dev/shm";
  }
  // The process id keeps test runs at the same time out of each other's folder.
  const fs::path target = shm / ("quorvel-export-test-" + std::to_string(::getpid()));
  fs::create_directories(target);
  const fs::path staging = PDFPreviewFiles::create(root.path());
  const fs::path pdf = pdfIn(staging, "r.pdf");
  const std::string bytes = readText(pdf);

  const fs::path committed = PDFPreviewFiles::commit(pdf, staging, 1, target);
  EXPECT_EQ(readText(committed), bytes);
  EXPECT_FALSE(fs::exists(pdf));
  EXPECT_EQ(quorvel::test::permissionBits(committed), 0600u);
  // The iterator also lists names that begin with a dot, so a hidden temporary copy would raise
  // the count to 2.
  EXPECT_EQ(std::distance(fs::directory_iterator(target), fs::directory_iterator()), 1) << "no hidden copy left";
  // This folder lies outside the TempDir, so it has to be removed by hand.
  fs::remove_all(target);
}

TEST(PDFPreviewFiles, DiscardRemovesOnlyStagingFolders) {
  const TempDir root;
  const fs::path staging = PDFPreviewFiles::create(root.path());
  // A nested folder and a hidden file show that the removal takes the whole tree and not just the
  // PDF.
  pdfIn(staging / "nested", "r.pdf");
  writeText(staging / ".pdf-request.json", "{}");
  fs::create_directories(root / "Reports");
  writeText(root / "Reports/keep.pdf", "kept");
  fs::create_directories(root / "target");
  writeText(root / "target/keep.txt", "kept");
  // The link's name carries the staging prefix, so it passes the name check and reaches the
  // removal.
  fs::create_directory_symlink(root / "target", root / ".pdf-preview-LINK");

  PDFPreviewFiles::discard(staging);
  PDFPreviewFiles::discard(root / "Reports");
  PDFPreviewFiles::discard(staging);  // already gone: nothing to report
  PDFPreviewFiles::discard(root / ".pdf-preview-LINK");

  EXPECT_FALSE(fs::exists(staging));
  EXPECT_EQ(readText(root / "Reports/keep.pdf"), "kept");
  // Asks about the link itself and not its target, so a link left behind would be seen even if its
  // target were gone.
  EXPECT_FALSE(fs::exists(fs::symlink_status(root / ".pdf-preview-LINK")));
  EXPECT_EQ(readText(root / "target/keep.txt"), "kept") << "a link's target is never emptied";
}

TEST(PDFPreviewFiles, FooterStripMustHoldNoTextOnAnyPage) {
  const double stripY = 20;  // baseline inside the strip (y 17 ... 29.2)
  struct FooterCase {
    const char* name;
    PdfShape shape;
    std::string line;  // the status line expected, or "" when the document passes
  };
  // On a portrait page the strip spans x 212.64 to 382.64, so text at 290 is inside and text at 40
  // is beside it. On the landscape page it spans about 335.9 to 505.9, so 418 is inside there but
  // would miss the portrait strip, which shows that the position follows the page width.
  const std::vector<FooterCase> cases = {
      {"no text", pdfShape(3), ""},
      {"spaces in the strip", pdfShape(3, 595.28, 841.89, 0, 0, "     ", 290, stripY), ""},
      {"page number on page 3", pdfShape(3, 595.28, 841.89, 0, 0, "3 / 3", 290, stripY),
       "REPORT_FOOTER_TEXT_FAILED page=3\n"},
      {"text beside the strip", pdfShape(2, 595.28, 841.89, 0, 0, "beside", 40, stripY), ""},
      {"landscape centre", pdfShape(1, 841.89, 595.28, 0, 0, "1", 418, stripY), "REPORT_FOOTER_TEXT_FAILED page=1\n"},
  };
  for (const FooterCase& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir root;
    const fs::path pdf = pdfIn(root.path(), "r.pdf", c.shape);
    const platform::PdfReader document(pdf);
    const report::test_support::StreamRenderLines lines;
    testing::internal::CaptureStdout();
    // The result is kept until the capture has ended, so that the checks below report to the real
    // standard output.
    const bool refused = refusedAsInvalidOutput([&] { PDFPreviewFiles::verifyQuietFooter(document); });
    const std::string printed = testing::internal::GetCapturedStdout();
    // An empty expected line stands for acceptance, so one field settles both the verdict and the
    // output.
    EXPECT_EQ(refused, !c.line.empty());
    EXPECT_EQ(printed, c.line);
  }
}

}  // namespace
}  // namespace quorvel::pdfexport
