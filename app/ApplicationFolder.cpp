// The application folder, its layout, and the diagnostics log.
#include "app/ApplicationFolder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "platform/FileWrite.h"
#include "platform/SystemError.h"
#include "platform/UniqueFd.h"
#include "platform/WorkFolder.h"

namespace quorvel::app {

namespace fs = std::filesystem;

namespace {

constexpr const char* kAppFolderName = "QuorvelReportsGeneral";
constexpr std::string_view kPreviewPrefix = ".pdf-preview-";
constexpr auto kAbandonedPreviewAge = std::chrono::seconds(86'400);

// The user's data folder, read afresh on every call: $XDG_DATA_HOME when it is an absolute path, else
// ~/.local/share.
fs::path userDataDirectory() {
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') {
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr) home = entry->pw_dir;
  }
  return fs::path(home != nullptr ? home : "/") / ".local" / "share";
}

// Creates one folder (and its missing parents) and gives it 0700, also when it existed before. A file in
// the folder's place is an error.
void createOwnerOnlyFolder(const fs::path& folder) {
  platform::createDirectories(folder.parent_path(), 0755);
  if (::mkdir(folder.c_str(), 0700) != 0) {
    const int error = errno;
    struct stat info {};
    if (error != EEXIST) platform::throwSystemError("create folder " + folder.string(), error);
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      platform::throwSystemError("create folder " + folder.string(), ENOTDIR);
    }
  }
  ::chmod(folder.c_str(), 0700);  // best effort: a failure leaves the folder as it was
}

// The folder's birth time, when the file system records one.
std::optional<std::chrono::system_clock::time_point> creationTime(const fs::path& path, bool& isFolder) {
  struct statx info {};
  if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_BTIME, &info) != 0) return std::nullopt;
  isFolder = S_ISDIR(info.stx_mode);
  if ((info.stx_mask & STATX_BTIME) == 0) return std::nullopt;
  return std::chrono::system_clock::time_point(std::chrono::seconds(info.stx_btime.tv_sec)) +
         std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::nanoseconds(info.stx_btime.tv_nsec));
}

}  // namespace

fs::path ApplicationFolder::appDirectory() const { return userDataDirectory() / kAppFolderName; }
fs::path ApplicationFolder::exportLogURL() const { return appDirectory() / "ExportDiagnostics.log"; }
fs::path ApplicationFolder::database(const std::string&) const { return appDirectory() / "attendance.json"; }
fs::path ApplicationFolder::sqliteURL(const std::string&) const { return appDirectory() / "work.sqlite"; }
fs::path ApplicationFolder::backupsDirectory() const { return appDirectory() / "Backups"; }
fs::path ApplicationFolder::backups(const std::string&) const { return backupsDirectory(); }
fs::path ApplicationFolder::reportsDirectory() const { return appDirectory() / "Reports"; }
fs::path ApplicationFolder::reports(const std::string&) const { return reportsDirectory(); }
fs::path ApplicationFolder::approvals(const std::string&) const { return appDirectory() / "Approvals"; }
fs::path ApplicationFolder::approvalsDirectory() const { return approvals(bridge::StateDatabase::activeDataset); }

void ApplicationFolder::initializeDirectories() const {
  for (const fs::path& folder : {appDirectory(), backupsDirectory(), reportsDirectory(), approvalsDirectory()}) {
    createOwnerOnlyFolder(folder);
  }
}

void ApplicationFolder::cleanAbandonedPDFPreviews() const {
  cleanAbandonedPDFPreviews(std::chrono::system_clock::now());
}

void ApplicationFolder::cleanAbandonedPDFPreviews(std::chrono::system_clock::time_point now) const {
  const auto cutOff = now - kAbandonedPreviewAge;
  std::error_code error;
  fs::directory_iterator entries(appDirectory(), error);
  if (error) return;
  for (const auto& entry : entries) {
    if (!entry.path().filename().string().starts_with(kPreviewPrefix)) continue;
    bool isFolder = false;
    const auto created = creationTime(entry.path(), isFolder);
    if (!created || !isFolder) continue;
    if (*created < cutOff) platform::removeTree(entry.path());
  }
}

void ApplicationFolder::log(const std::string& message) const {
  const std::string line = "[" + platform::iso8601Now() + "] " + message + "\n";
  const fs::path logFile = exportLogURL();
  platform::UniqueFd fd(::open(logFile.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
  if (fd) {
    // One write of the whole line; a short or failed write loses the line and nothing else.
    [[maybe_unused]] const ssize_t written = ::write(fd.get(), line.data(), line.size());
    return;
  }
  if (errno != ENOENT) return;
  try {
    platform::writeFileAtomically(logFile, line, 0666);  // the umask gives the default permissions
  } catch (const std::system_error&) {
    // The log never stops its caller.
  }
}

}  // namespace quorvel::app
