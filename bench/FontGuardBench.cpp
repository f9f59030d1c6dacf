// The font guard runs at start-up and before every render: it reads and hashes the whole font each time.
#include <benchmark/benchmark.h>

#include "report/CairoResourceGuard.h"

namespace {

void BM_CairoResourceGuard(benchmark::State& state) {
  const std::filesystem::path font =
      std::filesystem::path(QUORVEL_TEST_BUNDLE) / "Contents/Resources/web/assets/fonts/Cairo-Variable.ttf";
  for (auto _ : state) {
    const bool valid = quorvel::report::CairoResourceGuard::isValid(font);
    if (!valid) state.SkipWithError("the shipped font fails its guard");
    benchmark::DoNotOptimize(valid);
  }
}
BENCHMARK(BM_CairoResourceGuard)->Unit(benchmark::kMillisecond);

}  // namespace
