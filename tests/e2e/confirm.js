// The page's alert and confirm dialogs, answered by the harness: a confirmation answers true only when its
// button «نعم» ended it; Return, Escape and «لا» answer false.
(async function () {
  const e2e = window.__e2e;
  // A dialog holds the page's script until it is answered; each report is delivered before the next one.
  const settle = () => new Promise((resolve) => setTimeout(resolve, 0));
  await e2e.reply('receiveApprovalAssets');
  for (const question of ['هل تريد المتابعة؟', 'هل تريد الاستبدال؟', 'هل تريد النقل؟', 'هل تريد الحذف؟']) {
    await settle();
    e2e.log('confirm', { question: question, answer: confirm(question) });
  }
  await settle();
  alert('تم الحفظ');
  e2e.log('done');
})();
