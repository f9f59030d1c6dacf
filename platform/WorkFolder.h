#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace quorvel::platform {

// A new random UUID in its standard 36-character text form, upper case (8-4-4-4-12 hexadecimal digits).
std::string newUuidString();

// The user's temporary folder: $TMPDIR when it is set and not empty, else /tmp. Shared between users,
// so everything made in it is made owner-only at creation.
std::filesystem::path temporaryDirectory();

// Whether a work folder's parent is made when it is missing, or must exist (a folder someone else may have
// removed on purpose is not made again).
enum class MissingParent { make, fail };

// Creates parent / (prefix + newUuidString()) with the permissions 0700 given at creation (never widened
// afterwards), creating missing parents 0700 as well unless told not to. Throws std::system_error. The
// caller removes it.
std::filesystem::path createWorkFolder(const std::filesystem::path& parent, std::string_view prefix,
                                       MissingParent missingParent = MissingParent::make);

// Creates the folder and every missing folder on its path, each with `mode` at creation; existing folders
// are left as they are. Throws std::system_error (ENOTDIR when a file stands in the way).
void createDirectories(const std::filesystem::path& folder, unsigned mode = 0700);

// Creates the folder with 0700 (its missing parents with 0755, as the user's own folders are) and gives
// it 0700 also when it existed before; a failure of that last step leaves it as it was. Throws
// std::system_error (ENOTDIR when a file stands in the folder's place).
void createOwnerOnlyFolder(const std::filesystem::path& folder);

// Sets the folder's permissions to 0700 unless it is a shared folder (one with the sticky bit, such as
// /tmp), which must keep its own. Best effort: failures are ignored.
void restrictFolderToOwner(const std::filesystem::path& folder) noexcept;

// Removes the file or folder with everything in it; failures are ignored.
void removeTree(const std::filesystem::path& path) noexcept;

// A folder that goes, with everything in it, when the object goes, however the scope ends (removeTree:
// failures are ignored). Command-line modes that end with exitProcess remove their folders themselves, as
// destructors do not run there.
class ScopedFolder {
 public:
  // Takes over a folder that already exists.
  explicit ScopedFolder(std::filesystem::path folder) noexcept : path_(std::move(folder)) {}
  // Makes a new work folder first (createWorkFolder; throws std::system_error).
  ScopedFolder(const std::filesystem::path& parent, std::string_view prefix,
               MissingParent missingParent = MissingParent::make)
      : path_(createWorkFolder(parent, prefix, missingParent)) {}
  ~ScopedFolder() { removeTree(path_); }
  ScopedFolder(const ScopedFolder&) = delete;
  ScopedFolder& operator=(const ScopedFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Removes one file if it exists; failures are ignored.
void removeFileQuietly(const std::filesystem::path& path) noexcept;

}  // namespace quorvel::platform
