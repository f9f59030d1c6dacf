#include "export/PDFExportGuidance.h"

#include <charconv>
#include <system_error>
#include <vector>

#include "export/PDFWorkerProtocol.h"
#include "platform/ChildProcess.h"
#include "platform/SystemError.h"
#include "platform/UnicodeText.h"

namespace quorvel::pdfexport {

const std::string& PDFWorkerTimeout::errorDescription() {
  static const std::string description = "انتهت مهلة إنشاء PDF؛ أُلغيت العملية بأمان.";
  return description;
}

namespace PDFExportGuidance {

namespace {

namespace Protocol = PDFWorkerProtocol;

constexpr std::size_t kDiagnosticCharacters = 4096;
// A character may hold any number of code points (a letter with thousands of combining marks), so the
// diagnostic is bounded in bytes as well: 4,096 characters of up to four bytes each.
constexpr std::size_t kDiagnosticBytes = 4 * kDiagnosticCharacters;
constexpr std::string_view kDataSafe = " بياناتك محفوظة.";

// The worker's status lines that carry a page, row or column number.
const NumberPattern kPagePatterns[] = {{Protocol::kErrorPage, ""}, {"PDF_TABLE_PAGE_FAILED", "page="}};
const NumberPattern kRowPatterns[] = {{"PDF_TABLE_CELL_FAILED row=", ""}};
const NumberPattern kColumnPatterns[] = {{"PDF_TABLE_CELL_FAILED", "column="}};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The 1 to 5 digits at `at` when a non-digit or the end of the text follows them.
std::optional<std::string_view> digitsAt(std::string_view text, std::size_t at) {
  std::size_t end = at;
  while (end < text.size() && isDigit(text[end]) && end - at <= 5) ++end;
  if (end == at || end - at > 5) return std::nullopt;
  return text.substr(at, end - at);
}

// Where the pattern first matches and its digits. With a field, the digits follow the field's last
// occurrence on the marker's line that is followed by digits (the field is looked for after the marker).
std::optional<std::pair<std::size_t, std::string_view>> firstMatch(std::string_view text,
                                                                   const NumberPattern& pattern) {
  for (std::size_t at = text.find(pattern.marker); at != std::string_view::npos;
       at = text.find(pattern.marker, at + 1)) {
    const std::size_t after = at + pattern.marker.size();
    if (pattern.field.empty()) {
      if (const auto digits = digitsAt(text, after)) return std::pair{at, *digits};
      continue;
    }
    const std::size_t lineEnd = std::min(text.find('\n', after), text.size());
    const std::string_view line = text.substr(after, lineEnd - after);
    for (std::size_t field = line.rfind(pattern.field); field != std::string_view::npos;
         field = field == 0 ? std::string_view::npos : line.rfind(pattern.field, field - 1)) {
      if (const auto digits = digitsAt(text, after + field + pattern.field.size())) return std::pair{at, *digits};
    }
  }
  return std::nullopt;
}

std::string workerMessage(std::string_view code, const std::string& location) {
  if (code == Protocol::kLayout) {
    return "تعذر تنسيق التقرير دون قص" + location +
           ". يُرجى مراجعة الموضع في ملف Excel وتجربة فترة أقصر أو تقرير فردي. لم يُحفظ ملف ناقص.";
  }
  if (code == Protocol::kResources) {
    return "تعذر تحميل موارد التصدير. يُرجى إغلاق التطبيق وفتحه من التطبيقات؛ إذا تكرر الخطأ يُرجى إعادة تثبيت النسخة "
           "الكاملة.";
  }
  if (code == Protocol::kDisk) return "مساحة القرص غير كافية. يُرجى توفير مساحة ثم إعادة التصدير.";
  if (code == Protocol::kPermission) {
    return "تعذر الوصول إلى مجلد التقارير. يُرجى مراجعة صلاحية المجلد ثم إعادة المحاولة.";
  }
  return "لم يكتمل إنشاء التقرير. يُرجى إعادة اختيار الفترة والمحاولة؛ إذا تكرر الخطأ يُرجى مراجعة سجل التشخيص.";
}

// " (صفحة 2، صف 4، خانة 7)" from what the diagnostic reports, or "" when it reports nothing.
std::string location(const std::string& diagnostic) {
  std::vector<std::string> details;
  if (const auto page = number(kPagePatterns, diagnostic)) details.push_back("صفحة " + std::to_string(*page));
  if (const auto row = number(kRowPatterns, diagnostic)) details.push_back("صف " + std::to_string(*row));
  if (const auto column = number(kColumnPatterns, diagnostic)) details.push_back("خانة " + std::to_string(*column));
  if (details.empty()) return {};
  std::string joined;
  for (const std::string& detail : details) joined += (joined.empty() ? "" : "، ") + detail;
  return " (" + joined + ")";
}

struct Guidance {
  std::string message;
  std::string kind;
};

const Guidance kTimeout{
    "استغرق التصدير وقتًا طويلًا. يُرجى تجربة فترة أقصر أو تقرير فردي ثم إعادة المحاولة. بياناتك محفوظة.", "timeout"};
const Guidance kDisk{"مساحة القرص غير كافية. يُرجى توفير مساحة ثم إعادة المحاولة. بياناتك محفوظة.", "disk"};
const Guidance kPermission{
    "تعذر الوصول إلى مجلد التقارير. يُرجى مراجعة صلاحية المجلد ثم إعادة المحاولة. بياناتك محفوظة.", "permission"};
// A file in the place of a folder, or a name too long, is no fault of the engine: the kind stays "unknown", as
// for any other errno, and only the words name the cause.
const Guidance kNotAFolder{
    "تعذر إكمال التصدير: يوجد ملف في مكان مجلد من المسار. يُرجى نقل الملف الذي يشغل مكان المجلد ثم إعادة المحاولة. "
    "بياناتك محفوظة.",
    "unknown"};
const Guidance kNameTooLong{"تعذر إكمال التصدير: اسم الملف أو مساره أطول مما يقبله نظام الملفات. بياناتك محفوظة.",
                            "unknown"};
const Guidance kUnknown{
    "تعذر إكمال التصدير. يُرجى إعادة فتح التطبيق والمحاولة؛ إذا تكرر الخطأ يُرجى مراجعة سجل التشخيص. بياناتك محفوظة.",
    "unknown"};

// The guidance of a system error: a full disk, a refused folder, a file in the place of a folder or a name
// too long; nothing for any other errno.
std::optional<Guidance> systemGuidance(const std::exception& error) {
  const auto code = platform::errnoOf(error);
  if (!code) return std::nullopt;
  switch (platform::classifySystemFailure(*code)) {
    case platform::SystemFailure::noSpace: return kDisk;
    case platform::SystemFailure::noPermission: return kPermission;
    case platform::SystemFailure::notAFolder: return kNotAFolder;
    case platform::SystemFailure::nameTooLong: return kNameTooLong;
    case platform::SystemFailure::missing:
    case platform::SystemFailure::otherDisk: break;
  }
  return std::nullopt;
}

// The guidance of the system error nested in this one, when it has one.
std::optional<Guidance> underlyingGuidance(const std::exception& error) {
  const auto* carrier = dynamic_cast<const std::nested_exception*>(&error);
  if (carrier == nullptr || !carrier->nested_ptr()) return std::nullopt;
  try {
    std::rethrow_exception(carrier->nested_ptr());
  } catch (const std::exception& inner) {
    return systemGuidance(inner);
  } catch (...) {
  }
  return std::nullopt;
}

Guidance classify(const std::exception_ptr& error) {
  if (!error) return kUnknown;
  try {
    std::rethrow_exception(error);
  } catch (const PDFGuidanceError& guidance) {
    return {guidance.errorDescription(), guidance.errorCode()};
  } catch (const PDFWorkerTimeout&) {
    return kTimeout;
  } catch (const std::exception& other) {
    if (auto guidance = systemGuidance(other)) return *guidance;
    if (auto guidance = underlyingGuidance(other)) return *guidance;
    return kUnknown;
  } catch (...) {
    return kUnknown;
  }
}

}  // namespace

PDFGuidanceError workerFailure(std::string_view standardError, int status) {
  std::string diagnostic = platform::graphemePrefix(standardError, kDiagnosticCharacters);
  diagnostic.resize(platform::codePointPrefixLength(diagnostic, kDiagnosticBytes));
  std::string code(Protocol::kOutput);
  for (const std::string& line : platform::outputLines(diagnostic)) {
    if (line.starts_with(Protocol::kErrorCode)) {
      code = line.substr(Protocol::kErrorCode.size());
      break;
    }
  }
  if (diagnostic.find(Protocol::kBadCairo) != std::string::npos) code = Protocol::kResources;
  const std::string where = location(diagnostic);  // computed for every code, shown only for layout
  const std::string message = workerMessage(code, code == Protocol::kLayout ? where : std::string());
  const bool known = code == Protocol::kLayout || code == Protocol::kResources || code == Protocol::kDisk ||
                     code == Protocol::kPermission;
  return PDFGuidanceError(status, message + std::string(kDataSafe), diagnostic,
                          known ? code : std::string(Protocol::kOutput));
}

std::string message(const std::exception_ptr& error) { return classify(error).message; }

std::string failureKind(const std::exception_ptr& error) { return classify(error).kind; }

std::optional<int> number(std::span<const NumberPattern> patterns, std::string_view text) {
  std::optional<std::pair<std::size_t, std::string_view>> first;
  for (const NumberPattern& pattern : patterns) {
    const auto match = firstMatch(text, pattern);
    if (match && (!first || match->first < first->first)) first = match;
  }
  if (!first) return std::nullopt;
  const std::string_view digits = first->second;
  int value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);  // at most five digits: always fits
  if (value < 1 || value > 10000) return std::nullopt;
  return value;
}

}  // namespace PDFExportGuidance
}  // namespace quorvel::pdfexport
