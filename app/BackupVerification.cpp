#include "app/BackupVerification.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <ctime>
#include <mutex>
#include <set>

#include "bridge/PageFailure.h"
#include "platform/FileWrite.h"
#include "platform/SystemError.h"
#include "platform/UniqueFd.h"
#include "platform/WorkFolder.h"
#include "storage/SQLiteStateStore.h"

namespace quorvel::app::BackupVerification {

namespace fs = std::filesystem;

bool isSnapshotName(const std::string& name) {
  return name.starts_with("snapshot-") && fs::path(name).extension() == ".sqlite";
}

std::optional<fs::path> newestCandidate(const fs::path& backups) {
  std::optional<fs::path> newest;
  struct timespec newestTime {};
  std::error_code error;
  for (fs::directory_iterator it(backups, error), end; !error && it != end; it.increment(error)) {
    const fs::path& entry = it->path();
    if (!isSnapshotName(entry.filename().string())) continue;
    struct stat info {};
    const bool known = ::lstat(entry.c_str(), &info) == 0;
    if (known && S_ISLNK(info.st_mode)) continue;
    const struct timespec modified = known ? info.st_mtim : timespec{};  // unreadable: the distant past
    if (!newest || modified.tv_sec > newestTime.tv_sec ||
        (modified.tv_sec == newestTime.tv_sec && modified.tv_nsec > newestTime.tv_nsec)) {
      newest = entry;
      newestTime = modified;
    }
  }
  return newest;
}

nlohmann::json refusal(const char* error, const std::string& mode, const std::string& requestId) {
  return {{"ok", false}, {"error", error}, {"mode", mode}, {"requestId", requestId}};
}

namespace {

std::mutex restoreFoldersLock;
std::set<fs::path> runningRestoreFolders;

// The owner's lock in a new rehearsal folder: made under another name, locked, and only then given its name,
// so that a start never finds the file there unlocked while its rehearsal runs.
platform::UniqueFd takeOwnerLock(const fs::path& folder) {
  const fs::path making = folder / (std::string(kOwnerLockName) + ".new");
  platform::UniqueFd lock(::open(making.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!lock) platform::throwLastSystemError("create " + making.string());
  if (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) platform::throwLastSystemError("flock " + making.string());
  if (::rename(making.c_str(), (folder / kOwnerLockName).c_str()) != 0) {
    platform::throwLastSystemError("rename " + making.string());
  }
  return lock;
}

// A rehearsal's folder, listed while it lives and locked by its process. It is made and listed under one
// hold of the lock, so the application's end never sees the folder on disk without it in the list.
class RestoreFolder {
 public:
  RestoreFolder() : RestoreFolder(std::unique_lock(restoreFoldersLock)) {}
  ~RestoreFolder() {
    const std::lock_guard lock(restoreFoldersLock);
    runningRestoreFolders.erase(folder_.path());
  }
  RestoreFolder(const RestoreFolder&) = delete;
  RestoreFolder& operator=(const RestoreFolder&) = delete;
  const fs::path& path() const { return folder_.path(); }

 private:
  explicit RestoreFolder(std::unique_lock<std::mutex>)
      : folder_(platform::temporaryDirectory(), kRestoreFolderPrefix), ownerLock_(takeOwnerLock(folder_.path())) {
    runningRestoreFolders.insert(folder_.path());
  }

  platform::ScopedFolder folder_;
  platform::UniqueFd ownerLock_;  // let go before the folder is removed
};

}  // namespace

bool isAbandonedRestoreFolder(const fs::path& folder) {
  platform::UniqueFd lock(::open((folder / kOwnerLockName).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
  return lock && ::flock(lock.get(), LOCK_EX | LOCK_NB) == 0;
}

void removeRestoreFolders() {
  const std::lock_guard lock(restoreFoldersLock);
  // A rehearsal may still be making files in its folder: one made between the listing and the folder's own
  // removal leaves the folder behind, so the removal is tried again until the folder is gone (once gone,
  // the rehearsal makes nothing in it again and fails).
  for (const fs::path& folder : runningRestoreFolders) {
    std::error_code error;
    for (int attempt = 0; attempt < 100 && fs::exists(folder, error); ++attempt) platform::removeTree(folder);
  }
}

nlohmann::json check(const fs::path& snapshot, const std::string& mode, const std::string& requestId) {
  try {
    const RestoreFolder folder;
    const auto counts = storage::AttendanceSQLiteStore::verifyBackupRestoration(snapshot, folder.path());
    const auto count = [&](const char* key) {
      const auto found = counts.find(key);
      return found == counts.end() ? std::int64_t{0} : found->second;
    };
    return {{"ok", true},
            {"employees", count("employees")},
            {"records", count("records")},
            {"at", platform::iso8601Now()},
            {"mode", mode},
            {"requestId", requestId}};
  } catch (const std::exception& error) {
    return {{"ok", false}, {"error", bridge::pageFailureText(error)}, {"mode", mode}, {"requestId", requestId}};
  }
}

}  // namespace quorvel::app::BackupVerification
