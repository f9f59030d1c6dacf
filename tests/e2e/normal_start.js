// Normal start: the replies after the load, then once more after a reload.
(async function () {
  const e2e = window.__e2e;
  const loads = Number(sessionStorage.getItem('e2e-loads') || '0') + 1;
  sessionStorage.setItem('e2e-loads', String(loads));
  e2e.log('load', loads);
  await e2e.reply('receiveApprovalAssets');
  if (loads === 1) {
    location.reload();
  } else {
    e2e.log('done', { buildInfo: typeof window.__QUORVEL_BUILD_INFO__ === 'object' });
  }
})();
