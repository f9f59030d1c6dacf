// Backups, the month-purge copy and the website panel through the page's own messages.
(async function () {
  const e2e = window.__e2e;
  await e2e.reply('receiveApprovalAssets');
  const from = e2e.replies.length;
  const state = { settings: {}, employees: [{ id: 'e1', name: 'أحمد' }], records: [{ employeeId: 'e1', date: '2025-03-01' }] };
  e2e.post('saveState', { data: JSON.stringify(state), mode: 'school', requestId: 'seed' });
  await e2e.reply('receiveNativeSaveStatus', (p) => p.requestId === 'seed', from);
  e2e.post('backupNow', { mode: 'school' });
  await e2e.reply('receiveNativePDFStatus', (p) => p.level === 'success', from);
  e2e.post('prepareMonthPurge', { mode: 'school', token: 'month-' + 'x'.repeat(114) });  // 120 bytes: no answer
  e2e.post('prepareMonthPurge', { mode: 'school', token: 'month-' + 'x'.repeat(113) });  // 119 bytes
  const purge = await e2e.reply('receiveNativeMonthPurgeReady', null, from);
  e2e.log('purge', { tokenLength: purge.token.length, ok: purge.ok });
  e2e.post('backupNow', { mode: 'school', action: 'verify', requestId: 'first' });
  e2e.post('backupNow', { mode: 'school', action: 'verify', requestId: 'second' });
  const second = await e2e.reply('receiveNativeBackupVerification', (p) => p.requestId === 'second', from);
  const first = await e2e.reply('receiveNativeBackupVerification', (p) => p.requestId === 'first', from);
  e2e.log('verify', { secondBusy: second.ok === false && /جاريًا/.test(second.error), firstAnswered: typeof first.ok === 'boolean' });
  e2e.post('schoolWebsite', { action: 'open' });
  e2e.log('done');
})();
