#pragma once

#include <filesystem>
#include <optional>

namespace quorvel::platform {

// The user's XDG download folder (XDG_DOWNLOAD_DIR of user-dirs.dirs), read afresh on every call; nothing
// when none is configured or it is the home folder itself.
std::optional<std::filesystem::path> userDownloadFolder();

}  // namespace quorvel::platform
