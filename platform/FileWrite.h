#pragma once

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::platform {

// The longest name of one file or folder that the file systems here take, in bytes.
inline constexpr std::size_t kLongestFileName = 255;

// Writes the bytes under a temporary name in the same folder (created with `mode`), flushes them to disk
// and renames the file onto `path`, replacing what was there in one step; the folder is synced so the
// rename is durable. The temporary name is hidden and of a fixed length that fits in any folder, whatever
// the length of `path`'s own name, so every name the file system takes can be written. On failure the
// temporary file is removed and `path` is untouched. Throws std::system_error (ENAMETOOLONG for a name the
// file system refuses as too long).
void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes, unsigned mode = 0600);

// The name stem + "-" + n + extension (the extension with its dot, or empty) within kLongestFileName bytes:
// when it would be longer, the stem gives way, cut after a whole character (a letter keeps its marks), and
// the number and the extension stay whole.
std::string numberedFileName(std::string_view stem, std::uint64_t n, std::string_view extension);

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
