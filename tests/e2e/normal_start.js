// Normal start: the replies after the load, then once more after a reload.
(async function () {
  const e2e = window.__e2e;
  const loads = e2e.countLoad();
  await e2e.reply('receiveApprovalAssets');
  if (loads === 1) {
    // A new database gets the page's defaults in a first save; reloading in its middle would leave the
    // staged patch open and the next load refused, so the reload waits for its answer, however long it takes.
    await e2e.reply('receiveNativeSaveStatus');
    location.reload();
  } else {
    e2e.log('done', { buildInfo: typeof window.__QUORVEL_BUILD_INFO__ === 'object' });
  }
})();
