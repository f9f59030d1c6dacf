#include "app/BackupVerification.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <ctime>
#include <mutex>
#include <set>
#include <system_error>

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

RestoreFolderState inspectRestoreFolder(int parentFd, const std::string& name, std::string& why) {
  const uid_t me = ::geteuid();
  const auto ours = [me](const struct stat& info) { return info.st_uid == me; };
  // The folder is opened first and looked at through its descriptor, so what is checked is what is read.
  platform::UniqueFd folder(
      ::openat(parentFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  struct stat info {};
  if (!folder || ::fstat(folder.get(), &info) != 0) {
    const int error = errno;
    why = "not a folder that can be opened (" + std::generic_category().message(error) + ")";
    return RestoreFolderState::foreign;
  }
  if (!ours(info)) {
    why = "a folder of user " + std::to_string(info.st_uid);
    return RestoreFolderState::foreign;
  }
  if (::fstatat(folder.get(), kOwnerLockName, &info, AT_SYMLINK_NOFOLLOW) != 0) {
    const int error = errno;
    if (error == ENOENT) return RestoreFolderState::unknown;
    why = "its lock file cannot be looked at (" + std::generic_category().message(error) + ")";
    return RestoreFolderState::foreign;
  }
  if (!S_ISREG(info.st_mode) || !ours(info)) {
    why = S_ISREG(info.st_mode) ? "its lock file belongs to user " + std::to_string(info.st_uid)
                                : "its lock file is no regular file";
    return RestoreFolderState::foreign;
  }
  platform::UniqueFd lock(::openat(folder.get(), kOwnerLockName, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  // Looked at again once open: the file may have been replaced between the look and the opening.
  if (!lock || ::fstat(lock.get(), &info) != 0 || !S_ISREG(info.st_mode) || !ours(info)) {
    why = "its lock file changed while it was opened";
    return RestoreFolderState::foreign;
  }
  return ::flock(lock.get(), LOCK_EX | LOCK_NB) == 0 ? RestoreFolderState::abandoned : RestoreFolderState::inUse;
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
