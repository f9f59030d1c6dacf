#pragma once

#include <nlohmann/json_fwd.hpp>

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "bridge/BridgeServices.h"
#include "bridge/MessageRouter.h"
#include "bridge/ScriptMessage.h"
#include "bridge/StateDatabase.h"

namespace quorvel::bridge {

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

  // How the load reads, not what it has told the page: the one connection of its prepared store, from the
  // header to the end, shared by the copies a handler makes of this record and closed with the last of them
  // (the load closed or replaced); and where the page after `expectedOffset` begins in `expectedKind`.
  std::shared_ptr<storage::PagedReader> reader;
  storage::PagedReader::Cursor cursor;
};

// The state transfers between the page and the database: the whole save, the staged patch and the paged
// load. They own the records of the open patch and load, answer the page through the router and reach the
// database only through its door. Main thread only.
class StateTransfers {
 public:
  // Registers the eight state branches at the router.
  StateTransfers(MessageRouter& page, StateDatabase& database, BridgeServices& services);
  StateTransfers(const StateTransfers&) = delete;
  StateTransfers& operator=(const StateTransfers&) = delete;

  // The whole-state save; `forceSnapshot` takes a new snapshot of the stored state before it.
  void saveJSON(const std::string& text, const std::string& mode, const std::string& requestId, bool forceSnapshot);
  // Deletes the open patch's stage file with its "-wal" and "-shm" files and drops the record.
  void clearPendingPatch();
  // Ends the open patch (if any) with a failure answer; sets lastPatchFailed.
  void patchFailure(const std::string& error, const std::string& mode, const std::string& requestId);
  // Starts a paged load of the dataset, replacing a running one; every outcome is a reply.
  void startPagedLoad(const std::string& dataset, bool initial);
  void sendNextPageFragment();
  // Closes the open load's connection and leaves the load as it is (a later page request opens it again):
  // for a page that goes away without a word, and before the application quits.
  void releasePagedConnection();

  // --- State that outlives one event ---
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
  // The load's reader, made through the door for a record that has none.
  storage::PagedReader& readerOf(PagedSQLiteLoad& load);
  void reportSave(const std::string& dataset, const std::string& requestId, bool ok,
                  const std::optional<std::string>& error);
  void sendJS(const std::string& function, const nlohmann::json& payload) { page_.sendJS(function, payload); }
  void notify(const std::string& message, const std::string& level) { page_.notify(message, level); }

  // The item kinds in the order a paged load reads them.
  const std::array<std::string, 3> pageKinds = {"employees", "records", "sourceArchives"};
  MessageRouter& page_;
  StateDatabase& database_;
  BridgeServices& services_;
};

}  // namespace quorvel::bridge
