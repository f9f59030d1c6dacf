#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/ApplicationFolder.h"
#include "app/PageServices.h"
#include "bridge/MessageRouter.h"
#include "bridge/StateDatabase.h"
#include "bridge/StateTransfers.h"
#include "platform/gui/Application.h"

namespace quorvel::shell {
class AppWebView;
struct WebProcessEnding;
class MainWindow;
class QuitGuard;
}  // namespace quorvel::shell

namespace quorvel::app {

// The single application delegate of the windowed application and the composition root of the native
// side: it owns the parts (the page's message router, the application folder, the door to the state
// database, the state transfers and the page's other services), connects them, starts the window and the
// page, and guards the quit. Making it only connects the parts; it opens no window and touches no file
// until the application reports that its launch has finished.
//
// Thread safety: main thread only; background work hops back to the main thread before it touches a part.
//
// The parts need no display; only the start-up that builds the window and web view does
// (AttendanceAppDelegate.cpp, built into the windowed module alone).
class AttendanceAppDelegate final {
 public:
  AttendanceAppDelegate() = default;
  ~AttendanceAppDelegate() = default;
  AttendanceAppDelegate(const AttendanceAppDelegate&) = delete;
  AttendanceAppDelegate& operator=(const AttendanceAppDelegate&) = delete;

  // --- Application events (windowed start-up; these need a display) ---
  void applicationDidFinishLaunching();
  // The object through which the application object reaches this delegate's application callbacks.
  platform::gui::ApplicationDelegate& applicationCallbacks();
  // The page-loaded hook: each finished (not failed) load of the page, reloads included.
  void webViewDidFinish();
  // The page's web process ended on its own: says why in the diagnostics log, with where what a crash left
  // is to be found, drops what the dead page left open, reloads it and tells the person.
  void webProcessTerminated(const shell::WebProcessEnding& ending);
  // Closing the main window asks to quit (there is no other way to quit a windowed Linux application),
  // through the same guard as SIGTERM and SIGINT.
  void windowShouldClose();
  void applicationShouldTerminate();
  // The modal error alert; `dismissed` runs once it has been answered.
  void presentError(const std::string& text, std::function<void()> dismissed);

  // What the storage steps of start-up found.
  struct StorageStart {
    // The folders, the database or its integrity check failed: the dataset is blocked for this run, and
    // this is the description the alert shows after its lead-in.
    std::optional<std::string> failure;
    // The start-up copies could not be made (a full disk, for one): the data stays usable and the next copy
    // is tried when it is due; this is the whole warning the person reads, with its reason.
    std::optional<std::string> copyWarning;
  };
  // The storage steps of start-up, in order: the folders, the removal of what killed runs left behind
  // (staging folders, stage files, restore checks), the database with its one-time migration, the
  // integrity check, and the day's snapshot and the archive copies that are due. Needs no display.
  StorageStart prepareStorage();

  // --- The parts, for the tests and benchmarks that drive them without a display ---
  bridge::MessageRouter& router() { return router_; }
  const ApplicationFolder& folder() const { return folder_; }
  bridge::StateDatabase& database() { return database_; }
  bridge::StateTransfers& transfers() { return transfers_; }
  PageServices& services() { return services_; }

 private:
  // Start-up after the storage steps (and their alert, if any).
  void finishLaunching();

  // The parts, each declared before the parts that refer to it.
  bridge::MessageRouter router_;
  ApplicationFolder folder_;
  bridge::StateDatabase database_{folder_};
  PageServices services_{router_, database_, folder_};
  bridge::StateTransfers transfers_{router_, database_, services_};

  // The window and what start-up learnt.
  std::shared_ptr<shell::MainWindow> window;
  std::shared_ptr<shell::AppWebView> appWebView;  // the app web view; also the router's page sink
  std::shared_ptr<shell::QuitGuard> quitGuard;
  bool pageStoppedAlert_ = false;  // the notice of a stopped page is shown
  std::optional<std::filesystem::path> fontURL;
  bool fontReady = false;
};

// Lets go of the running copy's lock and request socket (the socket file is removed; the lock file stays).
// Called once at a clean end of the windowed application, after its main loop has ended.
void releaseRunningCopy();

}  // namespace quorvel::app
