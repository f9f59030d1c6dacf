// Naming the stage files of staged patches, and removing the ones a killed process left behind.
#include "bridge/StageFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string_view>
#include <system_error>

#include "platform/WorkFolder.h"

namespace quorvel::bridge {

namespace {

constexpr std::string_view kPrefix = ".patch-";
constexpr std::string_view kSuffix = ".sqlite";

bool isHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// 8-4-4-4-12 hexadecimal digits.
bool isUuid(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? text[i] != '-' : !isHex(text[i])) return false;
  }
  return true;
}

// A mode is a dataset name: letters and digits, no "-" and no "/".
bool isMode(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    if (!letter) return false;
  }
  return true;
}

}  // namespace

std::filesystem::path newStageFile(const std::filesystem::path& appDirectory, const std::string& mode) {
  return appDirectory / (std::string(kPrefix) + mode + "-" + platform::newUuidString() + std::string(kSuffix));
}

bool isStageFileName(const std::string& fileName) {
  std::string_view name = fileName;
  if (name.ends_with("-wal") || name.ends_with("-shm")) name.remove_suffix(4);
  if (!name.starts_with(kPrefix) || !name.ends_with(kSuffix)) return false;
  name.remove_prefix(kPrefix.size());
  name.remove_suffix(kSuffix.size());
  if (name.size() < 38) return false;
  const std::string_view uuid = name.substr(name.size() - 36);
  const std::string_view mode = name.substr(0, name.size() - 37);
  return name[name.size() - 37] == '-' && isUuid(uuid) && isMode(mode);
}

int removeStaleStageFiles(const std::filesystem::path& appDirectory) {
  int removed = 0;
  std::error_code error;
  std::filesystem::directory_iterator entries(appDirectory, error);
  if (error) return 0;
  for (const auto& entry : entries) {
    if (!isStageFileName(entry.path().filename().string())) continue;
    // lstat: a link or a folder with a stage file's name is not a stage file, and is left alone.
    struct stat info {};
    if (::lstat(entry.path().c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (::unlink(entry.path().c_str()) == 0) ++removed;
  }
  return removed;
}

}  // namespace quorvel::bridge
