// The screens in navigation order. "reports" and "exports" are slots whose screens come later: replace their
// entries with modules that export {title, mount(root, app)}.

import * as staff from './staff.js';
import * as attendance from './attendance.js';
import * as importScreen from './import.js';
import * as settings from './settings.js';
import * as backup from './backup.js';
import { placeholder } from './placeholder.js';

export const SCREENS = [
  ['staff', staff],
  ['attendance', attendance],
  ['import', importScreen],
  ['reports', placeholder('التقارير', 'تُعدّ شاشة التقارير في إصدار قادم.')],
  ['exports', placeholder('ملفاتي المصدّرة', 'تظهر هنا الملفات المصدّرة في إصدار قادم.')],
  ['settings', settings],
  ['backup', backup],
];
