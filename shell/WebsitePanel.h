#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

typedef struct _GtkWidget GtkWidget;
typedef struct _GtkWindow GtkWindow;
typedef struct _GtkLabel GtkLabel;
typedef struct _WebKitWebView WebKitWebView;
typedef struct _WebKitDownload WebKitDownload;

namespace quorvel::shell {

// The school's website inside the main window, in place of the page: a header of seven items (back to
// the page, history back and forward, home, reload, open in the browser, a status line) above a web view
// of its own. That view keeps the website's cookies and data across restarts (a persistent network
// session that the app page never uses), has no message handlers and no user scripts, may go anywhere,
// downloads into the user's download folder and opens popups in windows of their own.
//
// Made once with the window content and kept for the life of the process; the site is loaded the first
// time the panel is shown, and stays loaded, with its history, when the person goes back to the page.
// Main thread only.
class WebsitePanel {
 public:
  static constexpr const char* kReadyText = "موقعي الإلكتروني • يتطلب إنترنت • يتم حفظ التنزيلات في Downloads";
  static constexpr const char* kLoadingText = "جاري فتح موقعي الإلكتروني…";
  static constexpr const char* kLoadedText = "موقعي الإلكتروني • النماذج والتعبئة والتصدير • يلزم اتصال إنترنت";
  static constexpr const char* kFailedText = "تعذر فتح الموقع؛ يُرجى التحقق من الإنترنت ويُرجى الضغط «تحديث».";
  static constexpr const char* kDownloadedText = "اكتمل تنزيل الملف من الموقع في مجلد Downloads";
  // What the status line says of a finished download: kDownloadedText's words with the file's name and
  // the folder it was saved in, "اكتمل تنزيل الملف «form.pdf» من الموقع وحُفظ في /home/…/Downloads". The
  // name is the site's own choice: it is shown on one line, without control or direction marks, bounded; the
  // folder stands between the marks of a left-to-right isolate, so that it reads as typed.
  static std::string downloadedText(const std::filesystem::path& file);
  static constexpr const char* kOpenExternalText = "فتح في المتصفح";
  // What the status line says once "فتح في المتصفح" handed `address` to the system's browser (`started`)
  // or found none to hand it to. The browser says nothing back, so the text tells what to do when no
  // window opens; the address, made one line and bounded, reads left to right inside the Arabic text.
  static std::string externalText(const std::string& address, bool started);
  static constexpr const char* kDownloadFailedText = "تعذر تنزيل الملف. يمكن استخدام «فتح في المتصفح» عند الحاجة.";
  static constexpr const char* kPageTitle = "تقارير كورفل";
  static constexpr const char* kSiteTitle = "موقعي الإلكتروني | تقارير كورفل";
  static constexpr const char* kPopupTitle = "نموذج من موقعي الإلكتروني";
  static constexpr int kFirstLoadTimeout = 30;  // seconds
  static constexpr int kHomeTimeout = 60;       // seconds

  // Hands an address to the system's browser; false when there is none to hand it to.
  using AddressOpener = std::function<bool(const std::string&)>;

  // `openAddress`: the system's browser (platform::openAddress) when none is given.
  explicit WebsitePanel(std::string homeURL, AddressOpener openAddress = {});
  ~WebsitePanel();
  WebsitePanel(const WebsitePanel&) = delete;
  WebsitePanel& operator=(const WebsitePanel&) = delete;

  // Lays the (hidden) panel over the page in the window's overlay.
  void attach(GtkWindow* window, GtkWidget* pageView);

  // Button and message actions.
  void show();   // over the page; the first showing loads the home address
  void close();  // back to the page; the site keeps loading and keeps its history
  void goBack();
  void goForward();
  void goHome();
  void refresh();
  void openExternal();

  // What a person sees, for the window's tests.
  bool isShown() const;
  std::string statusText() const;
  bool canGoBack() const;
  bool canGoForward() const;
  std::size_t popupCount() const { return popupWindows_.size(); }
  WebKitWebView* siteView() const { return siteWebView_; }
  const std::string& homeURL() const { return homeURL_; }

 private:
  void build();
  void load(const std::string& uri, int timeoutSeconds);
  void cancelTimeout();
  void refreshWebsiteButtons();
  void setStatus(const char* text);
  void setStatus(const std::string& text) { setStatus(text.c_str()); }
  GtkWidget* createPopup(WebKitWebView* opener);
  void forgetPopup(GtkWindow* popup);
  void watchDownload(WebKitDownload* download);

  static void onLoadChanged(WebKitWebView* view, int event, WebsitePanel* self);
  static int onLoadFailed(WebKitWebView* view, int event, const char* uri, void* error, WebsitePanel* self);
  static int onDecidePolicy(WebKitWebView* view, void* decision, int type, WebsitePanel* self);
  static GtkWidget* onCreate(WebKitWebView* view, void* action, WebsitePanel* self);
  static void onDownloadStarted(void* session, WebKitDownload* download, WebsitePanel* self);
  static int onTimeout(void* self);

  std::string homeURL_;
  AddressOpener openAddress_;
  GtkWindow* window_ = nullptr;
  GtkWidget* overlay_ = nullptr;  // the window's overlay: the page below, the panel above
  GtkWidget* pageView_ = nullptr;
  GtkWidget* sitePanel_ = nullptr;
  WebKitWebView* siteWebView_ = nullptr;
  GtkLabel* siteStatusLabel_ = nullptr;
  GtkWidget* siteBackButton_ = nullptr;
  GtkWidget* siteForwardButton_ = nullptr;
  bool siteStarted_ = false;
  bool provisionalFailed_ = false;  // the current navigation failed; its "finished" must not hide that
  unsigned timeoutSource_ = 0;
  // Every popup window still open, in the order of opening. A window leaves the list, and releases its
  // view, when it is destroyed by any means: a script closing it or its own close button.
  std::vector<GtkWindow*> popupWindows_;
};

}  // namespace quorvel::shell
