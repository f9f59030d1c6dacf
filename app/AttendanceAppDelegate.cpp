#include "app/AttendanceAppDelegate.h"

#include "platform/Bundle.h"
#include "platform/gui/Alert.h"
#include "platform/gui/WebView.h"
#include "platform/gui/Window.h"
#include "report/CairoResourceGuard.h"

namespace quorvel::app {

namespace {
constexpr const char* kWindowTitle = "تقارير كورفل";
constexpr const char* kFontFailure =
    "لم يتم العثور على خط Cairo الأصلي المعتمد داخل التطبيق، أو تغيرت بصمته.\n"
    "حُظر التشغيل والتصدير لتجنب اختلاف الخط على هذا الجهاز.";
}  // namespace

AttendanceAppDelegate::AttendanceAppDelegate() = default;
AttendanceAppDelegate::~AttendanceAppDelegate() = default;

void AttendanceAppDelegate::applicationDidFinishLaunching() {
  const auto resources = platform::bundleResourceFolder();
  if (resources) fontURL = *resources / "web/assets/fonts/Cairo-Variable.ttf";
  fontReady = fontURL && report::CairoResourceGuard::isValid(*fontURL);
  if (!fontReady) {
    // Without the pinned font no report can be trusted: say so and end, with no window made.
    platform::gui::showAlert(kFontFailure, "", [] { platform::gui::Application::shared().terminate(); });
    return;
  }

  webView = std::make_unique<platform::gui::WebView>(/*ephemeral=*/true);
  window = std::make_unique<platform::gui::Window>(kWindowTitle, 1440, 850);
  window->setMinimumSize(960, 650);
  window->setBackgroundColor(0.075, 0.204, 0.231);
  window->setContent(*webView);
  window->present();

  const std::filesystem::path web = *resources / "web";
  webView->loadFile(web / "index.html", web);
}

}  // namespace quorvel::app
