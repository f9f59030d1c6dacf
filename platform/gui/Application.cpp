/*
 * Wraps one GtkApplication and turns its activation into the delegate's launch call. The delegate
 * has to be set before run(), because onActivate reads it at the first activation and does not
 * launch again later.
 */
#include "platform/gui/Application.h"

#include <gtk/gtk.h>

#include "platform/StartTimeline.h"

namespace quorvel::platform::gui {

namespace {

void onActivate(GApplication* application, gpointer data) {
  // GApplication may activate again (a second launch forwarded to us); the delegate starts once.
  static bool launched = false;
  auto* self = static_cast<Application*>(data);
  if (launched) {
    if (GtkWindow* window = gtk_application_get_active_window(GTK_APPLICATION(application))) gtk_window_present(window);
    return;
  }
  // Set before the delegate is called, so an activation arriving during its launch only presents a
  // window.
  launched = true;
  markStart("launch");
  if (self->delegate() != nullptr) self->delegate()->applicationDidFinishLaunching();
}

}  // namespace

Application& Application::shared() {
  static Application* application = new Application();  // lives for the whole process
  return *application;
}

Application::Application() {
  GtkApplication* app = gtk_application_new("org.vorn.attendance", G_APPLICATION_NON_UNIQUE);
  // Passing `this` is sound because shared() never destroys the object.
  g_signal_connect(app, "activate", G_CALLBACK(onActivate), this);
  native_ = app;
}

int Application::run() { return g_application_run(G_APPLICATION(native_), 0, nullptr); }

void Application::terminate() {
  // Without a delegate nobody can refuse, and the application quits.
  if (delegate_ != nullptr && !delegate_->applicationShouldTerminate()) return;
  g_application_quit(G_APPLICATION(native_));
}

}  // namespace quorvel::platform::gui
