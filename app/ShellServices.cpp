// The page messages that lead to the shell's services: forced snapshots and the month-purge copy, backup
// verification, the Backups and Reports folders, managed reports, page exports, the diagnostics log, the
// website panel and approval images. Each branch checks its body; a failed check without a defined
// answer drops the message silently.
#include "app/ApprovalImages.h"
#include "app/AttendanceAppDelegate.h"
#include "app/BackupVerification.h"
#include "app/ManagedReports.h"
#include "app/PageExports.h"
#include "bridge/MessageBody.h"
#include "bridge/PageFailure.h"
#include "platform/SerialQueue.h"
#include "storage/QuorvelStorageFailure.h"

namespace quorvel::app {

namespace {

namespace Body = bridge::MessageBody;

constexpr const char* kBackupSaved = "حُفظت نسخة احتياطية من البيانات";
constexpr const char* kBackupFailed = "تعذّر إنشاء النسخة الاحتياطية";
// A forced backup while the database holds no state copies nothing; the person is told so instead of
// being told that a backup was saved.
constexpr const char* kNothingToBackUp = "لا توجد بيانات محفوظة بعد لأخذ نسخة احتياطية منها.";
// Sent for a blocked database and for one that holds no state yet, so the page gets the same text
// in both cases.
constexpr const char* kNotReadyForPurge = "قاعدة البيانات غير جاهزة للنسخ قبل الحذف";
// Counts the whole token with its "month-" lead-in: 6 of the 119 bytes go to the lead-in and 113
// remain. A token of 120 bytes is dropped.
constexpr std::size_t kLongestPurgeToken = 119;  // bytes of UTF-8
constexpr const char* kReportUnavailable = "الملف غير متاح في مجلد هذا الوضع.";
constexpr const char* kReportNotOpened = "تعذّر فتح الملف؛ يمكنك فتحه من Finder.";

// A body that is an object naming the active dataset as its "mode"; the branches that need one drop
// every other message.
struct ModeRequest {
  // Points into the message given to activeModeRequest, so it must not outlive that message; mode
  // is a copy and may be kept.
  const nlohmann::json* body;
  std::string mode;
};
// Gives nullopt for a body that is no object, a missing mode or a mode other than the active one.
// With "school" active, {"mode": "other"} is dropped, so a page still showing another dataset
// cannot act on this one.
std::optional<ModeRequest> activeModeRequest(const nlohmann::json& message, const std::string& activeDataset) {
  const nlohmann::json* body = Body::object(message);
  if (body == nullptr) return std::nullopt;
  const auto mode = Body::text(*body, "mode");
  if (!mode || *mode != activeDataset) return std::nullopt;
  return ModeRequest{body, *mode};
}

}  // namespace

void AttendanceAppDelegate::pdfDiagnostics(const bridge::ScriptMessage&) {  // the body is not read
  if (desktop) desktop->revealFile(exportLogURL());
}

void AttendanceAppDelegate::schoolWebsite(const bridge::ScriptMessage& message) {
  const auto body = Body::textMap(message.body);
  // The key is looked for before at(), which throws when it is absent.
  if (body && body->contains("action") && body->at("action") == "open" && desktop) desktop->showSchoolWebsite();
}

// The body names its dataset under "dataset", not "mode", so activeModeRequest does not fit and
// the same check is made here.
void AttendanceAppDelegate::nativeExport(const bridge::ScriptMessage& message) {
  const nlohmann::json* body = Body::object(message.body);
  if (body == nullptr) return;
  const auto dataset = Body::text(*body, "dataset");
  const auto base64 = Body::text(*body, "base64");
  if (!dataset || *dataset != activeDataset || !base64) return;
  auto bytes = PageExports::decodeFile(*base64);
  // decodeFile gives nullopt both for a file over the limit and for text that is not strict
  // base64, such as one with a line break; both get this warning.
  if (!bytes) return notify(PageExports::kTooLarge, "warn");
  if (!desktop) return;
  const std::string proposed = PageExports::proposedName(*body);
  // A name like "2024-05-report.json" opens the dialog in Backups; "report.JSON" or a workbook
  // opens it in Reports.
  const auto start = PageExports::startsInBackups(proposed) ? backups(*dataset) : reports(*dataset);
  // Shared, so copies of the callback hold one buffer, which may reach 40,000,000 bytes.
  auto held = std::make_shared<std::string>(std::move(*bytes));  // until the person decides
  std::weak_ptr<AttendanceAppDelegate*> weak = lifetime;
  // The mode is captured at the time of asking: if the active dataset changes while the dialog is
  // open, the managed copy still goes to the dataset the export came from.
  desktop->chooseSaveLocation(proposed, start, [weak, held, mode = *dataset](std::optional<std::filesystem::path> chosen) {
    const auto self = weak.lock();
    // No chosen path means nothing is written and no notice is shown.
    if (!self || !chosen) return;
    AttendanceAppDelegate& delegate = **self;
    const auto outcome = PageExports::saveChosenFile(*held, *chosen, delegate.reports(mode));
    if (outcome.refreshList) delegate.listManagedReports(mode);
    delegate.notify(outcome.message, outcome.level);
  });
}

void AttendanceAppDelegate::backupFolder(const bridge::ScriptMessage& message) {
  if (const auto request = activeModeRequest(message.body, activeDataset); request && desktop) {
    desktop->openFolder(backups(request->mode));
  }
}

void AttendanceAppDelegate::reportsFolder(const bridge::ScriptMessage& message) {
  if (const auto request = activeModeRequest(message.body, activeDataset); request && desktop) {
    desktop->openFolder(reports(request->mode));
  }
}

void AttendanceAppDelegate::listReports(const bridge::ScriptMessage& message) {
  // The list is the answer itself; a dataset without reports gets an empty array.
  if (const auto request = activeModeRequest(message.body, activeDataset)) listManagedReports(request->mode);
}

void AttendanceAppDelegate::backupNow(const bridge::ScriptMessage& message) {
  const auto request = activeModeRequest(message.body, activeDataset);
  if (!request) return;
  const std::string& mode = request->mode;
  // A missing action compares unequal to "verify", so every other body with the active mode goes
  // on to take a snapshot.
  if (Body::text(*request->body, "action") == "verify") {
    const auto requestId = Body::text(*request->body, "requestId");
    // A verify request with an unfit requestId ends here and never falls through to the snapshot.
    if (!requestId || requestId->empty() || requestId->size() > BackupVerification::kLongestRequestId) return;
    return verifyLatestBackup(mode, *requestId);
  }
  try {
    // Inside the try, so a failure while preparing the storage is also told as a failed backup.
    if (!preparedStorage(mode).isInitialized()) return notify(kNothingToBackUp, "warn");
    snapshot(true, mode);
    notify(kBackupSaved, "success");
  } catch (const std::exception&) {
    notify(kBackupFailed, "error");
  }
}

void AttendanceAppDelegate::prepareMonthPurge(const bridge::ScriptMessage& message) {
  const auto request = activeModeRequest(message.body, activeDataset);
  if (!request) return;
  const std::string& mode = request->mode;
  const auto token = Body::text(*request->body, "token");
  // A token that fails here gets no reply at all; one that passes gets exactly one, success or
  // failure.
  if (mode != "school" || !token || !token->starts_with("month-") || token->size() > kLongestPurgeToken) return;
  // Starts as a success and is turned into a refusal in the catch; the token goes back unchanged
  // so the page can match the reply to its request.
  nlohmann::json reply = {{"mode", mode}, {"token", *token}, {"ok", true}};
  try {
    // Comes before preparedStorage, so a blocked database is not prepared for this request.
    if (blockedDatabases.contains(mode)) throw storage::QuorvelStorageFailure::verification(kNotReadyForPurge);
    if (!preparedStorage(mode).isInitialized()) throw storage::QuorvelStorageFailure::verification(kNotReadyForPurge);
    // Must return before the reply is sent: ok tells the page that the copy made ahead of the
    // deletion exists.
    snapshot(true, mode);
  } catch (const std::exception& error) {
    reply["ok"] = false;
    reply["error"] = bridge::pageFailureText(error);
  }
  sendJS("receiveNativeMonthPurgeReady", reply);
}

void AttendanceAppDelegate::verifyLatestBackup(const std::string& mode, const std::string& requestId) {
  // One verification at a time. A second request is refused at once with its own requestId and is
  // not queued.
  if (backupVerificationInFlight) {
    return sendJS("receiveNativeBackupVerification", BackupVerification::refusal(BackupVerification::kBusy, mode, requestId));
  }
  // Chosen before the work is queued, so a snapshot made later is not the one checked.
  const auto candidate = BackupVerification::newestCandidate(backups(mode));
  if (!candidate) {
    return sendJS("receiveNativeBackupVerification",
                  BackupVerification::refusal(BackupVerification::kNoSnapshot, mode, requestId));
  }
  // Set before queueing, so a request arriving before the check starts is already refused as busy.
  // The block posted to the main thread clears it.
  backupVerificationInFlight = true;
  if (!backupVerificationQueue) backupVerificationQueue = std::make_shared<platform::SerialQueue>();
  std::weak_ptr<AttendanceAppDelegate*> weak = lifetime;
  // Everything is captured by value, because the reference parameters may be gone when the block
  // runs. The delegate is reached only through the weak pointer, back on the main thread.
  backupVerificationQueue->async([weak, snapshot = *candidate, mode, requestId] {
    auto reply = BackupVerification::check(snapshot, mode, requestId);
    platform::postToMainThread([weak, reply = std::move(reply)] {
      const auto self = weak.lock();
      if (!self) return;
      (*self)->backupVerificationInFlight = false;
      (*self)->sendJS("receiveNativeBackupVerification", reply);
    });
  });
}

void AttendanceAppDelegate::listManagedReports(const std::string& mode) {
  // Needed for the call after a save: the active dataset may have changed while the dialog was
  // open, and the page must not get another dataset's list.
  if (mode != activeDataset) return;
  sendJS("receiveExportedFiles", {{"mode", mode}, {"files", ManagedReports::list(reports(mode))}});
}

void AttendanceAppDelegate::openReport(const bridge::ScriptMessage& message) {
  const nlohmann::json* object = Body::object(message.body);
  if (object == nullptr) return;
  const nlohmann::json& body = *object;
  // A missing field is not dropped here: it leaves file empty and leads to the unavailable notice.
  const auto mode = Body::text(body, "mode"), name = Body::text(body, "name"), action = Body::text(body, "action");
  std::optional<std::filesystem::path> file;
  if (mode && *mode == activeDataset && name && action && (*action == "open" || *action == "reveal")) {
    // The name is checked again on disk, so "../top.pdf", a symbolic link or a report deleted
    // since the list was sent gives nullopt.
    file = ManagedReports::managedReportURL(*name, reports(*mode));
  }
  if (!file) return notify(kReportUnavailable, "warn");
  if (!desktop) return;
  // file is set only when action holds "open" or "reveal", so action can be dereferenced here.
  if (*action == "reveal") return desktop->revealFile(*file);
  if (!desktop->openWithDefaultApplication(*file)) notify(kReportNotOpened, "warn");
}

void AttendanceAppDelegate::approvalAsset(const bridge::ScriptMessage& message) {
  const nlohmann::json* body = Body::object(message.body);
  if (body == nullptr) return;
  // No reply for another dataset or an unknown key. A refused picture does get one, with "error"
  // in place of "data", and a removal answers with empty "data".
  if (auto reply = ApprovalImages::handle(*body, approvalsDirectory(), activeDataset)) {
    sendJS("receiveApprovalStatus", *reply);
  }
}

}  // namespace quorvel::app
