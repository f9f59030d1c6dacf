// The child of the crash test: saves and patches the database in its folder forever, alternating a full
// save and a staged patch, with a backup copy now and then. After every committed change it writes
// "R <revision>" on standard output and flushes it, so the parent knows what was acknowledged.
#include <cstdio>
#include <filesystem>

#include "platform/WorkFolder.h"
#include "storage/SQLiteStateStore.h"
#include "tests/CrashWorkload.h"

int main(int argc, char** argv) {
  if (argc < 2) return 64;
  namespace fs = std::filesystem;
  using quorvel::storage::AttendanceSQLiteStore;
  using namespace quorvel::test::crash;
  const fs::path folder = argv[1];
  try {
    for (;;) {
      const AttendanceSQLiteStore store(folder / "work.sqlite");
      const std::int64_t revision = store.revision();
      if (revision % 2 == 0) {
        store.save(generationState(revision + 1));
      } else {
        const fs::path stagePath = folder / (".patch-school-" + quorvel::platform::newUuidString() + ".sqlite");
        const AttendanceSQLiteStore stage(stagePath);
        stage.stagePatchChunk(patchChunk(revision));
        stage.resolveStageFragments();
        store.applyStagedPatch(stagePath, revision, true);
        for (const char* suffix : {"", "-wal", "-shm"})
          quorvel::platform::removeFileQuietly(stagePath.string() + suffix);
      }
      std::printf("R %lld\n", static_cast<long long>(revision + 1));
      std::fflush(stdout);
      if ((revision + 1) % 5 == 0) store.backup(folder / "Backups" / "copy.sqlite");
    }
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "child failed: %s\n", failure.what());
    return 1;
  }
}
