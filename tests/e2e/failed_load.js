// Loads that fail (a missing file of the web folder) or are refused (an address outside it) leave the
// page where it is and never run the page-loaded hook; a reload afterwards does.
(async function () {
  const e2e = window.__e2e;
  const loads = e2e.countLoad();
  await e2e.reply('receiveApprovalAssets');
  if (loads > 1) return e2e.log('done');
  // The page cannot see a navigation fail; a second apart, each has long ended before the next step.
  const later = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
  location.href = 'missing-page.html';
  await later(1000);
  location.href = 'https://example.org/';
  await later(1000);
  e2e.log('still-here', location.pathname.endsWith('/index.html'));
  location.reload();
})();
