// WebKitGTK's own floor for the start timeline: a GTK window with one WebKitWebView that loads one local
// page, nothing else (no storage, no message handlers, no module). Started by bench/StartTimeline.cpp with
// --minimal; writes the same marks as the application (main, window-mapped, page-load-*, the page's own
// times and page-ready: the first frame drawn after the load finished).
#include <gtk/gtk.h>
#include <webkit/webkit.h>

#include "platform/StartTimeline.h"
#include "platform/gui/PageTimes.h"

namespace {

using quorvel::platform::markStart;

void onMapped(GtkWidget*, gpointer) { markStart("window-mapped"); }

void onLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer) {
  static const char* const names[] = {"page-load-started", "page-load-redirected", "page-load-committed",
                                      "page-load-finished"};
  markStart(names[event]);
  if (event == WEBKIT_LOAD_FINISHED) quorvel::platform::gui::markPageTimesWhenDrawn(view);
}

}  // namespace

int main(int argc, char** argv) {
  markStart("main");
  if (argc != 2) {
    g_printerr("usage: %s PAGE.html\n", argv[0]);
    return 2;
  }
  gtk_init();
  GtkWidget* window = gtk_window_new();
  gtk_window_set_default_size(GTK_WINDOW(window), 1440, 850);
  GtkWidget* view = webkit_web_view_new();
  gtk_window_set_child(GTK_WINDOW(window), view);
  g_signal_connect(window, "map", G_CALLBACK(onMapped), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(onLoadChanged), nullptr);
  gtk_window_present(GTK_WINDOW(window));
  gchar* uri = g_filename_to_uri(argv[1], nullptr, nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), uri);
  g_free(uri);
  while (true) g_main_context_iteration(nullptr, TRUE);
}
