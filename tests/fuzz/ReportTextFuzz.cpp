// Fuzz target: one long text, the input's bytes, through the code that measures and fits the texts the
// report model leaves uncut: a table cell wrapped at the body size (measured only, as the row plan measures
// it), a card note wrapped into lines, and a one-line card text fitted by shrinking (drawn into a tiny
// image, so its measuring runs without a page). The first byte picks the column width and the weight, so
// narrow and wide columns are both tried. No whole page is rendered: a run tries thousands of texts a
// minute. The texts run up to the fuzzer's -max_len, far past any page, so the renderer's bounds on what
// it lays out are what keeps each input within the run's memory (-rss_limit_mb) and time (-timeout)
// limits. A crash, a sanitizer report, an exception other than the renderer's own error or a measured
// height that is not a finite number of 0 or more is a finding.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/Bitmap.h"
#include "platform/DrawingContext.h"
#include "platform/FileIO.h"
#include "platform/FontFace.h"
#include "report/NativePDFError.h"
#include "report/ReportFonts.h"
#include "report/SummaryCards.h"
#include "report/TableCellText.h"

namespace {

using nlohmann::json;
using namespace quorvel::report;
using namespace quorvel::report::NativeReportPDF;

// Column widths between a narrow number column and a landscape page.
constexpr double kWidths[] = {18.0, 42.0, 96.0, 180.0, 420.0, 800.0};

DrawingContext& tinyContext() {
  static quorvel::platform::Bitmap bitmap(4, 4);
  return bitmap.context();
}

std::optional<ReportFonts> fonts;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const std::string bundle = QUORVEL_FUZZ_BUNDLE;
  // Throws, ending the run, when the font is not Cairo.
  fonts = ReportFonts::load(std::make_shared<const std::string>(quorvel::platform::readFile(
                                bundle + "/Contents/Resources/web/assets/fonts/Cairo-Variable.ttf")),
                            bundle + "/Contents/Resources");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t choice = size > 0 ? data[0] : 0;
  const double width = kWidths[choice % std::size(kWidths)];
  const bool bold = (choice & 0x80) != 0;
  // Bytes that are no UTF-8 are replaced, as the request's JSON reader would refuse them.
  const std::string text = json::parse(json(std::string(reinterpret_cast<const char*>(data), size))
                                           .dump(-1, ' ', false, json::error_handler_t::replace))
                               .get<std::string>();
  try {
    const double height = tableText(tinyContext(), *fonts, text, Rect{0, 0, width, 595.28}, 7.25, bold, ink, true);
    if (!std::isfinite(height) || height < 0) std::abort();
  } catch (const NativePDFError&) {
  }
  try {
    for (const auto& line : summaryNoteLines(*fonts, text, width)) {
      if (!std::isfinite(line.height) || line.height < 0) std::abort();
    }
  } catch (const NativePDFError&) {
  }
  try {
    summaryText(tinyContext(), *fonts, text, Rect{0, 0, width, 24}, 14, 3.822, bold, cardInk);
  } catch (const NativePDFError&) {
  }
  return 0;
}
