// The application folder, its layout, and the diagnostics log.
#include "app/ApplicationFolder.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <map>
#include <mutex>

#include "app/BackupVerification.h"
#include "platform/FileWrite.h"
#include "platform/SystemError.h"
#include "platform/UnicodeText.h"
#include "platform/UniqueFd.h"
#include "platform/WorkFolder.h"

namespace quorvel::app {

namespace fs = std::filesystem;

namespace {

constexpr const char* kAppFolderName = "QuorvelReportsGeneral";
constexpr std::string_view kPreviewPrefix = ".pdf-preview-";
constexpr auto kAbandonedFolderAge = std::chrono::seconds(86'400);

// One escaped message of the log: the bytes after the time stamp, a cut marker included.
constexpr std::size_t kLongestLogMessage = 8 * 1024;
constexpr std::string_view kLogCut = " [...]";

// The message fit for one line: invalid UTF-8 replaced, every C0 control and DEL written as "\xNN" (a line
// break as "\n", a tab as "\t") and a backslash as "\\", so no message can start a line of its own or
// pass for an escape; cut between code points, with kLogCut after it, to at most kLongestLogMessage bytes.
std::string logMessage(std::string_view message) {
  const std::string text = platform::withValidUtf8(message);
  std::string escaped;
  std::size_t cutAt = 0;  // the length of the escaped text that still leaves room for kLogCut
  for (std::size_t at = 0; at < text.size() && escaped.size() <= kLongestLogMessage;) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (lead == '\\') {
      escaped += "\\\\";
    } else if (lead == '\n') {
      escaped += "\\n";
    } else if (lead == '\t') {
      escaped += "\\t";
    } else if (lead < 0x20 || lead == 0x7F) {
      constexpr char kHex[] = "0123456789ABCDEF";
      escaped += {'\\', 'x', kHex[lead >> 4], kHex[lead & 0xF]};
    } else {
      escaped.append(text, at, length);
    }
    if (escaped.size() <= kLongestLogMessage - kLogCut.size()) cutAt = escaped.size();
    at += length;
  }
  if (escaped.size() <= kLongestLogMessage) return escaped;
  escaped.resize(cutAt);
  return escaped + std::string(kLogCut);
}

// At most this many entries left alone in the temporary folder are named in a start's one line about them,
// each name cut to at most kLongestNamedEntry bytes.
constexpr std::size_t kNamedEntries = 5;
constexpr std::size_t kLongestNamedEntry = 80;

// An entry's name as the log line shows it: valid UTF-8, cut between code points to kLongestNamedEntry bytes
// with "[...]" after its closing quote when cut, in double quotes with every double quote inside doubled, so
// that no name, whatever another account called it, can pass for the end of one or the start of another.
// The log escapes the control characters.
std::string quotedEntryName(std::string_view name) {
  const std::string text = platform::withValidUtf8(name);
  const std::size_t kept = platform::codePointPrefixLength(text, kLongestNamedEntry);
  std::string quoted = "\"";
  for (const char c : std::string_view(text).substr(0, kept)) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  quoted += '"';
  if (kept < text.size()) quoted += "[...]";
  return quoted;
}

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

// The birth time of a folder of this user's, when the file system records one; nothing for anything else.
std::optional<std::chrono::system_clock::time_point> folderCreationTime(const fs::path& path) {
  struct statx info {};
  if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW, STATX_TYPE | STATX_UID | STATX_BTIME, &info) != 0) {
    return std::nullopt;
  }
  if (!S_ISDIR(info.stx_mode) || info.stx_uid != ::geteuid()) return std::nullopt;
  if ((info.stx_mask & STATX_BTIME) == 0) return std::nullopt;
  return std::chrono::system_clock::time_point(std::chrono::seconds(info.stx_btime.tv_sec)) +
         std::chrono::duration_cast<std::chrono::system_clock::duration>(
             std::chrono::nanoseconds(info.stx_btime.tv_nsec));
}

// Removes the folders of this user's directly in `parent` whose names begin with `prefix` and that were
// created before `cutOff`; a folder whose birth time is not recorded stays, and so does anything that is no
// folder or belongs to another account. Never fails.
void removeFoldersCreatedBefore(const fs::path& parent, std::string_view prefix,
                                std::chrono::system_clock::time_point cutOff) {
  std::error_code error;
  for (fs::directory_iterator it(parent, error), end; !error && it != end; it.increment(error)) {
    if (!it->path().filename().string().starts_with(prefix)) continue;
    const auto created = folderCreationTime(it->path());
    if (created && *created < cutOff) platform::removeTree(it->path());
  }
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
    platform::createOwnerOnlyFolder(folder);
  }
}

void ApplicationFolder::cleanAbandonedPDFPreviews() const {
  cleanAbandonedPDFPreviews(std::chrono::system_clock::now());
}

void ApplicationFolder::cleanAbandonedPDFPreviews(std::chrono::system_clock::time_point now) const {
  removeFoldersCreatedBefore(appDirectory(), kPreviewPrefix, now - kAbandonedFolderAge);
}

void ApplicationFolder::cleanAbandonedRestoreChecks(std::chrono::system_clock::time_point now) const {
  const fs::path temporary = platform::temporaryDirectory();
  const platform::UniqueFd parent(::open(temporary.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!parent) return;
  // A rehearsal whose owner's lock is free was left by a process that ended during it: its copy of the
  // school's data goes at once. The others of this user's go when a day old. Every account shares this
  // folder: what is not this user's own is looked at without being opened or waited on, and left alone.
  // What is left alone is told in one line per start, however many entries there are: their number and the
  // first few in byte order of their names (the same few at every start while they stay), so that entries
  // planted by the thousand cannot push the office's own lines out of the log.
  std::size_t leftAlone = 0;
  std::map<std::string, std::string> named;  // the first kNamedEntries names so far, with what made each foreign
  std::error_code error;
  for (fs::directory_iterator it(temporary, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(BackupVerification::kRestoreFolderPrefix)) continue;
    std::string why;
    switch (BackupVerification::inspectRestoreFolder(parent.get(), name, why)) {
      case BackupVerification::RestoreFolderState::abandoned: platform::removeTree(it->path()); break;
      case BackupVerification::RestoreFolderState::foreign:
        ++leftAlone;
        named.emplace(name, std::move(why));
        if (named.size() > kNamedEntries) named.erase(std::prev(named.end()));
        break;
      case BackupVerification::RestoreFolderState::unknown:
      case BackupVerification::RestoreFolderState::inUse: break;
    }
  }
  if (leftAlone > 0) {
    std::string line = "Left alone in the temporary folder " + temporary.string() + ": " + std::to_string(leftAlone) +
                       (leftAlone == 1 ? " entry" : " entries") + " named " +
                       std::string(BackupVerification::kRestoreFolderPrefix) + "*: ";
    const char* separator = "";
    for (const auto& [name, why] : named) {
      line += separator + quotedEntryName(name) + ": " + why;
      separator = "; ";
    }
    if (leftAlone > named.size()) line += "; and " + std::to_string(leftAlone - named.size()) + " more";
    log(line);
  }
  removeFoldersCreatedBefore(temporary, BackupVerification::kRestoreFolderPrefix, now - kAbandonedFolderAge);
}

fs::path ApplicationFolder::olderExportLogURL() const { return appDirectory() / "ExportDiagnostics.log.1"; }

void ApplicationFolder::log(const std::string& message) const {
  const std::string line = "[" + platform::iso8601Now() + "] " + logMessage(message) + "\n";
  const fs::path logFile = exportLogURL();
  // Lines come from the main thread and from background work (the backup verification's thread among
  // them). The size check, the move to the older log and the write are one step for every writer of this
  // process: two writers that both found the log full would otherwise both move it, and the second move
  // would put a new one-line log in the place of the full older one.
  static std::mutex writer;
  const std::lock_guard<std::mutex> hold(writer);
  platform::UniqueFd fd(::open(logFile.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
  struct stat info {};
  if (fd && ::fstat(fd.get(), &info) == 0 && static_cast<std::uint64_t>(info.st_size) + line.size() > kLogFileLimit) {
    // A full log becomes the older one (replacing the one before) and the line starts a new file.
    fd = platform::UniqueFd();
    if (::rename(logFile.c_str(), olderExportLogURL().c_str()) != 0) return;
  } else if (fd) {
    // One write of the whole line; a short or failed write loses the line and nothing else.
    [[maybe_unused]] const ssize_t written = ::write(fd.get(), line.data(), line.size());
    return;
  } else if (errno != ENOENT) {
    return;
  }
  try {
    platform::writeFileAtomically(logFile, line, 0666);  // the umask gives the default permissions
  } catch (const std::system_error&) {
    // The log never stops its caller.
  }
}

}  // namespace quorvel::app
