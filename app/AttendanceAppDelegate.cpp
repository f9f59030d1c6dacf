// Windowed start-up, the page-loaded hook and the quit guards: the parts of the delegate that need a display.
#include "app/AttendanceAppDelegate.h"

#include "app/SingleInstance.h"

#include "platform/CrashTraces.h"
#include "platform/FileIO.h"
#include "platform/Process.h"
#include "platform/WorkFolder.h"
#include "platform/SerialQueue.h"
#include "platform/StartTimeline.h"
#include "report/CairoResourceGuard.h"
#include "shell/Alerts.h"
#include "shell/AppWebView.h"
#include "shell/MainWindow.h"
#include "shell/PDFPreviewController.h"
#include "shell/QuitGuard.h"
#include "shell/ShellDesktop.h"
#include "shell/WebsitePanel.h"

namespace quorvel::app {

namespace {

constexpr const char* kActiveDataset = bridge::StateDatabase::activeDataset;
constexpr const char* kWindowTitle = "تقارير كورفل";
constexpr const char* kErrorAlertTitle = "خطأ";
constexpr const char* kStorageFailure = "تعذر تهيئة أو ترحيل بيانات المدرسة، ولم تُحذف البيانات السابقة: ";
constexpr const char* kFontFailure =
    "لم يتم العثور على خط Cairo الأصلي المعتمد داخل التطبيق، أو تغيرت بصمته.\n"
    "حُظر التشغيل والتصدير لتجنب اختلاف الخط على هذا الجهاز.";
constexpr const char* kPageStoppedTitle = "توقفت الصفحة";
constexpr const char* kPageStopped = "توقفت صفحة التطبيق عن العمل بشكل غير متوقع، وأُعيد تحميلها.";
constexpr const char* kPageStoppedDetail =
    "البيانات المحفوظة سليمة في قاعدة البيانات. التعديلات التي لم يكتمل حفظها قبل التوقف لم تُحفظ؛ "
    "راجع آخر ما أدخلته.";
constexpr const char* kAlreadyOpen = "التطبيق مفتوح بالفعل.";
constexpr const char* kBlockedNotice = "تعذر ترحيل أو قراءة قاعدة المدرسة؛ تم منع الكتابة فوق البيانات القديمة.";

class ApplicationCallbacks final : public platform::gui::ApplicationDelegate {
 public:
  explicit ApplicationCallbacks(AttendanceAppDelegate& delegate) : delegate_(delegate) {}
  void applicationDidFinishLaunching() override { delegate_.applicationDidFinishLaunching(); }

 private:
  AttendanceAppDelegate& delegate_;
};

// "window.__QUORVEL_BUILD_INFO__ = " + the build information as compact JSON + ";", or none when the file
// is missing, unreadable or not a JSON object.
std::optional<std::string> buildInformationScript(const std::filesystem::path& file) {
  try {
    const auto info = nlohmann::json::parse(platform::readFile(file));
    if (!info.is_object()) return std::nullopt;
    return "window.__QUORVEL_BUILD_INFO__ = " + info.dump() + ";";
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Takes the one running copy of `folder` and answers later starts with `present`. False when another copy
// runs: it is asked to present its window, or, where it cannot be reached, the user is told it is open, and
// the application ends, its data untouched. False as well when the lock cannot be taken (its file cannot be
// opened or locked): without it two copies could run on one folder, so the user is told and the application
// ends the same way. A folder that cannot be made is left to the storage step to report.
std::optional<SingleInstance> held;  // the running copy's lock and socket, from the start to a clean end

bool claimRunningCopy(const std::filesystem::path& folder, std::function<void()> present) {
  auto quit = [](int) { platform::gui::Application::shared().terminate(); };
  try {
    platform::createOwnerOnlyFolder(folder);
  } catch (const std::exception&) {
    return true;
  }
  try {
    held = SingleInstance::acquire(folder);
  } catch (const std::exception& error) {
    platform::writeStatusLine(platform::Stream::error, std::string("running-copy lock unavailable: ") + error.what());
    shell::showAlert({kErrorAlertTitle, kWindowTitle, SingleInstance::cannotLockMessage(folder), {"حسنًا"}, true}, quit);
    return false;
  }
  if (!held) {
    if (SingleInstance::requestPresent(folder)) {
      quit(0);
    } else {
      shell::showAlert({kWindowTitle, kAlreadyOpen, "", {"حسنًا"}, false}, quit);
    }
    return false;
  }
  if (held->listen()) {
    platform::watchReadable(held->listeningSocket(), [present = std::move(present)] {
      if (held->acceptRequest()) present();
    });
  }
  return true;
}

}  // namespace

void releaseRunningCopy() { held.reset(); }

platform::gui::ApplicationDelegate& AttendanceAppDelegate::applicationCallbacks() {
  static ApplicationCallbacks* callbacks = new ApplicationCallbacks(*this);  // one delegate per process
  return *callbacks;
}

void AttendanceAppDelegate::presentError(const std::string& text, std::function<void()> dismissed) {
  shell::showAlert({kErrorAlertTitle, kWindowTitle, text, {"حسنًا"}, true}, [dismissed = std::move(dismissed)](int) {
    if (dismissed) dismissed();
  });
}

void AttendanceAppDelegate::applicationDidFinishLaunching() {
  const auto resources = router_.resourceFolder();
  shell::prepareToolkit(resources ? *resources / "AppIcon.png" : std::filesystem::path());
  if (!claimRunningCopy(folder_.appDirectory(), [this] {
        if (window) window->present();
      }))
    return;
  quitGuard = std::make_shared<shell::QuitGuard>(shell::QuitGuard::Hooks{
      .facts =
          [this] {
            return shell::QuitFacts{services_.pdfExports().activeExports, transfers_.pagedSQLiteLoad.has_value(),
                                    transfers_.pendingSQLitePatch.has_value() || transfers_.lastPatchFailed};
          },
      .bringPreviewForward = [this] { services_.pdfExports().presentOpenPreviews(); },
      .discardPatch = [this] { transfers_.clearPendingPatch(); },
      .quit =
          [this] {
            // A load the page left open ends here; its connection goes first, so the database is at rest.
            transfers_.releasePagedConnection();
            platform::gui::Application::shared().terminate();
          },
  });
  quitGuard->installSignalHandlers();

  // Storage: a failure blocks the dataset for this run and is shown, but the application goes on; a copy
  // that could not be made is shown and blocks nothing.
  const StorageStart storage = prepareStorage();
  platform::markStart("start-storage-done");
  if (storage.failure) {
    database_.block(kActiveDataset);
    return presentError(kStorageFailure + *storage.failure, [this] { finishLaunching(); });
  }
  if (storage.copyWarning) return presentError(*storage.copyWarning, [this] { finishLaunching(); });
  finishLaunching();
}

void AttendanceAppDelegate::finishLaunching() {
  const auto resources = router_.resourceFolder();
  if (resources) fontURL = *resources / "web/assets/fonts/Cairo-Variable.ttf";
  // The page takes the font from its own folder and the worker loads it from the file, so nothing is
  // registered with the toolkit: passing the guard is what makes the font ready.
  fontReady = fontURL && report::CairoResourceGuard::isValid(*fontURL);
  if (!fontReady) {
    // Without the pinned font no report can be trusted: say so and end, with no window made.
    presentError(kFontFailure, [this] { applicationShouldTerminate(); });
    return;
  }
  // The worker's files (a failure is only logged) and the preview window of exports.
  services_.startPDFExports(shell::openPDFPreview, resources, fontURL, fontReady);
  platform::markStart("worker-resources");

  const std::filesystem::path web = *resources / "web";
  const auto& names = bridge::MessageRouter::registeredNames();
  appWebView = std::make_shared<shell::AppWebView>(
      std::vector<std::string>(names.begin(), names.end()), web,
      shell::AppWebView::Callbacks{
          [this](const bridge::ScriptMessage& message) { router_.userContentController(message); },
          [this] { webViewDidFinish(); },
          [this](const shell::WebProcessEnding& ending) { webProcessTerminated(ending); },
          // The page that goes away may leave its load open (the next start replaces it): its connection
          // is not kept for it.
          [this] { transfers_.releasePagedConnection(); }});
  if (const auto script = buildInformationScript(web / "build-info.json")) appWebView->addTopFrameScript(*script);
  router_.setPageSink(appWebView);
  platform::markStart("web-view-made");

  window = std::make_shared<shell::MainWindow>(
      shell::MainWindow::Appearance{kWindowTitle, 1440, 850, 960, 650, 0.075, 0.204, 0.231}, appWebView->widget(),
      [this] { windowShouldClose(); });
  // The website panel shares the window with the page, hidden until the page asks for it.
  auto website = std::make_shared<shell::WebsitePanel>(QUORVEL_WEBSITE_HOME);
  website->attach(static_cast<GtkWindow*>(window->nativeHandle()), static_cast<GtkWidget*>(appWebView->widget()));
  services_.setDesktopServices(std::make_shared<shell::ShellDesktop>(std::move(website)));
  platform::markStart("window-made");
  window->present();
  appWebView->loadFile(web / "index.html");
  platform::markStart("window-presented");
}

void AttendanceAppDelegate::webViewDidFinish() {
  if (database_.isBlocked(kActiveDataset)) {
    router_.notify(kBlockedNotice, "error");
  } else {
    transfers_.startPagedLoad(kActiveDataset, true);
  }
  services_.sendBackupStatus();
  services_.sendApprovalAssets();
}

// What was committed is safe in the database. The patch and the load of the page that died can never be
// finished: the patch is dropped as the quit guard drops it, and the reloaded page starts a new load.
void AttendanceAppDelegate::webProcessTerminated(const shell::WebProcessEnding& ending) {
  folder_.log(shell::webProcessEndingNote(ending, platform::crashTraces()));
  transfers_.clearPendingPatch();
  transfers_.lastPatchFailed = false;
  transfers_.pagedSQLiteLoad.reset();
  appWebView->reloadAfterEnding();  // at once, then at most once per few seconds while it keeps ending
  if (pageStoppedAlert_) return;    // one notice for a run of endings
  pageStoppedAlert_ = true;
  shell::showAlert({kPageStoppedTitle, kPageStopped, kPageStoppedDetail, {"حسنًا"}, false},
                   [this](int) { pageStoppedAlert_ = false; });
}

void AttendanceAppDelegate::windowShouldClose() { quitGuard->request(shell::QuitRequest::closeMainWindow); }

void AttendanceAppDelegate::applicationShouldTerminate() { quitGuard->request(shell::QuitRequest::quitApplication); }

}  // namespace quorvel::app
