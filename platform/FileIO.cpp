#include "platform/FileIO.h"

#include <fcntl.h>
#include <glib.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/SystemError.h"
#include "platform/UniqueFd.h"

namespace quorvel::platform {

std::string readFile(const std::filesystem::path& path) { return readFileUpTo(path, SIZE_MAX); }

std::string readFileUpTo(const std::filesystem::path& path, std::size_t maxBytes) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) throwLastSystemError("open " + path.string());
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) throwLastSystemError("stat " + path.string());
  if (S_ISDIR(info.st_mode)) throwSystemError("read " + path.string(), EISDIR);

  std::string bytes;
  if (S_ISREG(info.st_mode) && info.st_size > 0) {
    bytes.reserve(std::min(static_cast<size_t>(info.st_size), maxBytes));
  }
  char buffer[1 << 16];
  while (bytes.size() < maxBytes) {
    const ssize_t n = ::read(fd.get(), buffer, std::min(sizeof buffer, maxBytes - bytes.size()));
    if (n < 0) {
      if (errno == EINTR) continue;
      throwLastSystemError("read " + path.string());
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  return bytes;
}

std::string readRegularFileWithin(const std::filesystem::path& path, std::size_t maxBytes) {
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (!fd) throwLastSystemError("open " + path.string());
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) throwLastSystemError("stat " + path.string());
  if (!S_ISREG(info.st_mode)) throw FileRefused(path.string() + " is not a regular file");
  const std::string tooLarge = path.string() + " is larger than " + std::to_string(maxBytes) + " bytes";
  if (static_cast<std::uintmax_t>(info.st_size) > maxBytes) throw FileRefused(tooLarge);
  std::string bytes;
  bytes.reserve(static_cast<size_t>(info.st_size));
  char buffer[1 << 16];
  while (bytes.size() <= maxBytes) {  // one byte past the limit tells a file that grew while it was read
    const ssize_t n = ::read(fd.get(), buffer, std::min(sizeof buffer, maxBytes + 1 - bytes.size()));
    if (n < 0) {
      if (errno == EINTR) continue;
      throwLastSystemError("read " + path.string());
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  if (bytes.size() > maxBytes) throw FileRefused(tooLarge);
  return bytes;
}

std::optional<std::uintmax_t> regularFileSize(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<std::uintmax_t>(info.st_size);
}

std::filesystem::path executablePath() {
  std::vector<char> buffer(PATH_MAX + 1);
  const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n < 0) throwLastSystemError("readlink /proc/self/exe");
  return std::filesystem::path(std::string(buffer.data(), static_cast<size_t>(n)));
}

}  // namespace quorvel::platform
