#include "platform/ChildProcess.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <future>
#include <thread>

#include "tests/support/TestSupport.h"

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
  options.limits.limit = test::kWorkCeiling;
  const auto result = shell("head -c 1048576 /dev/zero; head -c 1048576 /dev/zero >&2", options);
  EXPECT_TRUE(result.succeeded());
  EXPECT_FALSE(result.timedOut);
  EXPECT_EQ(result.standardOutput.size(), 1048576u);
  EXPECT_EQ(result.standardError.size(), 1048576u);
}

TEST(ChildProcess, TimeLimitTerminatesThenKills) {
  // The limit leaves the shell time to write its line and set its trap on a loaded machine (a shell that
  // had not yet started would be ended all the same, but by SIGTERM and with nothing written); the graces
  // stay short.
  ChildOptions options;
  options.limits = {milliseconds(5000), milliseconds(300), milliseconds(300)};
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

// A child that SIGKILL does not end within the kill grace (here: one that left the process group the
// signals go to, as a child in uninterruptible sleep stays unreaped) is given up on: runChild returns
// and says so, and the child is reaped in the background once it does end.
TEST(ChildProcess, AChildThatOutlivesTheKillGraceIsAbandonedAndReapedLater) {
  ChildOptions options;
  options.limits = {std::chrono::seconds(5), milliseconds(200), milliseconds(200)};
  auto run = std::async(std::launch::async, [&] {
    return runChild(
        {"/usr/bin/perl", "-e", "$| = 1; setpgrp(0, getpgrp(getppid())) or die; print qq(moved\n); sleep 600"},
        options);
  });
  ASSERT_EQ(run.wait_for(std::chrono::seconds(120)), std::future_status::ready) << "runChild waited on the child";
  const ChildResult result = run.get();
  EXPECT_EQ(result.standardOutput, "moved\n");
  EXPECT_TRUE(result.timedOut);
  EXPECT_TRUE(result.abandoned);
  ASSERT_GT(result.processId, 0);
  ASSERT_EQ(::kill(result.processId, SIGKILL), 0) << "the child is still there";
  const auto ceiling = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (::kill(result.processId, 0) == 0 && std::chrono::steady_clock::now() < ceiling) {
    std::this_thread::sleep_for(milliseconds(20));
  }
  EXPECT_EQ(::kill(result.processId, 0), -1) << "the ended child was never reaped";
}

TEST(ChildProcess, EnvironmentAndWorkingFolder) {
  ChildOptions options;
  options.environment = {{"QUORVEL_PROBE", "value"}, {"HOME", std::nullopt}};
  options.workingDirectory = "/";
  const auto result = shell("printf '%s|%s|%s' \"$QUORVEL_PROBE\" \"${HOME-unset}\" \"$(pwd)\"", options);
  EXPECT_EQ(result.standardOutput, "value|unset|/");
}

TEST(ChildProcess, MissingProgramIsAnError) { EXPECT_THROW(runChild({"/nonexistent/program"}), std::system_error); }

}  // namespace
}  // namespace quorvel::platform
