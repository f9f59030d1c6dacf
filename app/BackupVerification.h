#pragma once

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::app {

// Proof that the backups are usable: the newest snapshot rehearsed as a full restore on copies in a
// temporary folder. The snapshot and the application's database are never changed.
namespace BackupVerification {

constexpr const char* kBusy = "فحص سابق لا يزال جاريًا؛ يُرجى الانتظار قبل إعادة المحاولة.";
constexpr const char* kNoSnapshot = "لا توجد لقطة SQLite؛ يُرجى أخذ لقطة أولًا.";
constexpr std::size_t kLongestRequestId = 80;  // bytes of UTF-8

// Whether an entry of the Backups folder with this name is a snapshot the verification reads: its name begins
// "snapshot-" and its extension is exactly "sqlite". (The entry must also be no symbolic link.)
bool isSnapshotName(const std::string& name);

// The snapshot to verify: of the entries directly inside `backups` whose name begins "snapshot-", whose
// extension is exactly "sqlite" and which are no symbolic link, the one modified last (an entry whose
// time cannot be read counts as the most distant past). Nothing when there is none or the folder cannot
// be listed. Only this one is ever tried; a failed check never falls back to an older snapshot.
std::optional<std::filesystem::path> newestCandidate(const std::filesystem::path& backups);

// The prefix of the folders in the temporary folder that hold a rehearsal's copies of the school's data.
constexpr std::string_view kRestoreFolderPrefix = "Quorvel-Restore-Check-";

// While a rehearsal runs, its process holds an exclusive flock on this file in the rehearsal's folder; the
// system lets it go however the process ends.
constexpr const char* kOwnerLockName = "owner.lock";

// Whether the rehearsal folder is one that no running process can own: it holds the owner's lock file and
// the lock is free. A folder without that file (an older run's, or one a running rehearsal is still
// setting up) is not known to be abandoned.
bool isAbandonedRestoreFolder(const std::filesystem::path& folder);

// Runs the restore rehearsal of `snapshot` (on the calling thread) in a folder of the temporary folder,
// known to removeRestoreFolders while it runs, and builds the reply: {"ok": true,
// "employees", "records", "at": the finishing time, "mode", "requestId"} or {"ok": false, "error": the
// failure's description, "mode", "requestId"}. Never throws.
nlohmann::json check(const std::filesystem::path& snapshot, const std::string& mode, const std::string& requestId);

// Removes the folders of the rehearsals still running (for the end of the application, which does not wait
// for them); never fails.
void removeRestoreFolders();

// The immediate refusal {"ok": false, "error", "mode", "requestId"}.
nlohmann::json refusal(const char* error, const std::string& mode, const std::string& requestId);

}  // namespace BackupVerification
}  // namespace quorvel::app
