#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace quorvel::platform {

// Reads a whole file into memory. Throws std::system_error (errno) when it cannot be opened or read,
// including when the path is a folder.
std::string readFile(const std::filesystem::path& path);

// The size in bytes of a regular file, or nothing when it cannot be read or is no regular file.
std::optional<std::uintmax_t> regularFileSize(const std::filesystem::path& path);

// The running executable, from /proc/self/exe. Throws std::system_error when the link cannot be read.
std::filesystem::path executablePath();

}  // namespace quorvel::platform
