// Opens a staged patch and leaves it open: the harness then asks to quit.
(async function () {
  const e2e = window.__e2e;
  const header = await e2e.reply('receiveNativePagedHeader');
  e2e.post('cancelPagedLoad', { token: header.token });
  await e2e.reply('receiveNativeModeError');
  e2e.post('beginStatePatch', { mode: 'school', requestId: 'e2e-patch', revision: header.revision });
  const ready = await e2e.reply('receiveNativePatchReady');
  e2e.log(ready.ok === false ? 'fail' : 'patch-open', ready);
})();
