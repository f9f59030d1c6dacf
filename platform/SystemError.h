#pragma once

#include <exception>
#include <optional>
#include <string>
#include <system_error>

namespace quorvel::platform {

// The one place where errno becomes an error value: a std::system_error in the generic category whose
// code() is the errno and whose what() names the operation and the path.
[[noreturn]] void throwSystemError(const std::string& context, int error);

// Same, with the errno of the failed call that just returned.
[[noreturn]] void throwLastSystemError(const std::string& context);

// What a failed system call means to the person who asked for the work. This is the one classification
// of an errno: the page's failure texts, the PDF worker's failure kinds and the export guidance each put
// it in their own words.
enum class SystemFailure {
  noSpace,       // ENOSPC, EDQUOT: the disk (or the user's quota on it) is full
  noPermission,  // EACCES, EPERM, EROFS: the file or folder may not be written
  missing,       // ENOENT: the file or folder is not there
  notAFolder,    // ENOTDIR: a part of the path that must be a folder is a file
  nameTooLong,   // ENAMETOOLONG: a name (over 255 bytes) or the whole path is longer than the system takes
  otherDisk,     // any other errno
};
SystemFailure classifySystemFailure(int error);

// The errno of a std::system_error of the generic or system category, or nothing for any other error.
std::optional<int> errnoOf(const std::exception& error);

}  // namespace quorvel::platform
