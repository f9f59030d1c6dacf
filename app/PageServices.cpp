// The page's branches besides the state transfers, the status sent after a load, and the PDF export
// coordinator made with this page, log and folders.
#include "app/PageServices.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <ctime>
#include <functional>

#include "app/ApprovalImages.h"
#include "app/BackupVerification.h"
#include "app/ManagedReports.h"
#include "app/MonthPurge.h"
#include "app/PageExports.h"
#include "bridge/MessageBody.h"
#include "bridge/PageFailure.h"
#include "platform/FileIO.h"
#include "platform/FileWrite.h"
#include "platform/SerialQueue.h"
#include "platform/UnicodeText.h"

namespace quorvel::app {

namespace {

namespace Body = bridge::MessageBody;
constexpr const char* kActiveDataset = bridge::StateDatabase::activeDataset;
constexpr std::int64_t kQuickSnapshotLimit = 0;  // sent as "quickLimit"

constexpr const char* kBackupSaved = "حُفظت نسخة احتياطية من البيانات";
constexpr const char* kBackupFailed = "تعذّر إنشاء النسخة الاحتياطية";
// A forced backup while the database holds no state copies nothing; the person is told so instead of
// being told that a backup was saved.
constexpr const char* kNothingToBackUp = "لا توجد بيانات محفوظة بعد لأخذ نسخة احتياطية منها.";
constexpr const char* kReportUnavailable = "الملف غير متاح في مجلد هذا الوضع.";
constexpr const char* kReportNotOpened = "تعذّر فتح الملف؛ يمكنك فتحه من مدير الملفات.";

// A body that is an object naming the active dataset as its "mode"; the branches that need one drop
// every other message.
struct ModeRequest {
  // Points into the message it was read from, so a request must not outlive that message.
  const nlohmann::json* body;
  std::string mode;
};
std::optional<ModeRequest> activeModeRequest(const nlohmann::json& message) {
  const nlohmann::json* body = Body::object(message);
  if (body == nullptr) return std::nullopt;
  const auto mode = Body::text(*body, "mode");
  if (!mode || *mode != kActiveDataset) return std::nullopt;
  return ModeRequest{body, *mode};
}

namespace fs = std::filesystem;
using platform::Json;

// Gives 0 for a missing file, so sizes can be added without first testing whether each file
// exists.
std::int64_t fileBytes(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? static_cast<std::int64_t>(info.st_size) : 0;
}

// The regular files (no folder, no symbolic link) in the folder whose names `counts`.
std::vector<fs::path> entries(const fs::path& folder, const std::function<bool(const std::string&)>& counts) {
  std::vector<fs::path> found;
  std::error_code error;
  // A folder that is missing or cannot be read gives an empty or partial result instead of an
  // exception.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    if (!counts(it->path().filename().string())) continue;
    std::error_code typeError;
    // `is_regular_file` follows a link to its target, so links need their own test to be left out.
    if (!it->is_regular_file(typeError) || it->is_symlink(typeError)) continue;
    found.push_back(it->path());
  }
  return found;
}

// Both ends must match: "archive-x.sqlite" counts, while its side file "archive-x.sqlite-wal" does
// not.
bool isArchiveName(const std::string& name) {
  return name.starts_with("archive-") && (name.ends_with(".json") || name.ends_with(".sqlite"));
}

}  // namespace

PageServices::PageServices(bridge::MessageRouter& page, bridge::StateDatabase& database,
                           const ApplicationFolder& folder)
    : page_(page), database_(database), folder_(folder) {
  routeThrough(page);
  // The log function keeps a reference to `folder`, which therefore has to outlive this object.
  bridge::setFailureLog([&folder](const std::string& line) { folder.log(line); });
}

// Removes the log function set by the constructor, so that a later failure does not reach a folder
// that may be gone.
PageServices::~PageServices() { bridge::setFailureLog({}); }

void PageServices::pdfDiagnostics(const bridge::ScriptMessage&) {  // the body is not read
  if (desktop_) desktop_->revealFile(folder_.exportLogURL());
}

void PageServices::schoolWebsite(const bridge::ScriptMessage& message) {
  const auto body = Body::textMap(message.body);
  if (body && body->contains("action") && body->at("action") == "open" && desktop_) desktop_->showSchoolWebsite();
}

// The bytes are decoded before the dialog is shown, so an export that cannot be saved is refused
// without asking for a location first. The saving itself happens in the dialog's callback, after
// this method may have returned.
void PageServices::nativeExport(const bridge::ScriptMessage& message) {
  const nlohmann::json* body = Body::object(message.body);
  if (body == nullptr) return;
  const auto dataset = Body::text(*body, "dataset");
  const auto base64 = Body::text(*body, "base64");
  if (!dataset || *dataset != kActiveDataset || !base64) return;
  auto bytes = PageExports::decodeFile(*base64);
  if (!bytes) return page_.notify(PageExports::kTooLarge, "warn");
  if (!desktop_) return;
  const std::string proposed = PageExports::proposedName(*body);
  const auto start = PageExports::startsInBackups(proposed) ? folder_.backups(*dataset) : folder_.reports(*dataset);
  // Copies of the callback share this one buffer instead of each holding up to 40,000,000 bytes.
  auto held = std::make_shared<std::string>(std::move(*bytes));  // until the person decides
  // The dialog may be answered after this object is destroyed. The callback holds a weak pointer
  // and no `this`, and does nothing once the pointer can no longer be locked.
  std::weak_ptr<PageServices*> weak = lifetime_;
  desktop_->chooseSaveLocation(
      proposed, start, [weak, held, proposed, mode = *dataset](std::optional<std::filesystem::path> chosen) {
        const auto self = weak.lock();
        // A cancelled dialog gives no path; nothing is written and no notice is sent.
        if (!self || !chosen) return;
        PageServices& services = **self;
        const auto outcome = PageExports::saveChosenFile(*held, *chosen, proposed, services.folder_.reports(mode));
        // The list goes out before the notice, so the page already has the new report when it
        // reads of the success.
        if (outcome.refreshList) services.listManagedReports(mode);
        // The notice names the file as written, which may differ from the name typed in the dialog.
        nlohmann::json notice{{"message", outcome.message}, {"level", outcome.level}};
        // A file name on disk may hold bytes that are not UTF-8, which the JSON library refuses to
        // serialize. The path is left out when no file is known to be there.
        if (!outcome.written.empty()) notice["filename"] = platform::withValidUtf8(outcome.written.string());
        services.page_.sendJS("receiveNativePDFStatus", notice);
      });
}

void PageServices::backupFolder(const bridge::ScriptMessage& message) {
  if (const auto request = activeModeRequest(message.body); request && desktop_) {
    desktop_->openFolder(folder_.backups(request->mode));
  }
}

void PageServices::reportsFolder(const bridge::ScriptMessage& message) {
  if (const auto request = activeModeRequest(message.body); request && desktop_) {
    desktop_->openFolder(folder_.reports(request->mode));
  }
}

void PageServices::listReports(const bridge::ScriptMessage& message) {
  if (const auto request = activeModeRequest(message.body)) listManagedReports(request->mode);
}

// Serves two requests under one message name: "action" equal to "verify" checks the newest
// existing copy, and any other or absent action takes a new one.
void PageServices::backupNow(const bridge::ScriptMessage& message) {
  const auto request = activeModeRequest(message.body);
  if (!request) return;
  const std::string& mode = request->mode;
  if (Body::text(*request->body, "action") == "verify") {
    const auto requestId = Body::text(*request->body, "requestId");
    // A missing, empty or overlong id is dropped without an answer, since the page could not match
    // a reply to its request.
    if (!requestId || requestId->empty() || requestId->size() > BackupVerification::kLongestRequestId) return;
    return verifyLatestBackup(mode, *requestId);
  }
  // A blocked dataset stays untouched: opening its storage would create or migrate the database.
  if (database_.isBlocked(mode)) return page_.notify(kBackupFailed, "error");
  try {
    // Tested before the snapshot so that an empty database leads to its own warning and not to the
    // success notice below.
    if (!database_.preparedStorage(mode).isInitialized()) return page_.notify(kNothingToBackUp, "warn");
    database_.snapshot(true, mode);
    page_.notify(kBackupSaved, "success");
  } catch (const std::exception& error) {
    folder_.log(std::string("backup failed: ") + error.what());
    // A cause the person can act on (a full disk above all) is named; a storage failure's own text stays
    // in the log.
    const auto cause = bridge::systemFailureText(error);
    page_.notify(cause ? std::string(kBackupFailed) + ": " + std::string(*cause) : std::string(kBackupFailed), "error");
  }
}

void PageServices::prepareMonthPurge(const bridge::ScriptMessage& message) {
  if (const auto reply = MonthPurge::prepare(message.body, database_))
    page_.sendJS("receiveNativeMonthPurgeReady", *reply);
}

// Reads a copy in the background and answers under the caller's `requestId`. The busy flag is set
// here, the check runs on the queue, and the result returns to the main thread, where the flag is
// cleared and the reply sent. Each way out sends one reply while this object exists.
void PageServices::verifyLatestBackup(const std::string& mode, const std::string& requestId) {
  // A second request during a check is refused at once and not queued, so repeated clicks cannot
  // pile up long reads.
  if (backupVerificationInFlight_) {
    return page_.sendJS("receiveNativeBackupVerification",
                        BackupVerification::refusal(BackupVerification::kBusy, mode, requestId));
  }
  // Looked up before the flag is set: the early return below would otherwise leave the flag on and
  // every later request would be refused as busy.
  const auto candidate = BackupVerification::newestCandidate(folder_.backups(mode));
  if (!candidate) {
    return page_.sendJS("receiveNativeBackupVerification",
                        BackupVerification::refusal(BackupVerification::kNoSnapshot, mode, requestId));
  }
  backupVerificationInFlight_ = true;
  // Made on first use, so a session without a verification creates no queue.
  if (!backupVerificationQueue_) backupVerificationQueue_ = std::make_shared<platform::SerialQueue>();
  std::weak_ptr<PageServices*> weak = lifetime_;
  // Everything the task needs is captured by value, as the references passed in end with this call
  // and the task may run later.
  backupVerificationQueue_->async([weak, snapshot = *candidate, mode, requestId] {
    auto reply = BackupVerification::check(snapshot, mode, requestId);
    // The flag and the page are touched on the main thread alone, so neither needs a lock.
    platform::postToMainThread([weak, reply = std::move(reply)] {
      // When this object is gone by now, the finished result is discarded.
      const auto self = weak.lock();
      if (!self) return;
      (*self)->backupVerificationInFlight_ = false;
      (*self)->page_.sendJS("receiveNativeBackupVerification", reply);
    });
  });
}

void PageServices::listManagedReports(const std::string& mode) {
  // The PDF coordinator also calls this method with a dataset of its own choosing, so the test is
  // repeated here although the page's branch has already made it.
  if (mode != kActiveDataset) return;
  page_.sendJS("receiveExportedFiles", {{"mode", mode}, {"files", ManagedReports::list(folder_.reports(mode))}});
}

// Unlike the branches that drop an unsuitable request, this one answers every object body that
// fails a check with a warning, because the person has clicked a file and expects something to
// happen.
void PageServices::openReport(const bridge::ScriptMessage& message) {
  const nlohmann::json* object = Body::object(message.body);
  if (object == nullptr) return;
  const nlohmann::json& body = *object;
  const auto mode = Body::text(body, "mode"), name = Body::text(body, "name"), action = Body::text(body, "action");
  std::optional<std::filesystem::path> file;
  // The action is checked together with the mode and name, so a set `file` guarantees that
  // `action` holds "open" or "reveal" when it is read below.
  if (mode && *mode == kActiveDataset && name && action && (*action == "open" || *action == "reveal")) {
    file = ManagedReports::managedReportURL(*name, folder_.reports(*mode));
  }
  // Covers a wrong mode, an unknown action, a refused name and a file deleted since the list was
  // sent, all with the same notice.
  if (!file) return page_.notify(kReportUnavailable, "warn");
  if (!desktop_) return;
  if (*action == "reveal") return desktop_->revealFile(*file);
  if (!desktop_->openWithDefaultApplication(*file)) page_.notify(kReportNotOpened, "warn");
}

void PageServices::approvalAsset(const bridge::ScriptMessage& message) {
  const nlohmann::json* body = Body::object(message.body);
  if (body == nullptr) return;
  // An empty result means that there is nothing to tell the page, and no message is sent.
  if (auto reply = ApprovalImages::handle(*body, folder_.approvalsDirectory(), kActiveDataset)) {
    page_.sendJS("receiveApprovalStatus", *reply);
  }
}

// Gathers the figures afresh from the disk at each call. A value that cannot be read becomes 0 or
// an empty text, so the status is still sent when a folder is missing.
void PageServices::sendBackupStatus() {
  const fs::path database = folder_.sqliteURL(kActiveDataset);
  const fs::path folder = folder_.backups(kActiveDataset);
  std::int64_t free = 0;
  struct statvfs volume {};
  // `f_bavail` counts the blocks open to ordinary users, in units of `f_frsize`: 1,000 blocks of
  // 4,096 bytes give 4,096,000. A failed call leaves 0.
  if (::statvfs(folder_.appDirectory().c_str(), &volume) == 0)
    free = static_cast<std::int64_t>(volume.f_bavail * volume.f_frsize);

  // The snapshots counted, and dated as "lastBackup", are the copies a verification would read.
  const auto snapshots = entries(folder, BackupVerification::isSnapshotName);
  // Stays empty until one snapshot's time has been read, which keeps "no backup yet" apart from a
  // real time; the page then receives an empty "lastBackup".
  std::optional<std::time_t> newest;
  for (const auto& path : snapshots) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0 && (!newest || info.st_mtime > *newest)) newest = info.st_mtime;
  }
  page_.sendJS("receiveNativeBackupStatus",
               Json{{"databaseBytes", fileBytes(database) + fileBytes(database.string() + "-wal")},
                    {"freeBytes", free},
                    {"count", snapshots.size()},
                    {"quickLimit", kQuickSnapshotLimit},
                    {"monthlyCount", entries(folder / "Monthly", isArchiveName).size()},
                    {"yearlyCount", entries(folder / "Yearly", isArchiveName).size()},
                    {"lastBackup", newest ? platform::iso8601(*newest).value_or("") : std::string()},
                    {"location", folder.string()},
                    {"mode", kActiveDataset},
                    {"engine", "SQLite"}});
}

void PageServices::sendApprovalAssets() {
  page_.sendJS("receiveApprovalAssets",
               Json{{"mode", kActiveDataset}, {"images", ApprovalImages::storedImages(folder_.approvalsDirectory())}});
}

// Builds the coordinator once, on first need. Its services call back through `this`, so it must
// not be used beyond the life of this object.
pdfexport::PDFExportCoordinator& PageServices::pdfExports() {
  if (!pdfExports_) {
    pdfexport::PDFExportCoordinator::Services services;
    services.sendJS = [this](const std::string& function, const nlohmann::json& payload) {
      page_.sendJS(function, payload);
    };
    services.log = [this](const std::string& line) { folder_.log(line); };
    services.appDirectory = [this] { return folder_.appDirectory(); };
    services.reports = [this](const std::string& dataset) { return folder_.reports(dataset); };
    // The time comes from the database object, so exports and stored data share one clock.
    services.now = [this] { return database_.now(); };
    services.listManagedReports = [this](const std::string& dataset) { listManagedReports(dataset); };
    pdfExports_ = std::make_unique<pdfexport::PDFExportCoordinator>(std::move(services), kActiveDataset);
  }
  return *pdfExports_;
}

// Hands the coordinator what it needs from start-up. A failed capture of the worker's files is
// logged and not passed on, so the rest of the program still starts.
void PageServices::startPDFExports(pdfexport::PDFExportCoordinator::PreviewOpener openPreview,
                                   const std::optional<std::filesystem::path>& resources,
                                   const std::optional<std::filesystem::path>& fontURL, bool fontReady) {
  pdfexport::PDFExportCoordinator& exports = pdfExports();
  exports.fontReady = fontReady;
  exports.setPreviewOpener(std::move(openPreview));
  try {
    // Checked before the two optionals are dereferenced below; the throw joins the path of a
    // capture that fails.
    if (!resources || !fontURL) throw pdfexport::PDFWorkerResourceFailure::unavailable();
    exports.pdfWorkerResources.emplace(platform::executablePath(), *fontURL,
                                       *resources / "web/assets/ministry-mark.png");
  } catch (const std::exception&) {
    // Drops files held from an earlier call, which the throw above would leave untouched.
    exports.pdfWorkerResources.reset();
    folder_.log("PDF worker source capture unavailable; data entry remains available");
  }
}

}  // namespace quorvel::app
