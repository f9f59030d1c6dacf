#include "platform/FileReference.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileIO.h"
#include "platform/SystemError.h"
#include "platform/UniqueFd.h"

namespace quorvel::platform {

class FileReference::Descriptor {
 public:
  explicit Descriptor(UniqueFd fd) : fd_(std::move(fd)) {}
  int get() const { return fd_.get(); }
  std::string magicLink() const { return "/proc/self/fd/" + std::to_string(fd_.get()); }

 private:
  UniqueFd fd_;
};

FileReference FileReference::to(const std::filesystem::path& file) {
  UniqueFd fd(::open(file.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) throwLastSystemError("open " + file.string());
  return FileReference(std::make_shared<const Descriptor>(std::move(fd)));
}

std::optional<std::filesystem::path> FileReference::currentPath() const {
  struct stat info {};
  if (::fstat(descriptor_->get(), &info) != 0 || info.st_nlink == 0) return std::nullopt;
  char buffer[PATH_MAX];
  const ssize_t length = ::readlink(descriptor_->magicLink().c_str(), buffer, sizeof buffer);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer || buffer[0] != '/') return std::nullopt;
  // The kernel keeps the name the file was reached by; when that name was removed while another link
  // keeps the file, it reports "<old path> (deleted)". Only a path that leads to this very file counts.
  std::filesystem::path path(std::string(buffer, static_cast<size_t>(length)));
  struct stat there {};
  if (::lstat(path.c_str(), &there) != 0 || there.st_dev != info.st_dev || there.st_ino != info.st_ino) {
    return std::nullopt;
  }
  return path;
}

bool FileReference::isRegularFile() const {
  struct stat info {};
  return ::fstat(descriptor_->get(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string FileReference::readContents() const { return readFile(descriptor_->magicLink()); }

}  // namespace quorvel::platform
