#pragma once

// The render entry: a report into one checked PDF file, and its file name. Coordinates are page points, origin at the
// lower-left corner, y up.

#include <cstddef>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/RasterImage.h"
#include "report/CairoResourceGuard.h"
#include "report/Report.h"

namespace quorvel::report::NativeReportPDF {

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
// used): safe title, "_" start "_" end when both period ends are set ("_" start alone when they are the
// same day), "-", the time stamp yyyy-mm-ddThh-mm-ssZ, "-", six hexadecimal digits, ".pdf". In the title
// "/" and ":" become "-", and so does every control character (C0, DEL, C1; NUL included) of the title and
// of the period part. The title part alone is shortened, on a character boundary, so that the whole name
// takes at most 255 bytes.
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

}  // namespace quorvel::report::NativeReportPDF
