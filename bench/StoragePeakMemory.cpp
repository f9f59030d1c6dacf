// Peak memory of the full save and of the whole load of the stress state, each measured in a child
// process of its own (getrusage's maximum resident set size is a process-wide high-water mark).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <nlohmann/json.hpp>

#include "cli/StorageSelfTest.h"
#include "platform/WorkFolder.h"
#include "storage/SQLiteStateStore.h"

namespace {

long maxResidentKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

template <typename Body>
void inChild(const char* name, Body body) {
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    body(name);
    std::fflush(stdout);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
}

}  // namespace

int main() {
  using quorvel::storage::AttendanceSQLiteStore;
  const auto folder = quorvel::platform::createWorkFolder(quorvel::platform::temporaryDirectory(), "quorvel-peak-");
  const auto file = folder / "work.sqlite";

  inChild("full save", [&](const char* name) {
    const auto state = quorvel::cli::storageStressState();
    const long before = maxResidentKiB();
    AttendanceSQLiteStore(file).save(state);
    const long after = maxResidentKiB();
    std::printf("%s: peak RSS %ld KiB (state in memory before the save: %ld KiB; added by the save: %ld KiB)\n", name,
                after, before, after - before);
  });
  inChild("whole load", [&](const char* name) {
    const long before = maxResidentKiB();
    const auto state = AttendanceSQLiteStore(file).load();
    const long after = maxResidentKiB();
    std::printf("%s: peak RSS %ld KiB (before: %ld KiB; added by the load, state included: %ld KiB; %zu records)\n",
                name, after, before, after - before, state->at("records").size());
  });
  quorvel::platform::removeTree(folder);
  return 0;
}
