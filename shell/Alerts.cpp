#include "shell/Alerts.h"

#include <gtk/gtk.h>

#include "platform/gui/Application.h"

namespace quorvel::shell {

namespace {

GtkWindow* theMainWindow = nullptr;

struct Pending {
  std::function<void(int)> answered;
  int buttonCount = 0;
};

void onResponse(GtkDialog* dialog, int response, gpointer data) {
  auto* pending = static_cast<Pending*>(data);
  const int button = response >= 0 && response < pending->buttonCount ? response : -1;
  // Answer before the dialog goes, so that a window the answer opens keeps the application running.
  auto answered = std::move(pending->answered);
  delete pending;
  g_signal_handlers_disconnect_by_func(dialog, reinterpret_cast<gpointer>(onResponse), data);
  if (answered) answered(button);
  gtk_window_destroy(GTK_WINDOW(dialog));
}

}  // namespace

void setMainWindow(void* gtkWindow) { theMainWindow = static_cast<GtkWindow*>(gtkWindow); }
void* mainWindow() { return theMainWindow; }

void* showAlert(const AlertContent& content, std::function<void(int button)> answered) {
  GtkWidget* dialog =
      gtk_message_dialog_new(theMainWindow, GTK_DIALOG_MODAL, content.error ? GTK_MESSAGE_ERROR : GTK_MESSAGE_WARNING,
                             GTK_BUTTONS_NONE, "%s", content.message.c_str());
  if (!content.informativeText.empty()) {
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", content.informativeText.c_str());
  }
  gtk_window_set_title(GTK_WINDOW(dialog), content.title.c_str());
  for (std::size_t i = 0; i < content.buttons.size(); ++i) {
    gtk_dialog_add_button(GTK_DIALOG(dialog), content.buttons[i].c_str(), static_cast<int>(i));
  }
  if (!content.buttons.empty()) {
    // Return goes to the focused button before the default one: the default button takes the focus too
    // (GTK 4.8 focuses it when the dialog is shown; this holds without relying on that).
    const int chosen = content.defaultButton >= 0 && content.defaultButton < static_cast<int>(content.buttons.size())
                           ? content.defaultButton
                           : 0;
    gtk_dialog_set_default_response(GTK_DIALOG(dialog), chosen);
    gtk_window_set_focus(GTK_WINDOW(dialog), gtk_dialog_get_widget_for_response(GTK_DIALOG(dialog), chosen));
  }
  gtk_window_set_application(GTK_WINDOW(dialog), GTK_APPLICATION(platform::gui::Application::shared().nativeHandle()));
  auto* pending = new Pending{std::move(answered), static_cast<int>(content.buttons.size())};
  g_signal_connect(dialog, "response", G_CALLBACK(onResponse), pending);
  gtk_window_present(GTK_WINDOW(dialog));
  return dialog;
}

}  // namespace quorvel::shell
