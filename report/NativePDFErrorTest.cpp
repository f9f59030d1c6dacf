/*
 * Pins down the exact wording, export code and carried values of the PDF errors. A table takes one
 * error of each case through all its accessors for kind, code and text, and a second test feeds
 * unusual arguments to the two factories that build their sentences. Expected texts are written
 * out in full rather than assembled, so a change of wording in the implementation has to be
 * repeated here.
 */
#include "report/NativePDFError.h"

#include <gtest/gtest.h>

namespace quorvel::report {
namespace {

using Case = NativePDFError::Case;

TEST(NativePDFError, EveryCaseHasItsDescriptionAndExportCode) {
  struct Row {
    NativePDFError error;
    Case kind;
    const char* code;
    std::string description;
  };
  // One row per enumerator, in declaration order. The loop sees only what is listed, so a new case
  // stays untested until it gets a row.
  const Row rows[] = {
      {NativePDFError::cardTextOverflow("الاسم"), Case::cardTextOverflow, "layout",
       "تعذر تصدير الاسم دون قص؛ لم يُحفظ ملف ناقص، والبيانات الأصلية محفوظة."},
      {NativePDFError::layoutOverflow("daily", 3, 40, 6), Case::layoutOverflow, "layout",
       "تخطيط PDF يتجاوز المساحة المتاحة (daily، صفحة 3، صفوف 40، بطاقات 6)"},
      {NativePDFError::missingCairo(), Case::missingCairo, "resources", "لم يتوفر Cairo المطلوب داخل التطبيق"},
      {NativePDFError::missingLogo(), Case::missingLogo, "resources", "تعذر قراءة شعار الوزارة"},
      {NativePDFError::invalidDocument(), Case::invalidDocument, "output", "تعذر إعداد مستند PDF"},
      {NativePDFError::invalidOutput(), Case::invalidOutput, "output", "لم يجتز المستند فحص الصفحات أو المحتوى"},
      {NativePDFError::cannotOpenPDF(), Case::cannotOpenPDF, "output",
       "تعذر إنشاء ملف PDF في مجلد الاختبار أو التقارير"},
      {NativePDFError::missingCardText(), Case::missingCardText, "output",
       "فشل اختبار ظهور النصوص داخل بطاقات PDF؛ لا تُستبدل النسخة السابقة"},
      {NativePDFError::missingSelectableText(), Case::missingSelectableText, "output",
       "فشل اختبار استخراج النصوص القابلة للتحديد والبحث من PDF؛ لا تُستبدل النسخة السابقة"},
      {NativePDFError::unreadableTableText(), Case::unreadableTableText, "layout",
       "توجد خلية لا يتسع لها تخطيط التقرير دون قص النص؛ أُوقف التصدير ولم يُحفظ ملف ناقص. البيانات الأصلية محفوظة."},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.error.kind(), row.kind);
    // STREQ compares characters; EXPECT_EQ on two char pointers would compare addresses.
    EXPECT_STREQ(row.error.exportCode(), row.code) << row.description;
    EXPECT_EQ(row.error.errorDescription(), row.description);
    EXPECT_STREQ(row.error.what(), row.description.c_str());
  }
}

TEST(NativePDFError, InsertedValuesStandBetweenThePiecesUnchanged) {
  // An empty kind leaves the page piece directly after the parenthesis; negative numbers keep their sign.
  EXPECT_EQ(NativePDFError::layoutOverflow("", -2, 0, 1234567).errorDescription(),
            "تخطيط PDF يتجاوز المساحة المتاحة (، صفحة -2، صفوف 0، بطاقات 1234567)");
  const NativePDFError card = NativePDFError::cardTextOverflow("المفاضلة: مساحة الاسم والمسمى");
  // The field is kept on its own, apart from the sentence it was inserted into.
  EXPECT_EQ(card.field(), "المفاضلة: مساحة الاسم والمسمى");
  EXPECT_EQ(card.errorDescription(),
            "تعذر تصدير المفاضلة: مساحة الاسم والمسمى دون قص؛ لم يُحفظ ملف ناقص، والبيانات الأصلية محفوظة.");
  // An empty field is not replaced by anything: the space before it and the space after it meet,
  // hence the double space in the expected text.
  EXPECT_EQ(NativePDFError::cardTextOverflow("").errorDescription(),
            "تعذر تصدير  دون قص؛ لم يُحفظ ملف ناقص، والبيانات الأصلية محفوظة.");
  // Three different numbers, so that page, rows and cards stored in each other's place would show
  // up below.
  const NativePDFError overflow = NativePDFError::layoutOverflow("monthly", 700, 32, 8);
  EXPECT_EQ(overflow.reportKind(), "monthly");
  EXPECT_EQ(overflow.page(), 700);
  EXPECT_EQ(overflow.rowCount(), 32);
  EXPECT_EQ(overflow.badgeCount(), 8);
  // Thrown and caught as a standard exception, the description is what is printed.
  try {
    // Caught by reference to the base class, so the object is not sliced and the virtual what()
    // still reaches the Arabic description.
    throw NativePDFError::missingCairo();
  } catch (const std::exception& error) {
    EXPECT_STREQ(error.what(), "لم يتوفر Cairo المطلوب داخل التطبيق");
  }
}

}  // namespace
}  // namespace quorvel::report
