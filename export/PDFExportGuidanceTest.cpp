/*
 * Checks how a failed export becomes the user's Arabic message and a failure kind. Tables of
 * worker output go through workerFailure, and the resulting error is then passed as an exception
 * pointer to message and failureKind; a second table sends other exceptions straight to those two
 * functions. The number scan is also called directly with small patterns, and the last test puts
 * oversized text through both layers. Expected sentences are spelled out here in full, so a change
 * of wording has to be made on both sides. The tests share only constants and can run in any
 * order.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <span>
#include <system_error>

#include "export/PDFExportGuidance.h"
#include "export/PDFWorkerResources.h"
#include "report/NativePDFError.h"

namespace quorvel::pdfexport {
namespace {

using namespace PDFExportGuidance;

// Has no leading space, unlike the suffix workerFailure appends, because it is only compared with
// the end of a finished message.
const std::string kDataSafe = "بياناتك محفوظة.";
const std::string kLayoutHead = "تعذر تنسيق التقرير دون قص";
// Starts with the full stop so that a location such as " (صفحة 5)" fits between head and tail;
// head and tail joined directly are the message when no usable number was reported.
const std::string kLayoutTail =
    ". يُرجى مراجعة الموضع في ملف Excel وتجربة فترة أقصر أو تقرير فردي. لم يُحفظ ملف ناقص. بياناتك محفوظة.";
const std::string kWorkerGeneric =
    "لم يكتمل إنشاء التقرير. يُرجى إعادة اختيار الفترة والمحاولة؛ إذا تكرر الخطأ يُرجى مراجعة سجل التشخيص. بياناتك "
    "محفوظة.";
const std::string kWorkerResources =
    "تعذر تحميل موارد التصدير. يُرجى إغلاق التطبيق وفتحه من التطبيقات؛ إذا تكرر الخطأ يُرجى إعادة تثبيت النسخة الكاملة. "
    "بياناتك محفوظة.";
// Ends differently from the disk message of a system error, which asks to try again rather than to
// export again. The permission wording is the same on both routes.
const std::string kWorkerDisk = "مساحة القرص غير كافية. يُرجى توفير مساحة ثم إعادة التصدير. بياناتك محفوظة.";
const std::string kWorkerPermission =
    "تعذر الوصول إلى مجلد التقارير. يُرجى مراجعة صلاحية المجلد ثم إعادة المحاولة. بياناتك محفوظة.";

// Counts copies, not bytes: 4,000 copies of a two-byte Arabic letter give 8,000 bytes.
std::string repeated(const std::string& text, int times) {
  std::string result;
  for (int i = 0; i < times; ++i) result += text;
  return result;
}

struct WorkerCase {
  const char* name;
  std::string standardError;
  int status;
  std::string kind;
  std::string message;
};

TEST(PDFExportGuidance, WorkerFailuresBecomeAMessageAKindAndTheDiagnostic) {
  // The row=0 of a header cell matches but lies below 1, so the row is left out while column 3
  // stays. In the two length cases, 4,096 x's use up the whole diagnostic and the code line is cut
  // off, whereas 4,000 Arabic letters leave 96 characters, enough for the 23 of the code line and
  // its line breaks.
  const std::vector<WorkerCase> cases = {
      {"layout with its page", "PDF_ERROR_CODE:layout\nPDF_ERROR_PAGE:5\nPDF_WORKER_ERROR: تعذر\n", 3, "layout",
       kLayoutHead + " (صفحة 5)" + kLayoutTail},
      {"cell, then page: page, row, column in this order",
       "PDF_TABLE_CELL_FAILED row=4 column=7 width=20\nPDF_TABLE_PAGE_FAILED kind=daily page=2 rows=30\n"
       "PDF_ERROR_CODE:layout\nPDF_ERROR_PAGE:2\n",
       3, "layout", kLayoutHead + " (صفحة 2، صف 4، خانة 7)" + kLayoutTail},
      {"a header cell gives no row",
       "PDF_TABLE_CELL_FAILED row=0 column=3 header=true\nPDF_ERROR_CODE:layout\nPDF_ERROR_PAGE:1\n", 3, "layout",
       kLayoutHead + " (صفحة 1، خانة 3)" + kLayoutTail},
      {"page 20,000 is out of range", "PDF_ERROR_CODE:layout\nPDF_ERROR_PAGE:20000\n", 3, "layout",
       kLayoutHead + kLayoutTail},
      {"six digits are no page", "PDF_ERROR_CODE:layout\nPDF_ERROR_PAGE:123456\n", 3, "layout",
       kLayoutHead + kLayoutTail},
      {"code with a space is not trimmed", "PDF_ERROR_CODE: disk\n", 3, "output", kWorkerGeneric},
      {"the first code line counts", "PDF_ERROR_CODE:disk\nPDF_ERROR_CODE:layout\n", 3, "disk", kWorkerDisk},
      {"permission", "PDF_ERROR_CODE:permission\nPDF_WORKER_ERROR: x\n", 3, "permission", kWorkerPermission},
      {"bad font wins over the code line",
       "PDF_ERROR_CODE:layout\nPDF_WORKER_BAD_CAIRO: mismatched or missing embedded font\n", 3, "resources",
       kWorkerResources},
      {"a code the guidance does not know", "PDF_ERROR_CODE:weird\n", 3, "output", kWorkerGeneric},
      {"a crash with nothing said", "", 11, "output", kWorkerGeneric},
      {"undecodable output counts as empty", "PDF_ERROR_CODE:layout\n\xff\xfe\n", 3, "output", kWorkerGeneric},
      {"a status line after character 4,096 is not seen", repeated("x", 4096) + "\nPDF_ERROR_CODE:layout\n", 3,
       "output", kWorkerGeneric},
      {"characters, not bytes: 4,000 Arabic letters still leave room",
       repeated("ب", 4000) + "\nPDF_ERROR_CODE:layout\n", 3, "layout", kLayoutHead + kLayoutTail},
  };
  for (const WorkerCase& c : cases) {
    SCOPED_TRACE(c.name);
    const PDFGuidanceError error = workerFailure(c.standardError, c.status);
    EXPECT_EQ(error.code(), c.status);
    EXPECT_EQ(error.errorCode(), c.kind);
    EXPECT_EQ(error.errorDescription(), c.message);
    // The error must come back with its own message and kind. It also derives from std::exception,
    // so this holds only while classify catches PDFGuidanceError ahead of the general handler.
    const auto pointer = std::make_exception_ptr(error);
    EXPECT_EQ(message(pointer), c.message);
    EXPECT_EQ(failureKind(pointer), c.kind);
  }
}

TEST(PDFExportGuidance, TheDiagnosticKeepsWholeCharactersUpTo4096) {
  const std::string accented = "e\xcc\x81";  // one character of two code points
  // 5,000 copies are 15,000 bytes, below the 16,384-byte bound, so the character limit alone
  // decides. Counting code points instead would keep only 2,048 of the accented letters.
  const PDFGuidanceError error = workerFailure(repeated(accented, 5000), 3);
  EXPECT_EQ(error.diagnostic(), repeated(accented, 4096));
  EXPECT_EQ(workerFailure("PDF_ERROR_CODE:layout\n", 3).diagnostic(), "PDF_ERROR_CODE:layout\n");
  EXPECT_EQ(workerFailure("\xff", 3).diagnostic(), "");
}

// Holds an exception pointer rather than an exception so that a row can also carry a thrown int or
// no error at all.
struct ErrorCase {
  const char* name;
  std::exception_ptr error;
  std::string kind;
  std::string message;
};

std::exception_ptr posix(int code) { return std::make_exception_ptr(std::system_error(code, std::generic_category())); }

// A failure that carries a lower-level one, as a file operation wraps the system's error.
std::exception_ptr wrapping(int code) {
  try {
    try {
      throw std::system_error(code, std::generic_category(), "write");
    } catch (...) {
      // Has to run inside the handler, since it stores the exception being handled as the nested
      // one. The outer runtime_error has no errno, so classification must look inside to find the
      // code.
      std::throw_with_nested(std::runtime_error("could not write the file"));
    }
  } catch (...) {
    // The returned pointer keeps the exception alive after the handler ends, with its nested error
    // intact.
    return std::current_exception();
  }
}

TEST(PDFExportGuidance, AnyExportErrorMapsToItsMessageAndKind) {
  const std::string timeout =
      "استغرق التصدير وقتًا طويلًا. يُرجى تجربة فترة أقصر أو تقرير فردي ثم إعادة المحاولة. بياناتك محفوظة.";
  const std::string disk = "مساحة القرص غير كافية. يُرجى توفير مساحة ثم إعادة المحاولة. بياناتك محفوظة.";
  const std::string permission =
      "تعذر الوصول إلى مجلد التقارير. يُرجى مراجعة صلاحية المجلد ثم إعادة المحاولة. بياناتك محفوظة.";
  const std::string unknown =
      "تعذر إكمال التصدير. يُرجى إعادة فتح التطبيق والمحاولة؛ إذا تكرر الخطأ يُرجى مراجعة سجل التشخيص. بياناتك محفوظة.";
  const std::string notAFolder =
      "تعذر إكمال التصدير: يوجد ملف في مكان مجلد من المسار. يُرجى نقل الملف الذي يشغل مكان المجلد ثم إعادة المحاولة. "
      "بياناتك محفوظة.";
  const std::string nameTooLong = "تعذر إكمال التصدير: اسم الملف أو مساره أطول مما يقبله نظام الملفات. بياناتك محفوظة.";
  // Kind and message are checked separately because ENOTDIR and ENAMETOOLONG share the kind
  // "unknown" with unrelated errors yet have their own words. The iostream row shows that a number
  // alone is not enough: the category must be a POSIX one. The null pointer must be answered
  // before any rethrow, as rethrowing null is undefined.
  const std::vector<ErrorCase> cases = {
      {"worker time-out", std::make_exception_ptr(PDFWorkerTimeout()), "timeout", timeout},
      {"disk full", posix(ENOSPC), "disk", disk},
      {"disk full in the system category", std::make_exception_ptr(std::system_error(ENOSPC, std::system_category())),
       "disk", disk},
      {"disk full from the file system library",
       std::make_exception_ptr(
           std::filesystem::filesystem_error("copy", std::make_error_code(std::errc::no_space_on_device))),
       "disk", disk},
      {"EPERM", posix(EPERM), "permission", permission},
      {"EACCES", posix(EACCES), "permission", permission},
      {"no such file", posix(ENOENT), "unknown", unknown},
      {"a file in the place of a folder", posix(ENOTDIR), "unknown", notAFolder},
      {"a name too long", posix(ENAMETOOLONG), "unknown", nameTooLong},
      {"other category with code 28", std::make_exception_ptr(std::system_error(28, std::iostream_category())),
       "unknown", unknown},
      {"wrapped disk full", wrapping(ENOSPC), "disk", disk},
      {"wrapped permission", wrapping(EACCES), "permission", permission},
      {"wrapped missing file", wrapping(ENOENT), "unknown", unknown},
      {"wrapped file in the place of a folder", wrapping(ENOTDIR), "unknown", notAFolder},
      {"renderer error", std::make_exception_ptr(report::NativePDFError::invalidOutput()), "unknown", unknown},
      {"worker resources", std::make_exception_ptr(PDFWorkerResourceFailure::unavailable()), "unknown", unknown},
      {"not an exception at all", std::make_exception_ptr(42), "unknown", unknown},
      {"no error", std::exception_ptr(), "unknown", unknown},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(failureKind(c.error), c.kind);
    EXPECT_EQ(message(c.error), c.message);
    // Checked apart from the full comparison, so a closing sentence dropped from both the code and
    // the table would still be noticed.
    EXPECT_TRUE(message(c.error).ends_with(kDataSafe));
  }
}

TEST(PDFExportGuidance, NumberTakesOnlyTheLeftmostMatchAndOnlyNumbersFrom1To10000) {
  const NumberPattern direct[] = {{"page=", ""}};
  const NumberPattern onTheLine[] = {{"FAILED", "page="}};
  const NumberPattern either[] = {{"PAGE:", ""}, {"FAILED", "page="}};
  struct Case {
    const char* name;
    // A span does not own its patterns; the arrays above must outlive the table.
    std::span<const NumberPattern> patterns;
    std::string text;
    std::optional<int> number;
  };
  // Out of range and too long behave differently. "page=0 page=7" gives nothing, because 0 is a
  // valid run of digits and settles the match before the range is checked. "page=123456 page=8"
  // gives 8, because six digits are no match and the scan moves on. Between patterns the marker's
  // position counts, not the array order: in "FAILED page=2\nPAGE:9\n" the markers stand at 0 and
  // 14, so 2 wins.
  const std::vector<Case> cases = {
      {"the first match decides", direct, "page=0 page=7", std::nullopt},
      {"10,000 is the largest", direct, "x page=10000", 10000},
      {"10,001 is too large", direct, "page=10001", std::nullopt},
      {"1 is the smallest", direct, "page=1", 1},
      {"no digits", direct, "page=x", std::nullopt},
      {"nothing to find", direct, "nothing here", std::nullopt},
      {"six digits are skipped, the next match counts", direct, "page=123456 page=8", 8},
      {"digits end the text", direct, "page=42", 42},
      {"the last field on the line", onTheLine, "FAILED page=3 page=4 rows=2\n", 4},
      {"a later field without digits falls back", onTheLine, "FAILED page=3 page=x\n", 3},
      {"the field must be on the marker's line", onTheLine, "FAILED rows=2\npage=4\n", std::nullopt},
      {"the field must follow the marker", onTheLine, "page=4 FAILED\n", std::nullopt},
      {"a marker whose line fails gives way to the next", onTheLine, "FAILED page=x\nFAILED page=6\n", 6},
      {"the leftmost of two patterns", either, "FAILED page=2\nPAGE:9\n", 2},
      {"the leftmost of two patterns, the other way", either, "PAGE:9\nFAILED page=2\n", 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(number(c.patterns, c.text), c.number);
  }
}

// A report kind of one letter and 50,000 combining accents is a single character of 100,001 bytes; the
// worker's page line carries it. The diagnostic keeps at most 16 KiB of it, the scan for numbers reads it
// without a stack that grows with it, and what the worker reported before it still counts.
TEST(PDFExportGuidance, AKindOfOneHugeCharacterIsBoundedAndScannedSafely) {
  std::string kind = "x";
  for (int i = 0; i < 50000; ++i) kind += "\xcc\x81";
  const std::string standardError =
      "PDF_TABLE_CELL_FAILED row=2 column=3 header=false\nPDF_TABLE_PAGE_FAILED kind=" + kind +
      " page=1 rows=2\nPDF_ERROR_CODE:layout\n";
  const PDFGuidanceError error = workerFailure(standardError, 3);
  // An upper limit rather than an exact size, because the cut falls back to a code point boundary.
  EXPECT_LE(error.diagnostic().size(), 16u * 1024);
  // The diagnostic must be an unaltered beginning of the output, shortened only at its end.
  EXPECT_TRUE(standardError.starts_with(error.diagnostic()));
  EXPECT_EQ(error.errorCode(), "output") << "the code line lies past the bound";
  std::string longLine = "PDF_TABLE_PAGE_FAILED kind=";
  // Builds about 66,000 bytes on one line and calls number directly, so the diagnostic's size
  // bound does not shorten it. The first marker already matches, since the only field follows on
  // the same line.
  for (int i = 0; i < 3000; ++i) longLine += "PDF_TABLE_PAGE_FAILED ";
  const NumberPattern pages[] = {{"PDF_TABLE_PAGE_FAILED", "page="}};
  EXPECT_EQ(number(pages, longLine + "page=5\n"), 5);
}

}  // namespace
}  // namespace quorvel::pdfexport
