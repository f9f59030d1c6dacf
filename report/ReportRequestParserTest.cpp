/*
 * Puts texts to the parser and checks the refusal or the value that comes back, dumped to text
 * where nested content and number forms matter. Limits are tested in pairs, one input at the bound
 * and one a step past it. Two tests also pass the value to Report::from, since readable JSON may
 * still be no admissible request.
 */
#include "report/ReportRequestParser.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "report/Report.h"
#include "tests/support/TestSupport.h"

namespace quorvel::report {
namespace {

// nested(2) is "[[]]", one value per level, so 4 or 5 levels stay under the 10 values allowed
// below and depth alone decides.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(ReportRequestParser, ReadsOneJsonValue) {
  const auto value = ReportRequestParser::parse(
      R"({"title":"تقرير","subtitle":"","kind":"daily","orientation":"portrait","pages":[{"headers":["م"]}]} )");
  ASSERT_TRUE(value.has_value());
  EXPECT_TRUE(Report::from(*value).has_value());

  const auto repeated = ReportRequestParser::parse(R"({"a":1,"b":{"c":[true,null]},"a":2})");
  ASSERT_TRUE(repeated.has_value());
  EXPECT_EQ((*repeated)["a"], 2);  // a repeated key keeps its last value
  EXPECT_EQ(repeated->dump(), R"({"a":2,"b":{"c":[true,null]}})");

  // The last number is 2^64 - 1, the largest unsigned 64-bit integer; it must come back digit for
  // digit, not as a rounded double.
  EXPECT_EQ(ReportRequestParser::parse("[1, 2.5, -3, 18446744073709551615]")->dump(),
            "[1,2.5,-3,18446744073709551615]");
  EXPECT_EQ(ReportRequestParser::parse("\"x\"")->dump(), "\"x\"");  // any value; the model refuses non-objects
}

TEST(ReportRequestParser, RefusesMalformedText) {
  for (const char* text :
       {"", " ", "{", "{\"a\":}", "{} {}", "{}x", "[1,]", "{'a':1}", "\"\\ud800\"", "\"\xFF\"", "\"\xC0\xAF\"", "1e400",
        "-1e400", "NaN", "[Infinity]", "/* */ {}", "{\"a\":1,}", "\"a\nb\"", "\x00"}) {
    EXPECT_FALSE(ReportRequestParser::parse(text).has_value()) << text;
  }
  // The explicit length keeps the NUL in the view; built from the pointer alone, the view would
  // end there and hold the valid text {}.
  EXPECT_FALSE(ReportRequestParser::parse(std::string_view("{}\0", 3)).has_value());
}

TEST(ReportRequestParser, HoldsItsLimits) {
  const ReportRequestParser::Limits limits{.maxBytes = 1000, .maxDepth = 4, .maxValues = 10};
  EXPECT_TRUE(ReportRequestParser::parse(nested(4), limits).has_value());
  EXPECT_FALSE(ReportRequestParser::parse(nested(5), limits).has_value());
  // The outer object is level one and the value of "d" level five: objects count towards the depth
  // as arrays do.
  EXPECT_FALSE(ReportRequestParser::parse(R"({"a":{"b":{"c":{"d":{}}}}})", limits).has_value());
  EXPECT_TRUE(ReportRequestParser::parse("[1,2,3,4,5,6,7,8,9]", limits).has_value());  // 10 values
  EXPECT_FALSE(ReportRequestParser::parse("[1,2,3,4,5,6,7,8,9,10]", limits).has_value());
  // 998 spaces and two braces make exactly 1000 bytes.
  EXPECT_TRUE(ReportRequestParser::parse(std::string(998, ' ') + "{}", limits).has_value());
  EXPECT_FALSE(ReportRequestParser::parse(std::string(999, ' ') + "{}", limits).has_value());

  // With the default limits, nesting far past any request is refused without exhausting the stack.
  EXPECT_FALSE(ReportRequestParser::parse(nested(1'000'000)).has_value());
  EXPECT_TRUE(ReportRequestParser::parse(nested(32)).has_value());
  EXPECT_FALSE(ReportRequestParser::parse(nested(33)).has_value());
}

// The fuzzer's seed requests say by their names whether the model admits them; keep them honest.
TEST(ReportRequestParser, SeedCorpusIsWhatItsNamesSay) {
  const std::filesystem::path corpus = std::filesystem::path(QUORVEL_TEST_SOURCE_DIR) / "tests/fuzz/corpus/report";
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
    const std::string name = entry.path().filename().string();
    const bool valid = name.starts_with("valid-");
    ASSERT_TRUE(valid || name.starts_with("invalid-")) << name;
    const auto value = ReportRequestParser::parse(test::readText(entry.path()));
    // An invalid seed may fail in the parser or in the model; either refusal fits its name.
    EXPECT_EQ(value.has_value() && Report::from(*value).has_value(), valid) << name;
    ++seeds;
  }
  // Without a minimum, an empty folder would pass with nothing checked.
  EXPECT_GE(seeds, 10);
}

}  // namespace
}  // namespace quorvel::report
