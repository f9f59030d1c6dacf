#include "platform/CrashTraces.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include "tests/support/TestSupport.h"

namespace quorvel::platform {
namespace {

// What this process would pass on to a child, read back after changing it: the core size limit, the file of
// standard error (then none, closed) and the working folder. Everything is put back afterwards.
TEST(CrashTraces, TellWhatAChildWouldInherit) {
  test::TempDir folder;
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_CORE, &saved), 0);
  const int savedError = ::dup(2);
  ASSERT_GE(savedError, 0);
  const auto savedFolder = std::filesystem::current_path();

  const int file = ::open((folder / "err").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(file, 0);
  ::dup2(file, 2);
  ::close(file);
  std::filesystem::current_path(folder.path());
  struct Case {
    rlim_t soft;
    std::optional<std::uint64_t> told;
  };
  const Case cases[] = {{0, 0}, {4096, 4096}, {RLIM_INFINITY, std::nullopt}};
  CrashTraces traces;
  for (const Case& c : cases) {
    if (saved.rlim_max != RLIM_INFINITY && (c.soft == RLIM_INFINITY || c.soft > saved.rlim_max)) continue;
    const struct rlimit limit { c.soft, saved.rlim_max };
    ASSERT_EQ(::setrlimit(RLIMIT_CORE, &limit), 0);
    traces = crashTraces();
    EXPECT_EQ(traces.coreSizeLimit, c.told) << c.soft;
  }
  const CrashTraces withFile = traces;
  ::close(2);
  const CrashTraces closed = crashTraces();

  ::dup2(savedError, 2);
  ::close(savedError);
  ::setrlimit(RLIMIT_CORE, &saved);
  std::filesystem::current_path(savedFolder);

  EXPECT_EQ(withFile.standardError, (folder / "err").string());
  EXPECT_EQ(withFile.workingFolder, folder.path());
  EXPECT_EQ(closed.standardError, "");
  // The kernel's pattern, without the line feed that ends the file.
  EXPECT_EQ(withFile.corePattern + "\n", test::readText("/proc/sys/kernel/core_pattern"));
  EXPECT_EQ(withFile.kernelLogsFaults, test::readText("/proc/sys/debug/exception-trace") == "1\n");
}

}  // namespace
}  // namespace quorvel::platform
