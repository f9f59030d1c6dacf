/*
 * Builds the error values and sorts them into export codes. The private constructor stores the
 * case and its fixed sentence; the two factories that take arguments start from it, then fill in a
 * sentence of their own and the values it was made from. The export code is not stored but worked
 * out from the case on each call.
 */
#include "report/NativePDFError.h"

namespace quorvel::report {

namespace {

const char* fixedDescription(NativePDFError::Case kind) {
  switch (kind) {
    case NativePDFError::Case::missingCairo: return "لم يتوفر Cairo المطلوب داخل التطبيق";
    case NativePDFError::Case::missingLogo: return "تعذر قراءة شعار الوزارة";
    case NativePDFError::Case::invalidDocument: return "تعذر إعداد مستند PDF";
    case NativePDFError::Case::invalidOutput: return "لم يجتز المستند فحص الصفحات أو المحتوى";
    case NativePDFError::Case::cannotOpenPDF: return "تعذر إنشاء ملف PDF في مجلد الاختبار أو التقارير";
    case NativePDFError::Case::missingCardText:
      return "فشل اختبار ظهور النصوص داخل بطاقات PDF؛ لا تُستبدل النسخة السابقة";
    case NativePDFError::Case::missingSelectableText:
      return "فشل اختبار استخراج النصوص القابلة للتحديد والبحث من PDF؛ لا تُستبدل النسخة السابقة";
    case NativePDFError::Case::unreadableTableText:
      return "توجد خلية لا يتسع لها تخطيط التقرير دون قص النص؛ أُوقف التصدير ولم يُحفظ ملف ناقص. البيانات "
             "الأصلية محفوظة.";
    // These two have no fixed sentence: they leave the switch and get the empty string, which
    // their factories replace before the error is returned.
    case NativePDFError::Case::cardTextOverflow:
    case NativePDFError::Case::layoutOverflow: break;
  }
  return "";
}

}  // namespace

NativePDFError::NativePDFError(Case kind) : case_(kind), description_(fixedDescription(kind)) {}

NativePDFError NativePDFError::cardTextOverflow(std::string field) {
  NativePDFError error(Case::cardTextOverflow);
  error.description_ = "تعذر تصدير " + field + " دون قص؛ لم يُحفظ ملف ناقص، والبيانات الأصلية محفوظة.";
  // Moved only after the description has been built from it; the other order would put a
  // moved-from string into the sentence.
  error.text_ = std::move(field);
  return error;
}

NativePDFError NativePDFError::layoutOverflow(std::string kind, int64_t page, int64_t rowCount, int64_t badgeCount) {
  NativePDFError error(Case::layoutOverflow);
  // Plain ASCII decimal integers, a leading minus sign for a negative number, no grouping.
  error.description_ = "تخطيط PDF يتجاوز المساحة المتاحة (" + kind + "، صفحة " + std::to_string(page) + "، صفوف " +
                       std::to_string(rowCount) + "، بطاقات " + std::to_string(badgeCount) + ")";
  // The kind shares text_ with the card field, so case_ tells which of the two it holds. As above,
  // the move must follow the concatenation.
  error.text_ = std::move(kind);
  error.page_ = page;
  error.rowCount_ = rowCount;
  error.badgeCount_ = badgeCount;
  return error;
}

const char* NativePDFError::exportCode() const {
  switch (case_) {
    case Case::cardTextOverflow:
    case Case::layoutOverflow:
    // Counted as layout although its sentence is a fixed one: the code follows the kind of
    // failure, not how the description is made.
    case Case::unreadableTableText: return "layout";
    case Case::missingCairo:
    case Case::missingLogo: return "resources";
    case Case::invalidDocument:
    case Case::invalidOutput:
    case Case::cannotOpenPDF:
    case Case::missingCardText:
    case Case::missingSelectableText: return "output";
  }
  // Reached only by a value outside the listed enumerators; it gives every path a return value.
  return "output";
}

}  // namespace quorvel::report
