#pragma once

#include <string>

namespace quorvel::platform {

// The running system as uname(2) names it.
struct SystemName {
  std::string machine;  // hardware name, e.g. "x86_64"
  std::string release;  // kernel release, e.g. "6.1.0-18-amd64"
};

// Throws std::system_error when uname fails.
SystemName systemName();

}  // namespace quorvel::platform
