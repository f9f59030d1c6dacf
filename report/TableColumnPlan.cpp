/*
 * Turns the header texts of a report table into column weights, and the weights into widths.
 * columnWeights brings the headers into canonical form once, tries the caption rules, then the
 * fixed lists, and ends with equal columns; the first match wins, so the order of the rules is
 * part of the result. Weights are relative, some lists being fractions and others larger numbers,
 * and columnWidths divides by their sum. The lookups for permission-time and day columns compare
 * captions in the same canonical form, so they recognise a header exactly as the weight rules do.
 */
#include "report/TableColumnPlan.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "report/ReportText.h"

namespace quorvel::report {

namespace {

// Captions, in NFC. Some differ only in the tatweel (U+0640) around the slash, the spaces around the en
// dash (U+2013) or a damma (U+064F).
constexpr std::string_view kEmployeeTatweelBoth = "الموظفـ/ـة";
constexpr std::string_view kEmployeeTatweelAfter = "الموظف/ـة";
constexpr std::string_view kEmployeeFemale = "الموظفة";
// The two name spellings are not interchangeable: with arrival time and place, this one leads to
// kMapD and the next one to kMapC. The absence matrix accepts this one alone.
constexpr std::string_view kNameTatweelBoth = "اسم الموظفـ/ـة";
constexpr std::string_view kNameTatweelAfter = "اسم الموظف/ـة";
constexpr std::string_view kCivilRecord = "السجل المدني";
constexpr std::string_view kAbsenceTotal = "مجموع الغياب";
constexpr std::string_view kForReview = "للمراجعة";
constexpr std::string_view kApprovalDate = "تاريخ الاعتماد";
constexpr std::string_view kSourceFile = "ملف المصدر";
constexpr std::string_view kAbsence = "الغياب";
// Both spellings of the span mark a permission-time column, but only this spaced one keeps a
// measured table from taking kMapB through measureDailyRows.
constexpr std::string_view kPermissionSpanSpaced = "الاستئذان من – إلى";
constexpr std::string_view kPermissionSpanTight = "الاستئذان من–إلى";
constexpr std::string_view kPermissionTime = "وقت الاستئذان";
constexpr std::string_view kArrivalTime = "وقت الحضور";
constexpr std::string_view kDepartureTime = "وقت الانصراف";
constexpr std::string_view kArrivalPlace = "موقع الحضور";
constexpr std::string_view kDeparturePlace = "موقع الانصراف";

using Weights = std::vector<double>;

// A fixed map from caption to weight, with a default for every other caption.
struct WeightMap {
  // Searched from the front. The keys are compared with headers already in canonical form, so a
  // key written in another form would not match.
  std::vector<std::pair<std::string_view, double>> entries;
  // Gives an unlisted caption a positive weight, so its column does not collapse to zero width.
  double fallback;

  double operator()(const std::string& header) const {
    for (const auto& [caption, weight] : entries) {
      if (header == caption) return weight;
    }
    return fallback;
  }
};

// Used for tables of eight columns. The listed weights add up to 1, but a table with another
// caption in place of one of them does not: with one 0.09 instead of a 0.095 the sum is 0.995,
// which columnWidths evens out.
const WeightMap kMapA{{{"تاريخ الاعتماد", 0.15},
                       {"ملف المصدر", 0.31},
                       {"إضافة", 0.09},
                       {"تحديث", 0.09},
                       {"مكرر", 0.08},
                       {"تعارض", 0.09},
                       {"غير صالح", 0.095},
                       {"غير مطابق", 0.095}},
                      0.09};
// Lists both name spellings because its rule accepts either. A measured table can reach it with no
// name column at all, and then most headers may take the fallback.
const WeightMap kMapB{{{"م", 2.8},
                       {"اسم الموظف/ـة", 24},
                       {"اسم الموظفـ/ـة", 24},
                       {"السجل المدني", 11},
                       {"المسمى الوظيفي", 16},
                       {"وقت الحضور", 8},
                       {"وقت الانصراف", 8},
                       {"التأخير (س:د)", 8},
                       {"الغياب", 13},
                       {"وقت الاستئذان", 9.5},
                       {"نوع الاستئذان", 7.7}},
                      7};
// The listed weights add up to 100, so they read as percentages when a table has exactly these
// columns. Only one name spelling is needed, since the rule requires it.
const WeightMap kMapC{{{"م", 2.5},
                       {"اسم الموظف/ـة", 20},
                       {"السجل المدني", 10},
                       {"المسمى الوظيفي", 10},
                       {"وقت الحضور", 6},
                       {"موقع الحضور", 8},
                       {"وقت الانصراف", 6},
                       {"موقع الانصراف", 8},
                       {"التأخير (س:د)", 7},
                       {"الغياب", 5},
                       {"وقت الاستئذان", 9},
                       {"نوع الاستئذان", 8.5}},
                      6};
// These also add up to 100. The span is listed in its tight spelling alone; the spaced one and the
// permission-time caption take the fallback of 6.
const WeightMap kMapD{{{"م", 2.5},
                       {"اسم الموظفـ/ـة", 23},
                       {"السجل المدني", 10},
                       {"المسمى الوظيفي", 9},
                       {"وقت الحضور", 6},
                       {"موقع الحضور", 11},
                       {"وقت الانصراف", 6},
                       {"موقع الانصراف", 11},
                       {"التأخير (س:د)", 6},
                       {"الغياب", 5},
                       {"الاستئذان من–إلى", 7.5},
                       {"نوع الاستئذان", 3}},
                      6};

// The headers of one table in canonical form, for the signature tests.
class Signature {
 public:
  // Keeps the order of the headers, which mapped relies on to return weights in column order.
  explicit Signature(const std::vector<std::string>& headers) {
    canonical_.reserve(headers.size());
    for (const std::string& header : headers) canonical_.push_back(canonicalForm(header));
  }

  std::size_t count() const { return canonical_.size(); }
  // The whole caption must be equal; a header that merely contains it does not count.
  bool has(std::string_view caption) const {
    return std::find(canonical_.begin(), canonical_.end(), caption) != canonical_.end();
  }
  // True for an empty list, which is how the fixed rules without captions match on the count
  // alone.
  template <typename Captions>
  bool hasAll(const Captions& captions) const {
    return std::all_of(captions.begin(), captions.end(), [&](std::string_view c) { return has(c); });
  }
  // A braced list cannot deduce the template parameter above, so it needs this overload. The
  // explicit template argument selects the template; a plain call would come back here.
  bool hasAll(std::initializer_list<std::string_view> captions) const {
    return hasAll<std::initializer_list<std::string_view>>(captions);
  }
  bool hasAny(std::initializer_list<std::string_view> captions) const {
    return std::any_of(captions.begin(), captions.end(), [&](std::string_view c) { return has(c); });
  }
  Weights mapped(const WeightMap& map) const {
    Weights weights;
    weights.reserve(canonical_.size());
    for (const std::string& header : canonical_) weights.push_back(map(header));
    return weights;
  }

 private:
  std::vector<std::string> canonical_;
};

// head..., then `repeats` copies of `repeated`, then tail...
Weights spread(std::initializer_list<double> head, std::size_t repeats, double repeated,
               std::initializer_list<double> tail) {
  // The number of repeats is unsigned, so a caller must first make sure the table has at least as
  // many columns as head and tail together. Zero repeats is allowed and adds nothing.
  Weights weights(head);
  weights.insert(weights.end(), repeats, repeated);
  weights.insert(weights.end(), tail);
  return weights;
}

// Rules 1 to 7: the signatures that depend on captions more than on the count.
std::optional<Weights> captionRules(const Signature& s, bool measureDailyRows) {
  const std::size_t n = s.count();
  // Five columns leave at least one day between three leading columns and the total. With 12,
  // eight day columns share 0.614 at 0.07675 each, and all weights add up to 1.
  if (n >= 5 && s.hasAll({kNameTatweelBoth, kCivilRecord, kAbsenceTotal})) {
    return spread({0.028, 0.185, 0.09}, n - 4, 0.614 / static_cast<double>(n - 4), {0.083});
  }
  // The repeated weight is fixed here, so the sum depends on the count: 1 at twelve columns, 0.676
  // at six. Scaling in columnWidths makes up the difference.
  if (n >= 6 && n <= 12 && s.has(kForReview) && s.hasAny({kEmployeeFemale, kEmployeeTatweelBoth, kNameTatweelBoth})) {
    return spread({0.035, 0.29}, n - 4, 0.054, {0.12, 0.123});
  }
  // Must come before the fixed lists, whose last entry takes any table of eight columns.
  if (n == 8 && s.hasAll({kApprovalDate, kSourceFile})) return s.mapped(kMapA);
  // Three columns at least: with two the rule would ask for a negative number of repeated weights, and such
  // a table takes the equal columns of the last rule instead.
  if (n >= 3 && s.hasAny({kEmployeeTatweelAfter, kEmployeeTatweelBoth}) && s.has(kAbsence) && !s.has(kCivilRecord)) {
    // With six columns the middle three get 0.23 each. With three there is nothing to repeat and
    // the weights are 0.03, 0.235 and 0.045.
    return spread({0.03, 0.235}, n - 3, 0.69 / static_cast<double>(n - 3), {0.045});
  }
  // The spaced span blocks this path only; a table with the attendance captions below still takes
  // kMapB.
  const bool dailyMeasured = measureDailyRows && !s.has(kPermissionSpanSpaced);
  // Tables with a place column are left out here, otherwise kMapB would take those meant for kMapC
  // and kMapD.
  const bool attendanceTimes = s.hasAny({kNameTatweelAfter, kNameTatweelBoth}) &&
                               s.hasAll({kArrivalTime, kDepartureTime}) && !s.hasAny({kArrivalPlace, kDeparturePlace});
  // Stands before the two place maps, so a measured table takes kMapB even when it has an arrival
  // place.
  if (dailyMeasured || attendanceTimes) return s.mapped(kMapB);
  if (s.hasAll({kNameTatweelAfter, kArrivalTime, kArrivalPlace})) return s.mapped(kMapC);
  if (s.hasAll({kNameTatweelBoth, kArrivalTime, kArrivalPlace})) return s.mapped(kMapD);
  return std::nullopt;
}

// Rules 8 to 26: fixed lists for a count and a few captions.
struct FixedRule {
  std::size_t count;
  std::vector<std::string_view> captions;  // all required; none for the count-only rules
  // Must hold exactly count values, because columnWeights returns the list as it is and callers
  // index it by column.
  Weights weights;
};

const std::vector<FixedRule>& fixedRules() {
  // Searched in order, so a rule with fewer captions must follow the more demanding ones of the
  // same count. The entries without captions match every table of their count and have to stay
  // last. The list is built once, on the first call.
  static const std::vector<FixedRule> rules = {
      {8, {"التأخير (س:د)", "الحالة", "التاريخ"}, {0.04, 0.1, 0.14, 0.11, 0.11, 0.11, 0.13, 0.26}},
      {10,
       {"الاستئذان من – إلى", "الحالة", "السجل المدني"},
       {0.031, 0.235, 0.11, 0.133, 0.075, 0.075, 0.075, 0.08, 0.096, 0.09}},
      {9, {"السجل المدني", "الحالة", "الاستئذان"}, {0.03, 0.29, 0.13, 0.15, 0.07, 0.07, 0.075, 0.085, 0.1}},
      {8, {"السجل المدني", "الاستئذان"}, {0.03, 0.36, 0.15, 0.18, 0.08, 0.08, 0.08, 0.14}},
      {12, {"موقع الحضور", "موقع الانصراف"}, {0.025, 0.23, 0.1, 0.09, 0.06, 0.11, 0.06, 0.11, 0.06, 0.05, 0.075, 0.03}},
      {10, {"ز.الحضور", "ز.الانصراف"}, {0.034, 0.083, 0.141, 0.115, 0.115, 0.064, 0.138, 0.157, 0.103, 0.05}},
      {11,
       {"موقع الحضور", "موقع الانصراف"},
       {0.025, 0.268, 0.104, 0.065, 0.116, 0.065, 0.116, 0.077, 0.043, 0.081, 0.04}},
      {6, {"تفصيل الاستئذانات"}, {0.12, 0.17, 0.21, 0.16, 0.16, 0.18}},
      {10, {"استئذان شخصي", "مجموع الاستئذانات"}, {0.028, 0.16, 0.11, 0.043, 0.043, 0.186, 0.186, 0.075, 0.075, 0.094}},
      {6, {"أيام التأخير", "مجموع الدقائق"}, {0.04, 0.27, 0.2, 0.16, 0.16, 0.17}},
      {9, {"استئذان شخصي", "استئذان رسمي"}, {0.03, 0.21, 0.13, 0.05, 0.05, 0.19, 0.19, 0.075, 0.075}},
      {9, {"اليوم", "التاريخ"}, {0.032, 0.121, 0.223, 0.084, 0.084, 0.086, 0.18, 0.059, 0.131}},
      {6, {"الحضور عن بُعد المعتمد"}, {0.04, 0.23, 0.12, 0.14, 0.17, 0.3}},
      {9, {"التأخير (د)", "المسمى الوظيفي"}, {0.036, 0.282, 0.132, 0.136, 0.085, 0.085, 0.07, 0.1, 0.074}},
      {10, {"أيام الغياب", "اكتمال السجلات"}, {0.03, 0.245, 0.115, 0.135, 0.07, 0.075, 0.082, 0.07, 0.085, 0.093}},
      {11, {"أيام الغياب", "ملاحظات"}, {0.03, 0.275, 0.12, 0.12, 0.06, 0.065, 0.06, 0.06, 0.085, 0.075, 0.05}},
      {10, {"مجموع الغياب"}, {0.03, 0.23, 0.136, 0.085, 0.085, 0.09, 0.085, 0.104, 0.072, 0.083}},
      {9, {}, {0.032, 0.235, 0.128, 0.1, 0.1, 0.115, 0.115, 0.07, 0.105}},
      {8, {}, {0.04, 0.12, 0.16, 0.13, 0.13, 0.1, 0.16, 0.16}},
  };
  return rules;
}

}  // namespace

std::vector<double> columnWeights(const std::vector<std::string>& headers, bool measureDailyRows) {
  // Returning here also keeps the division by the header count at the end from meeting zero.
  if (headers.empty()) return {};
  const Signature signature(headers);
  if (auto weights = captionRules(signature, measureDailyRows)) return std::move(*weights);
  for (const FixedRule& rule : fixedRules()) {
    if (rule.count == signature.count() && signature.hasAll(rule.captions)) return rule.weights;
  }
  // Reached when no rule matches, such as seven unknown headers, which get 1/7 each.
  return Weights(headers.size(), 1.0 / static_cast<double>(headers.size()));
}

std::vector<double> columnWidths(const std::vector<std::string>& headers, double width, bool measureDailyRows) {
  std::vector<double> widths = columnWeights(headers, measureDailyRows);
  double total = 0;
  for (double weight : widths) total += weight;
  // Weights 2.8 and 7 at a width of 98 give 28 and 70. The last column is not adjusted, so the sum
  // can differ from the width by rounding. An empty list skips the loop and its division.
  for (double& w : widths) w = w * width / total;
  return widths;
}

bool isPermissionTimeHeader(std::string_view text) {
  const std::string canonical = canonicalForm(text);
  return canonical == kPermissionSpanSpaced || canonical == kPermissionSpanTight || canonical == kPermissionTime;
}

std::optional<std::size_t> permissionTimeColumn(const std::vector<std::string>& headers) {
  for (std::size_t i = 0; i < headers.size(); ++i) {
    // The first match wins; a later permission-time column is not reported.
    if (isPermissionTimeHeader(headers[i])) return i;
  }
  return std::nullopt;
}

bool reportMatrixCell(const std::vector<std::string>& headers, std::size_t index) {
  const std::size_t n = headers.size();
  // The count is tested first, so n - 1 cannot wrap round for an empty list. What passes is index
  // 3 to n - 2, the same n - 4 columns that receive the repeated weight in captionRules.
  if (n < 5 || index <= 2 || index >= n - 1) return false;
  // Repeats the caption test of the first rule. It converts all headers again on each call, so it
  // comes after the cheap index test.
  return Signature(headers).hasAll({kNameTatweelBoth, kCivilRecord, kAbsenceTotal});
}

}  // namespace quorvel::report
