// The screens in navigation order; each module exports {title, mount(root, app)}.

import * as staff from './staff.js';
import * as attendance from './attendance.js';
import * as importScreen from './import.js';
import * as settings from './settings.js';
import * as backup from './backup.js';
import * as reports from './reports.js';
import * as exportsScreen from './exports.js';

export const SCREENS = [
  ['staff', staff],
  ['attendance', attendance],
  ['import', importScreen],
  ['reports', reports],
  ['exports', exportsScreen],
  ['settings', settings],
  ['backup', backup],
];
