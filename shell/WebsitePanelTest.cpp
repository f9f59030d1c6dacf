// The website panel in a real window on a private X server, against a website on the loopback
// interface: loads, history, a closed port, attachments saved into the download folder, popups.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <gtk/gtk.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "shell/Alerts.h"
#include "shell/WebsitePanel.h"
#include "tests/support/TestSupport.h"

namespace quorvel::shell {
namespace {

namespace fs = std::filesystem;

// A small HTTP/1.0 website on 127.0.0.1: one connection at a time, closed after each answer.
class LoopbackSite {
 public:
  LoopbackSite() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 16);
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
  }
  ~LoopbackSite() {
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    ::close(listener_);
    thread_.join();
  }
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  static std::string page(const std::string& title, const std::string& body) {
    return "<!doctype html><html dir=rtl><head><meta charset=utf-8><title>" + title +
           "</title></head><body style='font:20px sans-serif'>" + body + "</body></html>";
  }
  std::string answer(const std::string& path) const {
    std::string type = "text/html; charset=utf-8", extra, body;
    if (path == "/") {
      body = page("home", "<h1>مدرسة النور</h1><a id=two href=/two>النماذج</a>");
    } else if (path == "/two") {
      body = page("two", "<h1>النماذج</h1>");
    } else if (path == "/form.pdf") {
      type = "application/pdf";
      extra = "Content-Disposition: Attachment; filename=\"form.pdf\"\r\n";
      body = "%PDF-1.4 form";
    } else if (path == "/popup") {
      body = page("popup", "<h1>نموذج</h1>");
    } else if (path == "/closing-popup") {
      body = page("closing", "<script>setTimeout(() => window.close(), 100)</script>");
    } else {
      return "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n";
    }
    return "HTTP/1.0 200 OK\r\nContent-Type: " + type + "\r\n" + extra +
           "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
  }
  void serve() {
    while (!stopping_) {
      const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) continue;
      std::string request;
      char buffer[4096];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t got = ::recv(client, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        request.append(buffer, static_cast<size_t>(got));
      }
      const auto start = request.find(' '), end = request.find(' ', start + 1);
      const std::string reply = answer(start == std::string::npos ? "" : request.substr(start + 1, end - start - 1));
      ::send(client, reply.data(), reply.size(), MSG_NOSIGNAL);
      ::close(client);
    }
  }
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_ = false;
  std::thread thread_;
};

using test::iterateMainLoopUntil;

void runScript(WebKitWebView* view, const char* script) {
  webkit_web_view_evaluate_javascript(view, script, -1, nullptr, nullptr, nullptr, nullptr, nullptr);
}

class WebsitePanelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(downloads.path());
    fs::create_directories(home / "config");
    test::writeText(home / "config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"" + downloads.path().string() + "\"\n");
    window = GTK_WINDOW(gtk_window_new());
    gtk_window_set_default_size(window, 1440, 850);
    gtk_window_set_title(window, WebsitePanel::kPageTitle);
    page = gtk_label_new("الصفحة");
    gtk_window_set_child(window, page);
    gtk_window_present(window);
  }
  void TearDown() override {
    panel.reset();
    gtk_window_destroy(window);
    iterateMainLoopUntil([] { return !g_main_context_pending(nullptr); }, 2);
  }
  std::unique_ptr<WebsitePanel>& open(const std::string& homeURL, WebsitePanel::AddressOpener opener = {}) {
    panel = std::make_unique<WebsitePanel>(homeURL, std::move(opener));
    panel->attach(window, page);
    return panel;
  }
  bool loaded() {
    return panel->statusText() == WebsitePanel::kLoadedText && !webkit_web_view_is_loading(panel->siteView());
  }
  // Opens the site, lets its own script open a popup (as a click on a form link would) and waits until the
  // popup is shown with its page.
  void openPopup(WebKitWebView*& popupView);

  test::TempDir home{"quorvel-site-home-"};
  test::TempDir downloads{"quorvel-downloads-"};
  test::ScopedEnvironmentVariable config{"XDG_CONFIG_HOME", (home / "config").string()};
  LoopbackSite site;
  GtkWindow* window = nullptr;
  GtkWidget* page = nullptr;
  std::unique_ptr<WebsitePanel> panel;
};

TEST_F(WebsitePanelTest, OpenBackHistoryAndReturnToThePage) {
  open(site.url("/"));
  EXPECT_EQ(panel->statusText(), WebsitePanel::kReadyText);
  EXPECT_FALSE(panel->canGoBack());
  panel->show();
  EXPECT_TRUE(panel->isShown());
  EXPECT_STREQ(gtk_window_get_title(window), WebsitePanel::kSiteTitle);
  ASSERT_TRUE(iterateMainLoopUntil([&] { return loaded(); })) << panel->statusText();
  if (const char* shot = std::getenv("QUORVEL_SCREENSHOT")) {
    iterateMainLoopUntil([] { return false; }, 1);  // the first paint follows the load
    const std::string command = "/usr/bin/import -window root " + std::string(shot);
    EXPECT_TRUE(g_spawn_command_line_sync(command.c_str(), nullptr, nullptr, nullptr, nullptr));
  }
  EXPECT_FALSE(panel->canGoBack());

  runScript(panel->siteView(), "document.getElementById('two').click()");
  ASSERT_TRUE(iterateMainLoopUntil(
      [&] { return loaded() && g_str_has_suffix(webkit_web_view_get_uri(panel->siteView()), "/two"); }));
  EXPECT_TRUE(panel->canGoBack());
  EXPECT_FALSE(panel->canGoForward());
  panel->goBack();
  ASSERT_TRUE(iterateMainLoopUntil([&] { return panel->canGoForward(); }));
  EXPECT_STREQ(webkit_web_view_get_uri(panel->siteView()), site.url("/").c_str());

  // Back to the page and again to the site: no new load, the history stays.
  panel->close();
  EXPECT_FALSE(panel->isShown());
  EXPECT_STREQ(gtk_window_get_title(window), WebsitePanel::kPageTitle);
  panel->show();
  EXPECT_FALSE(webkit_web_view_is_loading(panel->siteView()));
  EXPECT_TRUE(panel->canGoForward());
  EXPECT_EQ(panel->statusText(), WebsitePanel::kLoadedText);
}

// The texts of every label and button under the widget.
void collectTexts(GtkWidget* widget, std::vector<std::string>& texts) {
  if (GTK_IS_LABEL(widget)) texts.emplace_back(gtk_label_get_text(GTK_LABEL(widget)));
  for (GtkWidget* child = gtk_widget_get_first_child(widget); child != nullptr;
       child = gtk_widget_get_next_sibling(child)) {
    collectTexts(child, texts);
  }
}

// The header speaks of the browser, never of a program this system does not have.
TEST_F(WebsitePanelTest, TheHeaderNamesTheBrowserInLinuxWords) {
  open(site.url("/"));
  panel->show();
  std::vector<std::string> texts;
  collectTexts(GTK_WIDGET(window), texts);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "فتح في المتصفح"), texts.end());
  for (const std::string& text : texts) {
    EXPECT_EQ(text.find("Safari"), std::string::npos) << text;
    EXPECT_EQ(text.find("Finder"), std::string::npos) << text;
  }
  EXPECT_STREQ(WebsitePanel::kDownloadFailedText, "تعذر تنزيل الملف. يمكن استخدام «فتح في المتصفح» عند الحاجة.");
}

TEST_F(WebsitePanelTest, AClosedPortShowsTheFailureAndRefreshRetriesHome) {
  // A port that was just free: nothing listens there.
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(probe);
  open("http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/");
  panel->show();
  ASSERT_TRUE(iterateMainLoopUntil([&] { return panel->statusText() == WebsitePanel::kFailedText; }))
      << panel->statusText();
  ASSERT_TRUE(iterateMainLoopUntil([&] { return !webkit_web_view_is_loading(panel->siteView()); }));
  EXPECT_EQ(panel->statusText(), WebsitePanel::kFailedText);  // the engine's "finished" does not hide it
  EXPECT_FALSE(panel->canGoBack());
  EXPECT_FALSE(panel->canGoForward());
  panel->refresh();
  ASSERT_TRUE(iterateMainLoopUntil([&] {
    return panel->statusText() == WebsitePanel::kFailedText && !webkit_web_view_is_loading(panel->siteView());
  }));
}

// "فتح في المتصفح" hands the address shown to the system's browser, which says nothing back: the status line
// says that it was asked for and what to do when no window opens, or that there is no browser to ask, with
// the address to type in either case.
TEST_F(WebsitePanelTest, OpenInTheBrowserSaysItWasAskedAndWhatToDoWhenNothingOpens) {
  std::vector<std::string> asked;
  bool browser = true;
  open(site.url("/"), [&](const std::string& address) {
    asked.push_back(address);
    return browser;
  });
  panel->show();
  ASSERT_TRUE(iterateMainLoopUntil([&] { return loaded(); })) << panel->statusText();
  panel->openExternal();
  ASSERT_EQ(asked, std::vector<std::string>{site.url("/")});
  EXPECT_EQ(panel->statusText(), WebsitePanel::externalText(site.url("/"), true));
  browser = false;
  panel->openExternal();
  EXPECT_EQ(panel->statusText(), WebsitePanel::externalText(site.url("/"), false));
  if (const char* shot = std::getenv("QUORVEL_SCREENSHOT")) {
    iterateMainLoopUntil([] { return false; }, 1);
    const std::string command = "/usr/bin/import -window root " + std::string(shot);
    EXPECT_TRUE(g_spawn_command_line_sync(command.c_str(), nullptr, nullptr, nullptr, nullptr));
  }
}

TEST(WebsiteExternalText, SaysWhatWasAskedAndWhatToDoWithTheAddressReadLeftToRight) {
  const std::string lri = "\u2066", pdi = "\u2069";
  EXPECT_EQ(WebsitePanel::externalText("https://school.example/forms?id=3", true),
            "طُلب من المتصفح فتح الموقع. إن لم تظهر نافذته خلال لحظات فافتح متصفحًا واكتب فيه العنوان: " + lri +
                "https://school.example/forms?id=3" + pdi);
  EXPECT_EQ(WebsitePanel::externalText("https://school.example/", false),
            "لم يُعثر على متصفح لفتح الموقع على هذا الجهاز؛ افتح متصفحًا واكتب فيه العنوان: " + lri +
                "https://school.example/" + pdi);
  // An address of the site's own making cannot break the line or turn the text around.
  EXPECT_EQ(WebsitePanel::externalText("https://a.example/x\n\u202Ey", false).find('\n'), std::string::npos);
  EXPECT_EQ(WebsitePanel::externalText("https://a.example/x\n\u202Ey", false).find("\u202E"), std::string::npos);
}

// The person is told which file was saved and where; a name of the site's cannot break the line.
TEST(WebsiteDownloadText, NamesTheFileAndItsFolder) {
  struct Case {
    std::string file, shown;
  };
  const Case cases[] = {
      {"/home/u/Downloads/form.pdf", "اكتمل تنزيل الملف «form.pdf» من الموقع وحُفظ في \u2066/home/u/Downloads\u2069"},
      {"/home/u/تنزيلات/نموذج-1.pdf", "اكتمل تنزيل الملف «نموذج-1.pdf» من الموقع وحُفظ في \u2066/home/u/تنزيلات\u2069"},
      {"/d/a\nb\u202Ec.pdf", "اكتمل تنزيل الملف «abc.pdf» من الموقع وحُفظ في \u2066/d\u2069"},
  };
  for (const Case& c : cases) EXPECT_EQ(WebsitePanel::downloadedText(c.file), c.shown) << c.file;
  EXPECT_LT(WebsitePanel::downloadedText("/d/" + std::string(5000, 'x')).size(), 400u);
}

TEST_F(WebsitePanelTest, AttachmentsLandInTheDownloadFolderNeverOverAFile) {
  open(site.url("/"));
  panel->show();
  ASSERT_TRUE(iterateMainLoopUntil([&] { return loaded(); }));
  for (const char* expected : {"form.pdf", "form-1.pdf"}) {
    runScript(panel->siteView(), ("location.href = '" + site.url("/form.pdf") + "'").c_str());
    ASSERT_TRUE(iterateMainLoopUntil([&] { return fs::exists(downloads / expected); }));
    ASSERT_TRUE(iterateMainLoopUntil([&] {
      return fs::exists(downloads / expected) && test::readText(downloads / expected) == "%PDF-1.4 form" &&
             panel->statusText() == WebsitePanel::downloadedText(downloads / expected);
    })) << expected
        << ": " << panel->statusText();
  }
}

GtkWindow* toplevelTitled(const char* title) {
  GtkWindow* found = nullptr;
  GListModel* toplevels = gtk_window_get_toplevels();
  for (guint i = 0; i < g_list_model_get_n_items(toplevels); ++i) {
    auto* candidate = GTK_WINDOW(g_list_model_get_item(toplevels, i));
    // A window of an earlier test may linger, destroyed and empty, until its last reference goes.
    if (g_strcmp0(gtk_window_get_title(candidate), title) == 0 && gtk_window_get_child(candidate) != nullptr) {
      found = candidate;
    }
    g_object_unref(candidate);
  }
  return found;
}

// The popup that the site opened on "/popup", once it is shown with its page loaded (a popup that is not shown
// yet may hold its page's timers back); nullptr when none came.
WebKitWebView* shownPopupView(WebsitePanel& panel) {
  if (!iterateMainLoopUntil([&] { return panel.popupCount() == 1; })) return nullptr;
  GtkWindow* popup = toplevelTitled(WebsitePanel::kPopupTitle);
  if (popup == nullptr) return nullptr;
  auto* view = WEBKIT_WEB_VIEW(gtk_window_get_child(popup));
  const bool shown = iterateMainLoopUntil([&] {
    const char* uri = webkit_web_view_get_uri(view);
    return gtk_widget_get_mapped(GTK_WIDGET(popup)) && uri != nullptr && g_str_has_suffix(uri, "/popup") &&
           !webkit_web_view_is_loading(view);
  });
  return shown ? view : nullptr;
}

void WebsitePanelTest::openPopup(WebKitWebView*& popupView) {
  open(site.url("/"));
  panel->show();
  ASSERT_TRUE(iterateMainLoopUntil([&] { return loaded(); }));
  webkit_settings_set_javascript_can_open_windows_automatically(webkit_web_view_get_settings(panel->siteView()), TRUE);
  runScript(panel->siteView(), ("window.open('" + site.url("/popup") + "')").c_str());
  popupView = shownPopupView(*panel);
  ASSERT_NE(popupView, nullptr);
}

TEST_F(WebsitePanelTest, PopupsOpenInTheirOwnWindowsAndAreReleasedWhenClosed) {
  WebKitWebView* popupView = nullptr;
  ASSERT_NO_FATAL_FAILURE(openPopup(popupView));
  auto* popup = GTK_WINDOW(gtk_widget_get_root(GTK_WIDGET(popupView)));
  int width = 0, height = 0;
  gtk_window_get_default_size(popup, &width, &height);
  EXPECT_EQ(width, 1180);
  EXPECT_EQ(height, 770);
  // Its own close button: the window leaves the list and its view is released.
  GWeakRef view;
  g_weak_ref_init(&view, gtk_window_get_child(popup));
  gtk_window_close(popup);
  ASSERT_TRUE(iterateMainLoopUntil([&] { return panel->popupCount() == 0; }));
  ASSERT_TRUE(iterateMainLoopUntil([&] {
    GObject* alive = static_cast<GObject*>(g_weak_ref_get(&view));
    if (alive != nullptr) g_object_unref(alive);
    return alive == nullptr;
  }));
  g_weak_ref_clear(&view);
}

// The website and its popups ask with the application's own Arabic panels, on the main window; the page
// gets its answer when the panel ends.
TEST_F(WebsitePanelTest, TheSiteAndItsPopupsAskWithTheApplicationsPanels) {
  setMainWindow(window);
  WebKitWebView* popupView = nullptr;
  ASSERT_NO_FATAL_FAILURE(openPopup(popupView));

  struct Case {
    const char* name;
    WebKitWebView* view;
    const char* script;
    const char* title;
    const char* answer;  // the document title the page sets once the panel ends (closed without a button)
  };
  const Case cases[] = {
      {"alert in the website", panel->siteView(), "alert('تنبيه من الموقع'); document.title = 'answered:alert'",
       "تنبيه", "answered:alert"},
      {"confirm in the website", panel->siteView(), "document.title = 'answered:' + confirm('هل تتابع؟')", "تأكيد",
       "answered:false"},
      {"confirm in a popup", popupView, "document.title = 'answered:' + confirm('هل تتابع؟')", "تأكيد",
       "answered:false"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    runScript(c.view, (std::string("setTimeout(() => { ") + c.script + " }, 0)").c_str());
    GtkWindow* asked = nullptr;
    ASSERT_TRUE(iterateMainLoopUntil([&] { return (asked = toplevelTitled(c.title)) != nullptr; }))
        << "no panel of the application";
    EXPECT_EQ(gtk_window_get_transient_for(asked), window) << "not on the main window";
    gtk_window_close(asked);
    ASSERT_TRUE(iterateMainLoopUntil([&] { return g_strcmp0(webkit_web_view_get_title(c.view), c.answer) == 0; }))
        << webkit_web_view_get_title(c.view);
  }
  setMainWindow(nullptr);
}

TEST_F(WebsitePanelTest, APopupClosedByItsOwnScriptLeavesTheList) {
  open(site.url("/"));
  panel->show();
  ASSERT_TRUE(iterateMainLoopUntil([&] { return loaded(); }));
  webkit_settings_set_javascript_can_open_windows_automatically(webkit_web_view_get_settings(panel->siteView()), TRUE);
  runScript(panel->siteView(), ("window.open('" + site.url("/closing-popup") + "')").c_str());
  ASSERT_TRUE(iterateMainLoopUntil([&] { return panel->popupCount() == 1; }));
  ASSERT_TRUE(iterateMainLoopUntil([&] { return panel->popupCount() == 0; }));
}

}  // namespace
}  // namespace quorvel::shell

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  gtk_init();
  gtk_widget_set_default_direction(GTK_TEXT_DIR_RTL);
  return RUN_ALL_TESTS();
}
