// Messages from a frame of the page never pass; the same message from the top frame does. The page
// index.html allows no frames, so the runner adds frames.html and its child to a bundle copy.
(async function () {
  const e2e = window.__e2e;
  if (!location.pathname.endsWith('/frames.html')) {
    await e2e.reply('receiveApprovalAssets');
    location.href = 'frames.html';
    return;
  }
  const child = await new Promise(function (resolve) {
    window.addEventListener('message', function (event) {
      if (event.data && event.data.childDone) resolve(event.data);
    });
    const frame = document.createElement('iframe');
    frame.src = 'frame-child.html';
    document.body.appendChild(frame);
  });
  e2e.log('child', child);
  const state = { settings: {}, employees: [], records: [] };
  e2e.post('saveState', { data: JSON.stringify(state), mode: 'school', requestId: 'from-top' });
  // Messages are handled in the order they were posted: once the top frame's answer is here, an answer
  // to any of the frame's earlier messages would be here too.
  await e2e.reply('receiveNativeSaveStatus', (p) => p.requestId === 'from-top');
  const fromFrame = e2e.replies.filter((r) => r.name === 'receiveNativeSaveStatus' && r.payload.requestId !== 'from-top');
  e2e.log('done', { frameReplies: fromFrame.length, childHadBridge: child.hasBridge });
})();
