#include "shell/PagePanels.h"

#include <webkit/webkit.h>

#include <string>
#include <vector>

#include "shell/Alerts.h"

namespace quorvel::shell {

namespace {

constexpr const char* kAlertTitle = "تنبيه";
constexpr const char* kConfirmTitle = "تأكيد";
constexpr const char* kOpenTitle = "اختيار ملف";

gboolean onScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer) {
  const WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(dialog);
  if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
  const bool confirm = type == WEBKIT_SCRIPT_DIALOG_CONFIRM;
  webkit_script_dialog_ref(dialog);
  showAlert(pagePanelContent(confirm, webkit_script_dialog_get_message(dialog)), [dialog, confirm](int button) {
    if (confirm) webkit_script_dialog_confirm_set_confirmed(dialog, confirmationAnswer(button));
    webkit_script_dialog_close(dialog);
    webkit_script_dialog_unref(dialog);
  });
  return TRUE;
}

void onChooserResponse(GtkNativeDialog* chooser, int response, gpointer data) {
  auto* request = static_cast<WebKitFileChooserRequest*>(data);
  std::vector<std::string> paths;
  if (response == GTK_RESPONSE_ACCEPT) {
    GListModel* files = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(chooser));
    for (guint i = 0; i < g_list_model_get_n_items(files); ++i) {
      auto* file = static_cast<GFile*>(g_list_model_get_item(files, i));
      if (char* path = g_file_get_path(file)) {
        paths.emplace_back(path);
        g_free(path);
      }
      g_object_unref(file);
    }
    g_object_unref(files);
  }
  if (paths.empty()) {
    webkit_file_chooser_request_cancel(request);
  } else {
    std::vector<const char*> list;
    for (const auto& path : paths) list.push_back(path.c_str());
    list.push_back(nullptr);
    webkit_file_chooser_request_select_files(request, list.data());
  }
  g_object_unref(request);
  g_object_unref(chooser);
}

gboolean onFileChooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer) {
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(kOpenTitle, static_cast<GtkWindow*>(mainWindow()),
                                                              GTK_FILE_CHOOSER_ACTION_OPEN, nullptr, nullptr);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser),
                                       webkit_file_chooser_request_get_select_multiple(request));
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  g_object_ref(request);
  g_signal_connect(chooser, "response", G_CALLBACK(onChooserResponse), request);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
  return TRUE;
}

}  // namespace

AlertContent pagePanelContent(bool confirmation, const std::string& message) {
  AlertContent content;
  content.title = confirmation ? kConfirmTitle : kAlertTitle;
  content.message = message;
  content.buttons = confirmation ? std::vector<std::string>{"نعم", "لا"} : std::vector<std::string>{"حسنًا"};
  content.defaultButton = confirmation ? 1 : 0;
  return content;
}

bool confirmationAnswer(int button) { return button == 0; }

void attachPagePanels(void* webView) {
  g_signal_connect(webView, "script-dialog", G_CALLBACK(onScriptDialog), nullptr);
  g_signal_connect(webView, "run-file-chooser", G_CALLBACK(onFileChooser), nullptr);
}

}  // namespace quorvel::shell
