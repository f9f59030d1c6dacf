// Fields for a calendar day and for a month, in Arabic whatever the system's language: a day is typed as
// day/month/year and spelled out beside the field with its weekday and month name; a month is chosen by its
// Arabic name and year, or stepped with the arrows (in right-to-left order: → the month before).

import { h, field } from './dom.js';
import { MONTHS, addMonths, displayDay, isDay, parseDay, spelledDay } from '../reports/calendar.js';
import { asciiDigits } from '../state/digits.js';

// A day field: `value` the day shown first ("YYYY-MM-DD" or ''); `onDay(day)` gets each day the person
// commits (Enter or leaving the field) that names a real day. Text that names none stays for correction,
// marked, with the reason beside it.
export function dayField(label, { name, id, value, onDay }) {
  const input = h('input', {
    type: 'text', class: 'day', name, id, dir: 'ltr', inputmode: 'numeric', autocomplete: 'off',
    placeholder: '31/12/2026', value: isDay(value) ? displayDay(value) : '',
  });
  const note = h('small', { class: 'day-note' });
  const read = () => {
    const day = parseDay(input.value);
    const typed = input.value.trim() !== '';
    note.textContent = day ? spelledDay(day) : typed ? 'تاريخ غير صحيح: اكتب اليوم/الشهر/السنة' : '';
    input.classList.toggle('invalid', typed && !day);
    return day;
  };
  input.addEventListener('input', read);
  input.addEventListener('change', () => {
    const day = read();
    if (!day) return;
    input.value = displayDay(day);
    onDay(day);
  });
  read();
  return h('label', { class: 'field day-field' }, h('span', { class: 'field-label' }, label), input, note);
}

// A month picker: `month` the month shown ("YYYY-MM"); `onMonth(month)` gets each month chosen.
export function monthField(label, { month, onMonth }) {
  const names = h('select', { name: 'month-name', onchange: () => onMonth(`${month.slice(0, 4)}-${names.value}`) },
    MONTHS.map((text, i) => h('option', { value: String(i + 1).padStart(2, '0') }, text)));
  names.value = month.slice(5, 7);
  const year = h('input', {
    type: 'text', class: 'year', name: 'month-year', dir: 'ltr', inputmode: 'numeric', autocomplete: 'off', maxlength: 4,
    value: month.slice(0, 4),
    onchange: () => {
      const typed = asciiDigits(year.value).trim();
      if (/^\d{4}$/.test(typed)) onMonth(`${typed}-${names.value}`);
      else year.classList.add('invalid');
    },
  });
  return field(label, h('span', { class: 'month-picker' },
    h('button', { type: 'button', name: 'month-before', title: 'الشهر السابق', onclick: () => onMonth(addMonths(month, -1)) }, '→'),
    names, year,
    h('button', { type: 'button', name: 'month-after', title: 'الشهر التالي', onclick: () => onMonth(addMonths(month, 1)) }, '←')));
}
