// The analytics chart drawn into real one-page PDFs and read back: texts in their boxes, ring arcs and line
// pieces at known pixels, the companion table's place, and the numbers it refuses to write.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "report/AnalyticsChart.h"
#include "report/Color.h"
#include "report/NativePDFError.h"
#include "report/RendererTestSupport.h"
#include "report/Report.h"
#include "report/ReportFonts.h"
#include "report/ReportPalette.h"

namespace quorvel::report {
namespace {

namespace pdf = NativeReportPDF;
using nlohmann::json;
using platform::PageRaster;
using platform::Point;
using platform::Rect;

// The portrait page the composer hands the chart: width, body top, margin.
constexpr double kWidth = 595.28;
constexpr double kTop = 841.89 - 144;
constexpr double kMargin = 20;

json employee(std::string name, double present, double absent, double permission, double workdays,
              bool available = true) {
  return {{"name", std::move(name)},  {"present", present},   {"absent", absent},
          {"permission", permission}, {"workdays", workdays}, {"available", available}};
}

// The bars as a vector: a braced list of one JSON value would otherwise copy that value instead of making
// a list of it.
ReportPage pageOf(std::vector<json> bars, std::string unit = "count", json extra = json::object()) {
  json object = {{"analyticsBars", json(std::move(bars))}, {"analyticsUnit", std::move(unit)}};
  object.update(extra);
  return ReportPage(object);
}

std::string withoutSpaces(std::string text) {
  std::erase_if(text, [](char c) { return c == ' ' || c == '\n' || c == '\f'; });
  return text;
}

bool near(const PageRaster::Pixel& pixel, const Color& color, int tolerance = 12) {
  return std::abs(pixel.red - static_cast<int>(std::lround(color.red * 255))) <= tolerance &&
         std::abs(pixel.green - static_cast<int>(std::lround(color.green * 255))) <= tolerance &&
         std::abs(pixel.blue - static_cast<int>(std::lround(color.blue * 255))) <= tolerance;
}

// The geometry of a chart without a companion table and without cards on the portrait page.
struct FullWidthChart {
  double panelTop = kTop - 18;
  double panelBottom = 136;
  double chartWidth = kWidth - 2 * kMargin;
  double left = kMargin + 42;
  double right = kMargin + chartWidth - 20;
  double bottom = panelBottom + 47;
  double height = panelTop - 43 - bottom;
  double cellWidth = chartWidth / 3;
  double cellX(int series) const { return kMargin + chartWidth - (series + 1) * cellWidth; }
  Rect totalsBox(int series) const { return {cellX(series) + 5, panelBottom + 5, cellWidth - 10, 17}; }
  // Ring view.
  double w3 = (right - left) / 3;
  double radius = std::min({w3 * 0.32, height * 0.31, 37.0});
  double cy = bottom + height * 0.55;
  double cx(int series) const { return left + w3 * (series + 0.5); }
  Point onRing(int series, double angle) const {
    return {cx(series) + radius * std::cos(angle), cy + radius * std::sin(angle)};
  }
  Rect valueBox(int series) const { return {cx(series) - w3 * 0.47, cy - 11, w3 * 0.94, 22}; }
  // Line view.
  double x(std::size_t j, std::size_t n) const {
    return right - (right - left) * static_cast<double>(j) / std::max(1.0, static_cast<double>(n) - 1);
  }
  double y(double fraction) const { return bottom + height * fraction; }
};

class AnalyticsChart : public ::testing::Test {
 protected:
  NativeReportPDF::ReportFonts fonts_ = test_support::shippedFonts();
  std::string textIn(const Rect& box) { return page_.reader().textIn(0, box); }
  test_support::OnePagePdf page_;
  FullWidthChart g_;
};

TEST(AnalyticsNumbers, DisplayTextsAndTotalsLines) {
  struct Case {
    double value;
    bool rate;
    std::string text;
  };
  for (const Case& c :
       std::vector<Case>{{12, false, "12"},
                         {2.5, false, "2.5"},
                         {0, false, "0"},
                         {100, true, "100%"},
                         {100.0 * 6 / 7, true, "85.7%"},
                         {9.2e18, false, "9200000000000000000"},
                         {std::nextafter(pdf::kLargestWritableNumber, 0.0), false, "9223372036854774784"},
                         {-3, false, "-3"}}) {
    EXPECT_EQ(pdf::analyticsDisplayValue(c.value, c.rate), c.text) << c.value;
  }
  EXPECT_EQ(pdf::analyticsTotalsText(17, 20), "17 ÷ 20 = 85.0%");
  EXPECT_EQ(pdf::analyticsTotalsText(0, 0), "0 ÷ 0 = —");
  EXPECT_EQ(pdf::analyticsTotalsText(2.9, 4.5), "2 ÷ 4 = 64.4%");
  EXPECT_EQ(pdf::analyticsTotalsText(3, 0.5), "3 ÷ 0 = 600.0%");
}

// Numbers past the signed 64-bit range, infinite or not numbers at all are refused, never converted.
TEST(AnalyticsNumbers, NumbersBeyondTheWholeNumberRangeAreRefusedNotConverted) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  for (const double value : {pdf::kLargestWritableNumber, -pdf::kLargestWritableNumber, 1e300,
                             std::numeric_limits<double>::max(), inf, -inf, nan}) {
    for (const bool rate : {false, true}) {
      try {
        pdf::analyticsDisplayValue(value, rate);
        ADD_FAILURE() << value << " written";
      } catch (const NativePDFError& error) {
        EXPECT_EQ(error.kind(), NativePDFError::Case::invalidDocument);
      }
    }
  }
  EXPECT_THROW(pdf::analyticsTotalsText(1e19, 20), NativePDFError);
  EXPECT_THROW(pdf::analyticsTotalsText(4, 1e19), NativePDFError);
  EXPECT_THROW(pdf::analyticsTotalsText(5, 1e-300), NativePDFError);  // a share of 5e302 %
  EXPECT_THROW(pdf::analyticsTotalsText(inf, inf), NativePDFError);
  EXPECT_THROW(pdf::analyticsTotalsText(nan, 3), NativePDFError);
}

// What a page asks the chart to write decides; the model already turns negative numbers into 0.
TEST(AnalyticsNumbers, WritableChartsFollowWhatTheChartWrites) {
  const double largest = std::numeric_limits<double>::max();
  struct Case {
    std::string name;
    ReportPage page;
    bool writable;
  };
  const std::vector<Case> cases = {
      {"ordinary counts", pageOf({employee("أ", 17, 2, 1, 20), employee("ب", 3, 1, 0, 20)}), true},
      {"negative numbers read as 0", pageOf({employee("أ", -5, -1e300, -largest, -20)}), true},
      {"a huge count on a ring", pageOf({employee("أ", 1e300, 0, 0, 20)}), false},
      {"the largest double as workdays", pageOf({employee("أ", 1, 0, 0, largest)}), false},
      {"a rate over almost no workdays", pageOf({employee("أ", 5, 0, 0, 1e-300)}, "rate"), false},
      {"a rate over almost no workdays, unavailable", pageOf({employee("أ", 5, 0, 0, 1e-300, false)}, "rate"), true},
      {"a huge count of someone not available", pageOf({employee("أ", largest, largest, largest, 1, false)}), true},
      {"a scale past 2^63", pageOf({employee("أ", 9.3e18, 0, 0, 20), employee("ب", 1, 0, 0, 20)}), false},
      {"sums past 2^63", pageOf({employee("أ", 0, 0, 0, 5e18), employee("ب", 0, 0, 0, 5e18)}), false},
      {"sums of the largest doubles", pageOf({employee("أ", largest, 0, 0, 1), employee("ب", largest, 0, 0, 1)}),
       false},
      // A rate is only placed on the lines, never written there; the totals use the raw fields.
      {"lines in the rate unit with a huge rate",
       pageOf({employee("أ", 5, 0, 0, 1e-300), employee("ب", 1, 0, 0, 2)}, "rate"), true},
  };
  for (const Case& c : cases) EXPECT_EQ(pdf::analyticsNumbersWritable(c.page), c.writable) << c.name;
}

TEST_F(AnalyticsChart, AChartWithAnUnwritableNumberDrawsNothing) {
  const ReportPage page = pageOf({employee("سارة", 1e300, 2, 1, 20)}, "count",
                                 {{"badges", json::array({{{"title", "الحضور"}, {"value", "17"}}})}});
  try {
    pdf::drawAnalyticsChart(page_.context(), fonts_, page, kWidth, kTop, kMargin);
    ADD_FAILURE() << "drawn";
  } catch (const NativePDFError& error) {
    EXPECT_EQ(error.kind(), NativePDFError::Case::invalidDocument);
  }
  EXPECT_EQ(page_.raster(1).countInked({0, 0, kWidth, 841.89}), 0);
}

// One available employee, 17 of 20 days present: the attendance ring is filled 306° counter-clockwise from
// its bottom, the absence ring 36°, and the totals line reads 17 ÷ 20 = 85.0%.
TEST_F(AnalyticsChart, OneEmployeeGetsThreeRingsFilledByTheirShareOfTheWorkdays) {
  pdf::drawAnalyticsChart(page_.context(), fonts_, pageOf({employee("سارة علي", 17, 2, 0, 20)}), kWidth, kTop, kMargin);
  page_.keepSample("analytics-ring-count");
  const auto raster = page_.raster(4);
  const double pi = std::acos(-1.0);
  const double start = -pi / 2;
  // Attendance: filled up to 306°; the last stretch before the bottom stays in the border colour.
  for (const double along : {20.0, 90.0, 180.0, 270.0, 290.0}) {
    EXPECT_TRUE(near(raster.at(g_.onRing(0, start + along * pi / 180)), pdf::green)) << along;
  }
  EXPECT_TRUE(near(raster.at(g_.onRing(0, start + 330 * pi / 180)), pdf::border));
  // Absence: 36° from the bottom toward the right side, never toward the left.
  EXPECT_TRUE(near(raster.at(g_.onRing(1, start + 18 * pi / 180)), pdf::red));
  EXPECT_TRUE(near(raster.at(g_.onRing(1, start + 90 * pi / 180)), pdf::border));
  EXPECT_TRUE(near(raster.at(g_.onRing(1, start - 30 * pi / 180)), pdf::border));
  // Permission 0: the bare ring.
  for (const double along : {0.0, 90.0, 180.0, 270.0}) {
    EXPECT_TRUE(near(raster.at(g_.onRing(2, start + along * pi / 180)), pdf::border)) << along;
  }
  // The ring is a line 8 pt wide: its centre is white.
  EXPECT_TRUE(near(raster.at({g_.cx(0) + 15, g_.cy + 15}), pdf::white, 3));

  EXPECT_NE(textIn(g_.valueBox(0)).find("17"), std::string::npos);
  EXPECT_NE(textIn(g_.valueBox(1)).find("2"), std::string::npos);
  EXPECT_NE(textIn(g_.valueBox(2)).find("0"), std::string::npos);
  EXPECT_NE(textIn(g_.totalsBox(0)).find("85.0%"), std::string::npos) << textIn(g_.totalsBox(0));
  EXPECT_NE(textIn(g_.totalsBox(0)).find("17"), std::string::npos);
  EXPECT_NE(textIn(g_.totalsBox(1)).find("10.0%"), std::string::npos) << textIn(g_.totalsBox(1));
  EXPECT_NE(textIn(g_.totalsBox(2)).find("0.0%"), std::string::npos);
  // Legend from the right: attendance in the rightmost cell; the name under the rings.
  EXPECT_NE(textIn({g_.cellX(0), g_.panelTop - 30, g_.cellWidth, 17}).find("الحضور"), std::string::npos);
  EXPECT_NE(textIn({g_.cellX(1), g_.panelTop - 30, g_.cellWidth, 17}).find("الغياب"), std::string::npos);
  EXPECT_NE(textIn({g_.left, g_.bottom - 23, g_.right - g_.left, 18}).find("سارة"), std::string::npos);
  // Series labels under their rings: attendance at the left.
  EXPECT_NE(textIn({g_.cx(0) - 60, g_.cy - g_.radius - 26, 120, 19}).find("الحضور"), std::string::npos);
  // Totals are drawn in the series colour.
  EXPECT_GT(raster.countDarkerThan(g_.totalsBox(0), 200), 0);
}

TEST_F(AnalyticsChart, RateUnitShowsPercentagesOnAScaleOfAHundred) {
  pdf::drawAnalyticsChart(page_.context(), fonts_, pageOf({employee("سارة", 17, 2, 1, 20)}, "rate"), kWidth, kTop,
                          kMargin);
  page_.keepSample("analytics-ring-rate");
  EXPECT_NE(textIn(g_.valueBox(0)).find("85%"), std::string::npos) << textIn(g_.valueBox(0));
  EXPECT_NE(textIn(g_.valueBox(1)).find("10%"), std::string::npos);
  EXPECT_NE(textIn(g_.valueBox(2)).find("5%"), std::string::npos);
  // Totals use the raw fields in either unit.
  EXPECT_NE(textIn(g_.totalsBox(0)).find("85.0%"), std::string::npos);
  const auto raster = page_.raster(4);
  const double pi = std::acos(-1.0);
  EXPECT_TRUE(near(raster.at(g_.onRing(0, -pi / 2 + 290 * pi / 180)), pdf::green));
  EXPECT_TRUE(near(raster.at(g_.onRing(0, -pi / 2 + 330 * pi / 180)), pdf::border));
}

TEST_F(AnalyticsChart, AnEmployeeNotAvailableGetsBareRingsAndDashes) {
  pdf::drawAnalyticsChart(page_.context(), fonts_, pageOf({employee("سارة", 17, 2, 1, 20, false)}), kWidth, kTop,
                          kMargin);
  page_.keepSample("analytics-ring-unavailable");
  const auto raster = page_.raster(4);
  const double pi = std::acos(-1.0);
  for (int series = 0; series < 3; ++series) {
    for (const double along : {20.0, 180.0, 300.0}) {
      EXPECT_TRUE(near(raster.at(g_.onRing(series, -pi / 2 + along * pi / 180)), pdf::border)) << series;
    }
    EXPECT_NE(textIn(g_.valueBox(series)).find("—"), std::string::npos);
    // "0 ÷ 0 = —" set right to left: read by position, from the left, it is "— = 0 ÷ 0".
    EXPECT_EQ(withoutSpaces(textIn(g_.totalsBox(series))), "—=0÷0") << textIn(g_.totalsBox(series));
  }
}

// Lines run from the first employee at the right to the last at the left; an employee who is not available
// breaks every line and is marked above the name.
TEST_F(AnalyticsChart, LinesBreakAtAnEmployeeNotAvailable) {
  const std::vector<json> bars = {employee("الأول", 10, 0, 0, 20), employee("الثاني", 10, 0, 0, 20, false),
                                  employee("الثالث", 10, 0, 0, 20), employee("الرابع", 20, 0, 0, 20)};
  pdf::drawAnalyticsChart(page_.context(), fonts_, pageOf(bars), kWidth, kTop, kMargin);
  page_.keepSample("analytics-lines-gap");
  const auto raster = page_.raster(4);
  const std::size_t n = 4;
  // Scale maximum: 20 → axis labels 0, 5, 10, 15, 20; attendance at 10 sits at half height.
  const double half = g_.y(0.5);
  // No attendance line between the first and the third employee (the second breaks it) ...
  EXPECT_FALSE(near(raster.at({(g_.x(0, n) + g_.x(1, n)) / 2, half}), pdf::green, 40));
  EXPECT_FALSE(near(raster.at({(g_.x(1, n) + g_.x(2, n)) / 2, half}), pdf::green, 40));
  // ... but between the third and the fourth (10 → 20).
  EXPECT_TRUE(near(raster.at({(g_.x(2, n) + g_.x(3, n)) / 2, g_.y(0.75)}), pdf::green));
  // Points are white circles ringed in the series colour.
  EXPECT_TRUE(near(raster.at({g_.x(0, n), half}), pdf::white, 3));
  EXPECT_TRUE(near(raster.at({g_.x(0, n) + 3.6, half}), pdf::green));
  // Absence and permission lie on the floor of the plot, broken the same way.
  EXPECT_FALSE(near(raster.at({(g_.x(0, n) + g_.x(1, n)) / 2, g_.bottom}), pdf::red, 40));
  const double labelWidth = std::min((g_.right - g_.left) / 4, 92.0);
  EXPECT_NE(textIn({g_.x(1, n) - labelWidth / 2, g_.bottom + 10, labelWidth, 17}).find("غير متاح"), std::string::npos);
  EXPECT_NE(textIn({g_.x(0, n) - labelWidth / 2, g_.bottom - 23, labelWidth, 19}).find("الأول"), std::string::npos);
  EXPECT_NE(textIn({g_.x(3, n) - labelWidth / 2, g_.bottom - 23, labelWidth, 19}).find("الرابع"), std::string::npos);
  // The axis labels at the left.
  for (int k = 0; k <= 4; ++k) {
    const double gy = g_.bottom + g_.height * k * 0.25;
    EXPECT_NE(textIn({kMargin + 3, gy - 5, 34, 12}).find(std::to_string(5 * k)), std::string::npos) << k;
  }
}

// Every name under the plot stays inside the panel's frame, whatever the page's width and however few
// employees share the plot: the first point stands 20 pt inside the frame and the last 42 pt, closer than
// half a share of a wide plot (11 on a landscape page: 67.3 pt a share; 2: 92 pt). Long names fill their
// boxes to the edges where they are clipped, so a box that reached past the frame would put ink on its
// line and beyond. Read back from the pixels: the names' ink (darker than the frame line, which is not
// counted) stays within the frame line's inner edges, and every name keeps ink under its own point.
TEST_F(AnalyticsChart, NamesUnderThePlotStayInsideThePanelFrame) {
  struct Case {
    std::string name;
    bool landscape;
    std::size_t employees;
    bool companion;
  };
  const std::vector<Case> cases = {
      {"comparison of 11, landscape", true, 11, false},
      {"12, landscape", true, 12, false},
      {"11, portrait", false, 11, false},
      {"2, portrait", false, 2, false},
      {"2 beside a companion table, landscape", true, 2, true},
      {"6 beside a companion table, portrait", false, 6, true},
  };
  const std::string longName = "عبدالرحمن بن عبدالعزيز بن سليمان العتيبي";
  constexpr double kHalfLine = 0.65 / 2;
  for (const Case& c : cases) {
    std::vector<json> bars;
    json extra = json::object();
    if (c.companion) extra = {{"headers", {"الاسم", "الحضور"}}, {"rows", json::array()}};
    for (std::size_t j = 0; j < c.employees; ++j) {
      bars.push_back(employee(longName, 10 + static_cast<double>(j), 1, 0, 20));
      if (c.companion) extra["rows"].push_back({"موظف", "10"});
    }
    const double width = c.landscape ? 841.89 : kWidth;
    const double height = c.landscape ? kWidth : 841.89;
    test_support::OnePagePdf sheet("page.pdf", width, height);
    pdf::drawAnalyticsChart(sheet.context(), fonts_, pageOf(bars, "count", extra), width, height - 144, kMargin);
    if (c.landscape && c.employees == 11) sheet.keepSample("analytics-names-in-frame");
    const auto raster = sheet.raster(4);

    const double cw = width - 2 * kMargin;
    const double chartWidth = c.companion ? cw * 0.46 : cw;
    const double frameLeft = kMargin;
    const double frameRight = kMargin + chartWidth;
    const double bottom = (c.companion ? 168 : 136) + 47;
    const double right = frameRight - 20;
    const double pw = right - (kMargin + 42);
    // The names' row, below the points on the floor of the plot and above the totals line; across the
    // margin and the chart up to the gap before a companion table.
    const Rect row{0, bottom - 22, frameRight + 10, 15};
    const auto ink = raster.inkedBounds(row, 180);
    ASSERT_TRUE(ink) << c.name;
    EXPECT_GE(ink->minX(), frameLeft + kHalfLine) << c.name;
    EXPECT_LE(ink->maxX(), frameRight - kHalfLine) << c.name;
    for (std::size_t j = 0; j < c.employees; ++j) {
      const double x = right - pw * static_cast<double>(j) / static_cast<double>(c.employees - 1);
      EXPECT_GT(raster.countDarkerThan({x - 6, row.y, 12, row.height}, 180), 0) << c.name << " name " << j;
    }
  }
}

// A name longer than its place under the chart reads from its start and ends with "…", set at 6.5 pt or
// more, never clipped at either end into another name: the first and the last name of a comparison, whose
// places the frame cuts, those between them, and the one name under the rings, beside a companion table and
// across the landscape page. A name that fits stays whole.
TEST_F(AnalyticsChart, ALongNameUnderTheChartReadsFromItsStartAndEndsWithAnEllipsis) {
  const std::string plain = "عبدالرحمن بن عبدالعزيز بن سليمان آل عبداللطيف القحطاني";
  const std::string vowelled = "مُحَمَّدُ بْنُ عَبْدِ الرَّحْمَنِ بْنِ سُلَيْمَانَ آلِ عَبْدِ اللَّطِيفِ الْقَحْطَانِيُّ";
  const std::string shortName = "سارة علي";
  struct Case {
    std::string name;
    std::vector<std::string> names;
    bool companion;
  };
  const auto people = [&](std::size_t n) {
    std::vector<std::string> names;
    for (std::size_t j = 0; j < n; ++j) names.push_back(j % 2 == 0 ? plain : vowelled);
    return names;
  };
  const std::vector<Case> cases = {
      {"2 beside a companion table", people(2), true},
      {"6 beside a companion table", people(6), true},
      {"7 across the page", people(7), false},
      {"12 across the page", people(12), false},
      {"a short name among long ones", {plain, shortName, vowelled}, true},
      {"one person's rings", {vowelled}, true},
      {"one person's rings, a name of three", {plain + " " + vowelled + " " + plain}, true},
  };
  constexpr double kWide = 841.89, kHigh = 595.28;
  for (const Case& c : cases) {
    std::vector<json> bars;
    json extra = {{"headers", {"الاسم", "الحضور"}}, {"rows", json::array()}};
    for (std::size_t j = 0; j < c.names.size(); ++j) {
      bars.push_back(employee(c.names[j], 10, 1, 0, 20));
      if (c.companion) extra["rows"].push_back({"موظف", "10"});
    }
    if (!c.companion) extra = json::object();
    test_support::OnePagePdf sheet("page.pdf", kWide, kHigh);
    pdf::drawAnalyticsChart(sheet.context(), fonts_, pageOf(bars, "count", extra), kWide, kHigh - 144, kMargin);
    if (c.names.size() == 6) sheet.keepSample("analytics-long-names");
    const auto reader = sheet.reader();
    const auto words = reader.words(0);

    const double chartWidth = (kWide - 2 * kMargin) * (c.companion ? 0.46 : 1);
    const double left = kMargin + 42, right = kMargin + chartWidth - 20, bottom = (c.companion ? 168 : 136) + 47;
    const double n = static_cast<double>(c.names.size());
    const double share = std::min((right - left) / n, 92.0);
    for (std::size_t j = 0; j < c.names.size(); ++j) {
      Rect box{left, bottom - 23, right - left, 18};
      if (c.names.size() > 1) {
        const double x = right - (right - left) * static_cast<double>(j) / (n - 1);
        const double boxLeft = std::max(x - share / 2, kMargin + 2);
        box = {boxLeft, bottom - 23, std::min(x + share / 2, kMargin + chartWidth - 2) - boxLeft, 19};
      }
      const std::string label = c.name + ", name " + std::to_string(j);
      const std::string whole = withoutSpaces(c.names[j]);
      std::string read = test_support::withoutSpacesOrMarks(reader.textIn(0, box));
      const bool cut = read.find("…") != std::string::npos;
      if (cut) read.erase(read.find("…"), std::string("…").size());
      if (!cut) {
        EXPECT_EQ(read, whole) << label;
      } else {
        // The name's own start, its first word at least.
        EXPECT_TRUE(whole.starts_with(read)) << label << ": " << read;
        EXPECT_GE(read.size(), c.names[j].find(' ')) << label << ": " << read;
      }
      if (c.names[j] == shortName) EXPECT_FALSE(cut) << label;
      double smallest = std::numeric_limits<double>::infinity();
      for (const auto& word : words) {
        const bool inBox = word.box.midX() > box.minX() && word.box.midX() < box.maxX() &&
                           word.box.midY() > box.minY() && word.box.midY() < box.maxY();
        if (inBox) smallest = std::min(smallest, word.fontSize);
      }
      EXPECT_GE(smallest, 6.5 - 0.01) << label;
    }
  }
}

// The thickness of a line's stroke: 3.5 between two employees, 2.4 among more.
TEST_F(AnalyticsChart, LineWidthDependsOnTheNumberOfEmployees) {
  const auto thickness = [&](std::size_t n) {
    std::vector<json> bars;
    for (std::size_t j = 0; j < n; ++j) bars.push_back(employee("م" + std::to_string(j), 10, 0, 0, 20));
    test_support::OnePagePdf sheet;
    pdf::drawAnalyticsChart(sheet.context(), fonts_, pageOf(bars), kWidth, kTop, kMargin);
    const auto raster = sheet.raster(10);
    const double x = (g_.x(0, n) + g_.x(1, n)) / 2;
    // Every employee at the scale maximum: the line runs along the top of the plot.
    const auto ink = raster.inkedBounds({x - 0.2, g_.y(1) - 6, 0.4, 12}, 200);
    return ink ? ink->height : 0.0;
  };
  EXPECT_NEAR(thickness(2), 3.5, 0.25);
  EXPECT_NEAR(thickness(3), 2.4, 0.25);
}

// Counts of days are marked with whole numbers only, evenly from 0 to the top of the scale, which is always
// marked: a step of 1, 2 or 5 times a power of ten, the finest that keeps to six steps. Percentages keep
// their quarters.
TEST_F(AnalyticsChart, ACountAxisIsMarkedWithWholeNumbersUpToItsTop) {
  struct Case {
    std::vector<json> bars;
    std::string unit;
    std::vector<std::string> labels;  // bottom to top, evenly spaced over the plot
  };
  const auto two = [](double a, double b) {
    return std::vector<json>{employee("أ", a, 0, 0, 40), employee("ب", b, 0, 0, 40)};
  };
  const std::vector<Case> cases = {
      {two(3, 1), "count", {"0", "1", "2", "3", "4", "5"}},
      {two(38, 12), "count", {"0", "10", "20", "30", "40"}},
      {two(20, 3), "count", {"0", "5", "10", "15", "20"}},
      {two(12, 3), "count", {"0", "5", "10", "15"}},
      {two(9, 3), "count", {"0", "2", "4", "6", "8", "10"}},
      {two(33, 3), "count", {"0", "10", "20", "30", "40"}},
      {two(250, 3), "count", {"0", "50", "100", "150", "200", "250"}},
      {{employee("أ", 300, 2, 0, 40, false), employee("ب", 0, 0, 0, 0, false)},
       "count",
       {"0", "1", "2", "3", "4", "5"}},
      {two(3, 1), "rate", {"0%", "25%", "50%", "75%", "100%"}},
  };
  for (const Case& c : cases) {
    test_support::OnePagePdf sheet;
    pdf::drawAnalyticsChart(sheet.context(), fonts_, pageOf(c.bars, c.unit), kWidth, kTop, kMargin);
    const auto reader = sheet.reader();
    const double steps = static_cast<double>(c.labels.size() - 1);
    std::string column;
    for (std::size_t k = 0; k < c.labels.size(); ++k) {
      const double gy = g_.y(static_cast<double>(k) / steps);
      EXPECT_EQ(withoutSpaces(reader.textIn(0, {kMargin + 3, gy - 5, 34, 12})), c.labels[k])
          << json(c.bars).dump() << " " << c.unit << " k=" << k;
    }
    // No other number is written down the axis: no fraction, no further mark (its digits compared one by
    // one, in whatever order the lines are read; the last name's "غير متاح" may reach into the column).
    std::string expected;
    for (const std::string& label : c.labels) expected += label;
    std::string found = withoutSpaces(reader.textIn(0, {kMargin + 3, g_.bottom - 6, 34, g_.height + 12}));
    std::erase_if(found, [](char ch) { return static_cast<unsigned char>(ch) >= 0x80; });
    std::sort(expected.begin(), expected.end());
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, expected) << json(c.bars).dump() << " " << c.unit;
  }
}

// A table of at most six rows stands beside a narrower chart; the card row is lower then. Seven rows: no
// table, the chart takes the whole width.
TEST_F(AnalyticsChart, ACompanionTableOfUpToSixRowsStandsRightOfTheChart) {
  const auto companionPage = [](int rows) {
    json extra = {{"headers", {"الاسم", "الحضور"}},
                  {"rows", json::array()},
                  {"badges", json::array({{{"title", "الموظفون"}, {"value", "2"}, {"tone", "green"}},
                                          {{"title", "الحضور"}, {"value", "85%"}}})}};
    for (int i = 0; i < rows; ++i) extra["rows"].push_back({"صف", std::to_string(11 * (i + 1))});
    return pageOf({employee("أ", 17, 2, 1, 20), employee("ب", 12, 4, 2, 20)}, "count", extra);
  };
  const double cw = kWidth - 2 * kMargin;
  {
    test_support::OnePagePdf sheet;
    pdf::drawAnalyticsChart(sheet.context(), fonts_, companionPage(6), kWidth, kTop, kMargin);
    sheet.keepSample("analytics-companion");
    const auto reader = sheet.reader();
    const double chartWidth = cw * 0.46;
    const double panelTop = kTop - 54 - 12;
    const Rect table{kMargin + chartWidth + 12, 101, cw - chartWidth - 12, panelTop - 2 - 101};
    EXPECT_NE(reader.textIn(0, table).find("صف"), std::string::npos) << reader.textIn(0, table);
    EXPECT_NE(reader.textIn(0, table).find("66"), std::string::npos) << reader.textIn(0, table);
    EXPECT_EQ(reader.textIn(0, {kMargin, 101, chartWidth, panelTop - 101}).find("صف"), std::string::npos);
    // Legend at the top of the narrower panel.
    EXPECT_NE(reader.textIn(0, {kMargin + chartWidth * 2 / 3, panelTop - 30, chartWidth / 3, 17}).find("الحضور"),
              std::string::npos);
    // The panel's right edge stands where the narrower chart ends; the panel bottom at 168.
    const auto raster = sheet.raster(4);
    EXPECT_TRUE(near(raster.at({kMargin + chartWidth, 300}), pdf::border, 30));
    EXPECT_TRUE(near(raster.at({kMargin + 100, 168}), pdf::border, 30));
  }
  {
    test_support::OnePagePdf sheet;
    pdf::drawAnalyticsChart(sheet.context(), fonts_, companionPage(7), kWidth, kTop, kMargin);
    sheet.keepSample("analytics-seven-rows");
    const auto reader = sheet.reader();
    EXPECT_EQ(reader.pageText(0).find("صف"), std::string::npos);
    const double panelTop = kTop - 61 - 18;
    EXPECT_NE(reader.textIn(0, {kMargin + cw * 2 / 3, panelTop - 30, cw / 3, 17}).find("الحضور"), std::string::npos);
    const auto raster = sheet.raster(4);
    EXPECT_TRUE(near(raster.at({kMargin + 100, 136}), pdf::border, 30));
    EXPECT_TRUE(near(raster.at({kMargin + cw, 300}), pdf::border, 30));
  }
}

TEST_F(AnalyticsChart, APanelKeepsItsLeastHeightAboveALowLimit) {
  // A body top only 100 pt above the panel bottom: the panel is still 125 high and reaches above it.
  pdf::drawAnalyticsChart(page_.context(), fonts_, pageOf({employee("أ", 1, 0, 0, 2)}), kWidth, 136 + 18 + 100,
                          kMargin);
  const auto raster = page_.raster(4);
  EXPECT_TRUE(near(raster.at({kMargin + 200, 136 + 125}), pdf::border, 30));
}

TEST_F(AnalyticsChart, ErrorsOfTheCompanionTablePassOnUnchanged) {
  json extra = {{"headers", {"الاسم", "الحضور"}}, {"rows", json::array()}};
  extra["rows"].push_back({std::string(400, 'W'), "17"});  // one word no column can hold
  const test_support::StreamRenderLines lines;
  testing::internal::CaptureStderr();
  try {
    pdf::drawAnalyticsChart(page_.context(), fonts_, pageOf({employee("أ", 1, 0, 0, 2)}, "count", extra), kWidth, kTop,
                            kMargin);
    ADD_FAILURE() << "drawn";
  } catch (const NativePDFError& error) {
    EXPECT_EQ(error.kind(), NativePDFError::Case::unreadableTableText);
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "PDF_TABLE_CELL_FAILED row=1 column=1 header=false\n");
}

}  // namespace
}  // namespace quorvel::report
