/*
 * Builds the application's GTK window and forwards size, colour and content to it. Creating a
 * Window also creates the shared Application if needed, and nothing appears until present() is
 * called.
 */
#include "platform/gui/Window.h"

#include <gtk/gtk.h>

#include <cstdio>

#include "platform/gui/Application.h"
#include "platform/gui/WebView.h"

namespace quorvel::platform::gui {

Window::Window(const std::string& title, int width, int height) {
  GtkWidget* window = gtk_application_window_new(GTK_APPLICATION(Application::shared().nativeHandle()));
  gtk_window_set_title(GTK_WINDOW(window), title.c_str());
  gtk_window_set_default_size(GTK_WINDOW(window), width, height);
  native_ = window;
}

void Window::setMinimumSize(int width, int height) { gtk_widget_set_size_request(GTK_WIDGET(native_), width, height); }

// Components run from 0 to 1. Adding 0.5 before the cast rounds to the nearest step: 0.5 gives
// 128.0 and so 128, and 1 gives 255.5, cut to 255.
void Window::setBackgroundColor(double red, double green, double blue) {
  char css[160];
  std::snprintf(css, sizeof css, "window.quorvel-main { background-color: rgb(%d, %d, %d); }",
                static_cast<int>(red * 255 + 0.5), static_cast<int>(green * 255 + 0.5), static_cast<int>(blue * 255 + 0.5));
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css, -1);
  // The provider applies to the whole display, so the rule's class selector is what keeps the
  // colour to windows given that class below.
  gtk_style_context_add_provider_for_display(gtk_widget_get_display(GTK_WIDGET(native_)), GTK_STYLE_PROVIDER(provider),
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
  gtk_widget_add_css_class(GTK_WIDGET(native_), "quorvel-main");
}

// Replaces any earlier content; the window takes its own reference to the view's widget.
void Window::setContent(WebView& view) { gtk_window_set_child(GTK_WINDOW(native_), GTK_WIDGET(view.nativeHandle())); }

void Window::present() { gtk_window_present(GTK_WINDOW(native_)); }

}  // namespace quorvel::platform::gui
