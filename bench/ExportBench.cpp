// The export pipeline's own costs around a worker run: resolving the tracked resources (every export and
// every readiness check hashes all four files, the executable included), the acceptance check of a
// produced PDF, and turning a full-length worker diagnostic into guidance.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "export/PDFExportGuidance.h"
#include "export/PDFPreviewFiles.h"
#include "export/PDFWorkerResources.h"
#include "platform/PdfSurface.h"
#include "platform/WorkFolder.h"

namespace {

namespace fs = std::filesystem;
using namespace quorvel::pdfexport;

const fs::path kBundle = QUORVEL_TEST_BUNDLE;

void BM_PDFWorkerResourcesResolve(benchmark::State& state) {
  const fs::path web = kBundle / "Contents/Resources/web";
  const PDFWorkerResources resources(kBundle / "Contents/MacOS/QuorvelApp", web / "assets/fonts/Cairo-Variable.ttf",
                                     web / "assets/ministry-mark.png");
  for (auto _ : state) benchmark::DoNotOptimize(resources.resolve());
}
BENCHMARK(BM_PDFWorkerResourcesResolve)->Unit(benchmark::kMillisecond);

// A staged A4 PDF of state.range(0) pages.
class StagedPdf {
 public:
  explicit StagedPdf(int pages)
      : root_(quorvel::platform::createWorkFolder(quorvel::platform::temporaryDirectory(), "quorvel-bench-")),
        staging_(PDFPreviewFiles::create(root_)) {
    quorvel::platform::PdfSurface pdf(staging_ / "r.pdf", 841.89, 595.28);
    for (int page = 0; page < pages; ++page) {
      if (page > 0) pdf.nextPage(841.89, 595.28);
      pdf.context().addRect({40, 595.28 - 540, 700, 500});
      pdf.context().stroke({0, 0, 0, 1}, 2);
    }
    pdf.finish();
  }
  ~StagedPdf() { fs::remove_all(root_); }
  fs::path pdf() const { return staging_ / "r.pdf"; }
  const fs::path& staging() const { return staging_; }

 private:
  fs::path root_;
  fs::path staging_;
};

void BM_PDFPreviewFilesValidate(benchmark::State& state) {
  const StagedPdf staged(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        PDFPreviewFiles::validate(staged.pdf(), staged.staging(), static_cast<int>(state.range(0))));
  }
}
BENCHMARK(BM_PDFPreviewFilesValidate)->Arg(1)->Arg(100)->Arg(700)->Unit(benchmark::kMillisecond);

void BM_WorkerFailureFullDiagnostic(benchmark::State& state) {
  std::string diagnostic;
  while (diagnostic.size() < 20000) diagnostic += "PDF_TABLE_CELL_FAILED row=12 column=4 text=تعذر عرض النص\n";
  diagnostic += "PDF_ERROR_CODE:layout\nPDF_ERROR_PAGE:3\n";
  for (auto _ : state) benchmark::DoNotOptimize(PDFExportGuidance::workerFailure(diagnostic, 3));
}
BENCHMARK(BM_WorkerFailureFullDiagnostic)->Unit(benchmark::kMicrosecond);

}  // namespace
