#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>

#include "export/PDFWorkerResources.h"
#include "platform/PdfSurface.h"
#include "report/NativePDFError.h"
#include "selftest/WorkerRelocationCheck.h"
#include "tests/support/TestSupport.h"

namespace quorvel::selftest {
namespace {

namespace fs = std::filesystem;
using pdfexport::PDFWorkerResourceFailure;
using report::NativePDFError;

// A bundle whose executable is a shell script standing in for the worker and the probe, with the real
// font, font marker and logo of the built bundle. The probe always answers ready; the worker does what
// `workerBody` says ($5 is the output folder).
class FakeBundle {
 public:
  FakeBundle(const test::TempDir& sandbox, const std::string& workerBody, const std::string& name = "Fake.app")
      : root_(sandbox / name) {
    const fs::path fonts = root_ / "Contents/Resources/web/assets/fonts";
    fs::create_directories(fonts);
    fs::create_directories(root_ / "Contents/MacOS");
    const fs::path builtFonts = test::builtWebFolder() / "assets/fonts";
    fs::copy_file(builtFonts / "Cairo-Variable.ttf", font());
    fs::copy_file(builtFonts / ".cairo-pinned-source", fonts / ".cairo-pinned-source");
    fs::copy_file(test::builtWebFolder() / "assets/ministry-mark.png", logo());
    onePage_ = sandbox / "one-page.pdf";
    twoPages_ = sandbox / "two-pages.pdf";
    writeSample(onePage_, 1);
    writeSample(twoPages_, 2);
    test::writeText(executable(),
                    "#!/bin/sh\n"
                    "ONE='" +
                        onePage_.string() +
                        "'\n"
                        "TWO='" +
                        twoPages_.string() +
                        "'\n"
                        "case \"$1\" in\n"
                        "  --pdf-engine-check) echo PDF_ENGINE_READY; exit 0 ;;\n"
                        "  --pdf-worker) " +
                        workerBody +
                        " ;;\n"
                        "esac\nexit 9\n");
    ::chmod(executable().c_str(), 0755);
  }

  const fs::path& root() const { return root_; }
  fs::path executable() const { return root_ / "Contents/MacOS/QuorvelApp"; }
  fs::path font() const { return root_ / "Contents/Resources/web/assets/fonts/Cairo-Variable.ttf"; }
  fs::path logo() const { return root_ / "Contents/Resources/web/assets/ministry-mark.png"; }

 private:
  static void writeSample(const fs::path& file, int pages) {
    platform::PdfSurface surface(file, 841.89, 595.28);
    for (int page = 1; page <= pages; ++page) {
      if (page > 1) surface.nextPage(841.89, 595.28);
      surface.context().fillRect(platform::Rect{10, 10, 20, 20},
                                 platform::Rgba{0, 0, 0, 1});  // cairo drops an empty last page
    }
    surface.finish();
  }

  fs::path root_;
  fs::path onePage_;
  fs::path twoPages_;
};

std::vector<std::string> entriesOf(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  return names;
}

// A worker that never answers is ended only at the work ceiling, so no run is timed against the machine.
constexpr platform::ChildTimeLimits kLimits{quorvel::test::kWorkCeiling, std::chrono::seconds(1),
                                            std::chrono::seconds(1)};

// The worker writes far more than a pipe holds on both streams before it answers: the check must drain the
// pipes while it waits, or the worker stalls in its write until the time limit ends it and the check fails.
TEST(WorkerRelocationCheck, MovedWorkerWithOutputBeyondThePipeBufferPassesAndLeavesNothing) {
  const test::TempDir sandbox;
  const FakeBundle bundle(sandbox,
                          "yes 'stdout filler' | head -c 400000; yes 'stderr filler' | head -c 400000 >&2; "
                          "cp \"$ONE\" \"$5/report.pdf\"; echo; echo \"PDF_OK:$5/report.pdf\"; exit 0");
  fs::create_directories(sandbox / "work");
  ::testing::internal::CaptureStdout();
  EXPECT_NO_THROW(
      verifyMovedWorker(sandbox / "work", bundle.root(), bundle.executable(), bundle.font(), bundle.logo(), kLimits));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "PDF_ENGINE_PROBE_OK\nPDF_WORKER_RELOCATION_OK\n");
  EXPECT_EQ(entriesOf(sandbox / "work"), std::vector<std::string>{});
  // The running bundle itself is only read.
  EXPECT_TRUE(fs::exists(bundle.executable()));
}

// Paths are compared in canonical form, so a work folder reached through a symbolic link passes too.
TEST(WorkerRelocationCheck, WorkFolderBehindASymbolicLinkPasses) {
  const test::TempDir sandbox;
  const FakeBundle bundle(sandbox, "cp \"$ONE\" \"$5/r.pdf\"; echo \"PDF_OK:$5/r.pdf\"; exit 0");
  fs::create_directories(sandbox / "real");
  fs::create_directory_symlink(sandbox / "real", sandbox / "link");
  ::testing::internal::CaptureStdout();
  EXPECT_NO_THROW(
      verifyMovedWorker(sandbox / "link", bundle.root(), bundle.executable(), bundle.font(), bundle.logo(), kLimits));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "PDF_ENGINE_PROBE_OK\nPDF_WORKER_RELOCATION_OK\n");
  EXPECT_EQ(entriesOf(sandbox / "real"), std::vector<std::string>{});
}

TEST(WorkerRelocationCheck, WorkerAnswersThatMustBeRefused) {
  struct Case {
    const char* name;
    std::string body;
    bool resourceFailure;  // else the PDF check's invalidOutput
  };
  const std::vector<Case> cases = {
      {"non-zero status", "cp \"$ONE\" \"$5/r.pdf\"; echo \"PDF_OK:$5/r.pdf\"; exit 3", true},
      {"success line only on standard error", "cp \"$ONE\" \"$5/r.pdf\"; echo \"PDF_OK:$5/r.pdf\" >&2; exit 0", true},
      {"no success line", "cp \"$ONE\" \"$5/r.pdf\"; exit 0", true},
      {"two pages", "cp \"$TWO\" \"$5/r.pdf\"; echo \"PDF_OK:$5/r.pdf\"; exit 0", false},
      {"outside the output folder", "cp \"$ONE\" \"$5/../r.pdf\"; echo \"PDF_OK:$5/../r.pdf\"; exit 0", false},
      {"never ends", "sleep 30", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const test::TempDir sandbox;
    const FakeBundle bundle(sandbox, c.body);
    fs::create_directories(sandbox / "work");
    const platform::ChildTimeLimits limits =
        c.body == "sleep 30"
            ? platform::ChildTimeLimits{std::chrono::seconds(1), std::chrono::seconds(1), std::chrono::seconds(1)}
            : kLimits;
    ::testing::internal::CaptureStdout();
    try {
      verifyMovedWorker(sandbox / "work", bundle.root(), bundle.executable(), bundle.font(), bundle.logo(), limits);
      ADD_FAILURE() << "accepted";
    } catch (const PDFWorkerResourceFailure&) {
      EXPECT_TRUE(c.resourceFailure);
    } catch (const NativePDFError& error) {
      EXPECT_FALSE(c.resourceFailure);
      EXPECT_EQ(error.kind(), NativePDFError::Case::invalidOutput);
    }
    // The probe passed before the worker ran; the relocation marker never comes.
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "PDF_ENGINE_PROBE_OK\n");
    EXPECT_EQ(entriesOf(sandbox / "work"), std::vector<std::string>{});
  }
}

TEST(WorkerRelocationCheck, RefusesABundleOfTheWrongKindOrFilesThatAreNotTheBundles) {
  const test::TempDir sandbox;
  const FakeBundle notABundle(sandbox, "exit 0", "Fake.folder");
  const FakeBundle bundle(sandbox, "exit 0", "Other.app");
  fs::create_directories(sandbox / "work");
  ::testing::internal::CaptureStdout();
  EXPECT_THROW(verifyMovedWorker(sandbox / "work", notABundle.root(), notABundle.executable(), notABundle.font(),
                                 notABundle.logo()),
               PDFWorkerResourceFailure);
  // A font argument whose bytes differ from the bundle's own font.
  EXPECT_THROW(verifyMovedWorker(sandbox / "work", bundle.root(), bundle.executable(), bundle.logo(), bundle.logo()),
               PDFWorkerResourceFailure);
  // A logo missing from the bundle is a read error of the system.
  fs::remove(bundle.logo());
  EXPECT_THROW(
      verifyMovedWorker(sandbox / "work", bundle.root(), bundle.executable(), bundle.font(), notABundle.logo()),
      std::system_error);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(entriesOf(sandbox / "work"), std::vector<std::string>{});
}

}  // namespace
}  // namespace quorvel::selftest
