#include "shell/MainWindow.h"

#include <gtk/gtk.h>

#include <cstdio>

#include "platform/StartTimeline.h"
#include "platform/gui/Application.h"
#include "shell/Alerts.h"

namespace quorvel::shell {

struct MainWindow::Signals {
  std::function<void()> closeRequested;
};

namespace {

gboolean onCloseRequest(GtkWindow*, gpointer data) {
  auto* signals = static_cast<MainWindow::Signals*>(data);
  if (signals->closeRequested) signals->closeRequested();
  return TRUE;  // the window stays unless the quit that may follow ends the application
}

void addBackground(GtkWidget* window, double red, double green, double blue) {
  char css[160];
  std::snprintf(css, sizeof css, "window.quorvel-main { background-color: rgb(%d, %d, %d); }",
                static_cast<int>(red * 255 + 0.5), static_cast<int>(green * 255 + 0.5),
                static_cast<int>(blue * 255 + 0.5));
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css, -1);
  gtk_style_context_add_provider_for_display(gtk_widget_get_display(window), GTK_STYLE_PROVIDER(provider),
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
  gtk_widget_add_css_class(window, "quorvel-main");
}

void onMapped(GtkWidget* window, gpointer) {
  platform::markStart("window-mapped");
  g_signal_handlers_disconnect_by_func(window, reinterpret_cast<gpointer>(onMapped), nullptr);
}

}  // namespace

void prepareToolkit(const std::filesystem::path& iconFile) {
  gtk_widget_set_default_direction(GTK_TEXT_DIR_RTL);
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr) return;
  GdkTexture* texture = gdk_texture_new_from_filename(iconFile.c_str(), nullptr);
  if (texture == nullptr) return;
  g_object_unref(texture);
  // Unthemed icons are looked up as "<name>.png" directly inside the search path's folders.
  gtk_icon_theme_add_search_path(gtk_icon_theme_get_for_display(display), iconFile.parent_path().c_str());
  gtk_window_set_default_icon_name(iconFile.stem().c_str());
}

MainWindow::MainWindow(const Appearance& appearance, void* pageWidget, std::function<void()> closeRequested)
    : signals_(new Signals{std::move(closeRequested)}) {
  GtkWidget* window = gtk_application_window_new(GTK_APPLICATION(platform::gui::Application::shared().nativeHandle()));
  gtk_window_set_title(GTK_WINDOW(window), appearance.title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), appearance.width, appearance.height);
  gtk_widget_set_size_request(window, appearance.minimumWidth, appearance.minimumHeight);
  addBackground(window, appearance.red, appearance.green, appearance.blue);

  GtkWidget* overlay = gtk_overlay_new();
  GtkWidget* page = static_cast<GtkWidget*>(pageWidget);
  gtk_widget_set_hexpand(page, TRUE);
  gtk_widget_set_vexpand(page, TRUE);
  gtk_overlay_set_child(GTK_OVERLAY(overlay), page);
  gtk_window_set_child(GTK_WINDOW(window), overlay);

  g_signal_connect(window, "close-request", G_CALLBACK(onCloseRequest), signals_);
  if (platform::startTimelineEnabled()) g_signal_connect(window, "map", G_CALLBACK(onMapped), nullptr);
  g_object_ref(window);  // GTK's window list holds one reference; this object holds another
  window_ = window;
  setMainWindow(window);
}

MainWindow::~MainWindow() {
  setMainWindow(nullptr);
  g_signal_handlers_disconnect_by_data(window_, signals_);
  g_object_unref(window_);
  delete signals_;
}

void MainWindow::present() { gtk_window_present(GTK_WINDOW(window_)); }

}  // namespace quorvel::shell
