// الموظفون: the staff list with search, and the form to add or edit an employee.

import { h, clear, field, longText, ltr } from '../ui/dom.js';
import { employeeError, employeeFromForm, formNote, formText, newEmployeeId } from '../state/model.js';
import { personName, plainValue } from '../state/labels.js';
import { putEmployee, removeEmployee } from '../state/store.js';
import { asciiDigits } from '../state/digits.js';
import { counted } from '../state/counts.js';

export const title = 'الموظفون';

export function mount(root, app) {
  let query = '';
  let editing = null; // the employee being edited (a copy), or null
  let formError = '';
  let savedNote = ''; // said in a new form after "save and add another": who was just saved
  const list = h('div', { class: 'list' });
  const form = h('div');
  const search = h('input', { type: 'search', class: 'search', placeholder: 'ابحث بالاسم أو السجل المدني أو المسمى', oninput: () => { query = asciiDigits(search.value).trim(); drawList(); } });

  root.append(
    h('div', { class: 'toolbar' }, search, h('button', { class: 'primary', id: 'add-employee', onclick: () => edit(null) }, 'إضافة موظف')),
    form, list);

  function edit(employee) {
    editing = employee ? { ...employee } : { id: newEmployeeId(), name: '', national: '', job: '', specialty: '', employeeNumber: '', active: true, isNew: true };
    formError = '';
    savedNote = '';
    drawForm();
    form.querySelector('input').focus();
  }

  function drawForm() {
    clear(form);
    if (!editing) return;
    const e = editing;
    const input = (key, props = {}) => h('input', { name: key, value: formText(e[key]) ?? '', oninput: (ev) => { e[key] = ev.target.value; }, ...props });
    const active = h('input', { type: 'checkbox', name: 'active', checked: e.active !== false, onchange: (ev) => { e.active = ev.target.checked; } });
    form.append(h('form', { class: 'card form-grid', id: 'employee-form', onsubmit: (ev) => { ev.preventDefault(); save(ev.submitter && ev.submitter.name === 'again'); } },
      h('h3', {}, e.isNew ? 'موظف جديد' : 'تعديل بيانات الموظف'),
      field('الاسم الكامل', input('name', { required: true, autocomplete: 'off' }), formNote(e.name)),
      field('السجل المدني', input('national', { inputmode: 'numeric', maxlength: 10, dir: 'ltr', autocomplete: 'off' }), formNote(e.national) || 'عشرة أرقام'),
      field('المسمى الوظيفي', input('job', { autocomplete: 'off' }), formNote(e.job)),
      field('التخصص', input('specialty', { autocomplete: 'off' }), formNote(e.specialty)),
      field('الرقم الوظيفي', input('employeeNumber', { dir: 'ltr', autocomplete: 'off' }), formNote(e.employeeNumber)),
      h('label', { class: 'check' }, active, ' على رأس العمل'),
      formError ? h('p', { class: 'error', role: 'alert' }, formError) : null,
      !formError && savedNote ? h('p', { class: 'success', role: 'status', id: 'employee-saved' }, savedNote) : null,
      h('div', { class: 'actions' },
        h('button', { type: 'submit', class: 'primary' }, 'حفظ'),
        e.isNew ? h('button', { type: 'submit', name: 'again', id: 'save-add-another' }, 'حفظ وإضافة آخر') : null,
        h('button', { type: 'button', onclick: () => { editing = null; drawForm(); } }, 'إلغاء'))));
  }

  // Stores the form's employee; `again`: a new empty form follows, its name field focused, for the next one.
  function save(again = false) {
    const { isNew, ...fields } = editing;
    const employee = employeeFromForm(fields);
    const all = app.store.state.employees;
    formError = employeeError(employee, isNew ? all : all.filter((o) => o.id !== employee.id));
    if (formError) return drawForm();
    editing = null;
    drawForm();
    putEmployee(app.store, employee);
    if (again) {
      edit(null);
      savedNote = 'حُفظ الموظف «' + personName(employee) + '». اكتب بيانات الموظف التالي.';
      drawForm();
      form.querySelector('input').focus();
    }
  }

  function remove(employee) {
    const count = app.store.state.records.filter((r) => r.employeeId === employee.id).length;
    const text = 'حذف الموظف «' + personName(employee) + '»' + (count ? ' مع ' + counted(count, 'record', { oblique: true }) + ' له' : '') +
      '؟ لإبقاء سجلاته في التقارير عدّل بياناته وألغِ «على رأس العمل» بدل الحذف.';
    if (app.confirm(text)) removeEmployee(app.store, employee.id);
  }

  function drawList() {
    clear(list);
    const q = query.toLowerCase();
    const rows = app.store.state.employees.filter((e) => !q || [e.name, e.national, e.job, e.specialty, e.employeeNumber]
      .some((v) => typeof v === 'string' && v.toLowerCase().includes(q)));
    list.append(h('p', { class: 'muted' }, 'عدد الموظفين: ', ltr(String(app.store.state.employees.length)), q ? ['، المطابقون للبحث: ', ltr(String(rows.length))] : null));
    if (!rows.length) { list.append(h('p', { class: 'empty' }, app.store.state.employees.length ? 'لا يوجد موظف مطابق.' : 'لم يُسجّل أي موظف بعد. ابدأ بزر «إضافة موظف».')); return; }
    list.append(h('table', { class: 'grid' },
      h('thead', {}, h('tr', {}, ['الاسم', 'السجل المدني', 'المسمى الوظيفي', 'التخصص', 'الرقم الوظيفي', 'الحالة', ''].map((t) => h('th', {}, t)))),
      h('tbody', {}, rows.map((e) => h('tr', { class: e.active === false ? 'inactive' : '' },
        h('td', { class: 'name' }, longText(plainValue(e.name))), h('td', {}, ltr(plainValue(e.national))), h('td', {}, longText(plainValue(e.job))),
        h('td', {}, longText(plainValue(e.specialty))),
        h('td', {}, ltr(plainValue(e.employeeNumber))), h('td', {}, e.active === false ? 'ترك العمل' : 'على رأس العمل'),
        h('td', { class: 'row-actions' },
          h('button', { onclick: () => edit(e) }, 'تعديل'),
          h('button', { class: 'danger', onclick: () => remove(e) }, 'حذف')))))));
  }

  drawList();
  return { update: (what) => { if (what === 'employees' || what === 'all') drawList(); } };
}
