#pragma once

// The renderer controls of the PDF self-test. Each draws small synthetic test PDFs with the renderer's own
// operations, reads them back (text layer and raster) and prints its status markers on standard output. A
// failed check throws report::NativePDFError (after at most its own failure line on standard output); an
// error of a renderer call passes on unchanged. They draw with the fonts they are given (the PDF self-test
// gives them the fonts of the Cairo font file its reports are rendered with) and fill their caches.

#include <filesystem>

namespace quorvel::report::NativeReportPDF {
class ReportFonts;
}

namespace quorvel::selftest {

// Refusals of table text that cannot fit, tables and compact cells that must fit, five card labels that
// must leave ink (raster at 1 pixel per point) and a text layer that holds Arabic letters and the marker
// "QA2026". Works in a fresh "CardRaster-<UUID>" folder inside pdfCheckFolder() (which it creates when
// missing) and removes that folder on every way out. Runs verifySummaryVectorCards() in that folder
// between drawing and reading its own page.
void verifyCardTextRaster(report::NativeReportPDF::ReportFonts& fonts);

// Summary card icons and their inset panels on a raster at 3 pixels per point, card-text and permission
// cell probes, ranking texts and the card fonts. Writes "summary-vector-icons.pdf",
// "summary-centered-probes.pdf", "ranking-arabic-height.pdf" and (through dailyPermissionFlowSelfTest())
// "daily-permission-flow.pdf" into the folder, replacing files of those names, and leaves them there.
void verifySummaryVectorCards(report::NativeReportPDF::ReportFonts& fonts, const std::filesystem::path& folder);

// A four-page landscape daily table with stacked permission times, wrapped long names and measured rows,
// searched for its clock times and markers. Writes "daily-permission-flow.pdf" into the folder.
void dailyPermissionFlowSelfTest(report::NativeReportPDF::ReportFonts& fonts, const std::filesystem::path& folder);

}  // namespace quorvel::selftest
