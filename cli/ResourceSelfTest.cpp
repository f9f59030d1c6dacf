#include "cli/ResourceSelfTest.h"

#include <sys/stat.h>

#include "platform/Process.h"
#include "report/CairoResourceGuard.h"

namespace quorvel::cli {

namespace {

// A resource passes when its own attributes can be read (a symbolic link is not followed), it is a
// regular file and it holds more than 100 bytes. A folder reports a size of its own on Linux, so the
// regular-file rule is what keeps a folder in a file's place from passing.
bool isSubstantialFile(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 100;
}

}  // namespace

bool webResourcesAreComplete(const std::optional<std::filesystem::path>& webFolder) {
  if (!webFolder) return false;
  for (const auto relative : kRequiredWebResources) {
    if (!isSubstantialFile(*webFolder / relative)) return false;
  }
  return report::CairoResourceGuard::isValid(*webFolder / "assets/fonts/Cairo-Variable.ttf");
}

void runResourceSelfTest(const std::optional<std::filesystem::path>& webFolder) {
  if (webResourcesAreComplete(webFolder)) {
    platform::writeStatusLine(platform::Stream::output, "SELF_TEST_OK");
    platform::exitProcess(0);
  }
  platform::writeStatusLine(platform::Stream::output, "SELF_TEST_FAILED: missing resources");
  platform::exitProcess(2);
}

}  // namespace quorvel::cli
