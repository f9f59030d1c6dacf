// Export scenarios run inside the app page; see README.md. `report(line)` is the harness's channel.
/* global report */
(() => {
  const replies = [];
  for (const name of ["receiveNativePDFStatus", "receivePDFReadiness", "receiveExportedFiles"]) {
    const original = window[name];
    window[name] = (payload) => {
      replies.push({ name, payload });
      report(`REPLY ${name} ${JSON.stringify(payload)}`);
      if (typeof original === "function") original(payload);
    };
  }
  const post = (name, body) => window.webkit.messageHandlers[name].postMessage(body);
  const waitFor = (test, ms = 60000) =>
    new Promise((resolve, reject) => {
      const start = Date.now();
      const tick = () => {
        const found = replies.find(test);
        if (found) return resolve(found);
        if (Date.now() - start > ms) return reject(new Error("timed out"));
        setTimeout(tick, 50);
      };
      tick();
    });
  const page = (rows, cell = null) => ({
    headers: ["م", "الاسم", "الحالة"],
    rows: Array.from({ length: rows }, (_, i) => [String(i + 1), cell && i === 1 ? cell : `موظف ${i + 1}`, "حاضر"]),
  });
  const daily = (id, pages, cell = null) => ({
    title: "تقرير يومي", subtitle: "اختبار", kind: "daily", orientation: "portrait", dataset: "school",
    exportRequestId: id, pages: Array.from({ length: pages }, (_, i) => page(2, i === pages - 1 ? cell : null)),
  });
  const notice = (id, test) => (r) => r.name === "receiveNativePDFStatus" && r.payload.requestId === id && test(r.payload);

  const scenarios = {
    // Start notice, preview notice; the harness presses Return (save) or Escape (discard) in the preview.
    async preview() {
      post("nativeDocument", daily("e2e-1", 2));
      await waitFor(notice("e2e-1", (p) => p.phase === "preview"));
      report("PREVIEW_SHOWN");
      await waitFor(notice("e2e-1", (p) => p.done));
      report("DONE");
    },
    // A second request while the preview is open is refused as busy with its own id.
    async busy() {
      post("nativeDocument", daily("e2e-1", 2));
      await waitFor(notice("e2e-1", (p) => p.phase === "preview"));
      post("nativeDocument", daily("e2e-2", 1));
      await waitFor(notice("e2e-2", (p) => p.done && p.level === "warn"));
      report("PREVIEW_SHOWN");
      await waitFor(notice("e2e-1", (p) => p.done));
      report("DONE");
    },
    // A cell that cannot fit: the layout failure notice.
    async layout() {
      post("nativeDocument", daily("e2e-3", 2, "ش".repeat(400)));
      await waitFor(notice("e2e-3", (p) => p.done));
      report("DONE");
    },
    // Readiness twice within 60 s: both ready; the harness counts probe children.
    async readiness() {
      post("pdfReadiness", { requestId: "ready-1", dataset: "school" });
      await waitFor((r) => r.name === "receivePDFReadiness" && r.payload.requestId === "ready-1");
      post("pdfReadiness", { requestId: "ready-2", dataset: "school" });
      await waitFor((r) => r.name === "receivePDFReadiness" && r.payload.requestId === "ready-2");
      report("DONE");
    },
  };
  const name = new URLSearchParams(location.hash.slice(1)).get("scenario");
  if (scenarios[name]) scenarios[name]().catch((error) => report(`FAILED ${error.message}`));
})();
