// What the page is told after it has loaded the state: the backup status and the approval images.
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <ctime>

#include "app/ApprovalImages.h"
#include "app/AttendanceAppDelegate.h"

namespace quorvel::app {

namespace {

namespace fs = std::filesystem;
using platform::Json;

// A missing file or anything but a regular file counts as 0 bytes, so callers can add sizes
// without checking first whether each file exists.
std::int64_t fileBytes(const fs::path& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? static_cast<std::int64_t>(info.st_size) : 0;
}

// Gives UTC to the second, so 0 becomes "1970-01-01T00:00:00Z". That is 20 characters, well within
// the buffer, and strftime returns the length without the closing zero.
std::string isoTime(std::time_t seconds) {
  std::tm utc {};
  ::gmtime_r(&seconds, &utc);
  char text[32];
  return std::string(text, std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc));
}

// Names in the folder that begin with `prefix` and end with one of the suffixes (any suffix when none given).
std::vector<fs::path> entries(const fs::path& folder, std::string_view prefix, std::initializer_list<std::string_view> suffixes = {}) {
  std::vector<fs::path> found;
  std::error_code error;
  // The error code keeps a missing or unreadable folder from throwing: the result is then empty,
  // or holds the names found before the error.
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(prefix)) continue;
    bool suffixMatches = suffixes.size() == 0;
    for (const auto suffix : suffixes) suffixMatches = suffixMatches || name.ends_with(suffix);
    if (suffixMatches) found.push_back(it->path());
  }
  return found;
}

}  // namespace

void AttendanceAppDelegate::sendBackupStatus() {
  const fs::path database = sqliteURL(activeDataset);
  const fs::path folder = backups(activeDataset);
  std::int64_t free = 0;
  struct statvfs volume {};
  // Blocks open to ordinary users times the fragment size: 1,000 blocks of 4,096 bytes give
  // 4,096,000. If the call fails, the page is told 0.
  if (::statvfs(appDirectory().c_str(), &volume) == 0) free = static_cast<std::int64_t>(volume.f_bavail * volume.f_frsize);

  const auto snapshots = entries(folder, "snapshot-");
  std::optional<std::time_t> newest;
  for (const auto& path : snapshots) {
    struct stat info {};
    // Age is judged by modification time, not by name. An entry that cannot be examined, for
    // instance because it has just been removed, is passed over.
    if (::stat(path.c_str(), &info) == 0 && (!newest || info.st_mtime > *newest)) newest = info.st_mtime;
  }
  // The write-ahead log is added to the database size because SQLite keeps committed pages there
  // until a checkpoint moves them.
  sendJS("receiveNativeBackupStatus",
         Json{{"databaseBytes", fileBytes(database) + fileBytes(database.string() + "-wal")},
              {"freeBytes", free},
              {"count", snapshots.size()},
              {"quickLimit", quickSnapshotLimit},
              {"monthlyCount", entries(folder / "Monthly", "archive-", {".json", ".sqlite"}).size()},
              {"yearlyCount", entries(folder / "Yearly", "archive-", {".json", ".sqlite"}).size()},
              {"lastBackup", newest ? isoTime(*newest) : std::string()},
              {"location", folder.string()},
              {"mode", activeDataset},
              {"engine", "SQLite"}});
}

void AttendanceAppDelegate::sendApprovalAssets() {
  sendJS("receiveApprovalAssets", Json{{"mode", activeDataset}, {"images", ApprovalImages::storedImages(approvalsDirectory())}});
}

}  // namespace quorvel::app
