/*
 * Checks the column plan through its public functions: which rule a header list selects, how the
 * weights fill a given width, and which headers count as permission-time or day columns. Most
 * header lists come from the headers helper, which puts the captions that matter first and pads
 * the list to the wanted count. The rule cases compare raw weights and the width tests compare
 * points, so a wrong list and a wrong scaling fail in different places.
 */
#include "report/TableColumnPlan.h"

#include <gtest/gtest.h>

#include <numeric>

namespace quorvel::report {
namespace {

using Headers = std::vector<std::string>;
using Weights = std::vector<double>;

// n headers: the given captions first, then fillers that match no signature.
Headers headers(std::size_t n, std::initializer_list<std::string> captions) {
  // Captions beyond n are kept, not cut off. A filler carries its own index, so five headers with
  // two captions end in fillers 2, 3 and 4, all different.
  Headers list(captions);
  while (list.size() < n) list.push_back("عمود " + std::to_string(list.size()));
  return list;
}

Weights spread(Weights head, std::size_t repeats, double repeated, Weights tail) {
  // The head is taken by value, so it can be extended in place without touching the caller's list.
  // Zero repeats joins head and tail directly.
  head.insert(head.end(), repeats, repeated);
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

void expectWeights(const Weights& actual, const Weights& expected, const std::string& name) {
  // Stops this helper before the loop could index past the shorter list; the remaining cases still
  // run.
  ASSERT_EQ(actual.size(), expected.size()) << name;
  for (std::size_t i = 0; i < actual.size(); ++i) EXPECT_DOUBLE_EQ(actual[i], expected[i]) << name << " column " << i;
}

struct RuleCase {
  // Appears in the failure message, since all cases run within one test.
  const char* name;
  Headers headers;
  bool measureDailyRows;
  // Weights as columnWeights returns them, before scaling, which is why fractions and values such
  // as 24 stand side by side.
  Weights weights;
};

TEST(TableColumnPlan, ChoosesTheFirstMatchingSignature) {
  // Several cases sit on both sides of a limit: four and five matrix columns, a review table
  // within and beyond twelve, the tight and the spaced span. A case said to go on expects the
  // result of the later rule that catches it. Caption order matters for the mapped weights, which
  // follow the headers, but not for whether a rule matches.
  const RuleCase cases[] = {
      {"absence matrix of 8 days", headers(12, {"م", "اسم الموظفـ/ـة", "السجل المدني", "مجموع الغياب"}), false,
       spread({0.028, 0.185, 0.09}, 8, 0.614 / 8, {0.083})},
      {"absence matrix of one day",
       headers(5, {"م", "اسم الموظفـ/ـة", "السجل المدني", "مجموع الغياب"}),
       false,
       {0.028, 0.185, 0.09, 0.614, 0.083}},
      {"four matrix captions fall through to equal columns",
       {"م", "اسم الموظفـ/ـة", "السجل المدني", "مجموع الغياب"},
       false,
       Weights(4, 0.25)},
      {"review table", headers(7, {"للمراجعة", "الموظفة"}), false, spread({0.035, 0.29}, 3, 0.054, {0.12, 0.123})},
      {"review table of 13 columns goes on", headers(13, {"للمراجعة", "الموظفة"}), false, Weights(13, 1.0 / 13)},
      {"import table with map A",
       {"م", "تاريخ الاعتماد", "ملف المصدر", "إضافة", "تحديث", "مكرر", "تعارض", "غير صالح"},
       false,
       {0.09, 0.15, 0.31, 0.09, 0.09, 0.08, 0.09, 0.095}},
      {"absence table", headers(6, {"م", "الموظف/ـة", "الغياب"}), false, spread({0.03, 0.235}, 3, 0.69 / 3, {0.045})},
      {"absence table of three columns", {"م", "الموظفـ/ـة", "الغياب"}, false, {0.03, 0.235, 0.045}},
      {"absence table with the civil record goes on", headers(7, {"الموظف/ـة", "الغياب", "السجل المدني"}), false,
       Weights(7, 1.0 / 7)},
      {"measured daily rows take map B even with the arrival place",
       {"م", "اسم الموظف/ـة", "وقت الحضور", "موقع الحضور", "نوع الاستئذان", "أخرى"},
       true,
       {2.8, 24, 8, 7, 7.7, 7}},
      {"the tight permission span does not stop map B", {"م", "الاستئذان من–إلى"}, true, {2.8, 7}},
      {"the spaced permission span stops map B", {"م", "الاستئذان من – إلى"}, true, {0.5, 0.5}},
      {"attendance times take map B",
       {"اسم الموظفـ/ـة", "وقت الحضور", "وقت الانصراف", "الغياب", "وقت الاستئذان"},
       false,
       {24, 8, 8, 13, 9.5}},
      {"map C",
       {"م", "اسم الموظف/ـة", "وقت الحضور", "موقع الحضور", "وقت الانصراف", "موقع الانصراف", "وقت الاستئذان"},
       false,
       {2.5, 20, 6, 8, 6, 8, 9}},
      {"map D",
       {"م", "اسم الموظفـ/ـة", "وقت الحضور", "موقع الحضور", "الاستئذان من–إلى", "نوع الاستئذان", "زيارة"},
       false,
       {2.5, 23, 6, 11, 7.5, 3, 6}},
      {"late list",
       headers(8, {"التأخير (س:د)", "الحالة", "التاريخ"}),
       false,
       {0.04, 0.1, 0.14, 0.11, 0.11, 0.11, 0.13, 0.26}},
      {"permission spans",
       headers(10, {"الاستئذان من – إلى", "الحالة", "السجل المدني"}),
       false,
       {0.031, 0.235, 0.11, 0.133, 0.075, 0.075, 0.075, 0.08, 0.096, 0.09}},
      {"places of 12",
       headers(12, {"موقع الحضور", "موقع الانصراف"}),
       false,
       {0.025, 0.23, 0.1, 0.09, 0.06, 0.11, 0.06, 0.11, 0.06, 0.05, 0.075, 0.03}},
      {"day and date",
       headers(9, {"اليوم", "التاريخ"}),
       false,
       {0.032, 0.121, 0.223, 0.084, 0.084, 0.086, 0.18, 0.059, 0.131}},
      {"day without date takes the 9-column list",
       headers(9, {"اليوم"}),
       false,
       {0.032, 0.235, 0.128, 0.1, 0.1, 0.115, 0.115, 0.07, 0.105}},
      {"remote work with its damma", headers(6, {"الحضور عن بُعد المعتمد"}), false, {0.04, 0.23, 0.12, 0.14, 0.17, 0.3}},
      {"absence total of 10",
       headers(10, {"مجموع الغياب"}),
       false,
       {0.03, 0.23, 0.136, 0.085, 0.085, 0.09, 0.085, 0.104, 0.072, 0.083}},
      {"any 8 columns", headers(8, {}), false, {0.04, 0.12, 0.16, 0.13, 0.13, 0.1, 0.16, 0.16}},
      {"seven equal columns", headers(7, {}), false, Weights(7, 1.0 / 7)},
      {"one column", {"م"}, false, {1.0}},
  };
  for (const auto& c : cases) expectWeights(columnWeights(c.headers, c.measureDailyRows), c.weights, c.name);
  EXPECT_TRUE(columnWeights({}, false).empty());
}

// Two columns of the absence signature would need a negative number of repeated weights.
TEST(TableColumnPlan, TwoAbsenceColumnsGetTwoPositiveWidths) {
  // Covers both orders and both spellings of the employee caption, since the rule looks at
  // presence and not at position.
  for (const Headers& pair : {Headers{"الموظف/ـة", "الغياب"}, Headers{"الغياب", "الموظفـ/ـة"}}) {
    const Weights weights = columnWeights(pair, false);
    ASSERT_EQ(weights.size(), 2u);
    for (double w : weights) EXPECT_GT(w, 0);
    const Weights widths = columnWidths(pair, 555, false);
    EXPECT_DOUBLE_EQ(widths[0] + widths[1], 555);
    // Equal columns give 277.5 each; the bound of a quarter, 138.75, only rules out a column
    // squeezed to almost nothing.
    EXPECT_GE(std::min(widths[0], widths[1]), 555 * 0.25);
  }
}

TEST(TableColumnPlan, WidthsFillTheTable) {
  // Of the 35 columns, 31 are days that share 0.614 of the width, about 15.9 points each at
  // 801.89.
  const Headers matrix = headers(35, {"م", "اسم الموظفـ/ـة", "السجل المدني", "مجموع الغياب"});
  // One table for each way of getting weights without a map: repeated, equal, a single column and
  // a fixed list.
  for (const Headers& table : {matrix, headers(7, {}), Headers{"م"}, headers(12, {"موقع الحضور", "موقع الانصراف"})}) {
    const Weights widths = columnWidths(table, 801.89, false);
    ASSERT_EQ(widths.size(), table.size());
    // Up to 35 rounded widths are added here, so the sum is compared with a small tolerance.
    EXPECT_NEAR(std::accumulate(widths.begin(), widths.end(), 0.0), 801.89, 1e-9);
  }
  const Weights seven = columnWidths(headers(7, {}), 700, false);
  for (double w : seven) EXPECT_DOUBLE_EQ(w, 100);
  // A single weight of 1 must give back the full width unchanged.
  EXPECT_DOUBLE_EQ(columnWidths({"م"}, 555.28, false)[0], 555.28);
}

TEST(TableColumnPlan, ComparesCaptionsUnderCanonicalEquivalence) {
  // "وقت الاستئذان" with its ئ (U+0626) written as ي (U+064A) + hamza above (U+0654).
  const std::string decomposed = "وقت الاست\xD9\x8A\xD9\x94ذان";
  // If the two strings had the same bytes, the checks below would pass without any canonical
  // comparison.
  ASSERT_NE(decomposed, "وقت الاستئذان");
  EXPECT_TRUE(isPermissionTimeHeader(decomposed));
  // The decomposed header must also be found by position, here index 2.
  EXPECT_EQ(permissionTimeColumn({"م", "الاسم", decomposed}), 2u);
  const Headers matrix = headers(6, {"م", "اسم الموظفـ/ـة", "السجل المدني", "مجموع الغياب"});
  // In a table of six, index 4 is the last day column. The total's caption stands at index 3 here,
  // which does not matter, because captions are tested for presence only.
  EXPECT_TRUE(reportMatrixCell(matrix, 4));
  // A caption that is only similar (no tatweel before the slash) is another caption.
  Headers similar = matrix;
  // Only the name changes; the count, the index and the other two captions still satisfy the rule.
  similar[1] = "اسم الموظف/ـة";
  EXPECT_FALSE(reportMatrixCell(similar, 4));
}

TEST(TableColumnPlan, FindsThePermissionTimeAndDayColumns) {
  EXPECT_TRUE(isPermissionTimeHeader("الاستئذان من – إلى"));
  EXPECT_TRUE(isPermissionTimeHeader("الاستئذان من–إلى"));
  EXPECT_FALSE(isPermissionTimeHeader("الاستئذان من - إلى"));  // a hyphen, not an en dash
  // The trailing space makes it another caption: headers are not trimmed before the comparison.
  EXPECT_FALSE(isPermissionTimeHeader("وقت الاستئذان "));

  Headers table = headers(10, {"م", "الاسم", "السجل المدني", "التاريخ", "وقت الاستئذان"});
  // Two permission-time headers now stand at 4 and 9, and the search must return the first.
  table[9] = "الاستئذان من–إلى";
  EXPECT_EQ(permissionTimeColumn(table), 4u);
  EXPECT_FALSE(permissionTimeColumn(headers(5, {})).has_value());

  const Headers matrix = headers(9, {"م", "اسم الموظفـ/ـة", "السجل المدني", "مجموع الغياب"});
  // Runs two past the end, so indices 9 and 10 must give false as well. With nine columns the days
  // are 3 to 7, between three leading columns and the last one.
  for (std::size_t i = 0; i < matrix.size() + 2; ++i) EXPECT_EQ(reportMatrixCell(matrix, i), i >= 3 && i <= 7) << i;
  Headers missing = matrix;
  // The shorter absence caption is not the total, so even indices in the day range are refused.
  missing[3] = "الغياب";
  for (std::size_t i = 0; i < missing.size(); ++i) EXPECT_FALSE(reportMatrixCell(missing, i)) << i;
  // All three captions are present, but with four columns no place is left between the leading
  // three and the last.
  const Headers four = {"اسم الموظفـ/ـة", "السجل المدني", "مجموع الغياب", "x"};
  for (std::size_t i = 0; i < 4; ++i) EXPECT_FALSE(reportMatrixCell(four, i)) << i;
  // With no headers the count minus one would wrap to a huge number, so the count has to be tested
  // first.
  EXPECT_FALSE(reportMatrixCell({}, 0));
}

}  // namespace
}  // namespace quorvel::report
