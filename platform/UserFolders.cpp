#include "platform/WorkFolder.h"
#include "platform/UserFolders.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/FileIO.h"
#include "platform/SystemError.h"
#include "platform/UniqueFd.h"

namespace quorvel::platform {

namespace {

std::optional<std::filesystem::path> absoluteVariable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value != '/') return std::nullopt;
  return std::filesystem::path(value);
}

void writeAll(int fd, std::string_view bytes, const std::filesystem::path& file) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      throwLastSystemError("write " + file.string());
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

// Writes into a new file (O_EXCL) and closes it; removes it again when anything fails.
void writeNewFile(const std::filesystem::path& file, std::string_view bytes) {
  UniqueFd fd(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
  if (!fd) throwLastSystemError("create " + file.string());
  try {
    writeAll(fd.get(), bytes, file);
    if (::fsync(fd.get()) != 0) throwLastSystemError("sync " + file.string());
    if (::close(fd.release()) != 0) throwLastSystemError("close " + file.string());
  } catch (...) {
    ::unlink(file.c_str());
    throw;
  }
}

}  // namespace

std::optional<std::filesystem::path> userCachesFolder() {
  if (auto cache = absoluteVariable("XDG_CACHE_HOME")) return cache;
  if (auto home = absoluteVariable("HOME")) return *home / ".cache";
  return std::nullopt;
}

void writeFileAtomically(const std::filesystem::path& file, std::string_view bytes) {
  const std::filesystem::path hidden = file.parent_path() / ("." + file.filename().string() + "." + newUuidString());
  writeNewFile(hidden, bytes);
  if (::rename(hidden.c_str(), file.c_str()) != 0) {
    const int error = errno;
    ::unlink(hidden.c_str());
    throwSystemError("rename " + hidden.string() + " to " + file.string(), error);
  }
}

void copyFileWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  writeNewFile(to, readFile(from));
}

}  // namespace quorvel::platform
