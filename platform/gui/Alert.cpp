/*
 * Shows an error dialog without blocking the caller. The callback is moved to the heap and travels
 * as the signal's data until onResponse runs and frees it.
 */
#include "platform/gui/Alert.h"

#include <gtk/gtk.h>

#include "platform/gui/Application.h"

namespace quorvel::platform::gui {

namespace {
// Closing the window without pressing OK also counts as a response. The dialog is destroyed first,
// so the callback runs with the alert already gone; an empty callback is skipped.
void onResponse(GtkDialog* dialog, int /*response*/, gpointer data) {
  auto* dismissed = static_cast<std::function<void()>*>(data);
  gtk_window_destroy(GTK_WINDOW(dialog));
  if (*dismissed) (*dismissed)();
  delete dismissed;
}
}  // namespace

void showAlert(const std::string& message, const std::string& informativeText, std::function<void()> dismissed) {
  GtkApplication* app = GTK_APPLICATION(Application::shared().nativeHandle());
  GtkWindow* parent = gtk_application_get_active_window(app);
  // The text goes through "%s" because GTK takes a printf format: a "%" in the message must stay
  // literal. The parent may be null.
  GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s", message.c_str());
  if (!informativeText.empty()) {
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", informativeText.c_str());
  }
  // Keep the application alive while the alert is its only window.
  gtk_window_set_application(GTK_WINDOW(dialog), app);
  g_signal_connect(dialog, "response", G_CALLBACK(onResponse), new std::function<void()>(std::move(dismissed)));
  gtk_window_present(GTK_WINDOW(dialog));
}

}  // namespace quorvel::platform::gui
