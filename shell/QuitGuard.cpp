#include "shell/QuitGuard.h"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>

#include "shell/Alerts.h"

namespace quorvel::shell {

namespace {

constexpr const char* kExportBusy = "تقرير PDF قيد الإعداد أو المعاينة";
constexpr const char* kExportBusyOnClose = "أكمل المعاينة بالحفظ أو الإلغاء قبل إغلاق نافذة العمل.";
constexpr const char* kExportBusyOnQuit = "أكمل المعاينة باختيار حفظ التقرير أو إلغاء قبل إغلاق التطبيق.";
constexpr const char* kBackToReport = "العودة للتقرير";
constexpr const char* kUnsaved = "تغييرات غير محفوظة";
constexpr const char* kUnsavedDetail =
    "هناك عملية حفظ لم تُعتمد في SQLite أو فشلت. الخروج قد يفقد التغييرات غير المحفوظة في هذه الجلسة.";
constexpr const char* kGoBack = "العودة واستكمال الحفظ";
constexpr const char* kQuitWithoutSaving = "الخروج دون حفظ";

gboolean onSignal(gpointer data) {
  static_cast<QuitGuard*>(data)->request(QuitRequest::quitApplication);
  return G_SOURCE_CONTINUE;
}

}  // namespace

QuitDecision decideQuit(const QuitFacts& facts) {
  if (facts.activeExports > 0) return QuitDecision::refuseExportBusy;
  if (facts.pagedLoadRunning) return QuitDecision::quitNow;
  if (facts.patchOpenOrFailed) return QuitDecision::askUnsavedChanges;
  return QuitDecision::quitNow;
}

void QuitGuard::request(QuitRequest request) {
  if (openAlert_ != nullptr) {
    gtk_window_present(static_cast<GtkWindow*>(openAlert_));
    return;
  }
  const auto shown = [this](int) { openAlert_ = nullptr; };
  switch (decideQuit(hooks_.facts())) {
    case QuitDecision::quitNow: hooks_.quit(); return;
    case QuitDecision::refuseExportBusy: {
      const bool closing = request == QuitRequest::closeMainWindow;
      openAlert_ = showAlert(
          {kExportBusy, kExportBusy, closing ? kExportBusyOnClose : kExportBusyOnQuit, {kBackToReport}, false},
          [this, shown](int button) {
            shown(button);
            if (hooks_.bringPreviewForward) hooks_.bringPreviewForward();
          });
      break;
    }
    case QuitDecision::askUnsavedChanges:
      // Closing the dialog without a button keeps the window, like the first button: nothing is lost.
      openAlert_ = showAlert({kUnsaved, kUnsaved, kUnsavedDetail, {kGoBack, kQuitWithoutSaving}, false},
                             [this, shown](int button) {
                               shown(button);
                               if (button != 1) return;
                               hooks_.discardPatch();
                               hooks_.quit();
                             });
      break;
  }
}

void QuitGuard::installSignalHandlers() {
  g_unix_signal_add(SIGTERM, onSignal, this);
  g_unix_signal_add(SIGINT, onSignal, this);
}

}  // namespace quorvel::shell
