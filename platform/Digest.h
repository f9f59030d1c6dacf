#pragma once

#include <string>
#include <string_view>

namespace quorvel::platform {

// SHA-256 of the bytes as 64 lower-case hexadecimal digits, two per byte in digest order.
std::string sha256Hex(std::string_view bytes);

}  // namespace quorvel::platform
