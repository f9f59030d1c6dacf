#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace quorvel::selftest {

// One synthetic report of the PDF self-test: the report kind, "portrait" or "landscape", and its page
// objects in the report request format (a JSON array of objects).
struct PdfSelfTestFixture {
  std::string kind;
  std::string orientation;
  nlohmann::json pages;

  bool operator==(const PdfSelfTestFixture&) const = default;
};

// The 23 fixtures in the order they are rendered: daily and monthly reports (1-12), then rankings, audits,
// analytics and permissions (13-23). Every value is a constant or follows from a row number, so two calls
// give equal lists. Every page stays within the report model's page limits.
std::vector<PdfSelfTestFixture> pdfSelfTestFixtures();

// The report request of a fixture: exactly "title" ("اختبار " + kind), "subtitle", "kind", "orientation"
// and "pages".
nlohmann::json pdfSelfTestRequest(const PdfSelfTestFixture& fixture);

}  // namespace quorvel::selftest
