#include "export/PDFExportGuidance.h"

#include <charconv>
#include <regex>
#include <system_error>
#include <vector>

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

constexpr std::size_t kDiagnosticCharacters = 4096;
constexpr std::string_view kCodeLine = "PDF_ERROR_CODE:";
constexpr std::string_view kBadCairo = "PDF_WORKER_BAD_CAIRO:";
constexpr std::string_view kDataSafe = " بياناتك محفوظة.";

constexpr const char* kPagePattern = "(?:PDF_ERROR_PAGE:|PDF_TABLE_PAGE_FAILED[^\\n]*page=)([0-9]{1,5})(?:[^0-9]|$)";
constexpr const char* kRowPattern = "PDF_TABLE_CELL_FAILED row=([0-9]{1,5})(?:[^0-9]|$)";
constexpr const char* kColumnPattern = "PDF_TABLE_CELL_FAILED[^\\n]*column=([0-9]{1,5})(?:[^0-9]|$)";

std::string workerMessage(const std::string& code, const std::string& location) {
  if (code == "layout") {
    return "تعذر تنسيق التقرير دون قص" + location +
           ". يُرجى مراجعة الموضع في ملف Excel وتجربة فترة أقصر أو تقرير فردي. لم يُحفظ ملف ناقص.";
  }
  if (code == "resources") {
    return "تعذر تحميل موارد التصدير. يُرجى إغلاق التطبيق وفتحه من التطبيقات؛ إذا تكرر الخطأ يُرجى إعادة تثبيت النسخة "
           "الكاملة.";
  }
  if (code == "disk") return "مساحة القرص غير كافية. يُرجى توفير مساحة ثم إعادة التصدير.";
  if (code == "permission") return "تعذر الوصول إلى مجلد التقارير. يُرجى مراجعة صلاحية المجلد ثم إعادة المحاولة.";
  return "لم يكتمل إنشاء التقرير. يُرجى إعادة اختيار الفترة والمحاولة؛ إذا تكرر الخطأ يُرجى مراجعة سجل التشخيص.";
}

// " (صفحة 2، صف 4، خانة 7)" from what the diagnostic reports, or "" when it reports nothing.
std::string location(const std::string& diagnostic) {
  std::vector<std::string> details;
  if (const auto page = number(kPagePattern, diagnostic)) details.push_back("صفحة " + std::to_string(*page));
  if (const auto row = number(kRowPattern, diagnostic)) details.push_back("صف " + std::to_string(*row));
  if (const auto column = number(kColumnPattern, diagnostic)) details.push_back("خانة " + std::to_string(*column));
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
const Guidance kUnknown{
    "تعذر إكمال التصدير. يُرجى إعادة فتح التطبيق والمحاولة؛ إذا تكرر الخطأ يُرجى مراجعة سجل التشخيص. بياناتك محفوظة.",
    "unknown"};

// The guidance of a system error: a full disk or a refused folder; nothing for any other errno.
std::optional<Guidance> systemGuidance(const std::exception& error) {
  const auto code = platform::errnoOf(error);
  if (!code) return std::nullopt;
  switch (platform::classifySystemFailure(*code)) {
    case platform::SystemFailure::noSpace: return kDisk;
    case platform::SystemFailure::noPermission: return kPermission;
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
  const std::string diagnostic = platform::graphemePrefix(standardError, kDiagnosticCharacters);
  std::string code = "output";
  for (const std::string& line : platform::outputLines(diagnostic)) {
    if (line.starts_with(kCodeLine)) {
      code = line.substr(kCodeLine.size());
      break;
    }
  }
  if (diagnostic.find(kBadCairo) != std::string::npos) code = "resources";
  const std::string where = location(diagnostic);  // computed for every code, shown only for layout
  const std::string message = workerMessage(code, code == "layout" ? where : std::string());
  const bool known = code == "layout" || code == "resources" || code == "disk" || code == "permission";
  return PDFGuidanceError(status, message + std::string(kDataSafe), diagnostic, known ? code : "output");
}

std::string message(const std::exception_ptr& error) { return classify(error).message; }

std::string failureKind(const std::exception_ptr& error) { return classify(error).kind; }

std::optional<int> number(std::string_view pattern, std::string_view text) {
  std::regex expression;
  try {
    expression = std::regex(pattern.begin(), pattern.end(), std::regex::ECMAScript);
  } catch (const std::regex_error&) {
    return std::nullopt;
  }
  std::match_results<std::string_view::const_iterator> match;
  if (!std::regex_search(text.begin(), text.end(), match, expression) || match.size() < 2 || !match[1].matched) {
    return std::nullopt;
  }
  int value = 0;
  const auto digits = match[1];
  const auto [end, failure] = std::from_chars(&*digits.first, &*digits.first + digits.length(), value);
  if (failure != std::errc() || end != &*digits.first + digits.length()) return std::nullopt;
  if (value < 1 || value > 10000) return std::nullopt;
  return value;
}

}  // namespace PDFExportGuidance
}  // namespace quorvel::pdfexport
