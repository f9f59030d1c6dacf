#pragma once

#include <filesystem>
#include <optional>

namespace quorvel::platform {

// The user's caches folder: $XDG_CACHE_HOME when it is an absolute path, else $HOME/.cache when HOME is
// an absolute path; nothing when neither is known (callers then use the temporary folder).
std::optional<std::filesystem::path> userCachesFolder();

}  // namespace quorvel::platform
