#pragma once

#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::platform {

// Writes the bytes under a temporary name in the same folder (created with `mode`), flushes them to disk
// and renames the file onto `path`, replacing what was there in one step; the folder is synced so the
// rename is durable. On failure the temporary file is removed and `path` is untouched. Throws
// std::system_error.
void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, unsigned mode = 0600);

// Copies the bytes of `from` into a new file `to` created with `mode` (it must not exist yet) and syncs
// it. On failure the partial copy is removed. Throws std::system_error.
void copyFileExclusive(const std::filesystem::path& from, const std::filesystem::path& to, unsigned mode = 0600);

// Flushes a folder's entries (a rename or creation inside it) to disk; failures are ignored.
void syncFolder(const std::filesystem::path& folder) noexcept;

// The ISO 8601 form of a time in UTC with whole seconds and the zone letter Z: YYYY-MM-DDTHH:MM:SSZ
// (20 characters for the years 0 to 9999). None when the time lies beyond the years a calendar date holds.
std::optional<std::string> iso8601(std::time_t seconds);
// The same for the current time.
std::string iso8601Now();

}  // namespace quorvel::platform
