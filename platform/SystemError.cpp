/*
 * Wraps errno values in exceptions, recovers them from exceptions and sorts them into coarse
 * kinds.
 */
#include "platform/SystemError.h"

#include <cerrno>

namespace quorvel::platform {

void throwSystemError(const std::string& context, int error) {
  throw std::system_error(error, std::generic_category(), context);
}

void throwLastSystemError(const std::string& context) { throwSystemError(context, errno); }

SystemFailure classifySystemFailure(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT: return SystemFailure::noSpace;
    case EACCES:
    case EPERM:
    case EROFS: return SystemFailure::noPermission;
    case ENOENT: return SystemFailure::missing;
    case ENOTDIR: return SystemFailure::notAFolder;
    case ENAMETOOLONG: return SystemFailure::nameTooLong;
    // Any int gets an answer: EIO ends here, and so does 0.
    default: return SystemFailure::otherDisk;
  }
}

std::optional<int> errnoOf(const std::exception& error) {
  const auto* system = dynamic_cast<const std::system_error*>(&error);
  if (system == nullptr) return std::nullopt;
  const std::error_category& category = system->code().category();
  // Other categories number their codes differently: a std::ios_base::failure passes the cast
  // above, but its iostream code is no errno and gives nothing.
  if (category != std::generic_category() && category != std::system_category()) return std::nullopt;
  return system->code().value();
}

}  // namespace quorvel::platform
