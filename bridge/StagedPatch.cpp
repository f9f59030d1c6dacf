// The staged patch: "beginStatePatch", "statePatchPart" and "commitStatePatch".
#include <sys/stat.h>

#include "bridge/StateTransfers.h"
#include "bridge/StageFiles.h"
#include "bridge/MessageBody.h"
#include "bridge/PageFailure.h"
#include "platform/JsonCodec.h"
#include "platform/UnicodeText.h"
#include "platform/WorkFolder.h"

namespace quorvel::bridge {

namespace {

using platform::Json;
using storage::QuorvelStorageFailure;

// Counted in graphemes, not bytes; a begin request with a longer id is dropped without a reply.
constexpr std::size_t kRequestIdCharacters = 80;
constexpr std::size_t kMaximumPartBytes = 649'999;
constexpr const char* kBusy = "هناك عملية تخزين أو قراءة جارية";
constexpr const char* kChangedWhileOpening = "تغيير قاعدة البيانات أثناء فتحها";
constexpr const char* kBadPart = "دفعة غير متسلسلة أو غير صالحة";
constexpr const char* kStageMissing = "ملف الدفعة المؤقت مفقود";
constexpr const char* kArchiveAfterCommitFailed = "تم الحفظ، لكن تعذر تحديث الأرشيف: ";

// The compact JSON of a chunk is below the part limit.
bool fitsPartLimit(const Json& changes) {
  // The size is that of the text written here, so 649,999 bytes fit and 650,000 do not. Changes
  // that cannot be written count as not fitting.
  try {
    return platform::writeJson(changes).size() <= kMaximumPartBytes;
  } catch (const platform::JsonError&) {
    return false;
  }
}

// A store on the stage file. SQLite's own text of a failed opening (in English, often with the file's
// path) is kept for the diagnostics log; the page reads the fixed text.
storage::AttendanceSQLiteStore openStage(const std::filesystem::path& stage) {
  try {
    return storage::AttendanceSQLiteStore(stage);
  } catch (QuorvelStorageFailure& failure) {
    if (failure.kind() != QuorvelStorageFailure::Case::sqlite) throw;
    throw QuorvelStorageFailure::sqlite(storage::AttendanceSQLiteStore::kStageUnopened)
        .withDetail(failure.message() + " (" + stage.string() + ")");
  }
}

// The open patch's stage file. Opening a store creates a missing file, so a stage file that has vanished
// is refused instead: a new empty one would lose the parts staged before while the commit went on.
storage::AttendanceSQLiteStore existingStage(const std::filesystem::path& stage) {
  // lstat does not follow links, so a symbolic link at this path is refused just as a missing file
  // or a folder is.
  struct stat info {};
  if (::lstat(stage.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    throw QuorvelStorageFailure::verification(kStageMissing);
  return openStage(stage);
}

// Removes a stage file with its "-wal" and "-shm" companions; failures (a missing file too) are ignored.
void removeStageFile(const std::filesystem::path& stage) {
  for (const char* suffix : {"", "-wal", "-shm"}) platform::removeFileQuietly(stage.string() + suffix);
}

}  // namespace

// The files go first because their path is held in the pending patch; with no patch pending,
// nothing happens.
void StateTransfers::clearPendingPatch() {
  if (pendingSQLitePatch) removeStageFile(pendingSQLitePatch->stageURL);
  pendingSQLitePatch.reset();
}

// Drops whatever patch is pending together with its staged parts, so after a failure the page has
// to begin again at part 0.
void StateTransfers::patchFailure(const std::string& error, const std::string& mode, const std::string& requestId) {
  lastPatchFailed = true;
  clearPendingPatch();
  sendJS("receiveNativeSaveStatus", Json{{"mode", mode}, {"requestId", requestId}, {"ok", false}, {"error", error}});
}

void StateTransfers::handleBeginStatePatch(const ScriptMessage& message) {
  const Json* body = MessageBody::object(message.body);
  if (body == nullptr) return;
  const auto mode = MessageBody::text(*body, "mode");
  const auto requestId = MessageBody::text(*body, "requestId");
  const auto revision = MessageBody::integer(*body, "revision");
  // Malformed requests end here without a reply; from the busy check on, failures are reported to
  // the page.
  if (!mode || *mode != StateDatabase::activeDataset || !requestId || !revision || *revision < 0) return;
  if (!platform::isValidUtf8(*requestId) || platform::graphemeCount(*requestId) > kRequestIdCharacters) return;

  if (pendingSQLitePatch || pagedSQLiteLoad || database_.isBlocked(*mode)) {
    return patchFailure(kBusy, *mode, *requestId);
  }
  const bool beforeRestore = MessageBody::flag(*body, "beforeRestore");
  const bool forced = beforeRestore || MessageBody::flag(*body, "beforeBulkChange");
  std::filesystem::path stage;
  try {
    const auto store = database_.preparedStorage(*mode);
    // The page's revision must match before anything is staged: a page at 7 against a database at
    // 8 is refused. The snapshot comes next, so it copies the state that the patch is going to
    // change.
    if (store.revision() != *revision) throw QuorvelStorageFailure::verification(kChangedWhileOpening);
    database_.snapshot(forced, *mode);
    // The path is assigned before the opening, so the handler below can tell whether there may be
    // a file to remove.
    stage = newStageFile(database_.folders().appDirectory(), *mode);
    // Opening creates the file, which existingStage then demands for each part and at the commit.
    [[maybe_unused]] const auto created = openStage(stage);
  } catch (const std::exception& error) {
    // A stage file the failed opening left behind belongs to no patch: remove it with its companions.
    if (!stage.empty()) removeStageFile(stage);
    return patchFailure(pageFailureText(error), *mode, *requestId);
  }
  // Set only once the stage file has been opened; 0 is the first part number expected.
  pendingSQLitePatch = PendingSQLitePatch{*requestId, *mode, *revision, stage, 0, beforeRestore};
  sendJS("receiveNativePatchReady", Json{{"mode", *mode}, {"requestId", *requestId}});
}

void StateTransfers::handleStatePatchPart(const ScriptMessage& message) {
  const Json* body = MessageBody::object(message.body);
  std::optional<std::string> requestId, mode;
  std::optional<std::int64_t> sequence;
  const Json* changes = nullptr;
  if (body != nullptr) {
    requestId = MessageBody::text(*body, "requestId");
    mode = MessageBody::text(*body, "mode");
    sequence = MessageBody::integer(*body, "sequence");
    changes = MessageBody::objectValue(*body, "changes");
  }
  // The checks run left to right, so pointers and optionals are tested before they are read, and
  // the costly serialising comes last. Parts must arrive in order and without repeats: after 0 and
  // 1 only 2 passes, and a second 1 or an early 3 ends the patch.
  const bool passes = body != nullptr && requestId && mode && sequence && changes != nullptr && pendingSQLitePatch &&
                      *requestId == pendingSQLitePatch->id && *mode == pendingSQLitePatch->mode &&
                      *sequence == pendingSQLitePatch->nextPart && fitsPartLimit(*changes);
  if (!passes) {
    if (pendingSQLitePatch) patchFailure(kBadPart, pendingSQLitePatch->mode, pendingSQLitePatch->id);
    return;
  }
  try {
    existingStage(pendingSQLitePatch->stageURL).stagePatchChunk(*changes);
  } catch (const std::exception& error) {
    return patchFailure(pageFailureText(error), *mode, *requestId);
  }
  // Advanced only after the chunk is staged, so it is also the number of parts stored, which the
  // commit compares.
  pendingSQLitePatch->nextPart += 1;
  sendJS("receiveNativePatchPartStatus", Json{{"mode", *mode}, {"requestId", *requestId}, {"sequence", *sequence}});
}

void StateTransfers::handleCommitStatePatch(const ScriptMessage& message) {
  const Json* body = MessageBody::object(message.body);
  if (body == nullptr) return;
  const auto requestId = MessageBody::text(*body, "requestId");
  const auto mode = MessageBody::text(*body, "mode");
  const auto partCount = MessageBody::integer(*body, "partCount");
  if (!requestId || !mode || !partCount || !pendingSQLitePatch) return;
  // A commit that does not match gets no reply and leaves the patch pending. After parts 0, 1 and
  // 2 the next number is 3, so partCount must be 3.
  if (*requestId != pendingSQLitePatch->id || *mode != pendingSQLitePatch->mode ||
      *partCount != pendingSQLitePatch->nextPart || *mode != StateDatabase::activeDataset) {
    return;
  }

  std::int64_t revision = 0;
  std::optional<storage::AttendanceSQLiteStore> store;
  try {
    // The stage is resolved before the live store is prepared, and the patch is applied with the
    // revision recorded at the beginning. An exception from any of these steps discards the stage.
    existingStage(pendingSQLitePatch->stageURL).resolveStageFragments();
    store.emplace(database_.preparedStorage(*mode));
    revision = store->applyStagedPatch(pendingSQLitePatch->stageURL, pendingSQLitePatch->revision, *mode == "school");
  } catch (const std::exception& error) {
    return patchFailure(pageFailureText(error), *mode, *requestId);
  }
  // The patch is applied by now, so later failures become a warning or an empty field, not a
  // failed save.
  clearPendingPatch();
  lastPatchFailed = false;
  try {
    database_.snapshot(false, *mode);
  } catch (const std::exception& error) {
    notify(pageFailureText(error, kArchiveAfterCommitFailed), "warn");
  }
  std::string savedAt;
  try {
    savedAt = store->lastSavedAt();
  } catch (const std::exception&) {
    // The reply then carries an empty "savedAt".
  }
  sendJS("receiveNativeSaveStatus",
         Json{{"mode", *mode}, {"requestId", *requestId}, {"ok", true}, {"revision", revision}, {"savedAt", savedAt}});
}

}  // namespace quorvel::bridge
