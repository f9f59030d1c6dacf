#pragma once

#include <string>
#include <system_error>

namespace quorvel::platform {

// The one place where errno becomes an error value: a std::system_error in the generic category whose
// code() is the errno and whose what() names the operation and the path.
[[noreturn]] void throwSystemError(const std::string& context, int error);

// Same, with the errno of the failed call that just returned.
[[noreturn]] void throwLastSystemError(const std::string& context);

}  // namespace quorvel::platform
