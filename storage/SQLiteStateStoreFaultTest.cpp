// I/O faults: every write, sync and truncate of a full save, a staged apply and a backup copy is failed in
// turn (SQLITE_IOERR_* and SQLITE_FULL) through a file-system layer of our own. Whatever the failed call,
// the database afterwards passes its integrity check and holds the old state or the new one, whole; an
// acknowledged change is never lost; a failed backup leaves nothing under the destination's name. A backup
// copy that meets SQLITE_FULL fails as the system's ENOSPC.
#include <gtest/gtest.h>

#include <cerrno>
#include <system_error>

#include "platform/FileIO.h"
#include "storage/FaultInjectingVfs.h"
#include "storage/SQLiteStateStore.h"
#include "storage/StoreTestSupport.h"
#include "tests/support/TestSupport.h"

namespace quorvel::storage {
namespace {

namespace fs = std::filesystem;
using namespace storage::test;
using quorvel::test::TempDir;

constexpr int kFaultCodes[] = {SQLITE_IOERR, SQLITE_FULL};
constexpr int kMaximumOperations = 5000;

Json stateWith(int generation, int recordCount) {
  Json state = smallState();
  state["settings"]["generation"] = generation;
  state["records"] = Json::array();
  for (int i = 0; i < recordCount; ++i) {
    state["records"].push_back({{"employeeId", "E" + std::to_string(i % 7)},
                                {"date", "d" + std::to_string(i)},
                                {"status", (i + generation) % 3 == 0 ? "absent" : "present"},
                                {"note", std::string(40, 'x')}});
  }
  return state;
}

struct FaultTest : ::testing::Test {
  static void SetUpTestSuite() { FaultInjectingVfs::install(); }
  void TearDown() override { FaultInjectingVfs::disarm(); }

  // Runs `attempt` with the nth operation failing, for n = 1, 2, ... until an attempt completes without
  // meeting its fault; `check` inspects the outcome of each attempt (whether the call threw).
  template <typename Prepare, typename Attempt, typename Check>
  void everyFault(Prepare prepare, Attempt attempt, Check check) {
    for (const int code : kFaultCodes) {
      bool finished = false;
      int thrown = 0;
      for (int n = 1; n <= kMaximumOperations && !finished; ++n) {
        TempDir dir;
        prepare(dir.path());
        FaultInjectingVfs::armFault(n, code);
        bool threw = false;
        try {
          attempt(dir.path());
        } catch (const QuorvelStorageFailure&) {
          threw = true;
        } catch (const std::system_error& error) {
          // A disk found full (the injected SQLITE_FULL) may be passed on as the system's "no space".
          if (code != SQLITE_FULL || error.code().value() != ENOSPC) throw;
          threw = true;
        }
        const bool delivered = FaultInjectingVfs::faultDelivered();
        FaultInjectingVfs::disarm();
        SCOPED_TRACE("fault at operation " + std::to_string(n) + ", code " + std::to_string(code));
        if (threw) ++thrown;
        if (!delivered) {
          EXPECT_FALSE(threw);
          finished = true;
        }
        check(dir.path(), threw);
        if (HasFailure()) return;
      }
      EXPECT_TRUE(finished) << "the operation never completed";
      EXPECT_GT(thrown, 0) << "no fault ever reached the caller";
    }
  }
};

// The check after a faulted step from revision 1 to 2: the store is sound and holds the state before or the
// state after the step, whole; after it when the step did not throw.
auto wholeBeforeOrAfter(const Json& before, const Json& after) {
  return [&before, &after](const fs::path& dir, bool threw) {
    AttendanceSQLiteStore store(dir / "work.sqlite");
    store.verifyIntegrity();
    const Json loaded = *store.load();
    const std::int64_t revision = store.revision();
    if (!threw) {
      EXPECT_EQ(loaded, after);
      EXPECT_EQ(revision, 2);
    } else {
      EXPECT_TRUE((loaded == before && revision == 1) || (loaded == after && revision == 2));
    }
  };
}

TEST_F(FaultTest, FullSave) {
  const Json before = stateWith(1, 300);
  Json after = stateWith(2, 250);
  after["newSection"] = {{"k", "v"}};
  everyFault([&](const fs::path& dir) { AttendanceSQLiteStore(dir / "work.sqlite").save(before); },
             [&](const fs::path& dir) { AttendanceSQLiteStore(dir / "work.sqlite").save(after); },
             wholeBeforeOrAfter(before, after));
}

TEST_F(FaultTest, StagedApply) {
  const Json before = stateWith(1, 300);
  Json after = before;
  Json chunk = {{"items", Json::array()}, {"removedItems", Json::array()}, {"sections", Json::array()}};
  for (int i = 0; i < 300; i += 3) {
    after["records"][i]["status"] = "late";
    chunk["items"].push_back({{"kind", "records"},
                              {"key", after["records"][i]["employeeId"].get<std::string>() + "\x1f" +
                                          after["records"][i]["date"].get<std::string>()},
                              {"position", i},
                              {"value", after["records"][i]}});
  }
  chunk["sections"].push_back({{"key", "settings"}, {"value", {{"school", "patched"}}}});
  after["settings"] = {{"school", "patched"}};
  chunk["removedItems"].push_back({{"kind", "sourceArchives"}, {"key", "A1"}});
  after["sourceArchives"] = Json::array();
  everyFault(
      [&](const fs::path& dir) {
        AttendanceSQLiteStore(dir / "work.sqlite").save(before);
        AttendanceSQLiteStore(dir / "stage.sqlite").stagePatchChunk(chunk);
      },
      [&](const fs::path& dir) {
        AttendanceSQLiteStore(dir / "work.sqlite").applyStagedPatch(dir / "stage.sqlite", 1, true);
      },
      wholeBeforeOrAfter(before, after));
}

TEST_F(FaultTest, BackupCopy) {
  const Json state = stateWith(1, 300);
  for (const bool destinationExists : {false, true}) {
    SCOPED_TRACE(destinationExists ? "over an earlier copy" : "new destination");
    everyFault(
        [&](const fs::path& dir) {
          AttendanceSQLiteStore store(dir / "work.sqlite");
          store.save(state);
          fs::create_directories(dir / "Backups");
          if (destinationExists) quorvel::test::writeText(dir / "Backups" / "copy.sqlite", "earlier copy");
        },
        [&](const fs::path& dir) {
          AttendanceSQLiteStore(dir / "work.sqlite").backup(dir / "Backups" / "copy.sqlite");
        },
        [&](const fs::path& dir, bool threw) {
          const fs::path destination = dir / "Backups" / "copy.sqlite";
          std::vector<std::string> names;
          for (const auto& entry : fs::directory_iterator(dir / "Backups"))
            names.push_back(entry.path().filename().string());
          if (threw) {
            if (destinationExists) {
              EXPECT_EQ(platform::readFile(destination), "earlier copy");
              EXPECT_EQ(names, std::vector<std::string>{"copy.sqlite"});
            } else {
              EXPECT_TRUE(names.empty()) << names.front();
            }
          } else {
            EXPECT_EQ(names, std::vector<std::string>{"copy.sqlite"});
            AttendanceSQLiteStore copy(destination);
            copy.verifyIntegrity();
            EXPECT_EQ(*copy.load(), state);
          }
          AttendanceSQLiteStore source(dir / "work.sqlite");
          source.verifyIntegrity();
          EXPECT_EQ(*source.load(), state);
        });
  }
}

TEST_F(FaultTest, BusySourceEndsTheCopyAtTheHundredthBusyStep) {
  TempDir dir;
  AttendanceSQLiteStore store(dir / "work.sqlite");
  store.save(smallState());
  quorvel::test::writeText(dir / "copy.sqlite", "earlier copy");
  FaultInjectingVfs::setReadOnlyLocksBusy(true);
  EXPECT_STORAGE_FAILURE(store.backup(dir / "copy.sqlite"), sqlite, "نسخة SQLite غير مكتملة");
  const int answered = FaultInjectingVfs::busyLocksAnswered();
  FaultInjectingVfs::setReadOnlyLocksBusy(false);
  EXPECT_EQ(answered, 100);
  EXPECT_EQ(platform::readFile(dir / "copy.sqlite"), "earlier copy");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"copy.sqlite", "work.sqlite"}));
}

}  // namespace
}  // namespace quorvel::storage
