#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

// moveWithoutReplacing and removeFileQuietly live with the other file operations.
#include "platform/FileOperations.h"
#include "platform/WorkFolder.h"

namespace quorvel::platform {

// Reads a whole file into memory. Throws std::system_error (errno) when it cannot be opened or read,
// including when the path is a folder.
std::string readFile(const std::filesystem::path& path);

// Reads a file from its start up to maxBytes bytes, never more, so a huge file costs no more memory than
// the limit; a result of maxBytes bytes means the file holds at least that many. Throws as readFile.
std::string readFileUpTo(const std::filesystem::path& path, std::size_t maxBytes);

// A file that a bounded read refuses: no regular file (a folder, a device such as /dev/zero, a pipe), or
// more bytes than the reader admits.
class FileRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads a whole regular file of at most maxBytes bytes. The size is checked before anything is read and at
// most maxBytes + 1 bytes are ever read, so a sparse or growing file costs no more than the limit; the open
// never blocks on a pipe. Throws FileRefused for no regular file or a larger file, std::system_error (errno)
// when the file cannot be opened or read.
std::string readRegularFileWithin(const std::filesystem::path& path, std::size_t maxBytes);

// The size in bytes of a regular file, or nothing when it cannot be read or is no regular file.
std::optional<std::uintmax_t> regularFileSize(const std::filesystem::path& path);

// The running executable, from /proc/self/exe. Throws std::system_error when the link cannot be read.
std::filesystem::path executablePath();

}  // namespace quorvel::platform
