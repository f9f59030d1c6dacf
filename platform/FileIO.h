#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace quorvel::platform {

// Reads a whole file into memory. Throws std::system_error (errno) when it cannot be opened or read,
// including when the path is a folder.
std::string readFile(const std::filesystem::path& path);

// Moves a file to a new name in the same file system without ever replacing an existing file
// (renameat2 with RENAME_NOREPLACE). Throws std::system_error with the errno: EEXIST when the target
// exists, ENAMETOOLONG for a name longer than the file system allows, and so on.
void moveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// The size in bytes of a regular file, or nothing when it cannot be read or is no regular file.
std::optional<std::uintmax_t> regularFileSize(const std::filesystem::path& path);

// The running executable, from /proc/self/exe. Throws std::system_error when the link cannot be read.
std::filesystem::path executablePath();

}  // namespace quorvel::platform
