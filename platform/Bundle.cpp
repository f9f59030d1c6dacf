#include "platform/Bundle.h"

#include <sys/stat.h>

#include "platform/FileIO.h"

namespace quorvel::platform {

std::optional<std::filesystem::path> bundleResourceFolder(const std::filesystem::path& executable) {
  const std::filesystem::path macosFolder = executable.parent_path();
  if (macosFolder.filename() != "MacOS") return std::nullopt;
  const std::filesystem::path resources = macosFolder.parent_path() / "Resources";
  struct stat info {};
  if (::stat(resources.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
  return resources;
}

std::optional<std::filesystem::path> bundleResourceFolder() {
  try {
    return bundleResourceFolder(executablePath());
  } catch (const std::system_error&) {
    return std::nullopt;
  }
}

}  // namespace quorvel::platform
