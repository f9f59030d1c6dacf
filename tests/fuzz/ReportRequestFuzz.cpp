// Fuzz target: a report request file's bytes through the bounded JSON reader and the report model; for an
// admitted request, the column plan of every table and the whole render into a scratch folder (emptied
// after every input). Any crash, sanitizer report, broken invariant (abort) or exception other than the
// renderer's own error is a finding, and so is a file left behind by a failed render.
//
// Renders take the built bundle's font and logo (QUORVEL_FUZZ_BUNDLE). Requests of more than kRenderPages
// pages are checked by the model only: the page drawing is the same for every page, and a 700-page render
// would cut the fuzzer's throughput a thousandfold.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdlib.h>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "platform/UnicodeText.h"
#include "report/NativePDFError.h"
#include "report/Report.h"
#include "report/ReportRender.h"
#include "report/ReportRequestParser.h"
#include "report/ReportText.h"
#include "report/TableColumnPlan.h"

namespace {

using namespace quorvel::report;
using quorvel::platform::graphemeCount;

void require(bool holds, const char* invariant) {
  if (holds) return;
  std::fprintf(stderr, "broken invariant: %s\n", invariant);
  std::abort();
}

void checkTable(const std::vector<std::string>& headers, const std::vector<std::vector<std::string>>& rows) {
  if (headers.empty()) return;
  for (const bool measured : {false, true}) {
    const std::vector<double> widths = columnWidths(headers, 555.28, measured);
    require(widths.size() == headers.size(), "one width per column");
    double total = 0;
    for (const double width : widths) {
      require(std::isfinite(width) && width > 0, "every column has a positive width");
      total += width;
    }
    require(std::fabs(total - 555.28) < 1e-6, "the columns fill the table");
  }
  const auto permission = permissionTimeColumn(headers);
  require(!permission || *permission < headers.size(), "the permission-time column is a column");
  for (std::size_t i = 0; i <= headers.size(); ++i) {
    require(!reportMatrixCell(headers, i) || (i > 2 && i + 1 < headers.size()), "day columns are inner columns");
  }
  for (const auto& row : rows) require(row.size() == headers.size(), "rows are as long as the headers");
}

void checkPage(const ReportPage& page, std::string_view kind) {
  require(Report::pageWithinLimits(page, kind), "every page is within its limits");
  require(page.analyticsUnit() == "rate" || page.analyticsUnit() == "count", "analytics unit");
  require(graphemeCount(page.analyticsMethod()) <= 850, "analytics method cut");
  require(graphemeCount(page.sectionTitle()) <= 180 && graphemeCount(page.dailySubtitle()) <= 180, "captions cut");
  checkTable(page.headers(), page.rows());
  for (const ReportSection& section : page.sections()) {
    require(graphemeCount(section.title()) <= 110, "section title cut");
    for (const auto& header : section.headers()) require(graphemeCount(header) <= 60, "section header cut");
    for (const auto& row : section.rows()) {
      for (const auto& cell : row) require(graphemeCount(cell) <= 300, "section cell cut");
    }
    checkTable(section.headers(), section.rows());
  }
  for (const ReportGroup& group : page.groups()) {
    require(group.bars().size() <= ReportGroup::kMaxBars, "at most 8 bars");
    for (const ReportBar& bar : group.bars()) {
      require(bar.ratio() >= 0 && bar.ratio() <= 100, "ratio within 0 ... 100");
      require(graphemeCount(bar.period()) <= 45, "bar period cut");
    }
  }
  for (const ReportAnalyticBar& bar : page.analyticsBars()) {
    require(bar.present() >= 0 && bar.absent() >= 0 && bar.permission() >= 0 && bar.workdays() >= 0,
            "analytics values are not negative");
  }
  for (const ReportLateEntry& entry : page.lateEntries()) {
    require(entry.minutes() >= 0 && entry.minutes() <= ReportLateEntry::kMaxMinutes, "minutes within 0 ... 100000");
  }
}

constexpr std::size_t kRenderPages = 12;

namespace fs = std::filesystem;

// Made once per process and removed when the fuzzer exits; only its entries are removed between inputs.
fs::path scratch;

const fs::path& scratchFolder() {
  if (scratch.empty()) {
    std::string pattern = (fs::temp_directory_path() / "quorvel-fuzz-render-XXXXXX").string();
    require(::mkdtemp(pattern.data()) != nullptr, "scratch folder made");
    fs::create_directory(fs::path(pattern) / "out");
    scratch = pattern;
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(scratch, ignored);
    });
  }
  return scratch;
}

std::size_t entryCount(const fs::path& folder) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++count;
  return count;
}

void checkRender(const Report& report) {
  if (report.pages().size() > kRenderPages) return;
  const fs::path bundle = QUORVEL_FUZZ_BUNDLE;
  const fs::path web = bundle / "Contents/Resources/web";
  const fs::path out = scratchFolder() / "out";
  try {
    const fs::path file =
        NativeReportPDF::render(report, web / "assets/fonts/Cairo-Variable.ttf", web / "assets/ministry-mark.png", out);
    require(file.parent_path() == out && entryCount(out) == 1, "a finished render leaves exactly its report");
    require(file.filename().string().size() <= NativeReportPDF::kMaxFileNameBytes, "report name within 255 bytes");
  } catch (const NativePDFError&) {
    require(entryCount(out) == 0, "a failed render leaves no file");
  }
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(out)) fs::remove_all(entry.path(), ignored);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto value = ReportRequestParser::parse(text);
  if (!value) return 0;
  const auto report = Report::from(*value);
  if (!report) return 0;
  require(!report->pages().empty() && report->pages().size() <= Report::kMaxPages, "1 to 700 pages");
  require(hasFewerCharactersThan(report->title(), Report::kTitleLimit), "title length");
  require(hasFewerCharactersThan(report->subtitle(), Report::kSubtitleLimit), "subtitle length");
  require(report->orientation() == "portrait" || report->orientation() == "landscape", "orientation");
  require(report->periodStart().empty() || Report::isCalendarDate(report->periodStart()), "period start");
  require(report->periodEnd().empty() || Report::isCalendarDate(report->periodEnd()), "period end");
  for (const std::string* name :
       {&report->education(), &report->school(), &report->attendanceOfficer(), &report->principal()}) {
    require(graphemeCount(*name) <= Report::kNameLength, "name texts cut");
  }
  for (const ReportPage& page : report->pages()) checkPage(page, report->kind());
  checkRender(*report);
  return 0;
}
