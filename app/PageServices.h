#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/ApplicationFolder.h"
#include "bridge/BridgeServices.h"
#include "bridge/DesktopServices.h"
#include "bridge/MessageRouter.h"
#include "bridge/StateDatabase.h"
#include "export/PDFExportCoordinator.h"

namespace quorvel::platform {
class SerialQueue;
}  // namespace quorvel::platform

namespace quorvel::app {

// The page's branches besides the state transfers: backups and their verification, the month purge's copy,
// the Backups and Reports folders, managed reports, page exports, approval images, the website panel, the
// diagnostics log and PDF export. Each branch takes the message past the gate and checks its body; a failed
// check without a defined answer drops the message silently.
//
// Thread safety: main thread only; background work hops back to the main thread and finds this object
// through a weak handle, so a result that arrives after it is gone does nothing.
class PageServices final : public bridge::BridgeServices {
 public:
  PageServices(bridge::MessageRouter& page, bridge::StateDatabase& database, const ApplicationFolder& folder);
  ~PageServices() override;
  PageServices(const PageServices&) = delete;
  PageServices& operator=(const PageServices&) = delete;

  // The file manager, default applications, save dialog and website panel (none until set: then those
  // messages do nothing).
  void setDesktopServices(std::shared_ptr<bridge::DesktopServices> services) { desktop_ = std::move(services); }

  // The export coordinator: the export state, the export queue, "nativeDocument" and "pdfReadiness".
  // Made on first use with this page, log and folders; it opens no preview until start-up gives it the
  // preview window (a request that gets that far is answered with the preview failure).
  pdfexport::PDFExportCoordinator& pdfExports();
  // Start-up's capture of the worker's files from the bundle's resource folder and the guarded font
  // (failure: the log line and no resources), and the preview window.
  void startPDFExports(pdfexport::PDFExportCoordinator::PreviewOpener openPreview,
                       const std::optional<std::filesystem::path>& resources,
                       const std::optional<std::filesystem::path>& fontURL, bool fontReady);

  // What the page is told after it has loaded the state: "receiveNativeBackupStatus" and
  // "receiveApprovalAssets".
  void sendBackupStatus();
  void sendApprovalAssets();

 private:
  void approvalAsset(const bridge::ScriptMessage& message) override;
  void schoolWebsite(const bridge::ScriptMessage& message) override;
  void pdfReadiness(const bridge::ScriptMessage& message) override { pdfExports().handlePDFReadiness(message.body); }
  void nativeDocument(const bridge::ScriptMessage& message) override {
    pdfExports().handleNativeDocument(message.body);
  }
  void nativeExport(const bridge::ScriptMessage& message) override;
  void prepareMonthPurge(const bridge::ScriptMessage& message) override;
  void backupNow(const bridge::ScriptMessage& message) override;
  void backupFolder(const bridge::ScriptMessage& message) override;
  void reportsFolder(const bridge::ScriptMessage& message) override;
  void listReports(const bridge::ScriptMessage& message) override;
  void openReport(const bridge::ScriptMessage& message) override;
  void pdfDiagnostics(const bridge::ScriptMessage& message) override;
  void pagedLoadCompleted() override {
    sendBackupStatus();
    sendApprovalAssets();
  }

  // Rehearses a restore of the newest snapshot on the backup-verification queue; answers
  // "receiveNativeBackupVerification" at once when busy or without a snapshot, else when the check ends.
  void verifyLatestBackup(const std::string& mode, const std::string& requestId);
  // Sends "receiveExportedFiles" for the dataset; nothing for another one.
  void listManagedReports(const std::string& mode);

  bridge::MessageRouter& page_;
  bridge::StateDatabase& database_;
  const ApplicationFolder& folder_;
  std::shared_ptr<bridge::DesktopServices> desktop_;
  bool backupVerificationInFlight_ = false;
  std::shared_ptr<platform::SerialQueue> backupVerificationQueue_;
  std::unique_ptr<pdfexport::PDFExportCoordinator> pdfExports_;
  // Background work holds this weakly: a result that finds it gone does nothing.
  std::shared_ptr<PageServices*> lifetime_ = std::make_shared<PageServices*>(this);
};

}  // namespace quorvel::app
