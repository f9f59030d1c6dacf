// Times the report builders on the storage self-test's stress state: 41 employees with a record on each of
// 520 days from 2020-09-13 (21,320 records; every eleventh employee absent, the others present 07:00 to
// 13:30). Run: node web/bench/reports.bench.js [iterations]
import { performance } from 'node:perf_hooks';

import { ReportData, buildReport } from '../src/reports/index.js';
import { csvBytes } from '../src/reports/csv.js';
import { xlsxBytes } from '../src/reports/xlsx.js';

const EMPLOYEES = 41;
const DAYS = 520;
const FIRST_DAY = Date.UTC(2020, 8, 13);

function stressState() {
  const employees = [];
  for (let n = 1; n <= EMPLOYEES; n += 1) employees.push({ id: `synthetic-${n}`, name: 'اختبار آلي' });
  const records = [];
  for (let d = 0; d < DAYS; d += 1) {
    const date = new Date(FIRST_DAY + d * 86400000).toISOString().slice(0, 10);
    for (let n = 1; n <= EMPLOYEES; n += 1) {
      records.push({ employeeId: `synthetic-${n}`, date, status: n % 11 === 0 ? 'absent' : 'present',
        arrival: '07:00', departure: '13:30' });
    }
  }
  return { settings: { school: 'synthetic' }, employees, records, sourceArchives: [] };
}

function time(label, iterations, work) {
  const runs = [];
  let result;
  for (let i = 0; i < iterations; i += 1) {
    const start = performance.now();
    result = work();
    runs.push(performance.now() - start);
  }
  runs.sort((a, b) => a - b);
  const median = runs[Math.floor(runs.length / 2)];
  console.log(`${label.padEnd(48)} median ${median.toFixed(1)} ms  min ${runs[0].toFixed(1)} ms  (${iterations} runs)`);
  return result;
}

const iterations = Number(process.argv[2]) || 9;
const state = stressState();
console.log(`stress state: ${state.employees.length} employees, ${state.records.length} records`);
const month = { from: '2021-03-01', to: '2021-03-31' };
const year = { from: '2021-01-01', to: '2021-12-31' };

time('index the state (ReportData)', iterations, () => new ReportData(state));
const monthly = time('monthly, one month, from the raw state', iterations, () => buildReport('monthly', state, month));
const matrix = time('absence-matrix, one year, from the raw state', iterations, () => buildReport('absence-matrix', state, year));
const data = new ReportData(state);
time('monthly, one month, on a shared index', iterations, () => buildReport('monthly', data, month));
time('absence-matrix, one year, on a shared index', iterations, () => buildReport('absence-matrix', data, year));
time('absence-matrix request as JSON', iterations, () => JSON.stringify(matrix.request));
time('absence-matrix XLSX (12 sheets)', iterations, () => xlsxBytes(matrix.tables));
time('monthly CSV', iterations, () => csvBytes(monthly.tables[0]));
console.log(`monthly: ${monthly.request.pages.length} pages; absence-matrix: ${matrix.request.pages.length} pages, ` +
  `${JSON.stringify(matrix.request).length} bytes of JSON`);
