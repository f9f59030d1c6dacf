// The page's entry: installs the reply functions at once (the native side starts the paged load as soon as
// the page has loaded), then builds the frame and shows one screen at a time.

import { h, clear, fill, ltr, richText } from './ui/dom.js';
import { createApp, NOTICE_KEEP_MS } from './page.js';
import * as bridge from './bridge.js';
import { SCREENS } from './screens/index.js';
import { localTime } from './ui/format.js';
import { saveLine } from './ui/saveLine.js';
import { subscribe } from './state/store.js';
import { shownNotices, staysUntilClosed } from './ui/notices.js';

const app = createApp();
app.start();

function buildInfo() {
  const info = window.__QUORVEL_BUILD_INFO__;
  if (!info || typeof info !== 'object') return '';
  return [info.version ? 'الإصدار ' + info.version : '', info.revision ? 'المراجعة ' + info.revision : ''].filter(Boolean).join(' • ');
}

function frame() {
  const nav = h('nav', { class: 'nav', 'aria-label': 'الشاشات' });
  const main = h('main', { id: 'screen' });
  const saveState = h('span', { class: 'save-state', id: 'save-state', role: 'status' });
  const schoolName = h('p', { class: 'tagline', id: 'school-name' });
  const notices = h('div', { class: 'notices', 'aria-live': 'polite', id: 'notices' });
  const overlay = h('div', { class: 'overlay', id: 'overlay' });
  const header = h('header', { class: 'masthead' },
    h('img', { class: 'mark', src: 'assets/ministry-mark.png', alt: 'شعار الوزارة', width: 56, height: 56 }),
    h('div', { class: 'titles' }, h('h1', {}, 'تقارير كورفل'), schoolName),
    h('div', { class: 'header-side' }, saveState,
      h('button', { class: 'ghost', id: 'school-website', onclick: () => bridge.openSchoolWebsite() }, 'موقع المدرسة'),
      h('button', { class: 'ghost', id: 'diagnostics', onclick: () => app.openFolder('log') }, 'سجل التشخيص')));
  const body = h('div', { class: 'layout' }, nav, main);
  const footer = h('footer', { class: 'build' }, buildInfo());
  document.body.replaceChildren(header, body, footer, notices, overlay);
  return { nav, main, saveState, schoolName, notices, overlay };
}

function start() {
  const ui = frame();
  let current = null; // {key, view}

  function show(key) {
    const entry = SCREENS.find(([k]) => k === key) || SCREENS[0];
    clear(ui.main);
    ui.main.append(h('h2', { class: 'screen-title' }, entry[1].title));
    const root = h('div', { class: 'screen-body' });
    ui.main.append(root);
    app.ui.screen = entry[0];
    current = { key: entry[0], view: app.ui.phase === 'ready' ? entry[1].mount(root, app) || {} : {} };
    // A screen opens at its top, wherever the window was scrolled on the one before.
    window.scrollTo(0, 0);
    for (const button of ui.nav.children) button.classList.toggle('active', button.dataset.screen === entry[0]);
  }

  for (const [key, screen] of SCREENS) {
    ui.nav.append(h('button', { dataset: { screen: key }, id: 'nav-' + key, onclick: () => show(key) }, screen.title));
  }

  function drawSave() {
    const u = app.ui;
    const line = saveLine(u);
    ui.saveState.className = 'save-state' + (line.kind === 'failed' ? ' failed' : '');
    fill(ui.saveState, line.text, line.at ? ltr(localTime(line.at)) : null);
    if (u.saveError && !u.saving) {
      ui.saveState.append(' ', h('button', { class: 'link', onclick: () => app.saveNow(), title: u.saveError }, 'إعادة المحاولة'));
    }
  }

  function drawPhase() {
    const u = app.ui;
    clear(ui.overlay);
    ui.overlay.className = 'overlay';
    if (u.phase === 'ready') return;
    ui.overlay.className = 'overlay shown';
    const box = h('div', { class: 'overlay-box', role: 'alertdialog' });
    if (u.phase === 'loading') box.append(h('p', {}, 'جارٍ تحميل سجلات المدرسة…'));
    else if (u.phase === 'restoring') box.append(h('p', {}, 'جارٍ استعادة النسخة الاحتياطية…'));
    else if (u.phase === 'outside') box.append(h('p', {}, 'تعمل هذه الصفحة داخل تطبيق تقارير كورفل فقط.'));
    else {
      box.append(h('h3', {}, u.blocked ? 'قاعدة بيانات المدرسة محمية' : 'تعذّر تحميل البيانات'),
        h('p', { id: 'load-error' }, u.loadError),
        h('p', { class: 'muted' }, u.blocked
          ? 'لم يُكتب شيء فوق البيانات القديمة. أعد تشغيل التطبيق، وإن تكرر ذلك فاستعد نسخة احتياطية سليمة.'
          : 'لم يُعدَّل شيء في البيانات المحفوظة. أعد التحميل للمحاولة مرة أخرى.'),
        h('button', { class: 'primary', id: 'reload', onclick: () => window.location.reload() }, 'إعادة التحميل'));
    }
    ui.overlay.append(box);
  }

  // A notice that stays until it is closed may be long (the load's says what it mended): its text scrolls in
  // its own box above its close button, and while one is shown the screen leaves room at its foot, so that
  // the last rows of a screen can be scrolled out from under it.
  function drawNotices() {
    clear(ui.notices);
    const shown = shownNotices(app.ui.notices);
    document.body.classList.toggle('lasting-notice', shown.some(staysUntilClosed));
    for (const n of shown) {
      const el = h('div', { class: 'notice ' + n.level }, h('div', { class: 'notice-text' }, richText(n.message)), h('button', { class: 'link', 'aria-label': 'إغلاق', onclick: () => { app.ui.notices = app.ui.notices.filter((x) => x !== n); drawNotices(); } }, '×'));
      ui.notices.append(el);
    }
  }
  setInterval(() => {
    const fresh = app.ui.notices.filter((n) => staysUntilClosed(n) || Date.now() - n.at < (n.keep || NOTICE_KEEP_MS));
    if (fresh.length !== app.ui.notices.length) { app.ui.notices = fresh; drawNotices(); }
  }, 1000);

  app.onChange((what) => {
    if (what === 'phase') { drawPhase(); drawSave(); show(current ? current.key : 'attendance'); return; }
    if (what === 'saving') drawSave();
    if (what === 'notices') drawNotices();
    if (current && current.view.update) current.view.update(what);
  });
  subscribe(app.store, (what) => {
    ui.schoolName.textContent = app.store.state.settings.school || 'سجل الحضور والانصراف لشؤون الموظفين بالمدرسة';
    if (current && current.view.update) current.view.update(what);
  });

  ui.schoolName.textContent = 'سجل الحضور والانصراف لشؤون الموظفين بالمدرسة';
  drawPhase();
  drawSave();
  show('attendance');
}

if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', start);
else start();
