/*
 * Builds the header and web view that cover the application's page, and runs the website's
 * loading, popups and downloads from GTK's main loop. Buttons call panel methods, and the outcome
 * comes back later through WebKit signals, whose handlers write the status line and refresh the
 * history buttons. timeoutSource_ and provisionalFailed_ tie the two halves together: a timeout or
 * early failure raises the flag, and the "finished" event reads it before it touches the text.
 * attach() has to run before show() or close() has an effect. Signals and the timer carry the
 * panel as a raw pointer, which is why the destructor removes the timer and disconnects the
 * session and the main view.
 */
#include "shell/WebsitePanel.h"

#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <cctype>

#include "platform/ControlCharacters.h"
#include "platform/DownloadNames.h"
#include "platform/Workspace.h"
#include "shell/PagePanels.h"

namespace quorvel::shell {

namespace {

// The selectors match the class names that build() puts on its widgets, so a rename has to be made
// in both places.
constexpr const char* kStyle =
    // Opaque, so the main window's own background never shows through the header.
    ".quorvel-site-panel { background: #f6f5f4; }"
    ".quorvel-site-header { background: #f6f5f4; border-bottom: 1px solid rgba(0, 0, 0, 0.12); }"
    ".quorvel-site-return { color: #30b0c7; }"
    ".quorvel-site-status { font-size: 11pt; font-weight: 500; }";
// The mark sits on the download object itself, so downloads running at the same time do not share
// one flag.
constexpr const char* kFailedKey = "quorvel-download-failed";

// The provider is added to the display, not to one panel, so a second panel would otherwise stack
// the same rules again. The flag has no lock and relies on main-thread use.
void installStyleOnce() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, kStyle, -1);
  gtk_style_context_add_provider_for_display(gdk_display_get_default(), GTK_STYLE_PROVIDER(provider),
                                             GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
}

GtkWidget* headerButton(const char* title, const char* tooltip, void (WebsitePanel::*action)(), WebsitePanel* panel) {
  GtkWidget* button = gtk_button_new_with_label(title);
  if (tooltip != nullptr) gtk_widget_set_tooltip_text(button, tooltip);
  // A signal handler gets a single data pointer, but calling a member needs both the object and
  // the method, so the two travel together on the heap. The binding does not own the panel.
  struct Binding {
    WebsitePanel* panel;
    void (WebsitePanel::*action)();
  };
  auto* binding = new Binding{panel, action};
  // The destroy notify frees the binding when the handler goes away with its button, so nothing
  // else has to keep track of it.
  g_signal_connect_data(
      button, "clicked", G_CALLBACK(+[](GtkButton*, Binding* b) { (b->panel->*(b->action))(); }), binding,
      +[](gpointer data, GClosure*) { delete static_cast<Binding*>(data); }, GConnectFlags(0));
  return button;
}

std::string lower(std::string text) {
  // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
  // plain char can hold for bytes above 127.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The website view's settings: scripts on, and nothing through which the site could reach the application.
WebKitWebView* makeSiteView() {
  WebKitUserContentManager* content = webkit_user_content_manager_new();  // no handlers, no user scripts
  // The session and the content manager can be set only at construction, hence g_object_new with
  // properties instead of setters afterwards.
  auto* view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "network-session", webkit_network_session_get_default(),
                                   "user-content-manager", content, nullptr));
  g_object_unref(content);
  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_javascript(settings, TRUE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, TRUE);
  // Shows wherever the site paints no background of its own.
  GdkRGBA white = {1, 1, 1, 1};
  webkit_web_view_set_background_color(view, &white);
  attachPagePanels(view);
  return view;
}

}  // namespace

// An empty opener is replaced here, so openExternal() can call openAddress_ without a check;
// calling an empty std::function would throw.
WebsitePanel::WebsitePanel(std::string homeURL, AddressOpener openAddress)
    : homeURL_(std::move(homeURL)),
      openAddress_(openAddress ? std::move(openAddress) : AddressOpener(platform::openAddress)) {
  build();
}

WebsitePanel::~WebsitePanel() {
  cancelTimeout();
  // Walks a copy, because each destroy runs forgetPopup() through the "destroy" signal and erases
  // from popupWindows_ during the loop.
  for (GtkWindow* popup : std::vector<GtkWindow*>(popupWindows_)) gtk_window_destroy(popup);
  // The default session outlives the panel, and a later download would otherwise call into a
  // destroyed object.
  g_signal_handlers_disconnect_by_data(webkit_network_session_get_default(), this);
  // Once attached, the web view belongs to the overlay and can outlive the panel too.
  if (siteWebView_ != nullptr) g_signal_handlers_disconnect_by_data(siteWebView_, this);
  if (overlay_ == nullptr && sitePanel_ != nullptr) g_object_unref(sitePanel_);  // never placed in a window
}

void WebsitePanel::build() {
  installStyleOnce();
  siteWebView_ = makeSiteView();
  sitePanel_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  // A new widget's reference is floating. Sinking it makes the panel the owner until attach()
  // passes the widget to the overlay, or the destructor releases it.
  g_object_ref_sink(sitePanel_);
  gtk_widget_add_css_class(sitePanel_, "quorvel-site-panel");

  GtkWidget* header = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_widget_add_css_class(header, "quorvel-site-header");
  gtk_widget_set_size_request(header, -1, 56);
  gtk_widget_set_margin_start(header, 0);
  // The margins are on this inner box so that the header's background and bottom border still run
  // the full width.
  GtkWidget* items = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
  gtk_widget_set_valign(items, GTK_ALIGN_CENTER);
  gtk_widget_set_hexpand(items, TRUE);
  gtk_widget_set_margin_start(items, 16);
  gtk_widget_set_margin_end(items, 16);
  gtk_box_append(GTK_BOX(header), items);

  GtkWidget* back = headerButton("العودة إلى تقارير كورفل", nullptr, &WebsitePanel::close, this);
  gtk_widget_add_css_class(back, "quorvel-site-return");
  siteBackButton_ = headerButton("‹", "رجوع داخل الموقع", &WebsitePanel::goBack, this);
  siteForwardButton_ = headerButton("›", "تقدم داخل الموقع", &WebsitePanel::goForward, this);
  GtkWidget* home = headerButton("الرئيسية", nullptr, &WebsitePanel::goHome, this);
  GtkWidget* reload = headerButton("تحديث", nullptr, &WebsitePanel::refresh, this);
  GtkWidget* external = headerButton(kOpenExternalText, nullptr, &WebsitePanel::openExternal, this);
  GtkWidget* status = gtk_label_new(kReadyText);
  siteStatusLabel_ = GTK_LABEL(status);
  gtk_label_set_selectable(siteStatusLabel_, FALSE);
  // Two lines at most, so that a text that ends in an address to type keeps it in view.
  gtk_label_set_wrap(siteStatusLabel_, TRUE);
  // An address has no spaces to break at, so wrapping has to be allowed inside a word as well.
  gtk_label_set_wrap_mode(siteStatusLabel_, PANGO_WRAP_WORD_CHAR);
  gtk_label_set_lines(siteStatusLabel_, 2);
  gtk_label_set_ellipsize(siteStatusLabel_, PANGO_ELLIPSIZE_END);
  gtk_label_set_xalign(siteStatusLabel_, 0);
  gtk_widget_set_hexpand(status, TRUE);
  gtk_widget_add_css_class(status, "dim-label");
  gtk_widget_add_css_class(status, "quorvel-site-status");
  // This is the order on screen, starting from the right when the text direction is right to left.
  for (GtkWidget* item : {back, siteBackButton_, siteForwardButton_, home, reload, external, status}) {
    gtk_box_append(GTK_BOX(items), item);
  }

  gtk_box_append(GTK_BOX(sitePanel_), header);
  gtk_widget_set_vexpand(GTK_WIDGET(siteWebView_), TRUE);
  gtk_widget_set_hexpand(GTK_WIDGET(siteWebView_), TRUE);
  gtk_box_append(GTK_BOX(sitePanel_), GTK_WIDGET(siteWebView_));

  g_signal_connect(siteWebView_, "load-changed", G_CALLBACK(onLoadChanged), this);
  g_signal_connect(siteWebView_, "load-failed", G_CALLBACK(onLoadFailed), this);
  g_signal_connect(siteWebView_, "decide-policy", G_CALLBACK(onDecidePolicy), this);
  g_signal_connect(siteWebView_, "create", G_CALLBACK(onCreate), this);
  // Downloads are announced by the session, not by a view, so this also hears those of other views
  // on the default session; onDownloadStarted() sorts them out.
  g_signal_connect(webkit_network_session_get_default(), "download-started", G_CALLBACK(onDownloadStarted), this);
  refreshWebsiteButtons();
}

// Call once: it gives away the reference that build() took. The page may already be in an overlay,
// be the window's direct child, or have no parent yet.
void WebsitePanel::attach(GtkWindow* window, GtkWidget* pageView) {
  window_ = window;
  pageView_ = pageView;
  // The panel lies over the page in the window's overlay (made here when the page has none).
  GtkWidget* parent = gtk_widget_get_parent(pageView);
  if (parent == nullptr || !GTK_IS_OVERLAY(parent)) {
    // Taking the page out of the window drops the window's reference, which may be the last one,
    // so this one keeps the page alive during the move.
    g_object_ref(pageView);
    if (parent != nullptr) gtk_window_set_child(window, nullptr);
    parent = gtk_overlay_new();
    gtk_overlay_set_child(GTK_OVERLAY(parent), pageView);
    gtk_window_set_child(window, parent);
    g_object_unref(pageView);
  }
  overlay_ = parent;
  gtk_widget_set_visible(sitePanel_, FALSE);
  gtk_overlay_add_overlay(GTK_OVERLAY(overlay_), sitePanel_);
  g_object_unref(sitePanel_);  // the overlay holds it now
  refreshWebsiteButtons();
}

void WebsitePanel::show() {
  if (overlay_ == nullptr) return;
  gtk_widget_set_visible(pageView_, FALSE);
  gtk_widget_set_visible(sitePanel_, TRUE);
  gtk_window_set_title(window_, kSiteTitle);
  // siteStarted_ records that a first load was begun, not that it succeeded. After a failed first
  // load, showing the panel again keeps the failure text until the person reloads or goes home.
  if (siteStarted_) return refreshWebsiteButtons();
  siteStarted_ = true;
  load(homeURL_, kFirstLoadTimeout);
  refreshWebsiteButtons();
}

void WebsitePanel::close() {
  if (overlay_ == nullptr) return;
  gtk_widget_set_visible(sitePanel_, FALSE);
  gtk_widget_set_visible(pageView_, TRUE);
  gtk_window_set_title(window_, kPageTitle);
  // The keyboard focus may have been inside the panel that was just hidden.
  gtk_widget_grab_focus(pageView_);
}

void WebsitePanel::goBack() {
  // The button's sensitivity is only as fresh as the last refreshWebsiteButtons(), so the engine
  // is asked again.
  if (webkit_web_view_can_go_back(siteWebView_)) webkit_web_view_go_back(siteWebView_);
}

void WebsitePanel::goForward() {
  if (webkit_web_view_can_go_forward(siteWebView_)) webkit_web_view_go_forward(siteWebView_);
}

void WebsitePanel::goHome() { load(homeURL_, kHomeTimeout); }

// With no address in the view there is nothing to reload, so it goes home, under the home time
// limit. A plain reload starts no timer of its own.
void WebsitePanel::refresh() {
  const char* uri = webkit_web_view_get_uri(siteWebView_);
  if (uri == nullptr || *uri == '\0') return goHome();
  webkit_web_view_reload(siteWebView_);
}

void WebsitePanel::openExternal() {
  const char* uri = webkit_web_view_get_uri(siteWebView_);
  // Before the first load the view has no address, and the home address is handed over instead.
  const std::string address = uri != nullptr && *uri != '\0' ? uri : homeURL_;
  setStatus(externalText(address, openAddress_(address)));
}

// Only the address is cleaned and cut to its limit; the isolate marks are added afterwards, so
// even a cut address keeps its closing mark.
std::string WebsitePanel::externalText(const std::string& address, bool started) {
  constexpr std::size_t kLongestShownAddress = 400;  // bytes
  // A left-to-right isolate: the address keeps its order inside the right-to-left sentence.
  const std::string shown = "\u2066" + platform::oneLineText(address, kLongestShownAddress) + "\u2069";
  if (started)
    return "طُلب من المتصفح فتح الموقع. إن لم تظهر نافذته خلال لحظات فافتح متصفحًا واكتب فيه العنوان: " + shown;
  return "لم يُعثر على متصفح لفتح الموقع على هذا الجهاز؛ افتح متصفحًا واكتب فيه العنوان: " + shown;
}

bool WebsitePanel::isShown() const { return overlay_ != nullptr && gtk_widget_get_visible(sitePanel_); }

std::string WebsitePanel::statusText() const { return gtk_label_get_text(siteStatusLabel_); }
// Reads the button, not the engine, so the answer changes only when refreshWebsiteButtons() runs.
bool WebsitePanel::canGoBack() const { return gtk_widget_get_sensitive(siteBackButton_); }
bool WebsitePanel::canGoForward() const { return gtk_widget_get_sensitive(siteForwardButton_); }

// WebKitGTK has no time-out per request: a timer stops a load that has not been answered in time, which
// ends it as a failed navigation.
void WebsitePanel::load(const std::string& uri, int timeoutSeconds) {
  // Without this, the old timer would hit the new load: going home 20 seconds into the 30-second
  // first load would be stopped 10 seconds later instead of after 60.
  cancelTimeout();
  // The engine's cache follows the server's headers, revalidating what it holds when they ask for it.
  webkit_web_view_load_uri(siteWebView_, uri.c_str());
  timeoutSource_ = g_timeout_add_seconds(static_cast<unsigned>(timeoutSeconds), onTimeout, this);
}

int WebsitePanel::onTimeout(void* data) {
  auto* self = static_cast<WebsitePanel*>(data);
  // Returning G_SOURCE_REMOVE already removes the source. The id is cleared first so that
  // cancelTimeout(), which load events can reach, does not remove it a second time.
  self->timeoutSource_ = 0;
  if (webkit_web_view_is_loading(self->siteWebView_)) {
    // Raised before the stop, so the "finished" event of the stopped load leaves the failure text
    // in place.
    self->provisionalFailed_ = true;
    webkit_web_view_stop_loading(self->siteWebView_);
    self->setStatus(kFailedText);
    self->refreshWebsiteButtons();
  }
  return G_SOURCE_REMOVE;
}

void WebsitePanel::cancelTimeout() {
  if (timeoutSource_ != 0) g_source_remove(timeoutSource_);
  timeoutSource_ = 0;
}

void WebsitePanel::refreshWebsiteButtons() {
  gtk_widget_set_sensitive(siteBackButton_, siteWebView_ != nullptr && webkit_web_view_can_go_back(siteWebView_));
  gtk_widget_set_sensitive(siteForwardButton_, siteWebView_ != nullptr && webkit_web_view_can_go_forward(siteWebView_));
}

void WebsitePanel::setStatus(const char* text) {
  gtk_label_set_text(siteStatusLabel_, text);
  gtk_widget_set_tooltip_text(GTK_WIDGET(siteStatusLabel_), text);  // whole, where the line cuts it
}

// A load refused by the server runs as started (flag cleared, loading text), then onLoadFailed()
// (flag raised, failure text), then finished, which sees the flag and refreshes only the buttons.
void WebsitePanel::onLoadChanged(WebKitWebView*, int event, WebsitePanel* self) {
  switch (static_cast<WebKitLoadEvent>(event)) {
    case WEBKIT_LOAD_STARTED:
      self->provisionalFailed_ = false;
      self->setStatus(kLoadingText);
      break;
    // The limit covers the wait for an answer only; once content arrives, a slow page may take as
    // long as it needs.
    case WEBKIT_LOAD_COMMITTED: self->cancelTimeout(); break;
    case WEBKIT_LOAD_FINISHED:
      // WebKitGTK also reports a failed load as finished; the failure text stays then.
      self->cancelTimeout();
      if (!self->provisionalFailed_) self->setStatus(kLoadedText);
      self->refreshWebsiteButtons();
      break;
    default: break;
  }
}

int WebsitePanel::onLoadFailed(WebKitWebView*, int event, const char*, void*, WebsitePanel* self) {
  // Part of the page is already on display by then, so the failure text is not used and the signal
  // goes on to its default handling.
  if (static_cast<WebKitLoadEvent>(event) == WEBKIT_LOAD_COMMITTED) return FALSE;  // a failure after the commit
  self->cancelTimeout();
  self->provisionalFailed_ = true;
  self->setStatus(kFailedText);
  self->refreshWebsiteButtons();
  return TRUE;  // handled: no error page of the engine's own, whose load would replace the failure text
}

// The website and its popups may go anywhere; a response becomes a download when it asks to be an
// attachment or cannot be shown.
int WebsitePanel::onDecidePolicy(WebKitWebView*, void* decisionPointer, int type, WebsitePanel*) {
  auto* decision = WEBKIT_POLICY_DECISION(decisionPointer);
  // Navigations and new windows are allowed at once; only a response has headers and a type to
  // judge.
  if (static_cast<WebKitPolicyDecisionType>(type) != WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    webkit_policy_decision_use(decision);
    return TRUE;
  }
  auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
  WebKitURIResponse* uriResponse = webkit_response_policy_decision_get_response(response);
  std::string disposition;
  // Responses that did not come over HTTP may have no headers; the disposition then stays empty
  // and the type alone decides.
  if (SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(uriResponse)) {
    if (const char* value = soup_message_headers_get_one(headers, "Content-Disposition")) disposition = lower(value);
  }
  // "Attachment; filename=..." matches after lowering, so a PDF sent that way is saved even if the
  // engine could display it.
  if (disposition.find("attachment") != std::string::npos ||
      !webkit_response_policy_decision_is_mime_type_supported(response)) {
    webkit_policy_decision_download(decision);
  } else {
    webkit_policy_decision_use(decision);
  }
  return TRUE;
}

GtkWidget* WebsitePanel::onCreate(WebKitWebView* opener, void*, WebsitePanel* self) {
  return self->createPopup(opener);
}

// Returns the view to WebKit, which loads the requested address into it, so no load is started
// here. The window stays unpresented until "ready-to-show".
GtkWidget* WebsitePanel::createPopup(WebKitWebView* opener) {
  // The popup shares the opener's session and settings; the same policies and popups of its own apply.
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "related-view", opener, nullptr));
  // The load signals are left unconnected, so a popup's loading does not touch the status line,
  // the timer or the history buttons.
  g_signal_connect(view, "decide-policy", G_CALLBACK(onDecidePolicy), this);
  g_signal_connect(view, "create", G_CALLBACK(onCreate), this);
  attachPagePanels(view);
  GtkWidget* window = gtk_window_new();
  gtk_window_set_title(GTK_WINDOW(window), kPopupTitle);
  gtk_window_set_default_size(GTK_WINDOW(window), 1180, 770);
  gtk_widget_set_size_request(window, 720, 490);
  gtk_window_set_resizable(GTK_WINDOW(window), TRUE);
  gtk_window_set_child(GTK_WINDOW(window), GTK_WIDGET(view));
  // Listed before it is shown, so popupCount() may include a popup that is not yet on screen.
  popupWindows_.push_back(GTK_WINDOW(window));
  // Answers window.close() from the page. Destroying the window also sets off the "destroy"
  // handler below, which takes it off the list.
  g_signal_connect(view, "close", G_CALLBACK(+[](WebKitWebView* closed, WebsitePanel*) {
                     if (GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(closed))) gtk_window_destroy(GTK_WINDOW(root));
                   }),
                   this);
  // The one place where a popup leaves the list, whether a script, its close button or the panel's
  // destructor ended it.
  g_signal_connect(window, "destroy",
                   G_CALLBACK(+[](GtkWindow* closed, WebsitePanel* panel) { panel->forgetPopup(closed); }), this);
  g_signal_connect(view, "ready-to-show", G_CALLBACK(+[](WebKitWebView* shown, WebsitePanel*) {
                     if (GtkRoot* root = gtk_widget_get_root(GTK_WIDGET(shown))) gtk_window_present(GTK_WINDOW(root));
                   }),
                   this);
  return GTK_WIDGET(view);
}

void WebsitePanel::forgetPopup(GtkWindow* popup) {
  popupWindows_.erase(std::remove(popupWindows_.begin(), popupWindows_.end(), popup), popupWindows_.end());
}

void WebsitePanel::onDownloadStarted(void*, WebKitDownload* download, WebsitePanel* self) {
  WebKitWebView* from = webkit_download_get_web_view(download);
  // A download without a view counts as the website's. One from another view counts only if that
  // view's window is a listed popup.
  if (from != nullptr && from != self->siteWebView_ &&
      std::find(self->popupWindows_.begin(), self->popupWindows_.end(),
                GTK_WINDOW(gtk_widget_get_root(GTK_WIDGET(from)))) == self->popupWindows_.end()) {
    return;  // not the website's
  }
  self->watchDownload(download);
}

// For /home/u/Downloads/form.pdf the name is form.pdf and the folder /home/u/Downloads. The two
// are bounded separately, at 200 and 800 bytes, so a very long name cannot push the folder out.
std::string WebsitePanel::downloadedText(const std::filesystem::path& file) {
  constexpr std::size_t kLongestShownName = 200;  // bytes
  // The folder as a left-to-right isolate: its leading "/" stays at its start inside the Arabic text.
  return "اكتمل تنزيل الملف «" + platform::oneLineText(file.filename().string(), kLongestShownName) +
         "» من الموقع وحُفظ في \u2066" + platform::oneLineText(file.parent_path().string(), 4 * kLongestShownName) +
         "\u2069";
}

void WebsitePanel::watchDownload(WebKitDownload* download) {
  // A second guard behind the choice of a free name: if a file appears there in the meantime, the
  // download fails instead of replacing it.
  webkit_download_set_allow_overwrite(download, FALSE);
  g_signal_connect(
      download, "decide-destination", G_CALLBACK(+[](WebKitDownload* d, const char* suggested, WebsitePanel*) {
        const auto folder = platform::DownloadNames::downloadFolder();
        // The name is chosen against what the folder already holds: with form.pdf there, the next
        // one becomes form-1.pdf. A missing suggestion is passed as an empty name.
        const auto target = platform::DownloadNames::destination(folder, suggested != nullptr ? suggested : "");
        if (!target) {
          // The cancellation is reported through "failed", which sets the mark and the status
          // text.
          webkit_download_cancel(d);  // every candidate is taken: fail rather than replace a file
          return TRUE;
        }
        webkit_download_set_destination(d, target->c_str());
        return TRUE;
      }),
      this);
  g_signal_connect(download, "failed", G_CALLBACK(+[](WebKitDownload* d, GError*, WebsitePanel* panel) {
                     // Marked here because "finished" comes next and has no error argument to tell
                     // the two outcomes apart.
                     g_object_set_data(G_OBJECT(d), kFailedKey, GINT_TO_POINTER(1));
                     panel->setStatus(kDownloadFailedText);
                   }),
                   this);
  // "finished" also follows a failure; the failed text stays then.
  g_signal_connect(download, "finished", G_CALLBACK(+[](WebKitDownload* d, WebsitePanel* panel) {
                     if (g_object_get_data(G_OBJECT(d), kFailedKey) != nullptr) return;
                     const char* destination = webkit_download_get_destination(d);
                     // The general text stands in when the engine reports no destination to name.
                     panel->setStatus(destination != nullptr ? downloadedText(destination) : kDownloadedText);
                   }),
                   this);
}

}  // namespace quorvel::shell
