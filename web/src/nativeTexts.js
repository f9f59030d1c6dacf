// The native side's reply texts that the page decides by, and the words of its PDFs that the page's own
// files repeat. Each is the native side's own wording, byte for byte, a whole string literal of the native
// sources (a message may carry it behind a lead-in of its own); test/page/native-texts.test.js finds every
// one of them there, so a sentence or a word reworded there fails that test instead of silently changing
// what the page does or letting a file say otherwise than its PDF. Texts the page only shows are not listed
// here.

// The error notice that comes instead of a paged load: the dataset is blocked until the next start.
export const BLOCKED_NOTICE = 'تعذر ترحيل أو قراءة قاعدة المدرسة؛ تم منع الكتابة فوق البيانات القديمة.';

// Parts of the "error" of a failed "receiveNativeSaveStatus": the page reads the state again after these…
export const SAVE_BUSY = 'هناك عملية تخزين أو قراءة جارية';
export const SAVE_DATABASE_CHANGED = 'تغيرت القاعدة أثناء الحفظ؛ يلزم إعادة تحميلها قبل التعديل';
export const SAVE_CHANGED_WHILE_OPENING = 'تغيير قاعدة البيانات أثناء فتحها';
// …explains the training identities after these…
export const SAVE_TRAINING_IDENTITIES = 'محاولة كتابة هويات تجريبية في قاعدة المدرسة';
export const SAVE_TRAINING_DATA = 'تم منع اختلاط بيانات التدريب ببيانات المدرسة';
// …and stops saving after this one.
export const SAVE_BLOCKED = 'قاعدة البيانات محمية بسبب فشل فحص أو ترحيل؛ يُرجى استخدام نسخة احتياطية سليمة';

// The page notices that end a file handed over with "nativeExport".
export const FILE_SAVED_MANAGED = 'حُفظ التقرير ويمكن الوصول إليه من ملفاتي المصدّرة.';
export const FILE_SAVED_ELSEWHERE = 'حُفظ الملف في المكان الذي اخترته.';
export const FILE_TOO_LARGE = 'حجم الملف كبير جدًا. يُرجى تقسيم التصدير إلى فترات أصغر.';
export const FILE_SAVE_FAILED_LEAD = 'تعذر حفظ الملف أو نسخته داخل مجلد التقارير: ';

// Export notices: the start notice counts the pages between its lead and its tail
// ("يُنشأ تقرير PDF (12 صفحة) ؛ ستظهر معاينة قبل الحفظ."), and a layout failure names its place
// (" (صفحة 2، صف 4، خانة 7)"), each word followed by its number.
export const PDF_START_LEAD = 'يُنشأ تقرير PDF (';
export const PDF_START_TAIL = ' صفحة) ؛ ستظهر معاينة قبل الحفظ.';
export const LAYOUT_PAGE = 'صفحة ';
export const LAYOUT_ROW = 'صف ';
export const LAYOUT_COLUMN = 'خانة ';

// The page notices that refuse an "openReport": the file cannot be opened, or is not among the reports.
export const REPORT_NOT_OPENED = 'تعذّر فتح الملف؛ يمكنك فتحه من مدير الملفات.';
export const REPORT_UNAVAILABLE = 'الملف غير متاح في مجلد هذا الوضع.';

// The page notices that answer "backupNow" (a forced snapshot on the person's request).
export const BACKUP_SAVED = 'حُفظت نسخة احتياطية من البيانات';
export const BACKUP_FAILED = 'تعذّر إنشاء النسخة الاحتياطية';
// The lead-ins of the warning that comes before a save's answer when the copies taken after storing failed
// (a whole save, a staged patch): the data was stored, the copies did not follow.
export const SAVE_COPY_FAILED_LEAD = 'تم حفظ البيانات، لكن تعذر تحديث النسخة الاحتياطية: ';
export const PATCH_COPY_FAILED_LEAD = 'تم الحفظ، لكن تعذر تحديث الأرشيف: ';

// The word the renderer prints across the ratio and quantity of a ranked person who meets every condition
// (a "qualified" bar of the rankings); the rankings' XLSX and CSV files print it in the same place.
export const QUALIFIED = 'مستوفية';
// The words the renderer prints on the comparison chart over a person or a month without a recorded day;
// the comparison's XLSX and CSV files print them as that row's attendance rate.
export const NOT_AVAILABLE = 'غير متاح';
