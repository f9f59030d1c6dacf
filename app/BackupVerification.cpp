#include "app/BackupVerification.h"

#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <ctime>

#include "bridge/PageFailure.h"
#include "platform/FileWrite.h"
#include "storage/SQLiteStateStore.h"

namespace quorvel::app::BackupVerification {

namespace fs = std::filesystem;

std::optional<fs::path> newestCandidate(const fs::path& backups) {
  std::optional<fs::path> newest;
  struct timespec newestTime {};
  std::error_code error;
  for (fs::directory_iterator it(backups, error), end; !error && it != end; it.increment(error)) {
    const fs::path& entry = it->path();
    if (!entry.filename().string().starts_with("snapshot-") || entry.extension() != ".sqlite") continue;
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

nlohmann::json check(const fs::path& snapshot, const std::string& mode, const std::string& requestId) {
  try {
    const auto counts = storage::AttendanceSQLiteStore::verifyBackupRestoration(snapshot);
    const auto count = [&](const char* key) {
      const auto found = counts.find(key);
      return found == counts.end() ? std::int64_t{0} : found->second;
    };
    return {{"ok", true}, {"employees", count("employees")}, {"records", count("records")},
            {"at", platform::iso8601Now()}, {"mode", mode}, {"requestId", requestId}};
  } catch (const std::exception& error) {
    return {{"ok", false}, {"error", bridge::pageFailureText(error)}, {"mode", mode}, {"requestId", requestId}};
  }
}

}  // namespace quorvel::app::BackupVerification
