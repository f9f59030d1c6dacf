#include "platform/FileOperations.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/SystemError.h"
#include "platform/UniqueFd.h"
#include "platform/WorkFolder.h"

namespace quorvel::platform {

namespace {

// One rename that refuses to replace; the errno of the failure, 0 on success.
int renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  const int error = errno;
  if (error != EINVAL && error != ENOSYS && error != EOPNOTSUPP) return error;
  // The file system cannot refuse a replacing rename: a hard link can, and is as atomic.
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  if (::unlink(from.c_str()) != 0) {
    const int unlinkError = errno;
    (void)::unlink(to.c_str());
    return unlinkError;
  }
  return 0;
}

void copyBytes(int from, int to, const std::filesystem::path& target) {
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n == 0) return;
    if (n < 0) {
      if (errno == EINTR) continue;
      throwLastSystemError("read for " + target.string());
    }
    for (ssize_t done = 0; done < n;) {
      const ssize_t written = ::write(to, buffer + done, static_cast<size_t>(n - done));
      if (written < 0) {
        if (errno == EINTR) continue;
        throwLastSystemError("write " + target.string());
      }
      done += written;
    }
  }
}

// Across file systems: copy into a hidden file beside the target, then move that into place.
void copyAcross(const std::filesystem::path& from, const std::filesystem::path& to) {
  const UniqueFd source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (!source) throwLastSystemError("open " + from.string());
  const std::filesystem::path partial = to.parent_path() / (".moving-" + newUuidString());
  UniqueFd target(::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
  if (!target) throwLastSystemError("create " + partial.string());
  try {
    copyBytes(source.get(), target.get(), partial);
    if (::fsync(target.get()) != 0) throwLastSystemError("fsync " + partial.string());
    if (::close(target.release()) != 0) throwLastSystemError("close " + partial.string());
    if (const int error = renameNoReplace(partial, to); error != 0) throwSystemError("move to " + to.string(), error);
  } catch (...) {
    (void)::unlink(partial.c_str());
    throw;
  }
  if (::unlink(from.c_str()) != 0) {
    const int error = errno;
    (void)::unlink(to.c_str());  // a move that cannot remove its source leaves no second copy behind
    throwSystemError("remove " + from.string(), error);
  }
}

}  // namespace

void createFolder(const std::filesystem::path& folder, unsigned mode) {
  if (::mkdir(folder.c_str(), static_cast<mode_t>(mode)) != 0) throwLastSystemError("mkdir " + folder.string());
  // The umask can only have taken bits away; put back what was asked for, which is never wider.
  (void)::chmod(folder.c_str(), static_cast<mode_t>(mode));
}

void moveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  const int error = renameNoReplace(from, to);
  if (error == 0) return;
  if (error != EXDEV) throwSystemError("move " + from.string() + " to " + to.string(), error);
  copyAcross(from, to);
}

bool setPermissions(const std::filesystem::path& path, unsigned mode) noexcept {
  return ::chmod(path.c_str(), static_cast<mode_t>(mode)) == 0;
}

bool isExecutableFile(const std::filesystem::path& path) noexcept { return ::access(path.c_str(), X_OK) == 0; }

}  // namespace quorvel::platform
