// Windowed start-up: the parts of the delegate that need a display.
#include "app/AttendanceAppDelegate.h"

#include "platform/gui/Alert.h"
#include "platform/gui/WebView.h"
#include "platform/gui/Window.h"
#include "report/CairoResourceGuard.h"
#include "shell/ShellDesktop.h"
#include "shell/WebsitePanel.h"

namespace quorvel::app {

namespace {

constexpr const char* kWindowTitle = "تقارير كورفل";
constexpr const char* kFontFailure =
    "لم يتم العثور على خط Cairo الأصلي المعتمد داخل التطبيق، أو تغيرت بصمته.\n"
    "حُظر التشغيل والتصدير لتجنب اختلاف الخط على هذا الجهاز.";

// Replies reach the page through the app web view.
class WebViewPageSink final : public bridge::PageSink {
 public:
  explicit WebViewPageSink(std::shared_ptr<platform::gui::WebView> view) : view_(std::move(view)) {}
  void evaluateScript(const std::string& script) override { view_->evaluateScript(script); }

 private:
  std::shared_ptr<platform::gui::WebView> view_;
};

class ApplicationCallbacks final : public platform::gui::ApplicationDelegate {
 public:
  explicit ApplicationCallbacks(AttendanceAppDelegate& delegate) : delegate_(delegate) {}
  void applicationDidFinishLaunching() override { delegate_.applicationDidFinishLaunching(); }

 private:
  AttendanceAppDelegate& delegate_;
};

}  // namespace

platform::gui::ApplicationDelegate& AttendanceAppDelegate::applicationCallbacks() {
  static ApplicationCallbacks* callbacks = new ApplicationCallbacks(*this);  // one delegate per process
  return *callbacks;
}

void AttendanceAppDelegate::applicationDidFinishLaunching() {
  const auto resources = resourceFolder();
  if (resources) fontURL = *resources / "web/assets/fonts/Cairo-Variable.ttf";
  fontReady = fontURL && report::CairoResourceGuard::isValid(*fontURL);
  if (!fontReady) {
    // Without the pinned font no report can be trusted: say so and end, with no window made.
    platform::gui::showAlert(kFontFailure, "", [] { platform::gui::Application::shared().terminate(); });
    return;
  }

  appWebView = std::make_shared<platform::gui::WebView>(/*ephemeral=*/true);
  webView = std::make_shared<WebViewPageSink>(appWebView);
  window = std::make_shared<platform::gui::Window>(kWindowTitle, 1440, 850);
  window->setMinimumSize(960, 650);
  window->setBackgroundColor(0.075, 0.204, 0.231);
  window->setContent(*appWebView);
  // The website panel shares the window with the page, hidden until the page asks for it.
  auto website = std::make_shared<shell::WebsitePanel>(QUORVEL_WEBSITE_HOME);
  website->attach(static_cast<GtkWindow*>(window->nativeHandle()), static_cast<GtkWidget*>(appWebView->nativeHandle()));
  setDesktopServices(std::make_shared<shell::ShellDesktop>(std::move(website)));
  window->present();

  const std::filesystem::path web = *resources / "web";
  appWebView->loadFile(web / "index.html", web);
}

}  // namespace quorvel::app
