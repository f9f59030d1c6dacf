// Crash: a child process that saves and patches in a loop is killed with SIGKILL at many random moments.
// Each time, the database opens, passes the integrity check and holds exactly the state of its revision,
// which is the last acknowledged one or the one being committed when the kill came; never a mix.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Starts the child on the folder, kills it with SIGKILL after the delay, and returns what it wrote.
KilledRun runAndKill(const fs::path& folder, std::chrono::milliseconds delay) {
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
  std::this_thread::sleep_for(delay);
  ::kill(pid, SIGKILL);
  KilledRun run;
  char buffer[4096];
  ssize_t n;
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
  std::uniform_int_distribution<int> delayMs(5, 700);
  std::int64_t acknowledged = 0;
  int kills = 0;
  int backupsChecked = 0;
  for (int round = 0; round < 50; ++round) {
    const KilledRun run = runAndKill(dir.path(), std::chrono::milliseconds(delayMs(random)));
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
  EXPECT_GT(acknowledged, 20) << "the child made too little progress to prove anything";
  EXPECT_GT(backupsChecked, 0);
}

}  // namespace
}  // namespace quorvel
