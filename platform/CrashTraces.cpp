#include "platform/CrashTraces.h"

#include <sys/resource.h>
#include <unistd.h>

#include <system_error>

#include "platform/FileIO.h"

namespace quorvel::platform {

namespace {

// The kernel takes at most 127 bytes of pattern (CORENAME_MAX_SIZE 128 with its terminator).
constexpr std::size_t kLongestCorePattern = 128;

std::string firstLine(std::string text) {
  if (const auto end = text.find('\n'); end != std::string::npos) text.resize(end);
  return text;
}

}  // namespace

CrashTraces crashTraces() {
  CrashTraces traces;
  try {
    traces.corePattern = firstLine(readFileUpTo("/proc/sys/kernel/core_pattern", kLongestCorePattern));
  } catch (const std::system_error&) {
    // left empty: unread
  }
  try {
    traces.kernelLogsFaults = firstLine(readFileUpTo("/proc/sys/debug/exception-trace", 16)) == "1";
  } catch (const std::system_error&) {
    // not logged, as far as can be told
  }
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_CORE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) traces.coreSizeLimit = limit.rlim_cur;
  std::error_code error;
  traces.standardError = std::filesystem::read_symlink("/proc/self/fd/2", error).string();
  traces.workingFolder = std::filesystem::current_path(error);
  if (error) traces.workingFolder.clear();
  return traces;
}

}  // namespace quorvel::platform
