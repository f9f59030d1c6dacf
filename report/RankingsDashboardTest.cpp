// The rankings dashboard and its column widths, drawn into real one-page PDFs and read back with poppler:
// panel places, captions per tone, rows, bars, empty states, the size pairs, refusals and status lines.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <numeric>
#include <set>

#include "platform/Process.h"
#include "platform/TextLine.h"
#include "report/Color.h"
#include "report/NativePDFError.h"
#include "report/RankingsDashboard.h"
#include "report/RendererTestSupport.h"
#include "report/Report.h"
#include "report/ReportFonts.h"
#include "report/ReportPalette.h"

namespace quorvel::report {
namespace {

namespace pdf = NativeReportPDF;
using nlohmann::json;
using platform::PageRaster;
using platform::Rect;

constexpr double kWidth = 595.28;  // the portrait page the composer hands the dashboard
constexpr double kTop = 841.89 - 144;
constexpr double kMargin = 20;
const std::string kWidthsField = "المفاضلة: مساحة الاسم والمسمى";

json bar(std::string name, std::string job = "معلمة", std::string quantity = "3", double ratio = 50,
         bool qualified = false) {
  return {{"name", std::move(name)},         {"job", std::move(job)}, {"period", "22"},
          {"quantity", std::move(quantity)}, {"percent", "12%"},      {"ratio", ratio},
          {"qualified", qualified}};
}

// Lists are taken as vectors: a braced list of one JSON value would otherwise copy that value instead of
// making a list of it.
json group(std::string title, std::string tone, std::vector<json> bars = {}) {
  return {{"title", std::move(title)},     {"detail", "خلال الفترة"},        {"tone", std::move(tone)}, {"total", "12"},
          {"bars", json(std::move(bars))}, {"emptyMessage", "لم تسجل حالات"}};
}

ReportPage pageOf(std::vector<json> groups, std::vector<json> graphs = {}) {
  return ReportPage(json{{"groups", json(std::move(groups))}, {"graphs", json(std::move(graphs))}});
}

std::vector<ReportBar> barsOf(const std::vector<json>& list) {
  std::vector<ReportBar> bars;
  for (const json& item : list) bars.emplace_back(item);
  return bars;
}

double required(pdf::ReportFonts& fonts, const std::string& text, double size, bool medium = false) {
  const auto line = platform::TextLine::layout(text, fonts.cardFont(size, medium), platform::BaseDirection::natural);
  return std::max(line.width(), line.inkBox() ? line.inkBox()->width : 0.0) + 7.5;
}

// Text read back without white space and without the directional marks poppler wraps around runs.
std::string plain(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == ' ' || byte == '\n' || byte == '\f') continue;
    // U+200E, U+200F, U+202A ... U+202E are E2 80 8E/8F and E2 80 AA ... AE.
    if (byte == 0xE2 && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0x80) {
      const auto last = static_cast<unsigned char>(text[i + 2]);
      if (last == 0x8E || last == 0x8F || (last >= 0xAA && last <= 0xAE)) {
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

bool near(const PageRaster::Pixel& pixel, const Color& color, int tolerance = 10) {
  return std::abs(pixel.red - static_cast<int>(std::lround(color.red * 255))) <= tolerance &&
         std::abs(pixel.green - static_cast<int>(std::lround(color.green * 255))) <= tolerance &&
         std::abs(pixel.blue - static_cast<int>(std::lround(color.blue * 255))) <= tolerance;
}

// The places of the panels for a page width, body top and margin.
struct Layout {
  double top = kTop;
  double width = kWidth;
  double W = (width - 2 * kMargin - 9) / 2;
  double H = std::min(173.0, (top - 99 - 9) / 2);
  double R = (H - 58) / 8;
  Layout() = default;
  Layout(double w, double t) : top(t), width(w) {}
  Rect panel(int k) const {
    const double r = k / 2;
    return {k % 2 == 0 ? kMargin + W + 9 : kMargin, top - (r + 1) * H - r * 9, W, H};
  }
  Rect title(int k) const { return {panel(k).minX() + 94, panel(k).maxY() - 14, W - 152, 12}; }
  double rowBottom(int k, int j) const { return panel(k).maxY() - 46 - (j + 1) * R; }
};

template <typename Call>
NativePDFError failure(Call&& call) {
  try {
    call();
  } catch (const NativePDFError& error) {
    return error;
  }
  ADD_FAILURE() << "no failure";
  return NativePDFError::invalidOutput();
}

class RankingsDashboard : public ::testing::Test {
 protected:
  NativeReportPDF::ReportFonts fonts_ = test_support::shippedFonts();
  test_support::OnePagePdf page_;
};

// ---- Column widths -------------------------------------------------------------------------------------

TEST_F(RankingsDashboard, WidthsOfAGroupWithoutBars) {
  using W = std::vector<double>;
  EXPECT_EQ(pdf::rankingIdentityWidths(fonts_, {}, 400, 7.25, 6.5), (W{38, 46, 38, 128, 130, 20}));
  EXPECT_EQ(pdf::rankingIdentityWidths(fonts_, {}, 200, 7.25, 6.5), (W{38, 46, 38, 0, 58, 20}));
  EXPECT_EQ(pdf::rankingIdentityWidths(fonts_, {}, 142, 7.25, 6.5), (W{38, 46, 38, 0, 0, 20}));
  const auto error = failure([&] { pdf::rankingIdentityWidths(fonts_, {}, 141.9, 7.25, 6.5); });
  EXPECT_EQ(error.kind(), NativePDFError::Case::cardTextOverflow);
  EXPECT_EQ(error.field(), kWidthsField);
}

TEST_F(RankingsDashboard, WidthsFollowTheTextsAndFillTheTable) {
  const double width = (kWidth - 2 * kMargin - 9) / 2 - 16;
  const std::string longJob = "معلمة رياضيات";
  const std::string longQuantity = "12 يومًا و5 ساعات";
  const std::string longPeriod = "من 01/09 إلى 30/09";
  json withPeriod = bar("ليلى");
  withPeriod["period"] = longPeriod;
  auto all = barsOf({bar("سارة", longJob, longQuantity), withPeriod});
  const auto widths = pdf::rankingIdentityWidths(fonts_, all, width, 7.25, 6.5);
  ASSERT_EQ(widths.size(), 6u);
  EXPECT_NEAR(std::accumulate(widths.begin(), widths.end(), 0.0), width, 1e-9);
  EXPECT_EQ(widths[0], 38);
  EXPECT_NEAR(widths[1], required(fonts_, longQuantity, 7.25, true), 1e-9);
  EXPECT_NEAR(widths[2], required(fonts_, longPeriod, 6), 1e-9);
  EXPECT_GE(widths[3], required(fonts_, longJob, 6.5) - 1e-9);
  EXPECT_NEAR(widths[4], width - 38 - widths[1] - widths[2] - 20 - widths[3], 1e-9);
  EXPECT_EQ(widths[5], 20);
  for (const double w : widths) EXPECT_GT(w, 0);

  // Qualified bars never measure their quantity.
  auto qualified = barsOf({bar("سارة", "معلمة", longQuantity + longQuantity, 0, true)});
  EXPECT_EQ(pdf::rankingIdentityWidths(fonts_, qualified, width, 7.25, 6.5)[1], 46);
  // With rows the table shows its captions, which do not shrink: short or empty names and jobs still get
  // the width of "الاسم" and "المسمى" at 6.25 pt medium (+ 7.5).
  json blank = {{"name", ""}, {"job", ""}, {"period", ""}, {"quantity", ""}};
  const double nameCaption = required(fonts_, "الاسم", 6.25, true);
  const double jobCaption = required(fonts_, "المسمى", 6.25, true);
  ASSERT_GT(jobCaption, required(fonts_, "معلم", 6.5));
  const auto blankWidths =
      pdf::rankingIdentityWidths(fonts_, barsOf({blank}), 142 + nameCaption + jobCaption, 7.25, 6.5);
  EXPECT_NEAR(blankWidths[3], jobCaption, 1e-9);
  EXPECT_NEAR(blankWidths[4], nameCaption, 1e-9);
  EXPECT_THROW(pdf::rankingIdentityWidths(fonts_, barsOf({blank}), 142 + nameCaption + jobCaption - 0.1, 7.25, 6.5),
               NativePDFError);
  // A short job keeps a column wide enough for its caption, so the caption fits at its size.
  const double panelTable = (kWidth - 2 * kMargin - 9) / 2 - 16;
  const auto shortJob = pdf::rankingIdentityWidths(fonts_, barsOf({bar("سارة", "معلم")}), panelTable, 7.25, 6.5);
  EXPECT_NEAR(shortJob[3], jobCaption, 1e-9);
  EXPECT_NEAR(shortJob[4], panelTable - 142 - jobCaption, 1e-9);  // below 130: all that is left
  // A wide table: the name column stops at 130 and the job column takes the rest.
  const auto wide = pdf::rankingIdentityWidths(fonts_, barsOf({bar("سارة", "معلم")}), 400, 7.25, 6.5);
  EXPECT_EQ(wide[4], 130);
  EXPECT_NEAR(wide[3], 400 - 142 - 130, 1e-9);
}

TEST_F(RankingsDashboard, ANameWiderThan130GetsItsFullWidthAndTheJobTheRest) {
  const std::string name = "عبدالرحمن بن عبدالعزيز بن محمد آل عبدالكريم الشمري";
  const double width = 400;
  const double need = required(fonts_, name, 7.25);
  ASSERT_GT(need, 130);
  const auto widths = pdf::rankingIdentityWidths(fonts_, barsOf({bar(name, "معلم")}), width, 7.25, 6.5);
  EXPECT_NEAR(widths[4], need, 1e-9);
  EXPECT_NEAR(widths[3], width - 38 - 46 - 38 - 20 - need, 1e-9);
  EXPECT_GE(widths[3], required(fonts_, "معلم", 6.5) - 1e-9);
}

// ---- Panels -----------------------------------------------------------------------------------------

// The first group at the top right, the second top left, the third bottom right, the fourth bottom left;
// a place without a group stays empty.
TEST_F(RankingsDashboard, PanelsFillTheGridFromTheTopRight) {
  const std::vector<std::string> titles = {"الحضور المبكر", "قائمة الغياب", "الاستئذان الأكثر", "التأخير الصباحي"};
  const Layout layout;
  for (int count = 1; count <= 4; ++count) {
    std::vector<json> groups;
    const std::vector<std::string> tones = {"green", "red", "gold", "purple"};
    for (int k = 0; k < count; ++k) groups.push_back(group(titles[k], tones[k], {bar("سارة"), bar("منى")}));
    test_support::OnePagePdf sheet;
    pdf::drawDashboard(sheet.context(), fonts_, pageOf(groups), kWidth, kTop, kMargin);
    if (count == 4) sheet.keepSample("rankings-four-portrait");
    if (count == 3) sheet.keepSample("rankings-three");
    const auto reader = sheet.reader();
    for (int k = 0; k < count; ++k) {
      EXPECT_NE(reader.textIn(0, layout.title(k)).find(titles[k]), std::string::npos)
          << count << " " << k << ": " << reader.textIn(0, layout.title(k));
    }
    const auto raster = sheet.raster(2);
    for (int k = count; k < 4; ++k) EXPECT_EQ(raster.countInked(layout.panel(k)), 0) << count << " " << k;
    for (int k = 0; k < count; ++k) {
      // The panel's fill in its tone, inside the table area away from texts and lines.
      const Rect p = layout.panel(k);
      EXPECT_TRUE(near(raster.at({p.minX() + 3, p.minY() + 40}), pdf::toneFill(tones[k]))) << k;
    }
  }
}

// Portrait pages get panels 173 high; a landscape page (top 451.28) 171.64 with rows of 14.205; a top of
// 448 the least height of 170; any lower top is refused before anything is drawn.
TEST_F(RankingsDashboard, PanelHeightsAndRowHeightsFollowTheBodyTop) {
  // The heights depend on the top alone; the landscape top is tried on the portrait test page.
  for (const auto& [width, top, H] :
       {std::tuple{595.28, 697.89, 173.0}, std::tuple{595.28, 451.28, 171.64}, std::tuple{595.28, 448.0, 170.0}}) {
    const Layout layout(width, top);
    ASSERT_NEAR(layout.H, H, 1e-9);
    std::vector<json> bars;
    for (int j = 0; j < 8; ++j) bars.push_back(bar("موظفة " + std::to_string(j + 1)));
    test_support::OnePagePdf sheet;
    pdf::drawDashboard(sheet.context(), fonts_, pageOf({group("أ", "red", bars), group("ب", "gold", bars)}), width, top,
                       kMargin);
    const auto reader = sheet.reader();
    const Rect p = layout.panel(0);
    // The number badge of every row in its row: right edge, row height R.
    for (int j = 0; j < 8; ++j) {
      const Rect badge{p.maxX() - 28 + 2, layout.rowBottom(0, j) + (layout.R - 11) / 2, 16, 11};
      EXPECT_NE(reader.textIn(0, badge).find(std::to_string(j + 1)), std::string::npos) << top << " row " << j;
    }
    // The eighth row ends on the legend strip's line.
    EXPECT_NEAR(layout.rowBottom(0, 7), p.minY() + 12, 1e-9);
  }
  const auto error = failure(
      [&] { pdf::drawDashboard(page_.context(), fonts_, pageOf({group("أ", "red")}), kWidth, 447.99, kMargin); });
  EXPECT_EQ(error.kind(), NativePDFError::Case::invalidDocument);
  std::vector<json> five;
  for (int k = 0; k < 5; ++k) five.push_back(group("أ", "red"));
  EXPECT_EQ(failure([&] { pdf::drawDashboard(page_.context(), fonts_, pageOf(five), kWidth, kTop, kMargin); }).kind(),
            NativePDFError::Case::invalidDocument);
  EXPECT_EQ(page_.raster(1).countInked({0, 0, kWidth, 841.89}), 0);
}

TEST_F(RankingsDashboard, CaptionsUnitsAndLegendsFollowTheTone) {
  const Layout layout;
  const std::vector<json> groups = {group("أ", "green", {bar("سارة")}), group("ب", "purple", {bar("منى")}),
                                    group("ج", "gold", {bar("هند")}), group("د", "teal", {bar("ريم")})};
  pdf::drawDashboard(page_.context(), fonts_, pageOf(groups), kWidth, kTop, kMargin);
  page_.keepSample("rankings-tones");
  const auto reader = page_.reader();
  const auto strip = [&](int k) {
    const Rect p = layout.panel(k);
    return reader.textIn(0, {p.minX(), p.maxY() - 46, p.width, 18});
  };
  const auto legend = [&](int k) {
    const Rect p = layout.panel(k);
    return reader.textIn(0, {p.minX(), p.minY(), p.width, 12});
  };
  // Green: "الحالة" once across ratio and quantity, no "النسبة", its own legend.
  EXPECT_NE(strip(0).find("الحالة"), std::string::npos) << strip(0);
  EXPECT_EQ(strip(0).find("النسبة"), std::string::npos);
  EXPECT_EQ(strip(0).find("%"), std::string::npos);
  EXPECT_NE(legend(0).find("المعيار"), std::string::npos) << legend(0);
  // Purple: "التأخير" over "س / د"; every other tone's quantity unit is "يوم", every ratio's "%".
  EXPECT_NE(strip(1).find("التأخير"), std::string::npos) << strip(1);
  EXPECT_NE(plain(strip(1)).find("س/د"), std::string::npos) << strip(1);
  EXPECT_NE(strip(1).find("النسبة"), std::string::npos);
  EXPECT_NE(strip(1).find("%"), std::string::npos);
  EXPECT_NE(strip(2).find("استئذان"), std::string::npos) << strip(2);
  EXPECT_NE(strip(2).find("يوم"), std::string::npos);
  EXPECT_NE(strip(3).find("التأخير"), std::string::npos) << strip(3);
  EXPECT_NE(strip(3).find("يوم"), std::string::npos);
  for (int k = 1; k < 4; ++k) EXPECT_NE(legend(k).find("مقارنة"), std::string::npos) << legend(k);
  for (int k = 0; k < 4; ++k) {
    for (const char* caption : {"الاسم", "المسمى", "العمل"}) {
      EXPECT_NE(strip(k).find(caption), std::string::npos) << k << caption;
    }
  }
  // The ratio/quantity column line: absent in the green panel, present in the others.
  const auto raster = page_.raster(10);
  const auto widths = pdf::rankingIdentityWidths(fonts_, barsOf({bar("سارة")}), layout.W - 16, 7.25, 6.5);
  for (int k : {0, 1}) {
    const Rect p = layout.panel(k);
    const double e1 = p.minX() + 8 + widths[0];
    const double y = layout.rowBottom(k, 0) + 1;  // low in the first row, under the texts
    const Color lineColor = pdf::toneStroke(k == 0 ? "green" : "purple");
    EXPECT_EQ(near(raster.at({e1, y}), lineColor, 14), k != 0) << k;
  }
}

TEST_F(RankingsDashboard, QualifiedRowsAndRatioBars) {
  const Layout layout;
  std::vector<json> bars = {bar("سارة", "معلمة", "3", 100), bar("منى", "معلمة", "3", 0), bar("هند", "معلمة", "3", 50),
                            bar("ريم", "معلمة", "9", 80, true)};
  for (json& b : bars) b["percent"] = "";  // a blank percent: the block is 6.25 + 3 high
  pdf::drawDashboard(page_.context(), fonts_, pageOf({group("أ", "red", bars)}), kWidth, kTop, kMargin);
  page_.keepSample("rankings-bars");
  const auto widths = pdf::rankingIdentityWidths(fonts_, barsOf(bars), layout.W - 16, 7.25, 6.5);
  const Rect p = layout.panel(0);
  const double e0 = p.minX() + 8, w0 = widths[0];
  const auto raster = page_.raster(10);
  const auto barY = [&](int j) { return layout.rowBottom(0, j) + (layout.R - 9.25) / 2 + 0.9; };
  const auto at = [&](int j, double share) { return raster.at({e0 + 5 + (w0 - 10) * share, barY(j)}); };
  EXPECT_TRUE(near(at(0, 0.95), pdf::red, 20));
  EXPECT_TRUE(near(at(1, 0.05), pdf::toneStroke("red"), 14));
  EXPECT_TRUE(near(at(1, 0.5), pdf::toneStroke("red"), 14));
  EXPECT_TRUE(near(at(2, 0.25), pdf::red, 20));
  EXPECT_TRUE(near(at(2, 0.75), pdf::toneStroke("red"), 14));
  // The qualified row: the word across ratio and quantity, no quantity, no bar.
  const auto reader = page_.reader();
  const Rect qualified{e0, layout.rowBottom(0, 3), widths[0] + widths[1], layout.R};
  EXPECT_NE(reader.textIn(0, qualified).find("مستوفية"), std::string::npos) << reader.textIn(0, qualified);
  EXPECT_EQ(reader.textIn(0, qualified).find("9"), std::string::npos);
  EXPECT_FALSE(near(at(3, 0.3), pdf::red, 40));
  // Fewer than eight rows: a line closes the last row; nothing below it but the panel's fill.
  const double yb = layout.rowBottom(0, 3);
  const double x = p.minX() + 4;  // left of the table, away from the column lines
  EXPECT_TRUE(near(raster.at({x, yb}), pdf::toneStroke("red"), 14));
  EXPECT_TRUE(near(raster.at({x, yb - layout.R / 2}), pdf::toneFill("red"), 6));
}

TEST_F(RankingsDashboard, AGroupWithoutBarsShowsItsEmptyState) {
  const Layout layout;
  pdf::drawDashboard(page_.context(), fonts_, pageOf({group("أ", "gold"), group("ب", "green")}), kWidth, kTop, kMargin);
  page_.keepSample("rankings-empty");
  const auto reader = page_.reader();
  for (int k : {0, 1}) {
    const Rect p = layout.panel(k);
    const std::string body = reader.textIn(0, {p.minX(), p.minY() + 12, p.width, p.height - 28 - 12});
    EXPECT_NE(body.find("نتيجة المفاضلة"), std::string::npos) << body;
    EXPECT_NE(body.find("لم تسجل حالات"), std::string::npos) << body;
    EXPECT_EQ(body.find("الاسم"), std::string::npos);
    EXPECT_NE(body.find(k == 0 ? "لا توجد حالات مسجلة" : "مستوفية"), std::string::npos) << body;
  }
  // The clipboard's rounded square in the stroke colour, centred on the table area; no column lines.
  const auto raster = page_.raster(4);
  const Rect p = layout.panel(0);
  const double m = ((p.maxY() - 46) + (p.minY() + 12)) / 2;
  EXPECT_TRUE(near(raster.at({p.midX() - 15, m + 22}), pdf::toneStroke("gold"), 8));
  EXPECT_GT(raster.countDarkerThan({p.midX() - 10, m + 12, 20, 20}, 200), 0);  // the icon's strokes
  EXPECT_TRUE(near(raster.at({p.minX() + 8 + 38, m - 40}), pdf::toneFill("gold"), 6));
}

TEST_F(RankingsDashboard, GraphCardsAloneMakeOneCardRow) {
  const std::vector<json> graphs = {{{"title", "الحضور"}, {"value", "85%"}}, {{"title", "الغياب"}, {"value", "4"}}};
  pdf::drawDashboard(page_.context(), fonts_, pageOf({}, graphs), kWidth, kTop, kMargin);
  page_.keepSample("rankings-graphs");
  {
    const auto reader = page_.reader();
    EXPECT_NE(reader.textIn(0, {kMargin, kTop - 50, kWidth - 2 * kMargin, 50}).find("الغياب"), std::string::npos);
    EXPECT_EQ(page_.raster(2).countInked({0, 0, kWidth, kTop - 51}), 0);
  }
  // With groups as well, the graphs are not drawn at all.
  test_support::OnePagePdf both;
  pdf::drawDashboard(both.context(), fonts_, pageOf({group("أ", "red", {bar("سارة")})}, graphs), kWidth, kTop, kMargin);
  EXPECT_EQ(both.reader().pageText(0).find("85%"), std::string::npos);
}

// ---- Size pairs and refusals --------------------------------------------------------------------------

// A name too wide for 7.25 pt next to its job at 6.5 in one group sets every panel of the page at 6.5 / 6.
TEST_F(RankingsDashboard, OneCrampedGroupSetsEveryPanelInTheSmallerSizes) {
  const Layout layout;
  const double table = layout.W - 16;
  const std::string job = "معلم";
  const auto fits = [&](const std::string& name, double nameSize, double jobSize) {
    try {
      pdf::rankingIdentityWidths(fonts_, barsOf({bar(name, job)}), table, nameSize, jobSize);
      return true;
    } catch (const NativePDFError&) {
      return false;
    }
  };
  // The shortest name that no longer fits at 7.25 / 6.5 (grown a letter at a time); it fits at 6.5 / 6.
  std::string name = "عبدالرحمن بن سعيد";
  while (fits(name, 7.25, 6.5)) name += "ن";
  ASSERT_TRUE(fits(name, 6.5, 6));

  pdf::drawDashboard(page_.context(), fonts_,
                     pageOf({group("أ", "red", {bar("سارة", "معلمة")}), group("ب", "gold", {bar(name, job)})}), kWidth,
                     kTop, kMargin);
  page_.keepSample("rankings-smaller-sizes");
  const auto reader = page_.reader();
  // The uncramped first group, too, sets its name and job in the smaller sizes.
  const auto widths = pdf::rankingIdentityWidths(fonts_, barsOf({bar("سارة", "معلمة")}), table, 6.5, 6);
  const Rect p = layout.panel(0);
  const double e3 = p.minX() + 8 + widths[0] + widths[1] + widths[2];
  const double e4 = e3 + widths[3];
  const double y = layout.rowBottom(0, 0);
  const auto sizesIn = [&](const Rect& cell) {
    std::set<double> sizes;
    for (const auto& word : reader.words(0)) {
      const platform::Point centre{word.box.midX(), word.box.midY()};
      if (centre.x > cell.minX() && centre.x < cell.maxX() && centre.y > cell.minY() && centre.y < cell.maxY()) {
        sizes.insert(std::round(word.fontSize * 100) / 100);
      }
    }
    return sizes;
  };
  EXPECT_EQ(sizesIn({e4, y, widths[4], layout.R}), std::set<double>{6.5});
  EXPECT_EQ(sizesIn({e3, y, widths[3], layout.R}), std::set<double>{6});
}

TEST_F(RankingsDashboard, NamesTooWideAtBothSizesAreRefusedBeforeAnythingIsDrawn) {
  std::string name = "عبدالرحمن";
  for (int i = 0; i < 12; ++i) name += " عبدالرحمن";
  const auto error = failure([&] {
    pdf::drawDashboard(page_.context(), fonts_,
                       pageOf({group("أ", "red", {bar("سارة")}), group("ب", "gold", {bar(name)})}), kWidth, kTop,
                       kMargin);
  });
  EXPECT_EQ(error.kind(), NativePDFError::Case::cardTextOverflow);
  EXPECT_EQ(error.field(), kWidthsField);
  EXPECT_EQ(page_.raster(1).countInked({0, 0, kWidth, 841.89}), 0);
}

// A text too tall for its cell at its minimum: the cell's diagnostic names the group and the row; the
// percent block without a diagnostic gives unreadableTableText.
TEST_F(RankingsDashboard, CellsThatDoNotFitNameTheirGroupAndRow) {
  std::string tall = "ب";
  for (int i = 0; i < 12; ++i) tall += "\u0651\u064E";  // stacked shadda and fatha marks
  {
    test_support::OnePagePdf sheet;
    const auto error = failure([&] {
      pdf::drawDashboard(sheet.context(), fonts_,
                         pageOf({group("أ", "red", {bar("سارة")}), group("ب", "red", {bar("منى"), bar(tall)})}), kWidth,
                         kTop, kMargin);
    });
    EXPECT_EQ(error.kind(), NativePDFError::Case::cardTextOverflow);
    EXPECT_EQ(error.field(), "المفاضلة 2، صف 2، الاسم");
  }
  {
    test_support::OnePagePdf sheet;
    json tallPercent = bar("سارة");
    tallPercent["percent"] = tall;
    EXPECT_EQ(failure([&] {
                pdf::drawDashboard(sheet.context(), fonts_, pageOf({group("أ", "red", {tallPercent})}), kWidth, kTop,
                                   kMargin);
              }).kind(),
              NativePDFError::Case::unreadableTableText);
  }
}

// ---- Status lines ---------------------------------------------------------------------------------------

// The renderer's lines on the standard streams as a command-line run with these arguments puts them: the
// self-test markers only in the PDF self-test and the acceptance suite.
class ProcessArguments {
 public:
  explicit ProcessArguments(const std::vector<std::string>& arguments)
      : lines_(std::ranges::find(arguments, "--pdf-self-test") != arguments.end() ||
               std::ranges::find(arguments, "--pdf-acceptance-suite") != arguments.end()) {}

 private:
  test_support::StreamRenderLines lines_;
};

TEST_F(RankingsDashboard, StatusLinesOnlyInTheSelfTestModes) {
  const ReportPage page = pageOf({group("أ", "red", {bar("سارة"), bar("منى")}), group("ب", "gold"),
                                  group("ج", "green", {bar("هند", "معلمة", "", 0, true)})});
  const ReportPage empty = pageOf({group("أ", "red"), group("ب", "gold")});
  const ReportPage graphsOnly = pageOf({}, {{{"title", "الحضور"}, {"value", "85%"}}});
  const auto output = [&](const ReportPage& shown) {
    testing::internal::CaptureStdout();
    test_support::OnePagePdf sheet;
    pdf::drawDashboard(sheet.context(), fonts_, shown, kWidth, kTop, kMargin);
    return testing::internal::GetCapturedStdout();
  };
  const std::string lines = "\nRANKING_LIST_HEADER_OK\nRANKING_COLUMNS_HEADER_OK\n";
  for (const char* flag : {"--pdf-self-test", "--pdf-acceptance-suite"}) {
    const ProcessArguments arguments({"QuorvelApp", flag});
    EXPECT_EQ(output(page), "EDITORIAL_RANKINGS_ROWS_OK rows=3" + lines);
    EXPECT_EQ(output(empty), "EDITORIAL_RANKINGS_ROWS_OK rows=0" + lines);
    EXPECT_EQ(output(graphsOnly), "");
  }
  for (const std::vector<std::string>& other :
       {std::vector<std::string>{"QuorvelApp"}, {"QuorvelApp", "--pdf-worker"}, {"QuorvelApp", "--pdf-self-tests"}}) {
    const ProcessArguments arguments(other);
    EXPECT_EQ(output(page), "");
  }
}

}  // namespace
}  // namespace quorvel::report
