#include "platform/ChildProcess.h"

#include <gtest/gtest.h>
#include <signal.h>

namespace quorvel::platform {
namespace {

using std::chrono::milliseconds;

ChildResult shell(const std::string& script, ChildOptions options = {}) {
  return runChild({"/bin/sh", "-c", script}, options);
}

TEST(ChildProcess, CollectsBothStreamsAndTheExitStatus) {
  const auto result = shell("echo out; echo err >&2; exit 7");
  EXPECT_TRUE(result.exited);
  EXPECT_EQ(result.exitStatus, 7);
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.standardOutput, "out\n");
  EXPECT_EQ(result.standardError, "err\n");
  EXPECT_EQ(outputLines("a\nb\n\nc"), (std::vector<std::string>{"a", "b", "", "c"}));
}

TEST(ChildProcess, OutputLargerThanAPipeDoesNotStall) {
  // 1 MiB on each stream: a parent that read only after the child ended would wait for the limit.
  ChildOptions options;
  options.limits.limit = milliseconds(20000);
  const auto result = shell("head -c 1048576 /dev/zero; head -c 1048576 /dev/zero >&2", options);
  EXPECT_TRUE(result.succeeded());
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.standardOutput.size(), 1048576u);
  EXPECT_EQ(result.standardError.size(), 1048576u);
}

TEST(ChildProcess, TimeLimitTerminatesThenKills) {
  ChildOptions options;
  options.limits = {milliseconds(300), milliseconds(300), milliseconds(300)};
  const auto terminated = shell("echo started; sleep 30", options);
  EXPECT_TRUE(terminated.timedOut);
  EXPECT_FALSE(terminated.exited);
  EXPECT_EQ(terminated.signal, SIGTERM);
  EXPECT_EQ(terminated.standardOutput, "started\n");

  // A child that ignores SIGTERM is killed after the grace period; its own children go with it (same group).
  const auto killed = shell("trap '' TERM; sleep 30 & sleep 30; wait", options);
  EXPECT_TRUE(killed.timedOut);
  EXPECT_EQ(killed.signal, SIGKILL);
}

TEST(ChildProcess, EnvironmentAndWorkingFolder) {
  ChildOptions options;
  options.environment = {{"QUORVEL_PROBE", "value"}, {"HOME", std::nullopt}};
  options.workingDirectory = "/";
  const auto result = shell("printf '%s|%s|%s' \"$QUORVEL_PROBE\" \"${HOME-unset}\" \"$(pwd)\"", options);
  EXPECT_EQ(result.standardOutput, "value|unset|/");
}

TEST(ChildProcess, MissingProgramIsAnError) {
  EXPECT_THROW(runChild({"/nonexistent/program"}), std::system_error);
}

}  // namespace
}  // namespace quorvel::platform
