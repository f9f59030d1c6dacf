/*
 * Makes, restricts and removes folders with POSIX calls, mostly for temporary work. Making a
 * folder throws on failure, while removing or restricting one ignores errors, so cleanup can run
 * in destructors. The mode is passed to mkdir itself, so a new folder is not open more widely for
 * a moment before a chmod.
 */
#include "platform/WorkFolder.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "platform/SystemError.h"

namespace quorvel::platform {

std::string newUuidString() {
  gchar* text = g_uuid_string_random();
  std::string uuid(text);
  g_free(text);
  for (char& c : uuid) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return uuid;
}

std::filesystem::path temporaryDirectory() {
  const char* tmp = std::getenv("TMPDIR");
  return (tmp != nullptr && *tmp != '\0') ? std::filesystem::path(tmp) : std::filesystem::path("/tmp");
}

void createDirectories(const std::filesystem::path& folder, unsigned mode) {
  // A bare folder name has an empty parent_path, so createOwnerOnlyFolder arrives here with
  // nothing to make.
  if (folder.empty()) return;
  std::filesystem::path current;
  for (const auto& component : folder) {
    current /= component;
    // Trying mkdir first, with no look beforehand, accepts a folder that another process makes
    // meanwhile. For /tmp/a/b the steps are /, /tmp, /tmp/a and /tmp/a/b; those that exist answer
    // EEXIST.
    if (::mkdir(current.c_str(), static_cast<mode_t>(mode)) == 0) continue;
    // Saved at once, because later calls may change errno.
    const int error = errno;
    if (error != EEXIST) throwSystemError("mkdir " + current.string(), error);
    struct stat info {};
    if (::stat(current.c_str(), &info) != 0) throwLastSystemError("stat " + current.string());
    if (!S_ISDIR(info.st_mode)) throwSystemError("mkdir " + current.string(), ENOTDIR);
  }
}

void createOwnerOnlyFolder(const std::filesystem::path& folder) {
  createDirectories(folder.parent_path(), 0755);
  if (::mkdir(folder.c_str(), 0700) != 0) {
    const int error = errno;
    struct stat info {};
    if (error != EEXIST) throwSystemError("create folder " + folder.string(), error);
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
      throwSystemError("create folder " + folder.string(), ENOTDIR);
    }
  }
  (void)::chmod(folder.c_str(), 0700);  // best effort: a failure leaves the folder as it was
}

std::filesystem::path createWorkFolder(const std::filesystem::path& parent, std::string_view prefix,
                                       MissingParent missingParent) {
  if (missingParent == MissingParent::make) createDirectories(parent);
  const std::filesystem::path folder = parent / (std::string(prefix) + newUuidString());
  // An existing name is a failure here, unlike in createDirectories, so the caller only gets a
  // folder that this call made.
  if (::mkdir(folder.c_str(), 0700) != 0) throwLastSystemError("mkdir " + folder.string());
  return folder;
}

void restrictFolderToOwner(const std::filesystem::path& folder) noexcept {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return;
  if ((info.st_mode & S_ISVTX) != 0) return;
  // The mask takes in the set-ID bits as well: 02700 is reset, while 0700 needs no call.
  if ((info.st_mode & 07777) != 0700) (void)::chmod(folder.c_str(), 0700);
}

void removeTree(const std::filesystem::path& path) noexcept {
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

void removeFileQuietly(const std::filesystem::path& path) noexcept { (void)::unlink(path.c_str()); }

}  // namespace quorvel::platform
