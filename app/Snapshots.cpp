// Daily and forced snapshots and the monthly and yearly archive copies of the state database. Every copy
// is a verified backup copy; none is ever deleted.
#include <sys/stat.h>

#include <ctime>

#include "app/AttendanceAppDelegate.h"
#include "platform/WorkFolder.h"

namespace quorvel::app {

namespace {

using Clock = std::chrono::system_clock;

// A calendar text of the moment in the machine's time zone, Gregorian with Western digits.
std::string localDate(Clock::time_point moment, const char* format) {
  const std::time_t seconds = Clock::to_time_t(moment);
  std::tm local {};
  ::localtime_r(&seconds, &local);
  char text[32];
  const std::size_t length = std::strftime(text, sizeof text, format, &local);
  return std::string(text, length);
}

// YYYY-MM-DDTHH-MM-SSZ: the moment in UTC as ISO 8601 with whole seconds, every ":" made "-" for a file name.
std::string fileNameTime(Clock::time_point moment) {
  const std::time_t seconds = Clock::to_time_t(moment);
  std::tm utc {};
  ::gmtime_r(&seconds, &utc);
  char text[32];
  const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H-%M-%SZ", &utc);
  return std::string(text, length);
}

}  // namespace

bool AttendanceAppDelegate::needsArchiveRefresh(const std::filesystem::path& archive, bool force) const {
  if (force) return true;
  struct stat info {};
  if (::stat(archive.c_str(), &info) != 0) return true;
  const auto modified = Clock::time_point(std::chrono::seconds(info.st_mtim.tv_sec)) +
                        std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(info.st_mtim.tv_nsec));
  const std::chrono::duration<double> age = now() - modified;
  return age.count() >= archiveRefreshInterval;
}

void AttendanceAppDelegate::snapshot(bool force, const std::string& mode) {
  const std::string dataset = validDataset(mode);
  const auto store = preparedStorage(dataset);
  if (!store.isInitialized()) return;

  const Clock::time_point moment = now();
  const std::filesystem::path folder = backups(dataset);
  const std::filesystem::path monthly = folder / "Monthly" / ("archive-" + localDate(moment, "%Y-%m") + ".sqlite");
  const std::filesystem::path yearly = folder / "Yearly" / ("archive-" + localDate(moment, "%Y") + ".sqlite");
  for (const auto& archive : {monthly, yearly}) {
    if (needsArchiveRefresh(archive, force)) store.backup(archive);
  }
  if (force) {
    store.backup(folder / ("snapshot-" + fileNameTime(moment) + "-" + platform::newUuidString() + ".sqlite"));
    return;
  }
  const std::filesystem::path daily = folder / ("snapshot-" + localDate(moment, "%Y-%m-%d") + "-daily.sqlite");
  struct stat info {};
  if (::lstat(daily.c_str(), &info) != 0) store.backup(daily);
}

}  // namespace quorvel::app
