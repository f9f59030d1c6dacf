#pragma once

#include "bridge/MessageRouter.h"
#include "bridge/ScriptMessage.h"

namespace quorvel::bridge {

// The branches the page posts that other parts of the application serve: readiness, documents, backups,
// files, approvals, the month purge's copy and the website. Each does nothing until a part serves it, so
// the message is dropped like an unknown one.
class BridgeServices {
 public:
  virtual ~BridgeServices() = default;
  virtual void approvalAsset(const ScriptMessage&) {}
  virtual void schoolWebsite(const ScriptMessage&) {}
  virtual void pdfReadiness(const ScriptMessage&) {}
  virtual void nativeDocument(const ScriptMessage&) {}
  virtual void nativeExport(const ScriptMessage&) {}
  virtual void prepareMonthPurge(const ScriptMessage&) {}
  virtual void backupNow(const ScriptMessage&) {}
  virtual void backupFolder(const ScriptMessage&) {}
  virtual void reportsFolder(const ScriptMessage&) {}
  virtual void listReports(const ScriptMessage&) {}
  virtual void openReport(const ScriptMessage&) {}
  virtual void pdfDiagnostics(const ScriptMessage&) {}
  // A paged load was confirmed: the page is told the backup status and its approval images.
  virtual void pagedLoadCompleted() {}

  // Routes every branch above through the router to this object.
  void routeThrough(MessageRouter& router);
};

}  // namespace quorvel::bridge
