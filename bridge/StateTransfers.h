#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "bridge/MessageRouter.h"
#include "bridge/ScriptMessage.h"
#include "storage/SQLiteStateStore.h"

namespace quorvel::bridge {

// What the state transfers need of the application folder: where the dataset's files live, its folders, and
// its snapshot and archive copies.
class StateStorage {
 public:
  virtual ~StateStorage() = default;
  virtual std::filesystem::path appDirectory() const = 0;
  // The state database of the dataset.
  virtual std::filesystem::path sqliteURL(const std::string& dataset) const = 0;
  // The legacy state file ("attendance.json") of the dataset, read once by the migration.
  virtual std::filesystem::path database(const std::string& dataset) const = 0;
  // The dataset's backup folder.
  virtual std::filesystem::path backups(const std::string& dataset) const = 0;
  // Creates the application folder and its sub-folders; throws the first creation error.
  virtual void initializeDirectories() const = 0;
  // The daily or forced snapshot and the archive copies; throws the first failing copy's error.
  virtual void snapshot(bool force, const std::string& dataset) = 0;
};

// The branches the page posts that other parts of the application serve (export/ and shell/): readiness,
// documents, backups, files, approvals and the website. Each does nothing until a part serves it, so the
// message is dropped like an unknown one.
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

// The open staged patch. `nextPart` is the only field that changes: the "sequence" the next part must carry,
// and at the commit the number of parts staged.
struct PendingSQLitePatch {
  std::string id;
  std::string mode;
  std::int64_t revision = 0;
  std::filesystem::path stageURL;
  std::int64_t nextPart = 0;
  bool beforeRestore = false;
};

// The open paged load. Invariants: `pagePayload` is present only from the page request that produced a page
// of more than 210,000 bytes until its last fragment was sent, and then `expectedKind` and `expectedOffset`
// already name the page after it; `fragmentIndex` x 72,000 is the byte position of the next fragment;
// `expectedKind` is an item kind or "done", and `expectedOffset` is 0 whenever it changes.
struct PagedSQLiteLoad {
  std::string mode;
  std::string token;
  std::int64_t revision = 0;
  std::map<std::string, std::int64_t> counts;
  bool initial = false;
  std::string expectedKind;
  std::int64_t expectedOffset = 0;
  std::optional<std::string> pagePayload;
  std::int64_t fragmentIndex = 0;
  std::string fragmentKind;
  std::int64_t fragmentOffset = 0;
};

// The state transfers between the page and the database: the whole save, the staged patch, the paged load
// and the one-time migration of the legacy state file. They own the records of the open patch and load and
// the set of blocked datasets, answer the page through the router and reach the files through the storage.
// Main thread only.
class StateTransfers {
 public:
  // Registers the eight state branches at the router.
  StateTransfers(MessageRouter& page, StateStorage& storage, BridgeServices& services);
  StateTransfers(const StateTransfers&) = delete;
  StateTransfers& operator=(const StateTransfers&) = delete;

  // The one dataset of this application: every name is "school".
  static std::string validDataset(const std::string& name);
  // Whether a legacy state text has the shape a migration accepts.
  static bool validStoredDatabase(const std::string& text);

  // A new store on the dataset's database; while it holds no state and the legacy "attendance.json" exists,
  // migrates that file into it first (the legacy file is never changed). Throws the failure.
  storage::AttendanceSQLiteStore preparedStorage(const std::string& dataset);

  void saveJSON(const std::string& text, const std::string& mode, const std::string& requestId, bool beforeRestore);
  // Deletes the open patch's stage file with its "-wal" and "-shm" files and drops the record.
  void clearPendingPatch();
  // Ends the open patch (if any) with a failure answer; sets lastPatchFailed.
  void patchFailure(const std::string& error, const std::string& mode, const std::string& requestId);
  // Starts a paged load of the dataset, replacing a running one; every outcome is a reply.
  void startPagedLoad(const std::string& dataset, bool initial);
  void sendNextPageFragment();

  const std::string activeDataset = "school";
  const std::array<std::string, 3> pageKinds = {"employees", "records", "sourceArchives"};

  // --- State that outlives one event ---
  std::set<std::string> blockedDatabases;
  std::optional<PendingSQLitePatch> pendingSQLitePatch;
  bool lastPatchFailed = false;
  std::optional<PagedSQLiteLoad> pagedSQLiteLoad;

 private:
  void handleSaveState(const ScriptMessage& message);
  void handleBeginStatePatch(const ScriptMessage& message);
  void handleStatePatchPart(const ScriptMessage& message);
  void handleCommitStatePatch(const ScriptMessage& message);
  void handleLoadStatePage(const ScriptMessage& message);
  void handleLoadStateFragment(const ScriptMessage& message);
  void handleCancelPagedLoad(const ScriptMessage& message);
  void handleFinishPagedLoad(const ScriptMessage& message);
  void reportSave(const std::string& dataset, const std::string& requestId, bool ok, const std::optional<std::string>& error);
  void migrateLegacyState(const storage::AttendanceSQLiteStore& store, const std::string& dataset);
  void sendJS(const std::string& function, const nlohmann::json& payload) { page_.sendJS(function, payload); }
  void notify(const std::string& message, const std::string& level) { page_.notify(message, level); }

  MessageRouter& page_;
  StateStorage& storage_;
  BridgeServices& services_;
};

}  // namespace quorvel::bridge
