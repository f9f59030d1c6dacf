// What the header's save line says, from the page's own state: a save under way or failed, the time of the
// last save of a change since the application opened (this page's, or the stored state's for a page loaded
// again after saves), the restore that the page was read again after, or that nothing changed.
// `at` is a time to show beside the text ('' for none).

export function saveLine(ui) {
  if (ui.phase !== 'ready' && ui.phase !== 'restoring') return { kind: '', text: '', at: '' };
  if (ui.saving) return { kind: 'saving', text: 'جارٍ الحفظ…', at: '' };
  if (ui.saveError) return { kind: 'failed', text: 'لم يُحفظ آخر تعديل', at: '' };
  if (ui.lastSavedAt) return { kind: 'saved', text: 'آخر حفظ: ', at: ui.lastSavedAt };
  if (ui.restoredAt) return { kind: 'restored', text: 'استُعيدت البيانات من نسخة احتياطية: ', at: ui.restoredAt };
  return { kind: 'unchanged', text: 'لا تغييرات منذ فتح التطبيق', at: '' };
}
