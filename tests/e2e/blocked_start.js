// A dataset blocked at start-up: the page gets the error notice instead of a paged load.
(async function () {
  const e2e = window.__e2e;
  await e2e.reply('receiveApprovalAssets');
  e2e.log('done');
})();
