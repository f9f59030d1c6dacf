// A scripted session for the preview harness (#scenario): it works the page's own controls as a person
// would (values typed into fields, change events, clicks) and then compares what reached the stand-in
// native side. The outcome is written into the page as <pre id="scenario-result">.

const wait = (ms) => new Promise((r) => setTimeout(r, ms));

async function until(test, ms = 4000) {
  const end = Date.now() + ms;
  while (Date.now() < end) { if (test()) return true; await wait(50); }
  throw new Error('timed out waiting');
}

function type(el, value) {
  el.focus();
  el.value = value;
  el.dispatchEvent(new Event('input', { bubbles: true }));
  el.dispatchEvent(new Event('change', { bubbles: true }));
}

export async function runScenario(native) {
  const out = [];
  const check = (ok, what) => out.push((ok ? 'PASS ' : 'FAIL ') + what);
  window.confirm = () => true;
  window.alert = (t) => out.push('ALERT ' + t.slice(0, 60));
  await until(() => document.getElementById('nav-staff'));
  await wait(300);

  document.getElementById('nav-staff').click();
  document.getElementById('add-employee').click();
  const form = () => document.getElementById('employee-form');
  type(form().querySelector('[name=name]'), 'منصور علي الحارثي');
  type(form().querySelector('[name=national]'), '0000000012');
  type(form().querySelector('[name=job]'), 'معلم');
  form().requestSubmit();
  check(/ثمانية أصفار/.test(form().textContent), 'a training civil number is refused with its explanation');
  type(form().querySelector('[name=national]'), '1098765432');
  form().requestSubmit();
  check(!form(), 'the employee is added');

  document.getElementById('nav-attendance').click();
  const rows = () => [...document.querySelectorAll('tr[data-employee]')];
  const last = rows()[rows().length - 1];
  const id = last.dataset.employee;
  type(last.querySelector('[name=arrival]'), '725');
  const again = document.querySelector(`tr[data-employee="${id}"]`);
  check(again.querySelector('[name=status]').value === 'late' && again.querySelector('.late').textContent === '25', 'an arrival of 07:25 makes the new employee 25 minutes late');
  const other = rows()[35];
  type(other.querySelector('[name=status]'), 'permission');
  type(document.querySelector(`tr[data-employee="${other.dataset.employee}"] [name=intervals]`), '9:00-10:15');
  document.getElementById('mark-all-present').click();

  await until(() => !document.getElementById('save-state').textContent.includes('جارٍ') && native.state().employees.length === 42, 5000);
  await wait(1500);
  const today = document.getElementById('attendance-date').value.split('/').reverse().join('-');
  const stored = native.state();
  const late = stored.records.find((r) => r.employeeId === id && r.date === today);
  check(late && late.lateMinutes === 25 && late.arrival === '07:25', 'the late record reached the native side');
  const permission = stored.records.find((r) => r.employeeId === other.dataset.employee && r.date === today);
  check(permission && permission.permission && permission.permission.intervals[0].to === '10:15', 'the permission with its interval reached the native side');
  check(stored.records.filter((r) => r.date === today).length === 42, 'mark all present gave every employee a record for the day');

  document.getElementById('nav-backup').click();
  const month = document.getElementById('purge-month');
  month.value = today.slice(0, 7);
  document.getElementById('purge-button').click();
  await until(() => native.state().records.every((r) => !r.date.startsWith(today.slice(0, 7))), 5000);
  check(true, 'the month purge removed that month at the native side');
  const posted = window.__posted.map(([n]) => n);
  check(posted.includes('prepareMonthPurge') && posted.lastIndexOf('beginStatePatch') > posted.indexOf('prepareMonthPurge')
    && native.copies.length === 1 && native.copies[0].state.records.some((r) => r.date.startsWith(today.slice(0, 7))),
  'the purge patch came after prepareMonthPurge, whose copy of the month was the one copy taken');

  document.getElementById('nav-import').click();
  const choose = async (name, text) => {
    const input = document.getElementById('csv-file');
    const transfer = new DataTransfer();
    transfer.items.add(new File([text], name, { type: 'text/csv' }));
    input.files = transfer.files;
    input.dispatchEvent(new Event('change'));
    await wait(300);
  };
  const day = '2025-01-15';
  await choose('حركات-يناير.csv', ['الهوية,التاريخ,الوقت,الحركة', '1012345600,' + day + ',06:52,in', '1012345600,' + day + ',13:31,out',
    '1012345607,' + day + ',07:14,دخول', '1012345607,' + day + ',07:14,دخول', '5555555555,' + day + ',07:00,in', '1012345614,2025-02-30,07:00,in'].join('\n'));
  check(/أضيفت: 2/.test(document.getElementById('import-result').textContent), 'the import preview counts two added records');
  document.getElementById('apply-import').click();
  await wait(1500);
  const after = native.state();
  check(after.sourceArchives.length === 1 && after.sourceArchives[0].counts.unmatched === 1 && after.records.some((r) => r.date === day && r.lateMinutes === 14), 'the import and its archive entry reached the native side together');
  const before = JSON.stringify(native.state());
  await choose('مكسور.csv', '1012345600,' + day + ',06:52,in\n"1012345600,' + day + ',06:52,in\n');
  check(/السطر 2/.test(document.getElementById('import-result').textContent), 'a broken file is refused with its line number');
  await wait(1000);
  check(JSON.stringify(native.state()) === before, 'nothing of the broken file was kept');

  document.getElementById('nav-reports').click();
  document.querySelector('input[name="report-kind"][value="daily"]').click();
  type(document.querySelector('#report-choice [name=day]'), day);
  document.getElementById('export-pdf').click();
  await until(() => document.querySelector('#pdf-status.success'), 6000);
  const sent = window.__posted.filter(([n]) => n === 'pdfReadiness' || n === 'nativeDocument');
  const doc = sent.find(([n]) => n === 'nativeDocument');
  check(sent[0][0] === 'pdfReadiness' && doc && doc[1].dataset === 'school' && JSON.stringify(doc[1].pages).includes(after.employees[0].name),
    'the day\'s PDF went out after the readiness check, with the employee in its pages');
  document.getElementById('export-csv').click();
  await until(() => document.querySelector('#file-status.success'), 4000);
  document.getElementById('nav-exports').click();
  await wait(300);
  const listed = [...document.querySelectorAll('#exported-files tr[data-name]')].map((tr) => tr.dataset.name);
  check(listed[0].endsWith('.csv') && listed[1].endsWith('.pdf') && listed[1].includes(day),
    'the saved PDF and the CSV are among the exported files, the newest first');
  return out;
}
