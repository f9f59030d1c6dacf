// Fuzz target: one long text, the input's bytes, placed in every text of a one-page report that the model
// leaves uncut (a table cell and a header, an identity label and value, a card title and note, a late
// entry's name) and rendered whole. The texts run up to the fuzzer's -max_len, far past any page, so the
// renderer's bounds on what it lays out are what keeps each input within the run's memory (-rss_limit_mb)
// and time (-timeout) limits. A crash, a sanitizer report, an exception other than the renderer's own error
// or a file left behind by a failed render is a finding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <stdlib.h>
#include <string>
#include <system_error>

#include "report/NativeReportPDF.h"
#include "report/Report.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace quorvel::report;

fs::path scratch;

const fs::path& outputFolder() {
  if (scratch.empty()) {
    std::string pattern = (fs::temp_directory_path() / "quorvel-fuzz-text-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    scratch = pattern;
    std::atexit([] {
      std::error_code ignored;
      fs::remove_all(scratch, ignored);
    });
  }
  return scratch;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Bytes that are no UTF-8 are replaced, as the JSON reader would refuse them.
  const std::string text = json(std::string(reinterpret_cast<const char*>(data), size))
                               .dump(-1, ' ', false, json::error_handler_t::replace);
  const json value = json::parse(text);
  const json page = {{"headers", {"م", value, "الحالة"}},
                     {"rows", {{"1", value, "حاضر"}}},
                     {"identity", {{{"title", value}, {"value", value}}}},
                     {"badges", {{{"title", value}, {"value", "3"}, {"note", value}}}},
                     {"lateEntries", {{{"name", value}, {"minutes", 75}}}}};
  const json request = {{"title", "نص طويل"}, {"subtitle", ""}, {"kind", "daily"}, {"orientation", "portrait"},
                        {"pages", {page}}};
  const auto report = Report::from(request);
  if (!report) return 0;
  const fs::path bundle = QUORVEL_FUZZ_BUNDLE;
  const fs::path web = bundle / "Contents/Resources/web";
  try {
    NativeReportPDF::render(*report, web / "assets/fonts/Cairo-Variable.ttf", web / "assets/ministry-mark.png",
                            outputFolder());
  } catch (const NativePDFError&) {
    if (!fs::is_empty(outputFolder())) std::abort();
  }
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(outputFolder())) fs::remove_all(entry.path(), ignored);
  return 0;
}
