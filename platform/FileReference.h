#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace quorvel::platform {

// A reference to one file that follows it when the file or a folder above it is moved or renamed within
// its file system: an O_PATH descriptor held for the life of the reference, whose current path the
// kernel reports through /proc/self/fd/N. A file whose last link was removed (deleted, or replaced by a
// rename over it) is gone, even while the descriptor keeps its inode alive. Copies share the descriptor;
// the value is immutable and safe to use from several threads.
class FileReference {
 public:
  // Refers to the file at the path itself (a symbolic link there is not followed). Throws
  // std::system_error when it cannot be opened.
  static FileReference to(const std::filesystem::path& file);

  // Where the file is now, or nothing when it is gone (or only reachable by another hard link than the
  // one it was referred to by, whose name the kernel does not know).
  std::optional<std::filesystem::path> currentPath() const;

  // True when the referenced file itself is a regular file (not a folder, device, pipe or link).
  bool isRegularFile() const;

  // Reads the whole contents of the referenced file itself, whatever its path now. Throws std::system_error.
  std::string readContents() const;

 private:
  class Descriptor;
  explicit FileReference(std::shared_ptr<const Descriptor> descriptor) : descriptor_(std::move(descriptor)) {}
  std::shared_ptr<const Descriptor> descriptor_;
};

}  // namespace quorvel::platform
