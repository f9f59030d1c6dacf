// The render entry: one validated report into one checked PDF file, moved into place only when whole.

#include "report/ReportRender.h"

#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <system_error>

#include "platform/Bundle.h"
#include "platform/ControlCharacters.h"
#include "platform/FileIO.h"
#include "platform/FileOperations.h"
#include "platform/WorkFolder.h"
#include "platform/PdfReader.h"
#include "platform/PdfSurface.h"
#include "platform/Process.h"
#include "platform/SystemError.h"
#include "platform/UnicodeText.h"
#include "report/AnalyticsChart.h"
#include "report/CairoResourceGuard.h"
#include "report/NativePDFError.h"
#include "report/PageComposer.h"
#include "report/RenderObserver.h"
#include "report/Report.h"
#include "report/ReportFonts.h"

namespace quorvel::report::NativeReportPDF {

namespace fs = std::filesystem;

namespace {

// The logo is drawn 37 pt high; it must bring at least 240 pixels per inch to that height.
constexpr double kLogoPoints = 37;
constexpr double kLogoMinimumPixelsPerInch = 240;
constexpr std::uintmax_t kMinimumPdfBytes = 5000;
constexpr double kMediaBoxTolerance = 1.1;  // points
constexpr std::array<std::string_view, 3> kApprovalKeys = {"attendance", "stamp", "manager"};

// Replaces every character that would break or reorder the name (controls, line and paragraph separators,
// bidirectional format characters) by "-"; other bytes, malformed UTF-8 included, stay as they are.
std::string withoutControlCharacters(std::string_view text) { return platform::replaceFileNameBreakers(text, "-"); }

std::string timeStamp(std::time_t now) {
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H-%M-%SZ", &utc);
  return stamp;
}

platform::RasterImage loadLogo(const std::optional<fs::path>& logoURL) {
  if (!logoURL) throw NativePDFError::missingLogo();
  std::optional<platform::RasterImage> logo;
  try {
    logo = platform::RasterImage::read(*logoURL);
  } catch (const std::exception&) {
    throw NativePDFError::missingLogo();
  }
  if (static_cast<double>(logo->height()) * 72 / kLogoPoints < kLogoMinimumPixelsPerInch) {
    throw NativePDFError::missingLogo();
  }
  return *logo;
}

// The output folder without a trailing separator, so that its parent is the folder that holds it.
fs::path folderItself(const fs::path& folder) { return folder.filename().empty() ? folder.parent_path() : folder; }

ApprovalImages loadApprovals(const fs::path& folder) {
  const fs::path approvals = folderItself(folder).parent_path() / "Approvals";
  ApprovalImages images;
  for (const std::string_view key : kApprovalKeys) {
    try {
      images.emplace(std::string(key), platform::RasterImage::read(approvals / (std::string(key) + ".png")));
    } catch (const std::exception&) {
      // A missing or unreadable approval image is left out; its place on the page stays empty.
    }
  }
  return images;
}

std::int64_t rowCountOf(const ReportPage& page) {
  auto rows = static_cast<std::int64_t>(page.rows().size());
  for (const ReportSection& section : page.sections()) rows += static_cast<std::int64_t>(section.rows().size());
  return rows;
}

// The kind comes from the page as it is: bounded, and kept to this one line.
constexpr std::size_t kMarkerKindBytes = 64;

void writeTablePageMarker(const Report& report, std::size_t pageNumber, std::size_t rows) {
  reportRenderLine(RenderLine::diagnostic,
                   "PDF_TABLE_PAGE_FAILED kind=" + platform::oneLineText(report.kind(), kMarkerKindBytes) +
                       " page=" + std::to_string(pageNumber) + " rows=" + std::to_string(rows));
}

// Step 13: every page in order; the first failing page ends the render.
void drawPages(platform::PdfSurface& surface, ReportFonts& fonts, const Report& report,
               const platform::RasterImage& logo, PageSize size, const ApprovalImages& approvals) {
  const auto total = static_cast<std::int64_t>(report.pages().size());
  for (std::size_t i = 0; i < report.pages().size(); ++i) {
    const ReportPage& page = report.pages()[i];
    if (i > 0) surface.nextPage(size.width, size.height);
    try {
      renderPage(surface.context(), fonts, logo, page, report, size, static_cast<std::int64_t>(i) + 1, total,
                 approvals);
    } catch (const NativePDFError& error) {
      surface.checkWrites();
      if (error.kind() == NativePDFError::Case::unreadableTableText) {
        writeTablePageMarker(report, i + 1, page.rows().size());
        throw;
      }
      throw NativePDFError::layoutOverflow(report.kind(), static_cast<std::int64_t>(i) + 1, rowCountOf(page),
                                           static_cast<std::int64_t>(page.badges().size()));
    } catch (const std::exception&) {
      // A drawing failure that is in truth a failed write (a full disk) is reported as that write error.
      surface.checkWrites();
      throw NativePDFError::layoutOverflow(report.kind(), static_cast<std::int64_t>(i) + 1, rowCountOf(page),
                                           static_cast<std::int64_t>(page.badges().size()));
    }
  }
}

// Step 15: the closed file must open, hold one page per report page, be larger than 5000 bytes, and every
// page must have the report's page size.
void checkOutput(const fs::path& file, const Report& report, PageSize size) {
  try {
    const platform::PdfReader document(file);
    if (document.pageCount() != static_cast<int>(report.pages().size())) throw NativePDFError::invalidOutput();
    const auto bytes = platform::regularFileSize(file);
    if (!bytes || *bytes <= kMinimumPdfBytes) throw NativePDFError::invalidOutput();
    for (int page = 0; page < document.pageCount(); ++page) {
      const platform::Rect box = document.mediaBox(page);
      if (std::fabs(box.width - size.width) >= kMediaBoxTolerance ||
          std::fabs(box.height - size.height) >= kMediaBoxTolerance) {
        throw NativePDFError::invalidOutput();
      }
    }
  } catch (const NativePDFError&) {
    throw;
  } catch (const std::exception&) {
    throw NativePDFError::invalidOutput();
  }
}

// Removes the partial file when the render leaves its scope without having moved it.
// A process stopped by its parent's time limit removes it too (where the mode installed that clean-up).
class PartialFile {
 public:
  explicit PartialFile(fs::path path) : path_(std::move(path)) { platform::setFileToRemoveOnTermination(path_); }
  ~PartialFile() {
    if (moved_) return;
    platform::removeFileQuietly(path_);
    platform::setFileToRemoveOnTermination({});
  }
  // Moves the whole file to its final place. Termination signals are held across the move, and the
  // moved file takes the partial file's place as the one a termination removes: a process stopped after
  // the move leaves no finished file without the caller's word of success. The caller disarms it (an
  // empty setFileToRemoveOnTermination) or keeps the signals held until it has answered.
  void moveTo(const fs::path& finalLocation) {
    const platform::TerminationSignalsHeld held;
    platform::moveWithoutReplacing(path_, finalLocation);
    moved_ = true;
    platform::setFileToRemoveOnTermination(finalLocation);
  }
  PartialFile(const PartialFile&) = delete;
  PartialFile& operator=(const PartialFile&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
  bool moved_ = false;
};

}  // namespace

std::string reportFileName(const Report& report, std::time_t now, std::string_view uuid) {
  std::string title = report.title();
  for (char& c : title) {
    if (c == '/' || c == ':') c = '-';
  }
  title = withoutControlCharacters(title);

  std::string rest;
  if (!report.periodStart().empty() && !report.periodEnd().empty()) {
    // A period of one day is named by that day once.
    const bool oneDay = report.periodStart() == report.periodEnd();
    rest += withoutControlCharacters("_" + report.periodStart() + (oneDay ? "" : "_" + report.periodEnd()));
  }
  rest += "-" + timeStamp(now) + "-" + std::string(uuid.substr(0, 6)) + ".pdf";

  // The model admits titles of up to 199 characters, which can take far more than 255 bytes; only the
  // title part gives way, and never inside a character.
  const std::size_t budget = rest.size() < kMaxFileNameBytes ? kMaxFileNameBytes - rest.size() : 0;
  title.resize(platform::graphemePrefixWithinBytes(title, budget));
  return title + rest;
}

fs::path render(const Report& report, const fs::path& fontURL, const std::optional<fs::path>& logoURL,
                const fs::path& folder) {
  // Step 1: the guard reads and checks the file once; the render draws with the bytes it accepted.
  const std::optional<CairoResourceGuard::GuardedFont> guarded = CairoResourceGuard::guarded(fontURL);
  if (!guarded) throw NativePDFError::missingCairo();
  return render(report, *guarded, logoURL, folder);
}

fs::path render(const Report& report, const CairoResourceGuard::GuardedFont& font,
                const std::optional<fs::path>& logoURL, const fs::path& folder) {
  // Steps 2 to 5: the checked bytes become this render's fonts, and the regular face must be had.
  ReportFonts fonts = ReportFonts::load(font.bytes, platform::bundleResourceFolder());
  const platform::RasterImage logo = loadLogo(logoURL);
  const ApprovalImages approvals = loadApprovals(folder);
  const PageSize size = report.orientation() == "portrait" ? kPortraitA4 : kLandscapeA4;

  // The request's analytics numbers have no upper bound; a chart that would have to write a number beyond
  // the 64-bit range (or an infinite rate or share made of them) is refused before any file is made.
  for (const ReportPage& page : report.pages()) {
    if (!page.analyticsBars().empty() && !analyticsNumbersWritable(page)) throw NativePDFError::invalidDocument();
  }

  const fs::path finalLocation = folder / reportFileName(report, std::time(nullptr), platform::newUuidString());
  PartialFile partial(folder / (".partial-" + platform::newUuidString() + ".pdf"));
  {
    std::unique_ptr<platform::PdfSurface> surface;
    try {
      surface = std::make_unique<platform::PdfSurface>(partial.path(), size.width, size.height);
    } catch (const std::system_error& error) {
      // A folder the process may not write, or a disk without room or inodes, is reported as that system
      // error so the export names its true cause; every other failure to create the file is the renderer's.
      const auto code = platform::errnoOf(error);
      const auto failure = code ? platform::classifySystemFailure(*code) : platform::SystemFailure::otherDisk;
      if (failure == platform::SystemFailure::noSpace || failure == platform::SystemFailure::noPermission) throw;
      throw NativePDFError::cannotOpenPDF();
    } catch (const std::exception&) {
      throw NativePDFError::cannotOpenPDF();
    }
    drawPages(*surface, fonts, report, logo, size, approvals);
    try {
      // cairo reports a failed write (a full disk) only here: the errno passes on as a system error.
      surface->finish();
    } catch (const platform::DrawingError&) {
      throw NativePDFError::invalidOutput();
    }
  }
  checkOutput(partial.path(), report, size);
  partial.moveTo(finalLocation);
  return finalLocation;
}

}  // namespace quorvel::report::NativeReportPDF
