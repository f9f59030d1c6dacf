#pragma once

// The renderer: a namespace of drawing operations with process-wide font state (the embedded Cairo font
// and the font caches). Every rectangle is in page points with the origin at the lower-left corner of
// the page and y growing upward; the top of a box is its larger y. Operations run on the one thread that
// renders a report; nothing here is synchronised.

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DrawingContext.h"
#include "platform/FontFace.h"
#include "platform/Geometry.h"
#include "platform/RasterImage.h"
#include "report/Color.h"
#include "report/NativePDFError.h"
#include "report/CairoResourceGuard.h"
#include "report/Report.h"
#include "report/ReportBadge.h"

namespace quorvel::report::NativeReportPDF {

using platform::DrawingContext;
using platform::Rect;
using Font = platform::TextFont;

// ---- Fonts (ReportFonts.cpp) -----------------------------------------------------------------------

// The process-wide Cairo font; absent until the render entry sets it.
const std::shared_ptr<platform::EmbeddedFont>& embeddedCairo();
// Sets (or clears) the embedded font and empties the regular font cache, so no face of a former font is
// handed out again.
void setEmbeddedCairo(std::shared_ptr<platform::EmbeddedFont> font);

// The regular font cache: key (size in hundredths of a point, rounded half away from zero) + "-" + 1 for
// heavy or 0 for regular, e.g. 12 pt regular "1200-0", 8.125 pt heavy "813-1".
std::string cairoFontCacheKey(double size, bool heavy);
const std::map<std::string, Font>& cairoFontCache();

// The folder of the application's own resources, where "web/assets/fonts/.cairo-face-mode" is looked
// for; by default the bundle's resource folder of the running executable. Tests point it elsewhere.
void setResourceFolder(std::optional<std::filesystem::path> folder);

// The Cairo font at a size (points) and weight: regular ('wght' 400) or heavy ('wght' 750); with the face
// mode "static", the font's default instance and its named "Bold" instance (the default instance when it
// has none). Throws NativePDFError::missingCairo without an embedded font or for a face not of the
// family Cairo.
Font font(double size, bool heavy);

// The card font: with medium false exactly font(size, false); with medium true the Cairo font at 'wght'
// 550, cached per size under "<shortest decimal with a fractional digit>-550" (8 → "8.0-550") for the
// life of the process. Throws NativePDFError::missingCairo.
Font cardFont(double size, bool medium);
std::string cardFontCacheKey(double size);
const std::map<std::string, Font>& cardFontCache();

// ---- Palette and tones (ReportPalette.cpp) ----------------------------------------------------------

inline constexpr Color navy = Color::sRGB(0.036, 0.215, 0.267);
inline constexpr Color teal = Color::sRGB(0.055, 0.54, 0.57);
inline constexpr Color mint = Color::sRGB(0.17, 0.75, 0.63);
inline constexpr Color ink = Color::sRGB(0.08, 0.23, 0.31);
inline constexpr Color muted = Color::sRGB(0.32, 0.44, 0.5);
inline constexpr Color pale = Color::sRGB(0.91, 0.96, 0.975);
inline constexpr Color border = Color::sRGB(0.77, 0.86, 0.89);
inline constexpr Color ministryLetterColor = Color::sRGB(0, 0.685, 0.66);
inline constexpr Color white = Color::greyLevel(1);
inline constexpr Color green = Color::sRGB(0.1, 0.58, 0.4);
inline constexpr Color red = Color::sRGB(0.75, 0.23, 0.32);
inline constexpr Color gold = Color::sRGB(0.76, 0.51, 0.17);
inline constexpr Color purple = Color::sRGB(0.49, 0.35, 0.68);
inline constexpr Color remoteTeal = Color::sRGB(0.04, 0.44, 0.47);
inline constexpr Color badgeBlue = Color::sRGB(0.12, 0.38, 0.61);

// Tone names are compared exactly ("green", "red", "gold", "purple", "teal", "blue"); any other name is
// an unlisted tone.
Color tone(std::string_view name);
Color toneFill(std::string_view name);
Color toneStroke(std::string_view name);

// Fills a rounded rectangle (non-zero rule) and, with a stroke colour, outlines it at 0.65 pt on top.
// Leaves the fill colour (and stroke colour and width) set, as a drawing context does.
void rounded(DrawingContext& context, const Rect& rect, double radius, const Color& color,
             std::optional<Color> stroke = std::nullopt);

// ---- Text bounds ------------------------------------------------------------------------------------------

// The longest texts the renderer lays out, in UTF-8 bytes. The request model leaves table cells, headers
// and card, identity, bar and name texts uncut, so only the request file's size bounds them; a text is
// tested against these before it is measured, and one that is longer fails (or, for a label that clips,
// is cut) without any layout, the way its measurement would end.
//
// Derivation, from the Cairo face: its narrowest letter or digit is 0.19 em wide at every weight, and a
// character takes at most 4 bytes, so N bytes hold at least N / 4 characters; letters with one mark each
// still come to N / 4 letters. A line of one box is at most a landscape page wide (841.89 pt):
//  - one line (labels, card texts) at the smallest size any of them reaches (3.822 pt): at most
//    841.89 / (0.19 × 3.822) ≈ 1,160 letters; 8,192 bytes are at least 2,048 characters;
//  - a wrapped block (table cells, card notes) at the table body size (7.25 pt, 1.38 line pitch): at most
//    595.28 / 10 ≈ 60 lines of 841.89 / (0.19 × 7.25) ≈ 612 letters, about 36,700 letters; 131,072 bytes
//    are at least 32,768 characters and, as Arabic letters (2 bytes), 65,536.
// Texts past these bounds hold no readable line on any page; only runs of zero-width characters could be
// that long and still be set, and those carry nothing to read.
inline constexpr std::size_t kMaxLineTextBytes = 8192;
inline constexpr std::size_t kMaxBlockTextBytes = 131072;

// ---- Labels, subtitle and images (ReportLabels.cpp) -------------------------------------------------

enum class TextAlignment { left, right, center, justified, natural };

// One right-to-left line shrunk by 0.91 per attempt (at most 22) until it fits the rectangle less 2 pt
// left and right and 0.9 pt top and bottom. A plain label (no minimum size) goes down to the first size
// at or below 4.2 pt and is clipped 0.35/0.1 pt inside its rectangle; a strict label goes down to exactly
// its minimum size and throws NativePDFError::unreadableTableText when it still overflows by more than
// 0.1 pt. An empty text or a rectangle 4 pt or less wide or high draws nothing.
void text(DrawingContext& context, std::string_view text, const Rect& rect, double size, bool bold = false,
          const Color& color = ink, TextAlignment alignment = TextAlignment::center, bool inkCentered = false,
          std::optional<double> minimumSize = std::nullopt);

// The date colour of the period subtitle.
inline constexpr Color subtitleDateColor = Color::sRGB(0.08, 0.37, 0.27);

// The subtitle line under a report's title: 9.2 pt muted, its dd/mm/yyyy dates (ASCII digits) heavy in
// the date colour, centred; when it is wider than the rectangle less 6 pt, a plain 8.2 pt label in the
// date colour instead.
void periodSubtitle(DrawingContext& context, std::string_view text, const Rect& rect);

// Draws the image stretched over the rectangle with high interpolation quality. Does not throw.
void image(const platform::RasterImage& picture, DrawingContext& context, const Rect& rect);

// ---- Fitted table-cell text (TableCellText.cpp) ------------------------------------------------------

// Sets one cell's text centred in the rectangle at one fixed size, word-wrapped onto as many lines as it
// needs, each line placed by its ink box; never clipped, shrunk or shortened. Returns the height the
// lines need (lines × line height + 0.2). Throws NativePDFError::unreadableTableText when the text cannot
// be set inside the rectangle and NativePDFError::missingCairo from the font. With measureOnly nothing is
// drawn and the context is not used.
double tableText(DrawingContext& context, std::string_view text, const Rect& rect, double bodySize, bool bold = false,
                 const Color& color = ink, bool measureOnly = false);

// ---- Tables (TableDrawing.cpp) ------------------------------------------------------------------------

// Draws one table, laid out right to left (the first header and the first cell of every row at the right
// edge): a rounded outline, the pale header row with its captions, the body rows with every second row
// shaded, and the grid. Column widths come from the column plan, row heights from the row plan
// (report/TableRowPlan.h); every row holds one cell per header. Returns the y of the table's lower edge;
// top itself, with nothing drawn, when there are no headers.
//
// Nothing of the text is clipped: a caption or cell that cannot be set first writes
// "PDF_TABLE_CELL_FAILED row=<row from 1> column=<column from 1> header=false" (for a caption "row=0 ...
// header=true") and a line feed to standard error, then throws its error (NativePDFError::
// unreadableTableText, or missingCairo from the fonts). Throws NativePDFError::invalidDocument, with
// nothing drawn and nothing written, when the rows cannot be set between top and bottom. On a failure the
// table is left unfinished; the caller abandons the page.
double drawTable(DrawingContext& context, const std::vector<std::string>& headers,
                 const std::vector<std::vector<std::string>>& rows, double x, double top, double width, double bottom,
                 bool fillHeight = false, bool fitIndividualRows = false, bool measureDailyRows = false);

// Colours of the table body (sRGB).
inline constexpr Color tableRowShade = Color::sRGB(0.962, 0.98, 0.99);
inline constexpr Color absentMarkColor = Color::sRGB(0.72, 0.09, 0.16);
inline constexpr Color presentMarkColor = Color::sRGB(0.05, 0.38, 0.23);
inline constexpr Color permissionTotalColor = Color::sRGB(0.52, 0.07, 0.12);
inline constexpr Color absenceTextColor = Color::sRGB(0.7, 0.12, 0.19);

// ---- Identity band, late details and approval images (PageDecorations.cpp) ------------------------

// The identity band of an individual report's page: a dark-teal rounded band 45 pt high hanging from top,
// one label-and-value cell per entry, the first cell at the right end. Returns top − 45, or top with
// nothing drawn for no entries. Its texts are plain labels (they shrink and are clipped, never fail).
double drawIdentityCard(DrawingContext& context, std::span<const ReportBadge> identity, double x, double width,
                        double top);

// The late-details panel: a purple panel from top down, across the page width less the margin on each
// side, listing the entries two to a row, right column first. Throws NativePDFError::invalidDocument, with
// nothing drawn, when the panel's bottom would lie below y 92.
void drawDailyLateDetails(DrawingContext& context, std::span<const ReportLateEntry> entries, double width, double top,
                          double margin);

// A late time as the panel writes it: "<hours> ساعة و<minutes> دقيقة (<total> د)", plain decimal digits.
std::string lateTimeText(std::int64_t minutes);

// An optional signature or stamp scaled (up or down) to fit maxWidth × maxHeight, centred on centerX and
// vertically within baseY … baseY + maxHeight, with high interpolation quality. Nothing for no image or an
// image without pixels. Does not throw.
void drawApprovalImage(DrawingContext& context, const platform::RasterImage* image, double centerX, double baseY,
                       double maxWidth, double maxHeight);

// ---- Cards (SummaryCards.cpp) --------------------------------------------------------------------------

inline constexpr Color cardInk = Color::sRGB(0.15, 0.19, 0.18);
inline constexpr Color cardMuted = Color::sRGB(0.32, 0.37, 0.35);

// One line fitted into a box by its ink, shrinking 0.25 pt per attempt from size down to minimum; never
// clipped. Throws NativePDFError::cardTextOverflow(diagnostic) when a diagnostic is given, else
// unreadableTableText, when it does not fit at the minimum. A text of only white space draws nothing.
void summaryText(DrawingContext& context, std::string_view text, const Rect& box, double size, double minimum,
                 bool bold, const Color& color, std::optional<std::string> diagnostic = std::nullopt,
                 bool alignRight = false, bool tableFace = false);

struct SummaryNoteLine {
  std::string text;
  double height = 0;  // points
};

// A card note wrapped at 8 pt regular to the width less 3 pt. Throws unreadableTableText for a word wider
// than that.
std::vector<SummaryNoteLine> summaryNoteLines(std::string_view note, double width);
// Draws a wrapped note centred in the box at 8 pt in cardMuted. Throws unreadableTableText when the block
// is taller than the box less 0.2 pt or a line cannot be drawn.
void summaryNote(DrawingContext& context, std::string_view note, const Rect& box);

// One row of summary cards laid out from the right. Returns top − height (top for no cards).
double drawBadges(DrawingContext& context, std::span<const ReportBadge> badges, double x, double width, double top,
                  double height, bool identity = false);

// factor × component + whiteAmount per sRGB component, limited to 0…1, alpha 1; a grey is unchanged.
Color insetPanelShade(const Color& color, double factor, double whiteAmount = 0);
// The shaded icon panel of a card; draws nothing outside the panel rectangle.
void drawInsetIcon(DrawingContext& context, const Rect& panel, std::string_view key, std::string_view category,
                   bool alignRight = false);

// ---- Summary icons (SummaryIcons.cpp) -------------------------------------------------------------------

// "clock", "person-clock", "calendar", "calendar-check", "monitor" or "clipboard", from the title's words.
std::string summaryIconKey(std::string_view title);
// Strokes the line icon of the key (any unknown key: the clipboard) into the square.
void drawSummaryIcon(DrawingContext& context, std::string_view key, const Rect& rect, const Color& color);

// ---- Analytics chart (AnalyticsChart.cpp) ----------------------------------------------------------------

// The analytics body of a page with analytics bars, from top down between the margins of a page `width`
// wide: the card row, a white chart panel with the three series' legend (attendance green, absence red,
// personal permission gold), three rings for one employee or three lines across two or more, the totals
// line of each series at the panel's foot, and, when the page's table has 1 to 6 rows, that table to the
// right of the chart. Labels shrink and are clipped, never fail. Throws NativePDFError::invalidDocument,
// with nothing drawn, when a number the chart writes is not writable (analyticsNumbersWritable), or when
// the companion table ends below y 100; passes on the errors of drawBadges, drawTable and the fonts.
void drawAnalyticsChart(DrawingContext& context, const ReportPage& page, double width, double top, double margin);

// The largest magnitude the chart writes as a whole number: 2^63, the first value past the signed 64-bit
// range. Values from the request have no upper bound, and a rate or a sum of them may even be infinite.
inline constexpr double kLargestWritableNumber = 9223372036854775808.0;

// The chart's display text of a series value: "%.1f" when the value has a fraction, else its whole digits;
// "%" appended in the rate unit (12 → "12", 2.5 → "2.5", rate 85.71 → "85.7%"). Throws
// NativePDFError::invalidDocument for a value that is not finite or whose magnitude is 2^63 or more.
std::string analyticsDisplayValue(double value, bool rate);

// A series' totals line: the whole part of the sum (cut toward zero), " ÷ ", the whole part of the workdays,
// " = " and the percentage "%.1f%%" of sum ÷ workdays, or "—" when the workdays are 0 ("17 ÷ 20 = 85.0%",
// "0 ÷ 0 = —"). Throws NativePDFError::invalidDocument as analyticsDisplayValue does, for any of the three.
std::string analyticsTotalsText(double sum, double workdays);

// True when every number the page's analytics chart would write (series values on a ring, axis labels, the
// totals lines) is finite and of a magnitude below 2^63. Cannot fail.
bool analyticsNumbersWritable(const ReportPage& page);

// ---- Rankings dashboard (RankingsDashboard.cpp) ------------------------------------------------------------

// The dashboard body of a page with ranking groups or graph cards (and no analytics bars). Graph cards
// without groups: one card row 50 pt high across the content width. Groups: one ranking panel per group
// (at most four) in two columns and two rows between top and y 99, the first group at the top right.
// Every text is a card text line that shrinks to its minimum and otherwise fails; nothing is clipped.
// When the process arguments hold "--pdf-self-test" or "--pdf-acceptance-suite", writes
// "EDITORIAL_RANKINGS_ROWS_OK rows=<rows drawn>", "RANKING_LIST_HEADER_OK" and "RANKING_COLUMNS_HEADER_OK" on
// standard output after the last panel of a page with groups.
//
// Throws NativePDFError::invalidDocument, before anything is drawn, for more than four groups or a top
// below 448 (panels lower than 170 pt); cardTextOverflow for names and jobs too wide at both size pairs
// (7.25/6.5, then 6.5/6) or a name, job, workdays or quantity text that does not fit its cell;
// unreadableTableText for any other text that does not fit; missingCairo from the fonts. What was drawn
// before a failure stays on the page.
void drawDashboard(DrawingContext& context, const ReportPage& page, double width, double top, double margin);

// The six column widths of a ranking panel's table of `width` points, left to right: ratio 38, quantity
// (at least 46, else its widest unqualified text at 7.25 pt medium), workdays (at least 38, else its widest
// text at 6 pt), job, name, row number 20. A text needs its width in the card font (the larger of its
// advance and its ink) + 7.5 pt. Name and job get their needs, and with at least one bar no less than their
// column captions ("الاسم", "المسمى" at 6.25 pt medium) need; the name column takes the spare width up to
// 130 pt, the job column the rest. The widths add up to `width`. Throws NativePDFError::cardTextOverflow
// ("المفاضلة: مساحة الاسم والمسمى") when name and job do not both fit; missingCairo from the fonts.
std::vector<double> rankingIdentityWidths(std::span<const ReportBar> bars, double width, double nameSize,
                                          double jobSize);

// ---- Render entry and output checks (ReportRender.cpp) ---------------------------------------------------

// Page sizes in points: portrait A4 and landscape A4.
struct PageSize {
  double width = 0;
  double height = 0;
};
inline constexpr PageSize kPortraitA4{595.28, 841.89};
inline constexpr PageSize kLandscapeA4{841.89, 595.28};

// The approval images of one render by key ("attendance", "stamp", "manager"); an absent key draws nothing.
using ApprovalImages = std::map<std::string, platform::RasterImage, std::less<>>;

// The longest file name the file system takes, in bytes.
inline constexpr std::size_t kMaxFileNameBytes = 255;

// The final file name of a report rendered at `now` (UTC) with a UUID text (its first six characters are
// used): safe title, "_" start "_" end when both period ends are set, "-", the time stamp
// yyyy-mm-ddThh-mm-ssZ, "-", six hexadecimal digits, ".pdf". In the title "/" and ":" become "-", and so
// does every control character (C0, DEL, C1; NUL included) of the title and of the period part. The title
// part alone is shortened, on a character boundary, so that the whole name takes at most 255 bytes.
std::string reportFileName(const Report& report, std::time_t now, std::string_view uuid);

// Renders every page of the report into one PDF in `folder` and returns the finished file's path. The
// pages are drawn into ".partial-<UUID>.pdf", checked when closed (opens with poppler, one page per report
// page, more than 5000 bytes, every media box within 1.1 pt of the page size) and only then moved to the
// report file name, never over an existing file. On every failure no file of the call is left in the folder.
//
// Throws NativePDFError: missingCairo (font guard, font file or family), missingLogo (absent, unreadable,
// or below 240 pixels per inch at 37 pt high), invalidDocument (an analytics page whose numbers are not
// writable, see analyticsNumbersWritable; refused before any file is made), cannotOpenPDF, unreadableTableText (after
// "PDF_TABLE_PAGE_FAILED kind=… page=… rows=…" on standard error), layoutOverflow (any other failure of a
// page), invalidOutput (the output checks, or a drawing failure cairo reports when the file is finished);
// std::system_error for a write failure of the file (ENOSPC …), for a file the folder does not let it
// create (EACCES, EPERM, ENOSPC) and for the final move (EEXIST …).
//
// The move into place happens with termination signals held, and afterwards the finished file is the one
// platform::setFileToRemoveOnTermination names: where the process installed that clean-up, a termination
// before the caller has answered removes it. A caller that keeps the file disarms it.
std::filesystem::path render(const Report& report, const std::filesystem::path& fontURL,
                             const std::optional<std::filesystem::path>& logoURL, const std::filesystem::path& folder);
// The same with a font the caller has already had the guard accept (CairoResourceGuard::guarded): its
// checked bytes are drawn with, and the file is not read or hashed again.
std::filesystem::path render(const Report& report, const CairoResourceGuard::GuardedFont& font,
                             const std::optional<std::filesystem::path>& logoURL, const std::filesystem::path& folder);

// ---- Page composition (PageComposer.cpp) ----------------------------------------------------------------------

// Draws one page into the context's open page: frame, header with logo, title and subtitle, the body,
// the signature block when the page asks for it, and the page number line "<n> من <total>". Neither begins
// nor ends the page. The body is the analytics chart when the page has analytics bars, else the rankings
// dashboard when it has groups or graphs, else the table body. Throws the first error of any step unchanged.
void renderPage(DrawingContext& context, const platform::RasterImage& logo, const ReportPage& page,
                const Report& report, PageSize size, std::int64_t pageNumber, std::int64_t total,
                const ApprovalImages& approvals);

}  // namespace quorvel::report::NativeReportPDF
