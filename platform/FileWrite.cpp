/*
 * Writes files so that a failure leaves no partial result, and builds file names and UTC time
 * stamps. Both writers send their bytes through writeAll, sync the file and remove what they
 * created when a step throws. They differ in the target: writeFileAtomically replaces it by a
 * rename, while copyFileExclusive creates it directly and refuses an existing one.
 */
#include "platform/FileWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <string>

#include "platform/SystemError.h"
#include "platform/UnicodeText.h"
#include "platform/UniqueFd.h"
#include "platform/WorkFolder.h"

namespace quorvel::platform {

namespace {

void writeAll(int fd, std::string_view bytes, const std::filesystem::path& path) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throwLastSystemError("write " + path.string());
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

// A bare file name has an empty parent, which open would reject in syncFolder; "." names the same
// folder.
std::filesystem::path folderOf(const std::filesystem::path& path) {
  const auto parent = path.parent_path();
  return parent.empty() ? std::filesystem::path(".") : parent;
}

}  // namespace

void syncFolder(const std::filesystem::path& folder) noexcept {
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd) (void)::fsync(fd.get());
}

void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, unsigned mode) {
  const auto folder = folderOf(path);
  // 41 bytes, whatever the target's name: a name made from the target's own would pass the file system's
  // limit of 255 bytes long before the target's name does.
  const auto temporary = folder / ("." + newUuidString() + ".tmp");
  try {
    UniqueFd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode)));
    if (!fd) throwLastSystemError("create " + temporary.string());
    writeAll(fd.get(), bytes, temporary);
    // The data must reach the disk before the rename, or a crash could leave the final name on a
    // file with missing contents.
    if (::fsync(fd.get()) != 0) throwLastSystemError("fsync " + temporary.string());
    // release gives up ownership first, so the descriptor is not closed a second time when fd goes
    // out of scope.
    if (::close(fd.release()) != 0) throwLastSystemError("close " + temporary.string());
    if (::rename(temporary.c_str(), path.c_str()) != 0) throwLastSystemError("rename " + path.string());
  } catch (...) {
    removeFileQuietly(temporary);
    throw;
  }
  syncFolder(folder);
}

std::string numberedFileName(std::string_view stem, std::uint64_t n, std::string_view extension) {
  const std::string tail = "-" + std::to_string(n) + std::string(extension);
  // With n = 12 and ".pdf" the tail "-12.pdf" takes 7 bytes and leaves 248 for the stem. A tail of
  // 255 bytes or more leaves none, and the test keeps the unsigned subtraction from wrapping.
  const std::size_t room = tail.size() < kLongestFileName ? kLongestFileName - tail.size() : 0;
  return std::string(stem.substr(0, graphemePrefixWithinBytes(stem, room))) + tail;
}

void copyFileExclusive(const std::filesystem::path& from, const std::filesystem::path& to, unsigned mode) {
  UniqueFd source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (!source) throwLastSystemError("open " + from.string());
  struct stat info {};
  if (::fstat(source.get(), &info) != 0) throwLastSystemError("stat " + from.string());
  // Opening a folder for reading succeeds, so it is refused here, before a target exists.
  if (S_ISDIR(info.st_mode)) throwSystemError("read " + from.string(), EISDIR);
  UniqueFd target(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode)));
  // This throw stays outside the try block: when `to` already exists, the cleanup there would
  // delete a file this call did not create.
  if (!target) throwLastSystemError("create " + to.string());
  try {
    char buffer[1 << 16];
    for (;;) {
      const ssize_t n = ::read(source.get(), buffer, sizeof buffer);
      if (n < 0) {
        if (errno == EINTR) continue;
        throwLastSystemError("read " + from.string());
      }
      if (n == 0) break;
      writeAll(target.get(), std::string_view(buffer, static_cast<size_t>(n)), to);
    }
    if (::fsync(target.get()) != 0) throwLastSystemError("fsync " + to.string());
  } catch (...) {
    target.reset();
    removeFileQuietly(to);
    throw;
  }
}

std::optional<std::string> iso8601(std::time_t seconds) {
  std::tm utc{};
  // gmtime_r fails when the year does not fit tm_year; 0 seconds gives 1970-01-01T00:00:00Z.
  if (::gmtime_r(&seconds, &utc) == nullptr) return std::nullopt;
  char buffer[64];
  const size_t n = std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return std::string(buffer, n);
}

std::string iso8601Now() { return iso8601(std::time(nullptr)).value_or(std::string()); }

}  // namespace quorvel::platform
