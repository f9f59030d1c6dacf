#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace quorvel::platform {

// The user's caches folder: $XDG_CACHE_HOME when it is an absolute path, else $HOME/.cache when HOME is
// an absolute path; nothing when neither is known (callers then use the temporary folder).
std::optional<std::filesystem::path> userCachesFolder();

// Writes the bytes to a hidden file beside `file` and renames it over `file`, so a reader sees the old
// contents or the new, never a part. The new file gets the default permissions (0666 less the umask). Throws
// std::system_error; on failure the hidden file is removed and `file` is unchanged.
void writeFileAtomically(const std::filesystem::path& file, std::string_view bytes);

// Copies a regular file to `to`, which must not exist (EEXIST otherwise; nothing is replaced). The copy
// gets the default permissions. Throws std::system_error; a partial copy is removed.
void copyFileWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

}  // namespace quorvel::platform
