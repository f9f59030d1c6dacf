#include "platform/DownloadNames.h"

#include <sys/stat.h>

#include "platform/ControlCharacters.h"
#include "platform/DownloadFolder.h"
#include "platform/FileWrite.h"

namespace quorvel::platform::DownloadNames {

namespace fs = std::filesystem;

namespace {

bool taken(const fs::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0;  // a dangling link takes its name as well
}

}  // namespace

std::string cleanedName(std::string_view suggested) {
  std::string_view last = suggested;
  while (last.size() > 1 && last.back() == '/') last.remove_suffix(1);
  if (const auto slash = last.rfind('/'); slash != std::string_view::npos && last.size() > 1)
    last.remove_prefix(slash + 1);
  std::string name = platform::removeControlCharacters(last);
  for (char& c : name) c = c == '/' ? '-' : c;
  if (name.empty() || name == "." || name == "..") return kFallbackName;
  return name;
}

std::optional<fs::path> destination(const fs::path& folder, std::string_view suggested) {
  const fs::path name = cleanedName(suggested);
  const std::string base = name.stem().string(), extension = name.extension().string();  // extension keeps its "."
  fs::path candidate = folder / name;
  for (int n = 1; taken(candidate); ++n) {
    if (n > kLastCandidate) return std::nullopt;
    candidate = folder / numberedFileName(base, static_cast<std::uint64_t>(n), extension);
  }
  return candidate;
}

fs::path downloadFolder() {
  if (auto folder = platform::userDownloadFolder()) return *folder;
  const char* home = std::getenv("HOME");
  return fs::path(home != nullptr && home[0] == '/' ? home : "/") / "Downloads";
}

}  // namespace quorvel::platform::DownloadNames
