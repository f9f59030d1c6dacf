#include "selftest/ReleasePDFAcceptance.h"

#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <system_error>

#include "export/PDFPreviewFiles.h"
#include "platform/Bitmap.h"
#include "platform/DrawingContext.h"
#include "platform/FileIO.h"
#include "platform/FileWrite.h"
#include "platform/PdfReader.h"
#include "platform/Process.h"
#include "platform/WorkFolder.h"
#include "report/NativePDFError.h"
#include "report/Report.h"
#include "report/ReportRender.h"
#include "report/ReportRequestParser.h"
#include "selftest/ReportVisualCandidates.h"

namespace quorvel::selftest::ReleasePDFAcceptance {

namespace fs = std::filesystem;
using report::NativePDFError;

namespace {

// The approval images the renderer takes from "Approvals" beside its output folder, in writing order.
constexpr std::string_view kApprovalKeys[] = {"attendance", "manager", "stamp"};
// The attendance officer's and the principal's names that the suite's requests carry, in search order.
constexpr std::string_view kApprovalLabels[] = {"QAATTEND", "QAMGR"};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// C0 controls and DEL (ASCII bytes; a UTF-8 text has no others below 0x80).
bool hasControlCharacter(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) return true;
  }
  return false;
}

// Every refusal of the suite file, in the order of the checks; nothing is created before they pass.
nlohmann::json readSuite(const fs::path& suite) {
  const std::string bytes = platform::readFileUpTo(suite, kSuiteFileLimit);
  if (bytes.size() >= kSuiteFileLimit) throw NativePDFError::invalidDocument();
  const std::optional<nlohmann::json> value = report::ReportRequestParser::parse(bytes);
  if (!value || !value->is_object()) throw NativePDFError::invalidDocument();

  const auto schema = value->find("schema");
  if (schema == value->end() || !schema->is_string() || schema->get<std::string>() != kSchema) {
    throw NativePDFError::invalidDocument();
  }
  const auto privateData = value->find("privateData");
  if (privateData == value->end() || !privateData->is_boolean() || privateData->get<bool>()) {
    throw NativePDFError::invalidDocument();
  }
  const auto cases = value->find("cases");
  if (cases == value->end() || !cases->is_array()) throw NativePDFError::invalidDocument();
  for (const nlohmann::json& item : *cases) {
    if (!item.is_object()) throw NativePDFError::invalidDocument();
  }
  if (cases->empty() || cases->size() > kMaxCases) throw NativePDFError::invalidDocument();

  // A repeated id would let a later case overwrite an earlier case's candidate images, leaving a manifest
  // whose digests no longer match the files it names. An id with a control character (a line feed above
  // all) could not be printed as one status line: its failure line could forge other lines.
  std::set<std::string, std::less<>> ids;
  for (const nlohmann::json& item : *cases) {
    const auto id = item.find("id");
    if (id == item.end() || !id->is_string()) continue;
    const std::string& text = id->get_ref<const std::string&>();
    if (hasControlCharacter(text) || !ids.insert(text).second) throw NativePDFError::invalidDocument();
  }
  return *value;
}

// One case as the stages need it; invalidDocument when its id, its report object or its request is refused.
struct AcceptanceCase {
  std::string id;
  report::Report report;
  std::string requestText;  // the "report" object as compact JSON, for the row markers
};

AcceptanceCase readCase(const nlohmann::json& item) {
  const auto id = item.find("id");
  if (id == item.end() || !id->is_string()) throw NativePDFError::invalidDocument();
  const auto request = item.find("report");
  if (request == item.end() || !request->is_object()) throw NativePDFError::invalidDocument();
  std::optional<report::Report> made = report::Report::from(*request);
  if (!made) throw NativePDFError::invalidDocument();
  std::string requestText;
  try {
    requestText = request->dump();
  } catch (const nlohmann::json::exception&) {
    // Text that is no UTF-8 counts as empty: it holds no row markers.
  }
  return {id->get<std::string>(), std::move(*made), std::move(requestText)};
}

// Searches the document's text layer (what a reader copies out of a page) and, failing that, poppler's own
// search, page by page; literal and case-sensitive.
bool documentContains(const platform::PdfReader& document, const std::vector<std::string>& pageTexts,
                      std::string_view text) {
  for (std::size_t page = 0; page < pageTexts.size(); ++page) {
    if (pageTexts[page].find(text) != std::string::npos) return true;
  }
  for (int page = 0; page < document.pageCount(); ++page) {
    if (document.find(page, text)) return true;
  }
  return false;
}

std::vector<std::string> pageTextsOf(const platform::PdfReader& document) {
  std::vector<std::string> texts;
  for (int page = 0; page < document.pageCount(); ++page) {
    try {
      texts.push_back(document.pageText(page));
    } catch (const platform::PdfReadError&) {
      throw NativePDFError::missingSelectableText();
    }
  }
  return texts;
}

bool showsSignatures(const report::Report& report) {
  for (const report::ReportPage& page : report.pages()) {
    if (page.showSignatures()) return true;
  }
  return false;
}

struct RunFolders {
  fs::path run;
  fs::path reports;
  fs::path approvals;
  fs::path visual;  // made by the first visual-candidate stage
};

RunFolders makeRunFolders(const fs::path& destination) {
  RunFolders folders;
  folders.run = platform::createWorkFolder(destination, "Run-");
  folders.reports = folders.run / "Reports";
  folders.approvals = folders.run / "Approvals";
  folders.visual = folders.run / "Visual";
  fs::create_directory(folders.reports);
  fs::create_directory(folders.approvals);
  return folders;
}

// The stages of one case after its input was read. Returns the case's page records and page count;
// `stage` names the running stage for the caller's failure line.
struct CaseResult {
  std::vector<ReportVisualCandidates::PageRecord> records;
  int pages = 0;
};

CaseResult runStages(const AcceptanceCase& acceptanceCase, const RunFolders& folders, const fs::path& font,
                     const fs::path& logo, std::string_view& stage) {
  stage = "render";
  const fs::path pdf = report::NativeReportPDF::render(acceptanceCase.report, font, logo, folders.reports);

  stage = "a4-page-validation";
  const int expectedPages = static_cast<int>(acceptanceCase.report.pages().size());
  const std::unique_ptr<platform::PdfReader> document =
      pdfexport::PDFPreviewFiles::validate(pdf, folders.reports, expectedPages);

  stage = "quiet-footer";
  pdfexport::PDFPreviewFiles::verifyQuietFooter(*document);

  stage = "searchable-row-markers";
  const std::vector<std::string> markers = rowMarkers(acceptanceCase.requestText);
  std::vector<std::string> pageTexts;
  if (!markers.empty() || showsSignatures(acceptanceCase.report)) pageTexts = pageTextsOf(*document);
  for (const std::string& marker : markers) {
    if (!documentContains(*document, pageTexts, marker)) throw NativePDFError::missingSelectableText();
  }

  stage = "approval-labels";
  if (showsSignatures(acceptanceCase.report)) {
    for (const std::string_view label : kApprovalLabels) {
      if (!documentContains(*document, pageTexts, label)) throw NativePDFError::missingSelectableText();
    }
  }

  stage = "page-text";
  for (int page = 0; page < document->pageCount(); ++page) {
    try {
      if (document->pageText(page).empty()) throw NativePDFError::missingSelectableText();
    } catch (const platform::PdfReadError&) {
      throw NativePDFError::missingSelectableText();
    }
  }

  stage = "visual-candidate";
  CaseResult result;
  result.records = ReportVisualCandidates::pages(pdf, acceptanceCase.id, folders.visual);
  result.pages = document->pageCount();
  return result;
}

std::string failureReason(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const NativePDFError& pdfError) {
    return pdfError.errorDescription();
  } catch (const std::system_error& systemError) {
    return "native-error code=" + std::to_string(systemError.code().value());
  } catch (...) {
    // An error without a numeric code of its own.
    return "native-error code=0";
  }
}

}  // namespace

std::vector<std::string> rowMarkers(std::string_view text) {
  std::vector<std::string> markers;
  std::set<std::string, std::less<>> seen;
  constexpr std::size_t kLength = 6;  // "QA" and four digits
  std::size_t i = 0;
  while (i + kLength <= text.size()) {
    const bool match = text[i] == 'Q' && text[i + 1] == 'A' && isDigit(text[i + 2]) && isDigit(text[i + 3]) &&
                       isDigit(text[i + 4]) && isDigit(text[i + 5]);
    if (!match) {
      ++i;
      continue;
    }
    std::string marker(text.substr(i, kLength));
    if (seen.insert(marker).second) markers.push_back(std::move(marker));
    i += kLength;
  }
  return markers;
}

void writeApprovalTestImage(const fs::path& file) {
  try {
    platform::Bitmap bitmap(160, 80);
    platform::DrawingContext& context = bitmap.context();
    const platform::Rgba stroke{0.2, 0.45, 0.55, 1};
    // The ellipse inscribed in x 12, y 10, 136 × 60 (y up), as four cubic quarter arcs.
    constexpr double kappa = 0.5522847498307936;
    const double cx = 80, cy = 40, rx = 68, ry = 30;
    context.moveTo({cx + rx, cy});
    context.curveTo({cx + rx, cy + kappa * ry}, {cx + kappa * rx, cy + ry}, {cx, cy + ry});
    context.curveTo({cx - kappa * rx, cy + ry}, {cx - rx, cy + kappa * ry}, {cx - rx, cy});
    context.curveTo({cx - rx, cy - kappa * ry}, {cx - kappa * rx, cy - ry}, {cx, cy - ry});
    context.curveTo({cx + kappa * rx, cy - ry}, {cx + rx, cy - kappa * ry}, {cx + rx, cy});
    context.closePath();
    context.stroke(stroke, 3);
    context.moveTo({42, 39});
    context.lineTo({63, 23});
    context.lineTo({112, 58});
    context.stroke(stroke, 3);
    bitmap.writePng(file);
  } catch (const platform::BitmapError&) {
    throw NativePDFError::invalidOutput();
  } catch (const platform::DrawingError&) {
    throw NativePDFError::invalidOutput();
  }
}

void run(const fs::path& suite, const fs::path& destination, const fs::path& font, const fs::path& logo) {
  const nlohmann::json document = readSuite(suite);
  const nlohmann::json& cases = document.at("cases");

  const RunFolders folders = makeRunFolders(destination);
  for (const std::string_view key : kApprovalKeys) {
    writeApprovalTestImage(folders.approvals / (std::string(key) + ".png"));
  }

  std::vector<ReportVisualCandidates::PageRecord> records;
  std::int64_t pageTotal = 0;
  for (const nlohmann::json& item : cases) {
    const AcceptanceCase acceptanceCase = readCase(item);
    std::string_view stage = "render";
    try {
      CaseResult result = runStages(acceptanceCase, folders, font, logo, stage);
      records.insert(records.end(), std::make_move_iterator(result.records.begin()),
                     std::make_move_iterator(result.records.end()));
      pageTotal += result.pages;
    } catch (...) {
      platform::writeStatusLine(platform::Stream::output, "PDF_ACCEPTANCE_CASE_FAILED id=" + acceptanceCase.id +
                                                              " stage=" + std::string(stage) +
                                                              " reason=" + failureReason(std::current_exception()));
      throw;
    }
  }

  ReportVisualCandidates::manifest(records, font, folders.visual);
  const nlohmann::json result = {{"a4", true},         {"approvalLabels", true},       {"cases", cases.size()},
                                 {"pages", pageTotal}, {"searchableRowMarkers", true}, {"syntheticOnly", true}};
  platform::writeFileAtomically(folders.run / "acceptance.json", result.dump(2) + "\n", 0666);
  platform::writeStatusLine(platform::Stream::output, "PDF_ACCEPTANCE_SUITE_OK cases=" + std::to_string(cases.size()) +
                                                          " pages=" + std::to_string(pageTotal));
}

}  // namespace quorvel::selftest::ReleasePDFAcceptance
