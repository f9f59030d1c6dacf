#pragma once

#include <filesystem>

namespace quorvel::platform {

// Creates one folder with exactly the permissions `mode` from its creation on (never wider while it
// exists); missing parent folders are not created. Throws std::system_error (ENOENT for a missing parent,
// EEXIST when the name is taken).
void createFolder(const std::filesystem::path& folder, unsigned mode);

// Moves a file to `to` and never replaces anything there: EEXIST when something (a dangling link
// included) stands at `to`. Within one file system this is one rename (renameat2 with RENAME_NOREPLACE,
// or link and unlink where the file system lacks it); across file systems the bytes are copied into a
// hidden file beside `to`, synced, moved into place without replacing and only then is the source
// removed, so `to` never shows a partial file. Throws std::system_error; on failure the source is intact.
void moveWithoutReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// Sets the permission bits; true when it worked. Never throws.
bool setPermissions(const std::filesystem::path& path, unsigned mode) noexcept;

// The system's executable test for this process (access X_OK) on a path. Never throws.
bool isExecutableFile(const std::filesystem::path& path) noexcept;

}  // namespace quorvel::platform
