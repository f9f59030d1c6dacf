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

// What a start makes of an entry of the temporary folder that bears a rehearsal folder's name. The
// temporary folder is shared by every account, so such an entry may be anything anyone put there.
enum class RestoreFolderState {
  abandoned,  // a folder of this user's whose owner's lock, a regular file of this user's, is free
  unknown,    // a folder of this user's without its lock file yet (an older run's, or one being set up)
  inUse,      // a folder of this user's whose lock a running rehearsal holds
  foreign,    // anything else: not a folder, another account's, or a lock file that is no regular file of
              // this user's; left alone
};

// Looks at the entry `name` of the folder open as `parentFd` without following links and without ever
// waiting: a lock file is opened only once it is known to be a regular file of this user's, and then with
// O_NONBLOCK, so a pipe or device planted there can never hold the start. `why` says what made a foreign
// entry foreign.
RestoreFolderState inspectRestoreFolder(int parentFd, const std::string& name, std::string& why);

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
