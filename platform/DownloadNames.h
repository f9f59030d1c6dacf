#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel::platform {

// Where a file that the school's website offers is saved.
namespace DownloadNames {

constexpr const char* kFallbackName = "website-file";
constexpr int kLastCandidate = 999;

// The suggested name's last path component without control or format characters, every "/" made "-";
// "website-file" when that leaves nothing, "." or "..".
std::string cleanedName(std::string_view suggested);

// The first free place for the cleaned name in `folder`: the name itself, else base + "-" + n (+ "." +
// extension) for n = 1 to 999, the base shortened at a whole character where that would pass 255 bytes.
// Nothing when all of them are taken: a download never replaces a file.
std::optional<std::filesystem::path> destination(const std::filesystem::path& folder, std::string_view suggested);

// The user's download folder: the XDG download folder when one is configured, else ~/Downloads. It is not
// created here.
std::filesystem::path downloadFolder();

}  // namespace DownloadNames
}  // namespace quorvel::platform
