#pragma once

// The renderer as a whole: the header of every drawing file, for the callers that use all of it. A namespace
// of drawing operations without state of its own: every text operation draws with the fonts it is given
// (ReportFonts.h), which the render makes for its report. Every rectangle is in page points with the origin
// at the lower-left corner of the page and y growing upward; the top of a box is its larger y. Operations
// run on the one thread that renders a report; nothing here is synchronised.

#include "report/NativePDFError.h"
#include "report/ReportFonts.h"
#include "report/ReportPalette.h"
#include "report/TextBounds.h"
#include "report/ReportLabels.h"
#include "report/TableCellText.h"
#include "report/TableDrawing.h"
#include "report/PageDecorations.h"
#include "report/SummaryCards.h"
#include "report/SummaryIcons.h"
#include "report/AnalyticsChart.h"
#include "report/RankingsDashboard.h"
#include "report/ReportRender.h"
#include "report/PageComposer.h"
