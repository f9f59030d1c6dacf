#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace quorvel::platform {

// Reads a whole file into memory. Throws std::system_error (errno) when it cannot be opened or read,
// including when the path is a folder.
std::string readFile(const std::filesystem::path& path);

// Moves a file to a new name without ever replacing an existing file (renameat2 with RENAME_NOREPLACE;
// defined in FileOperations.cpp, which also handles moves across file systems). Throws std::system_error
// with the errno: EEXIST when the target exists, ENAMETOOLONG for a name longer than the file system
// allows, and so on.
void moveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// Removes a file if it is there; failures are ignored (for clean-up on the way out of a failure). Defined
// in WorkFolder.cpp.
void removeFileQuietly(const std::filesystem::path& path) noexcept;

// The size in bytes of a regular file, or nothing when it cannot be read or is no regular file.
std::optional<std::uintmax_t> regularFileSize(const std::filesystem::path& path);

// The user's temporary folder: $TMPDIR when it is set and not empty, else /tmp.
std::filesystem::path temporaryFolder();

// A new random UUID in its canonical text: 36 characters, upper-case hexadecimal digits in groups of
// 8, 4, 4, 4 and 12 joined by "-".
std::string newUuidText();

// The running executable, from /proc/self/exe. Throws std::system_error when the link cannot be read.
std::filesystem::path executablePath();

}  // namespace quorvel::platform
