#include "platform/SystemError.h"

#include <cerrno>

namespace quorvel::platform {

void throwSystemError(const std::string& context, int error) {
  throw std::system_error(error, std::generic_category(), context);
}

void throwLastSystemError(const std::string& context) { throwSystemError(context, errno); }

}  // namespace quorvel::platform
