/*
 * Tests for the argument lookups and for turning operands into paths. Each argument list is
 * written out in the test, so the process's own arguments play no part; only the relative path
 * check depends on the environment, through the current working folder.
 */
#include "cli/CommandLine.h"

#include <gtest/gtest.h>

namespace quorvel::cli {
namespace {

using Args = std::vector<std::string>;

TEST(CommandLine, FlagsMatchWholeElementsOnly) {
  // The first four elements after "/app" are near misses: other letter case, an attached value, a
  // single dash and an extra last letter.
  const CommandLine line(Args{"/app", "--PDF-WORKER", "--pdf-worker=1", "-pdf-worker", "--pdf-workerx", "--self-test"});
  EXPECT_FALSE(line.contains("--pdf-worker"));
  EXPECT_TRUE(line.contains("--self-test"));
  // Element 0 counts too.
  EXPECT_TRUE(CommandLine(Args{"--self-test"}).contains("--self-test"));
}

TEST(CommandLine, OperandsFollowTheFirstOccurrence) {
  struct Case {
    std::string flag;
    Args arguments;
    size_t count;
    std::optional<Args> expected;
  };
  // The first two rows mark the boundary: with the flag at index 1 and a count of 4, index 5 must
  // exist, so six elements pass and five give nothing.
  const Case cases[] = {
      {"--pdf-worker", {"/app", "--pdf-worker", "a", "b", "c", "d"}, 4, Args{"a", "b", "c", "d"}},
      {"--pdf-worker", {"/app", "--pdf-worker", "a", "b", "c"}, 4, std::nullopt},
      {"--pdf-worker", {"/app", "--pdf-worker"}, 4, std::nullopt},
      {"--pdf-worker", {"/app", "--pdf-worker", "a", "b", "c", "d", "e"}, 4, Args{"a", "b", "c", "d"}},
      // A flag text in an operand position is used unchanged.
      {"--pdf-worker",
       {"/app", "--pdf-worker", "--pdf-engine-check", "x", "y", "z"},
       4,
       Args{"--pdf-engine-check", "x", "y", "z"}},
      // The second occurrence is ignored.
      {"--upgrade-self-test", {"/app", "--upgrade-self-test", "one", "--upgrade-self-test", "two"}, 1, Args{"one"}},
      {"--upgrade-self-test", {"/app", "x", "--upgrade-self-test"}, 1, std::nullopt},
      {"--upgrade-self-test", {"/app"}, 1, std::nullopt},
  };
  for (const auto& c : cases) {
    const CommandLine line(c.arguments);
    // The message names the flag and the list length, since the rows share one expectation.
    EXPECT_EQ(line.operands(c.flag, c.count), c.expected) << c.flag << " with " << c.arguments.size() << " elements";
  }
}

TEST(CommandLine, RelativeOperandsCountFromTheWorkingFolder) {
  EXPECT_EQ(operandPath("/abs/file.json"), std::filesystem::path("/abs/file.json"));
  // The expected path is built from the working folder at run time, so the test passes wherever it
  // is started.
  EXPECT_EQ(operandPath("rel/file.json"), std::filesystem::current_path() / "rel/file.json");
}

}  // namespace
}  // namespace quorvel::cli
