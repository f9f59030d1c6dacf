// One errno, one meaning: the page's failure text, the PDF worker's failure kind and the export guidance
// all follow the one classification of system failures.
#include <gtest/gtest.h>

#include <cerrno>
#include <future>
#include <system_error>

#include "bridge/PageFailure.h"
#include "export/PDFExportGuidance.h"
#include "export/PDFWorkerProtocol.h"

namespace quorvel {
namespace {

TEST(SystemFailureTest, EveryErrnoHasTheSameMeaningOnThePageInTheWorkerAndInTheGuidance) {
  constexpr const char* kNoSpace = "مساحة القرص غير كافية";
  constexpr const char* kNoPermission = "لا توجد صلاحية للوصول إلى الملف أو المجلد";
  constexpr const char* kMissing = "الملف أو المجلد غير موجود";
  constexpr const char* kNotAFolder = "يوجد ملف في مكان مجلد من المسار";
  constexpr const char* kNameTooLong = "اسم الملف أو مساره أطول مما يقبله نظام الملفات";
  constexpr const char* kDisk = "تعذر الوصول إلى الملف على القرص";
  struct Case {
    int error;
    const char* pageText;
    const char* workerKind;
    const char* guidanceKind;
  };
  const Case cases[] = {
      {ENOSPC, kNoSpace, "disk", "disk"},
      {EDQUOT, kNoSpace, "disk", "disk"},
      {EACCES, kNoPermission, "permission", "permission"},
      {EPERM, kNoPermission, "permission", "permission"},
      {EROFS, kNoPermission, "permission", "permission"},
      {ENOENT, kMissing, "output", "unknown"},
      {ENOTDIR, kNotAFolder, "output", "unknown"},
      {ENAMETOOLONG, kNameTooLong, "output", "unknown"},
      {EIO, kDisk, "output", "unknown"},
      {EMFILE, kDisk, "output", "unknown"},
  };
  for (const Case& c : cases) {
    const std::system_error error(c.error, std::generic_category(), "write /tmp/report.pdf");
    EXPECT_EQ(bridge::pageFailureText(error), c.pageText) << c.error;
    EXPECT_EQ(pdfexport::PDFWorkerProtocol::failureKindOfErrno(c.error), c.workerKind) << c.error;
    EXPECT_EQ(pdfexport::PDFExportGuidance::failureKind(std::make_exception_ptr(error)), c.guidanceKind) << c.error;
    // A cause the guidance names in words of its own is named as the page names it.
    const std::string guidance = pdfexport::PDFExportGuidance::message(std::make_exception_ptr(error));
    if (c.pageText == kNotAFolder || c.pageText == kNameTooLong) {
      EXPECT_NE(guidance.find(c.pageText), std::string::npos) << guidance;
    }
  }
}

// An error of another category is no errno, whatever its number.
TEST(SystemFailureTest, AnotherCategoryIsNoErrno) {
  const std::system_error error(ENOSPC, std::future_category(), "future");
  EXPECT_EQ(bridge::pageFailureText(error), "حدث خطأ غير متوقع");
  EXPECT_EQ(pdfexport::PDFExportGuidance::failureKind(std::make_exception_ptr(error)), "unknown");
}

}  // namespace
}  // namespace quorvel
