#include "bridge/PageFailure.h"

#include "platform/UnicodeText.h"
#include "storage/QuorvelStorageFailure.h"

namespace quorvel::bridge {

std::string pageFailureText(const std::exception& error, std::string_view leadIn) {
  const auto* storageFailure = dynamic_cast<const storage::QuorvelStorageFailure*>(&error);
  const std::string_view description =
      storageFailure != nullptr ? std::string_view(storageFailure->description()) : std::string_view(error.what());
  return std::string(leadIn) + platform::withValidUtf8(description);
}

}  // namespace quorvel::bridge
