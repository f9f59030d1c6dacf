/*
 * Creates a WebKit view and passes it file loads and scripts. Both are only started here: neither
 * call waits for the page or reports a failure.
 */
#include "platform/gui/WebView.h"

#include <webkit/webkit.h>

namespace quorvel::platform::gui {

WebView::WebView(bool ephemeral) {
  WebKitNetworkSession* session = ephemeral ? webkit_network_session_new_ephemeral() : nullptr;
  // The network session can be set only at construction, hence g_object_new instead of the plain
  // constructor function.
  GtkWidget* view = session != nullptr
                        ? GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", session, nullptr))
                        : webkit_web_view_new();
  if (session != nullptr) g_object_unref(session);
  WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view));
  webkit_settings_set_enable_javascript(settings, TRUE);
  // Turns the floating reference into one held here, so the view stays alive before a window takes
  // it.
  g_object_ref_sink(view);
  native_ = view;
}

void WebView::loadFile(const std::filesystem::path& file, const std::filesystem::path& /*readAccessRoot*/) {
  // Gives null for a path that is not absolute, and then nothing is loaded.
  gchar* uri = g_filename_to_uri(file.c_str(), nullptr, nullptr);
  if (uri == nullptr) return;
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(native_), uri);
  g_free(uri);
}

void WebView::evaluateScript(const std::string& script) {
  webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(native_), script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace quorvel::platform::gui
