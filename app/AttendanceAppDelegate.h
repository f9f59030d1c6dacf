#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "bridge/DesktopServices.h"
#include "bridge/MessageRouter.h"
#include "bridge/ScriptMessage.h"
#include "bridge/StateTransfers.h"
#include "export/PDFExportCoordinator.h"
#include "storage/SQLiteStateStore.h"
#include "platform/gui/Application.h"

namespace quorvel::platform {
class SerialQueue;
}  // namespace quorvel::platform

namespace quorvel::shell {
class AppWebView;
class MainWindow;
class QuitGuard;
}  // namespace quorvel::shell

namespace quorvel::app {

// The single application delegate of the windowed application: it lives for the whole process, holds every
// piece of state that outlives one event, and answers the application's callbacks and the page's script
// messages. Making it only sets its fields; it opens no window and touches no file until the application
// reports that its launch has finished.
//
// It is the composition root of the native side: the page's message router and the state transfers (both
// in bridge/) are parts it owns and connects; it gives them the application folder (their storage) and the
// branches other parts serve (their services). The members below keep the delegate's own names; those of
// the bridge forward to the part that does the work.
//
// Thread safety: every field is read and written on the main thread only; background work hops back to
// the main thread before it touches the delegate.
//
// The message handling, the state transfers and the application folder need no display; only the start-up
// that builds the window and web view does (AttendanceAppDelegate.cpp, built into the windowed module
// alone).
class AttendanceAppDelegate final : private bridge::StateStorage, private bridge::BridgeServices {
 public:
  AttendanceAppDelegate();
  ~AttendanceAppDelegate() override;
  AttendanceAppDelegate(const AttendanceAppDelegate&) = delete;
  AttendanceAppDelegate& operator=(const AttendanceAppDelegate&) = delete;

  // --- Application events (windowed start-up; these need a display) ---
  void applicationDidFinishLaunching();
  // The object through which the application object reaches this delegate's application callbacks.
  platform::gui::ApplicationDelegate& applicationCallbacks();
  // The page-loaded hook: each finished (not failed) load of the page, reloads included.
  void webViewDidFinish();
  // Closing the main window asks to quit (there is no other way to quit a windowed Linux application),
  // through the same guard as SIGTERM and SIGINT.
  void windowShouldClose();
  void applicationShouldTerminate();
  // The modal error alert; `dismissed` runs once it has been answered.
  void presentError(const std::string& text, std::function<void()> dismissed);

  // --- The page message bridge (bridge::MessageRouter) ---

  // Receives every script message of the page: the message gate, then routing by name. Never throws.
  void userContentController(const bridge::ScriptMessage& message) { router_.userContentController(message); }
  // The message gate: only the app web view's top frame showing a file inside the bundle's "web" folder
  // may speak to the native side.
  bool passesMessageGate(const bridge::ScriptMessage& message) const { return router_.passesMessageGate(message); }
  // Calls the page's reply function with the payload: "window." + name + "(" + JSON + ");". A text that
  // is not UTF-8 goes with its bad bytes replaced by U+FFFD; nothing is sent when the payload cannot be
  // serialised otherwise (NaN, nesting too deep); never reports a failure.
  void sendJS(const std::string& function, const nlohmann::json& payload) { router_.sendJS(function, payload); }
  // A user-visible page notice through "receiveNativePDFStatus" with exactly "message" and "level".
  void notify(const std::string& message, const std::string& level) { router_.notify(message, level); }
  // The router itself, for the parts that serve branches of their own.
  bridge::MessageRouter& messageRouter() { return router_; }

  // --- PDF export ---
  // The export coordinator: the export state, the export queue, "nativeDocument" and "pdfReadiness".
  // Made on first use with this delegate's page, log and folders; it opens no preview until start-up gives
  // it the preview window (a request that gets that far is answered with the preview failure).
  pdfexport::PDFExportCoordinator& pdfExports();
  // Start-up's capture of the worker's files (failure: the log line and no resources) and the preview
  // window, after the font guard has passed.
  void startPDFExports(pdfexport::PDFExportCoordinator::PreviewOpener openPreview);

  // --- State transfer records (owned by bridge::StateTransfers) ---
  using PendingSQLitePatch = bridge::PendingSQLitePatch;
  using PagedSQLiteLoad = bridge::PagedSQLiteLoad;

  // --- Storage preparation, whole save, staged patch, paged load ---

  // A new store on the dataset's database; while it holds no state and the legacy "attendance.json"
  // exists, migrates that file into it first (the legacy file is never changed). Throws the failure.
  storage::AttendanceSQLiteStore preparedStorage(const std::string& dataset) { return transfers_.preparedStorage(dataset); }
  // Whether a legacy state text has the shape a migration accepts.
  static bool validStoredDatabase(const std::string& text) { return bridge::StateTransfers::validStoredDatabase(text); }

  void saveJSON(const std::string& text, const std::string& mode, const std::string& requestId, bool beforeRestore) {
    transfers_.saveJSON(text, mode, requestId, beforeRestore);
  }
  // Deletes the open patch's stage file with its "-wal" and "-shm" files and drops the record.
  void clearPendingPatch() { transfers_.clearPendingPatch(); }
  // Ends the open patch (if any) with a failure answer; sets lastPatchFailed.
  void patchFailure(const std::string& error, const std::string& mode, const std::string& requestId) {
    transfers_.patchFailure(error, mode, requestId);
  }
  // Starts a paged load of the dataset, replacing a running one; every outcome is a reply.
  void startPagedLoad(const std::string& dataset, bool initial) { transfers_.startPagedLoad(dataset, initial); }
  void sendNextPageFragment() { transfers_.sendNextPageFragment(); }

  // --- Snapshots and archive copies ---
  // Daily or forced snapshot and the monthly and yearly archive copies; nothing while the database holds
  // no state. Throws the first failing copy's error.
  void snapshot(bool force = false, const std::string& mode = "school") override;
  bool needsArchiveRefresh(const std::filesystem::path& archive, bool force) const;

  // --- Page status sent after a load ---
  void sendBackupStatus();
  void sendApprovalAssets();

  // --- The application folder and the diagnostics log ---
  std::filesystem::path appDirectory() const override;
  std::filesystem::path exportLogURL() const;
  static std::string validDataset(const std::string& name) { return bridge::StateTransfers::validDataset(name); }
  std::filesystem::path database(const std::string& dataset) const override;
  std::filesystem::path sqliteURL(const std::string& dataset) const override;
  std::filesystem::path backupsDirectory() const;
  std::filesystem::path backups(const std::string& dataset) const override;
  std::filesystem::path reportsDirectory() const;
  std::filesystem::path reports(const std::string& dataset) const;
  std::filesystem::path approvals(const std::string& dataset) const;
  std::filesystem::path approvalsDirectory() const;
  // Creates the application folder, "Backups", "Reports" and "Approvals" (0700); throws the first
  // creation error (std::system_error), leaving the later folders untouched.
  void initializeDirectories() const override;
  // Removes staging folders ".pdf-preview-…" created more than a day before `now`; never fails.
  void cleanAbandonedPDFPreviews() const;
  void cleanAbandonedPDFPreviews(std::chrono::system_clock::time_point now) const;
  // Appends "[" + ISO 8601 time + "] " + message to the diagnostics log; failures are ignored.
  void log(const std::string& message) const;

  // --- Backups, report files, page exports, approval images and the website (ShellServices.cpp) ---
  // Their ten page messages are branches of the bridge's services (below); each takes the message past
  // the gate and checks its body.
  // Rehearses a restore of the newest snapshot on the backup-verification queue; answers
  // "receiveNativeBackupVerification" at once when busy or without a snapshot, else when the check ends.
  void verifyLatestBackup(const std::string& mode, const std::string& requestId);
  // Sends "receiveExportedFiles" for the dataset; nothing for another one.
  void listManagedReports(const std::string& mode);
  // The file manager, default applications, save dialog and website panel (none until set: then those
  // messages do nothing).
  void setDesktopServices(std::shared_ptr<bridge::DesktopServices> services) { desktop = std::move(services); }
  bool backupVerificationInFlight = false;

  // --- Seams for running the bridge without a display ---
  // The app page's sink (the app web view in the windowed application). Gate condition 1 compares the
  // message's web view with this object.
  void setPageSink(std::shared_ptr<bridge::PageSink> sink) { router_.setPageSink(std::move(sink)); }
  const bridge::PageSink* pageSink() const { return router_.pageSink(); }
  // The bundle's resource folder; by default the running executable's bundle.
  void setResourceFolder(std::optional<std::filesystem::path> folder) { router_.setResourceFolder(std::move(folder)); }
  std::optional<std::filesystem::path> resourceFolder() const { return router_.resourceFolder(); }

 private:
  // The parts: declared before every member that refers into them.
  bridge::MessageRouter router_;
  bridge::StateTransfers transfers_{router_, *this, *this};

  // The branches export/ serves.
  void nativeDocument(const bridge::ScriptMessage& message) override { pdfExports().handleNativeDocument(message.body); }
  void pdfReadiness(const bridge::ScriptMessage& message) override { pdfExports().handlePDFReadiness(message.body); }
  // The branches the shell's services serve (ShellServices.cpp).
  void approvalAsset(const bridge::ScriptMessage& message) override;
  void schoolWebsite(const bridge::ScriptMessage& message) override;
  void nativeExport(const bridge::ScriptMessage& message) override;
  void prepareMonthPurge(const bridge::ScriptMessage& message) override;
  void backupNow(const bridge::ScriptMessage& message) override;
  void backupFolder(const bridge::ScriptMessage& message) override;
  void reportsFolder(const bridge::ScriptMessage& message) override;
  void listReports(const bridge::ScriptMessage& message) override;
  void openReport(const bridge::ScriptMessage& message) override;
  void pdfDiagnostics(const bridge::ScriptMessage& message) override;
  // A confirmed paged load: the page hears the backup status and its approval images.
  void pagedLoadCompleted() override {
    sendBackupStatus();
    sendApprovalAssets();
  }

 public:
  // --- Fixed values ---
  const std::string activeDataset = "school";
  const std::int64_t quickSnapshotLimit = 0;
  const std::array<std::string, 3> pageKinds = {"employees", "records", "sourceArchives"};
  const double archiveRefreshInterval = 900.0;
  const std::set<std::string> approvalKeys = {"attendance", "stamp", "manager"};
  const std::set<std::string> managedReportExtensions = {"pdf", "xlsx", "csv"};

  // --- State that outlives one event: the state transfers' records under the delegate's names ---
  std::set<std::string>& blockedDatabases = transfers_.blockedDatabases;
  std::optional<PendingSQLitePatch>& pendingSQLitePatch = transfers_.pendingSQLitePatch;
  bool& lastPatchFailed = transfers_.lastPatchFailed;
  std::optional<PagedSQLiteLoad>& pagedSQLiteLoad = transfers_.pagedSQLiteLoad;

  // The clock of snapshots and logs; tests move it across days and months.
  std::function<std::chrono::system_clock::time_point()> now = [] { return std::chrono::system_clock::now(); };

 private:
  // Start-up after the storage steps (and their alert, if any).
  void finishLaunching();

  std::shared_ptr<shell::MainWindow> window;
  std::shared_ptr<shell::AppWebView> appWebView;  // the app web view; also the router's page sink
  std::shared_ptr<shell::QuitGuard> quitGuard;
  std::optional<std::filesystem::path> fontURL;
  bool fontReady = false;
  std::shared_ptr<bridge::DesktopServices> desktop;
  std::shared_ptr<platform::SerialQueue> backupVerificationQueue;
  // Background work holds this weakly: a result that finds it gone (the delegate destroyed) does nothing.
  std::shared_ptr<AttendanceAppDelegate*> lifetime = std::make_shared<AttendanceAppDelegate*>(this);
  std::unique_ptr<pdfexport::PDFExportCoordinator> pdfExports_;
};

}  // namespace quorvel::app
