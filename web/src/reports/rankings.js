// The rankings dashboard: four panels of up to eight people each, the fully disciplined first, then the
// most absences, the most lateness and the most personal permissions of the period.
import { clock, periodSubtitle } from './calendar.js';
import { PAGE_SIZE } from './layout.js';
import { LIMITS } from './limits.js';
import { countOf, countedPermissionKind, isAbsence, recordedDays } from '../state/figures.js';
import { assemble, percent, requirePeriod, table } from './report.js';
import { estimateWidth, fitWords } from './text.js';
import { QUALIFIED } from '../nativeTexts.js';

const ORIENTATION = 'landscape';
// The renderer lays a panel's six columns out of (panel width − 16): ratio 38, quantity at least 46,
// workdays at least 38, number 20; names and jobs share the rest and each needs its text width + 7.5.
// Sizes are those of the renderer's smaller attempt (names 6.5, jobs 6), so that attempt always fits.
const NAME_SIZE = 6.5;
const JOB_SIZE = 6;
const NAME_COLUMN = 130;
const LEAST_JOB_COLUMN = 60;
// A panel's header prints one figure beside its title: the number of people that the panel ranks (all that
// meet its condition, beyond the eight that it lists), over this label, which says so. It is never a total of
// the panel's measure (days, minutes, permissions), which the detail line names.
const COUNTED = 'عدد الموظفين';

function panelTextRoom() {
  const content = PAGE_SIZE[ORIENTATION].width - 40;
  const panel = (content - 9) / 2;
  return panel - 16 - 38 - 46 - 38 - 20;
}

function need(text, size) {
  return estimateWidth(text, size) + 7.5;
}

function fitted(text, size, column) {
  return need(text, size) <= column ? text : fitWords(text, size, column - 7.5);
}

// Names and jobs of one panel shortened (whole words, then "…") only when together they need more than
// the panel has: the name column keeps at least 130 points, or more while the job keeps 60.
function fitPanel(bars) {
  const room = panelTextRoom();
  const names = Math.max(0, ...bars.map((b) => need(b.name, NAME_SIZE)));
  const jobs = Math.max(0, ...bars.map((b) => need(b.job, JOB_SIZE)));
  if (names + jobs <= room) return bars;
  const nameColumn = Math.min(names, Math.max(NAME_COLUMN, room - Math.min(jobs, LEAST_JOB_COLUMN)));
  const jobColumn = room - nameColumn;
  return bars.map((b) => ({ ...b, name: fitted(b.name, NAME_SIZE, nameColumn), job: fitted(b.job, JOB_SIZE, jobColumn) }));
}

function quantityCell(text) {
  return /^\d+$/.test(text) ? Number(text) : text;
}

// Each person's figures of the period, and the school's work days (ReportData.workdays). A person's own
// recorded days are the base of their ratios; the panels' column, which the renderer captions "أيام العمل",
// shows them as a part of the school's work days ("4 من 5"), so that every ratio can be worked out from its row.
function facts(data, from, to) {
  const staff = data.staffFor(from, to).map((employee) => ({ employee, records: data.recordsIn(employee.id, from, to) }));
  const people = staff.map(({ employee, records }) => ({
    employee,
    recorded: recordedDays(records),
    absent: countOf(records, isAbsence),
    lateDays: countOf(records, (r) => data.isLate(r)),
    lateMinutes: records.reduce((s, r) => s + data.late(r), 0),
    personal: countOf(records, (r) => countedPermissionKind(r) === 'personal'),
  })).filter((f) => f.recorded > 0);
  return { people, schoolDays: data.workdays(from, to) };
}

export function buildRankings(data, choice, options = {}) {
  void options;
  const { from, to } = requirePeriod(choice);
  const { people, schoolDays } = facts(data, from, to);
  const bar = (f, quantity, part, ratio) => ({
    name: f.employee.name ?? '',
    job: f.employee.job ?? '',
    period: `${f.recorded} من ${schoolDays}`,
    value: String(quantity),
    quantity: String(quantity),
    percent: percent(part, f.recorded),
    ratio,
    qualified: false,
  });
  const ranked = (list, key) => [...list].filter((f) => key(f) > 0).sort((a, b) => key(b) - key(a));
  // The spreadsheet keeps the full names and jobs that a panel may have shortened. Its value and ratio are
  // what the panel prints: for a qualified bar the renderer's word across both, which the value takes.
  const rows = [];
  const listed = (title, top, bars) => {
    bars.forEach((b, i) => rows.push([title, i + 1, top[i].employee.name ?? '', top[i].employee.job ?? '', top[i].recorded,
      ...(b.qualified ? [QUALIFIED, ''] : [quantityCell(b.quantity), b.percent])]));
    return fitPanel(bars);
  };
  const group = (title, detail, tone, list, key, quantityOf) => {
    const top = list.slice(0, LIMITS.barsPerGroup);
    const most = top.length ? key(top[0]) : 0;
    return {
      title, detail, tone, total: String(list.length), totalLabel: COUNTED,
      bars: listed(title, top, top.map((f) => bar(f, quantityOf(f), key === lateKey ? f.lateDays : key(f),
        most ? (100 * key(f)) / most : 0))),
    };
  };
  const lateKey = (f) => f.lateMinutes;
  const disciplined = people.filter((f) => f.absent === 0 && f.lateDays === 0 && f.personal === 0)
    .sort((a, b) => b.recorded - a.recorded);
  const groups = [
    {
      title: 'أفضل 8 من حيث الانضباط', detail: 'دون غياب أو تأخير أو استئذان شخصي', tone: 'green',
      total: String(disciplined.length), totalLabel: COUNTED,
      bars: listed('أفضل 8 من حيث الانضباط', disciplined, disciplined.slice(0, LIMITS.barsPerGroup).map((f) => ({
        ...bar(f, '0 / 0 / 0', f.recorded, 100), value: '100%', percent: '100%', qualified: true,
      }))),
      emptyMessage: 'لا توجد حالات مستوفية للشروط',
    },
    group('الأكثر غيابًا', 'أيام الغياب خلال الفترة', 'red', ranked(people, (f) => f.absent), (f) => f.absent, (f) => f.absent),
    group('الأكثر تأخيرًا', 'مجموع دقائق التأخير', 'purple', ranked(people, lateKey), lateKey, (f) => clock(f.lateMinutes)),
    group('الأكثر استئذانًا', 'الاستئذانات الشخصية', 'gold', ranked(people, (f) => f.personal), (f) => f.personal,
      (f) => f.personal),
  ];
  // The files also say what each panel's header says: its title, its detail line and its figure, under the
  // label that the panel prints beside it.
  const panels = groups.map((g) => [g.title, g.detail, Number(g.total)]);
  return assemble({
    kind: 'rankings', title: 'تقرير المفاضلة', subtitle: periodSubtitle(from, to), orientation: ORIENTATION,
    from, to, data, pages: [{ groups }],
    tables: [table('المفاضلة', ['المجموعة', 'م', 'الاسم', 'المسمى', 'الأيام المسجلة', 'القيمة', 'النسبة'], rows),
      table('لوحات المفاضلة', ['المجموعة', 'البيان', COUNTED], panels)],
  });
}
