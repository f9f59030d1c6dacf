'use strict';

// The page of the attendance office. The native side owns the stored state and talks to this page by
// script messages; this file grows with the screens that use them.
(function () {
  function showBuildInfo() {
    const info = window.__QUORVEL_BUILD_INFO__;
    const target = document.getElementById('build');
    if (!target || !info || typeof info !== 'object') return;
    const parts = [];
    if (info.version) parts.push('الإصدار ' + info.version);
    if (info.revision) parts.push('المراجعة ' + info.revision);
    target.textContent = parts.join(' • ');
  }

  function showReady() {
    const status = document.getElementById('status');
    if (status) status.textContent = 'التطبيق جاهز. تُحفظ البيانات على هذا الجهاز فقط.';
  }

  document.addEventListener('DOMContentLoaded', function () {
    showBuildInfo();
    showReady();
  });
})();
