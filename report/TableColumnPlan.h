#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The column plan of a report table: every column's width from the header texts alone. The report tables
// are recognised by their header signature (count and the presence of certain captions) and get fixed
// relative weights; any other table gets equal columns. Headers are in column order, the first belonging to
// the rightmost column. Captions compare whole, under canonical equivalence (NFC).
namespace quorvel::report {

// One positive weight per header, chosen by the first signature the headers match. measureDailyRows is the
// table's option of that name. An empty list gives an empty list.
std::vector<double> columnWeights(const std::vector<std::string>& headers, bool measureDailyRows);

// The weights scaled to the table width (points), in header order: weight × width ÷ (sum of the weights,
// added in column order from 0). No rounding.
std::vector<double> columnWidths(const std::vector<std::string>& headers, double width, bool measureDailyRows);

// True for "الاستئذان من – إلى", "الاستئذان من–إلى" and "وقت الاستئذان": a column whose cells are drawn
// part by part.
bool isPermissionTimeHeader(std::string_view text);

// The index of the first permission-time header, if any.
std::optional<std::size_t> permissionTimeColumn(const std::vector<std::string>& headers);

// True for a day column of the absence matrix: the headers hold "اسم الموظفـ/ـة", "السجل المدني" and
// "مجموع الغياب", and 2 < index < count − 1.
bool reportMatrixCell(const std::vector<std::string>& headers, std::size_t index);

}  // namespace quorvel::report
