#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace quorvel::platform {

// The local path a "file:" URL names, percent-escapes decoded, query and fragment dropped, and dot
// segments resolved without touching the file system (symbolic links are not followed). Nothing when the
// text is not a well-formed URL with the file scheme and an absolute path.
std::optional<std::filesystem::path> standardizedFilePath(std::string_view url);

}  // namespace quorvel::platform
