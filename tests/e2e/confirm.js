// The page's alert and confirm dialogs, answered by the harness.
(async function () {
  const e2e = window.__e2e;
  // A dialog holds the page's script until it is answered; each report is delivered before the next one.
  const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
  await e2e.reply('receiveApprovalAssets');
  await settle();
  e2e.log('confirm', { answer: confirm('هل تريد المتابعة؟') });
  await settle();
  e2e.log('confirm', { answer: confirm('هل تريد الحذف؟') });
  await settle();
  alert('تم الحفظ');
  e2e.log('done');
})();
