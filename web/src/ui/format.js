// Arabic labels and number formats of the screens.
import { LEAVE_LABELS, PERMISSION_LABELS } from '../state/labels.js';

export { LEAVE_LABELS, PERMISSION_LABELS };

export const STATUS_LABELS = {
  present: 'حاضر', late: 'متأخر', absent: 'غائب', permission: 'استئذان', leave: 'إجازة', remote: 'عمل عن بعد',
};
export const REMOTE_LABELS = { approved: 'معتمد', awaiting: 'بانتظار الإثبات' };
// Said where the schedule's times are entered: the rule that the grid and every report count lateness by.
export const LATE_HINT = 'يُحسب التأخير من وقت الطابور';
export const COUNT_LABELS = {
  added: 'أضيفت', updated: 'حُدّثت', duplicate: 'مكررة', conflicting: 'متعارضة', invalid: 'غير صالحة', unmatched: 'بلا موظف مطابق',
};

export function options(labels) {
  return Object.entries(labels);
}

export function today() {
  const d = new Date();
  return d.getFullYear() + '-' + String(d.getMonth() + 1).padStart(2, '0') + '-' + String(d.getDate()).padStart(2, '0');
}

export function addDays(date, n) {
  const d = new Date(date + 'T00:00:00Z');
  d.setUTCDate(d.getUTCDate() + n);
  return d.toISOString().slice(0, 10);
}

// "2025-03-09T07:41:05Z" in the machine's local time, "YYYY-MM-DD HH:MM".
export function localTime(iso) {
  if (!iso) return '';
  const d = new Date(iso);
  if (Number.isNaN(d.getTime())) return iso;
  const p = (n) => String(n).padStart(2, '0');
  return d.getFullYear() + '-' + p(d.getMonth() + 1) + '-' + p(d.getDate()) + ' ' + p(d.getHours()) + ':' + p(d.getMinutes());
}

export function bytes(n) {
  if (!Number.isFinite(n) || n <= 0) return '0 ب';
  const units = ['ب', 'ك.ب', 'م.ب', 'غ.ب', 'ت.ب'];
  let i = 0;
  while (n >= 1024 && i < units.length - 1) { n /= 1024; i++; }
  return (i === 0 ? n : n.toFixed(1)) + ' ' + units[i];
}
