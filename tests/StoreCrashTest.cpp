// Crash: a child process that saves and patches in a loop is killed with SIGKILL at many random moments.
// Each time, the database opens, passes the integrity check and holds exactly the state of its revision,
// which is the last acknowledged one or the one being committed when the kill came; never a mix.
#include <fcntl.h>
#include <poll.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

#include "storage/SQLiteStateStore.h"
#include "tests/CrashWorkload.h"
#include "tests/support/TestSupport.h"

extern char** environ;

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using storage::AttendanceSQLiteStore;
using namespace test::crash;

struct KilledRun {
  std::string output;
  bool killedBySignal = false;
};

// The number of complete "R <revision>" lines in the output.
int acknowledgementsIn(const std::string& output) {
  int count = 0;
  for (std::size_t at = 0; (at = output.find("R ", at)) != std::string::npos; at += 2) {
    if (output.find('\n', at) == std::string::npos) break;
    ++count;
  }
  return count;
}

// Starts the child on the folder, waits until it has acknowledged `steps` more revisions (none: it is not
// waited for), lets it run on for `delay` into its next step, kills it with SIGKILL and returns what it
// wrote. The kill lands at a random point of the child's work on any machine: a slow one only makes the
// steps longer. `missing` says what the child did not do when it ended or fell silent first.
KilledRun runAndKill(const fs::path& folder, int steps, std::chrono::milliseconds delay, std::string& missing) {
  int pipeFds[2];
  EXPECT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
  const std::string child = QUORVEL_CRASH_CHILD;
  const std::string folderText = folder.string();
  char* argv[] = {const_cast<char*>(child.c_str()), const_cast<char*>(folderText.c_str()), nullptr};
  pid_t pid = 0;
  EXPECT_EQ(posix_spawn(&pid, child.c_str(), &actions, nullptr, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeFds[1]);
  KilledRun run;
  char buffer[4096];
  ssize_t n;
  const auto ceiling = std::chrono::steady_clock::now() + test::kWorkCeiling;
  while (acknowledgementsIn(run.output) < steps) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(ceiling - std::chrono::steady_clock::now());
    pollfd readable{pipeFds[0], POLLIN, 0};
    if (left.count() <= 0 || ::poll(&readable, 1, static_cast<int>(left.count())) <= 0 ||
        (n = ::read(pipeFds[0], buffer, sizeof buffer)) <= 0) {
      missing = "the child acknowledged " + std::to_string(acknowledgementsIn(run.output)) + " of the " +
                std::to_string(steps) + " revisions waited for, then " +
                (left.count() <= 0 ? "fell silent for the whole ceiling" : "ended or closed its output");
      break;
    }
    run.output.append(buffer, static_cast<size_t>(n));
  }
  std::this_thread::sleep_for(delay);
  ::kill(pid, SIGKILL);
  while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) run.output.append(buffer, static_cast<size_t>(n));
  ::close(pipeFds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.killedBySignal = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  return run;
}

std::int64_t lastAcknowledged(const std::string& output, std::int64_t previous) {
  std::int64_t last = previous;
  std::size_t at = 0;
  while ((at = output.find("R ", at)) != std::string::npos) {
    const std::size_t end = output.find('\n', at);
    if (end == std::string::npos) break;  // a line cut by the kill is no acknowledgement
    last = std::stoll(output.substr(at + 2, end - at - 2));
    at = end;
  }
  return last;
}

TEST(StoreCrash, NothingAcknowledgedIsLostAndNothingIsHalfApplied) {
  test::TempDir dir;
  std::mt19937 random(20261216);
  // Most rounds let the child acknowledge a few revisions and kill it a moment into the next step; every
  // fifth kills it at a random moment from its start (opening, creating, reading back). The first round
  // waits for seven: among seven revisions of one process one follows a finished backup copy.
  std::uniform_int_distribution<int> stepsWaited(1, 3);
  std::uniform_int_distribution<int> delayInStepMs(0, 40);
  std::uniform_int_distribution<int> delayFromStartMs(5, 700);
  std::int64_t acknowledged = 0;
  int kills = 0;
  int backupsChecked = 0;
  int stepsAsked = 0;
  for (int round = 0; round < 50; ++round) {
    const bool fromStart = round % 5 == 4;
    const int steps = round == 0 ? 7 : fromStart ? 0 : stepsWaited(random);
    const auto delay = std::chrono::milliseconds(fromStart ? delayFromStartMs(random) : delayInStepMs(random));
    stepsAsked += steps;
    std::string missing;
    const KilledRun run = runAndKill(dir.path(), steps, delay, missing);
    ASSERT_EQ(missing, "") << "round " << round;
    ASSERT_TRUE(run.killedBySignal) << "the child ended on its own in round " << round;
    ++kills;
    acknowledged = lastAcknowledged(run.output, acknowledged);
    SCOPED_TRACE("round " + std::to_string(round) + ", acknowledged revision " + std::to_string(acknowledged));

    if (!fs::exists(dir / "work.sqlite")) {
      ASSERT_EQ(acknowledged, 0);
      continue;
    }
    const AttendanceSQLiteStore store(dir / "work.sqlite");
    store.verifyIntegrity();
    const std::int64_t revision = store.revision();
    ASSERT_TRUE(revision == acknowledged || revision == acknowledged + 1) << "revision " << revision;
    if (revision == 0) {
      EXPECT_EQ(store.load(), std::nullopt);
    } else {
      const auto state = store.load();
      ASSERT_TRUE(state.has_value());
      ASSERT_EQ(*state, generationState(revision)) << "revision " << revision << " holds another state";
    }
    acknowledged = revision;

    const fs::path copy = dir / "Backups" / "copy.sqlite";
    if (fs::exists(copy)) {
      const AttendanceSQLiteStore backup(copy);
      backup.verifyIntegrity();
      const std::int64_t copied = backup.revision();
      EXPECT_LE(copied, revision);
      ASSERT_EQ(*backup.load(), generationState(copied));
      ++backupsChecked;
    }
  }
  EXPECT_EQ(kills, 50);
  EXPECT_GE(acknowledged, stepsAsked) << "every revision waited for was acknowledged";
  EXPECT_GT(acknowledged, 20) << "too few revisions were asked for to prove anything";
  EXPECT_GT(backupsChecked, 0);
}

}  // namespace
}  // namespace quorvel
