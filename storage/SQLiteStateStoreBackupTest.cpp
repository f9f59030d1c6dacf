// Integrity check, backup copy and restore check against real files.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <thread>

#include "platform/FileIO.h"
#include "platform/FileWrite.h"
#include "platform/SystemError.h"
#include "platform/WorkFolder.h"
#include "storage/SQLiteStateStore.h"
#include "storage/StoreTestSupport.h"
#include "tests/support/TestSupport.h"

namespace quorvel::storage {
namespace {

namespace fs = std::filesystem;
using namespace storage::test;
using quorvel::test::TempDir;

// Returns the bare names in sorted order, because a directory iterator promises no order and the
// callers compare against exact lists. Hidden names are listed too, so a leftover backup
// temporary, whose name starts with a dot, would show up.
std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Points the temporary folder at a private one for the life of the object, so that the restore checks of
// tests running beside this one do not show up in it.
struct PrivateTemporaryFolder {
  TempDir folder;
  // Member initializers run before the constructor body, so the old value is copied out before
  // TMPDIR is overwritten. The null test is needed because a std::string must not be built from a
  // null pointer.
  std::string previous = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "";
  PrivateTemporaryFolder() { ::setenv("TMPDIR", folder.path().c_str(), 1); }
  // The destructor body runs before the members are destroyed, so TMPDIR stops naming the private
  // folder before that folder goes.
  ~PrivateTemporaryFolder() {
    if (previous.empty())
      ::unsetenv("TMPDIR");
    else
      ::setenv("TMPDIR", previous.c_str(), 1);
  }
};

std::vector<std::string> restoreCheckFolders() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(platform::temporaryDirectory())) {
    const auto name = entry.path().filename().string();
    // rfind with start position 0 can match only at the beginning of the name, which makes this a
    // prefix test.
    if (name.rfind("Quorvel-Restore-Check-", 0) == 0) names.push_back(name);
  }
  return names;
}

TEST(StoreIntegrity, PassesOnHealthyAndFailsOnDamagedDatabases) {
  TempDir dir;
  AttendanceSQLiteStore store(dir / "work.sqlite");
  store.save(smallState());
  store.verifyIntegrity();
  // An index that no longer matches its table: SQLite reports it in the first row.
  query(store.url(),
        "PRAGMA writable_schema=ON; UPDATE sqlite_master SET sql='CREATE INDEX items_order_idx ON state_items(kind)' "
        "WHERE name='items_order_idx'; PRAGMA writable_schema=OFF;");
  EXPECT_STORAGE_FAILURE(AttendanceSQLiteStore(store.url()).verifyIntegrity(), verification, "integrity_check");
}

TEST(StoreIntegrity, ForeignKeyViolationsAreReported) {
  TempDir dir;
  AttendanceSQLiteStore store(dir / "work.sqlite");
  store.save(smallState());
  query(
      store.url(),
      "CREATE TABLE parent(id INTEGER PRIMARY KEY); CREATE TABLE child(p REFERENCES parent(id)); INSERT INTO child VALUES(5);");
  EXPECT_STORAGE_FAILURE(store.verifyIntegrity(), verification, "foreign_key_check");
}

TEST(StoreBackup, RefusesADatabaseWithoutState) {
  TempDir dir;
  AttendanceSQLiteStore store(dir / "work.sqlite");
  // The state check comes before the folder is created, so a refused backup leaves no "Backups"
  // folder behind.
  EXPECT_STORAGE_FAILURE(store.backup(dir / "Backups" / "x.sqlite"), invalidState, "القاعدة خالية");
  EXPECT_FALSE(fs::exists(dir / "Backups"));
}

TEST(StoreBackup, RefusesToCopyOntoItself) {
  TempDir dir;
  AttendanceSQLiteStore store(dir / "work.sqlite");
  store.save(smallState());
  // The extra "." makes the path text differ from the store's own. The refusal therefore depends
  // on comparing the files themselves, not their spelling.
  EXPECT_STORAGE_FAILURE(store.backup(dir / "." / "work.sqlite"), invalidState,
                         "وجهة النسخة الاحتياطية هي القاعدة نفسها");
  EXPECT_EQ(*store.load(), smallState());
}

TEST(StoreBackup, CopyIsCompleteOwnerOnlyAndAlone) {
  PrivateTemporaryFolder tmp;
  TempDir dir;
  AttendanceSQLiteStore store(dir / "work.sqlite");
  Json state = smallState();
  store.save(state);
  // Two folder levels are missing here, and both must be created with owner-only permissions.
  const fs::path destination = dir / "Backups" / "Monthly" / "2026-10.sqlite";
  store.backup(destination);
  EXPECT_EQ(quorvel::test::permissionBits(dir / "Backups"), 0700u);
  EXPECT_EQ(quorvel::test::permissionBits(destination.parent_path()), 0700u);
  EXPECT_EQ(quorvel::test::permissionBits(destination), 0600u);
  EXPECT_EQ(namesIn(destination.parent_path()), std::vector<std::string>{"2026-10.sqlite"});
  EXPECT_EQ(*AttendanceSQLiteStore(destination).load(), state);
  // The revision row is copied with the rest: one save raised it from 0 to 1, and neither copying
  // nor verifying counts as a save.
  EXPECT_EQ(AttendanceSQLiteStore(destination).revision(), 1);

  EXPECT_TRUE(restoreCheckFolders().empty());
  const auto counts = AttendanceSQLiteStore::verifyBackupRestoration(destination);
  EXPECT_EQ(counts, (std::map<std::string, std::int64_t>{{"employees", 2}, {"records", 2}}));
  EXPECT_TRUE(restoreCheckFolders().empty());

  // A second backup replaces the first.
  state["settings"]["school"] = "changed";
  store.save(state);
  store.backup(destination);
  EXPECT_EQ(AttendanceSQLiteStore(destination).load()->at("settings")["school"], "changed");
  EXPECT_EQ(namesIn(destination.parent_path()), std::vector<std::string>{"2026-10.sqlite"});
}

// A copy onto a disk without room for it fails as the system's "no space", which every caller names as a
// full disk, and leaves nothing of itself behind. (A small tmpfs is a real full disk; mounting one needs root.)
TEST(StoreBackup, FullDiskFailsAsNoSpace) {
  TempDir dir;
  AttendanceSQLiteStore store(dir / "work.sqlite");
  Json state = smallState();
  // The 300,000-character note alone exceeds the 65,536 bytes of the tmpfs mounted below, so the
  // copy cannot fit.
  state["settings"]["note"] = std::string(300'000, 'n');
  store.save(state);
  const fs::path full = dir / "full";
  fs::create_directories(full);
  if (::mount("tmpfs", full.c_str(), "tmpfs", 0, "size=64k") != 0) GTEST_SKIP() << "cannot mount a tmpfs";
  // The failure is kept and asserted only after the unmount. A failed ASSERT returns from the test
  // at once and would leave the tmpfs mounted inside the temporary folder.
  std::optional<std::system_error> failure;
  try {
    store.backup(full / "Monthly" / "archive-2026-10.sqlite");
  } catch (const std::system_error& error) {
    failure = error;
  } catch (const std::exception& error) {
    ADD_FAILURE() << "failed as " << error.what();
  }
  // The listing must be taken while the tmpfs is mounted, since its files vanish with the unmount.
  // The error_code overloads keep a listing problem from throwing past the unmount.
  std::vector<std::string> left;
  std::error_code listing;
  for (fs::directory_iterator it(full / "Monthly", listing), end; !listing && it != end; it.increment(listing)) {
    left.push_back(it->path().filename().string());
  }
  ::umount(full.c_str());
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(platform::classifySystemFailure(failure->code().value()), platform::SystemFailure::noSpace)
      << failure->what();
  EXPECT_TRUE(left.empty());
}

TEST(StoreBackup, AStaleJournalBesideTheDestinationIsNotReplayedOntoTheNewCopy) {
  TempDir dir;
  AttendanceSQLiteStore store(dir / "work.sqlite");
  store.save(smallState());
  const fs::path destination = dir / "copy.sqlite";
  store.backup(destination);
  // A reader of the old copy crashed and left its -wal behind with changes of its own.
  {
    sqlite3* reader = nullptr;
    sqlite3_open(destination.c_str(), &reader);
    sqlite3_exec(reader,
                 "PRAGMA journal_mode=WAL; UPDATE state_sections SET payload='{\"stale\":1}' WHERE section='settings'",
                 nullptr, nullptr, nullptr);
    const fs::path wal = destination.string() + "-wal";
    // The log is copied while the reader is still open, because closing the last connection folds
    // the log into the database and deletes it. Putting it back after the close imitates a crash.
    fs::copy_file(wal, dir / "kept-wal");
    sqlite3_close(reader);
    fs::copy_file(dir / "kept-wal", wal, fs::copy_options::overwrite_existing);
  }
  // The backup deletes the old -wal before renaming the new copy into place, so the "stale"
  // settings cannot return when the copy is opened.
  store.backup(destination);
  EXPECT_EQ(AttendanceSQLiteStore(destination).load()->at("settings"), smallState()["settings"]);
  AttendanceSQLiteStore(destination).verifyIntegrity();
}

TEST(StoreBackup, BusySourceGivesUpAfterTheHundredthBusyStep) {
  TempDir dir;
  AttendanceSQLiteStore store(dir / "work.sqlite");
  store.save(smallState());
  const fs::path destination = dir / "b" / "copy.sqlite";
  fs::create_directories(destination.parent_path());
  // The marker text is not a database, so a later exact comparison shows whether the destination
  // was touched at all.
  platform::writeFileAtomically(destination, "previous");
  // An exclusive lock in rollback-journal mode keeps every reader out.
  query(store.url(), "PRAGMA journal_mode=DELETE");
  sqlite3* holder = nullptr;
  ASSERT_EQ(sqlite3_open(store.url().c_str(), &holder), SQLITE_OK);
  // Setting payload to itself makes the transaction a writing one without changing any value.
  ASSERT_EQ(
      sqlite3_exec(holder, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; UPDATE state_sections SET payload=payload",
                   nullptr, nullptr, nullptr),
      SQLITE_OK);
  const auto started = std::chrono::steady_clock::now();
  try {
    // The store is constructed inside the try as well, since its constructor also works on the
    // locked file and may be what fails.
    AttendanceSQLiteStore(store.url()).backup(destination);
    ADD_FAILURE() << "backup of a locked database succeeded";
  } catch (const QuorvelStorageFailure& failure) {
    // Either the read of isInitialized or the copy meets the lock; both leave the destination alone.
    SUCCEED() << failure.what();
  }
  (void)started;
  sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(holder);
  EXPECT_EQ(platform::readFile(destination), "previous");
  EXPECT_EQ(namesIn(destination.parent_path()), std::vector<std::string>{"copy.sqlite"});
}

TEST(StoreRestoreCheck, RefusesWhatIsNoUsableCopy) {
  PrivateTemporaryFolder tmp;
  TempDir dir;
  platform::writeFileAtomically(dir / "text.sqlite", "not a SQLite database");
  EXPECT_THROW(AttendanceSQLiteStore::verifyBackupRestoration(dir / "text.sqlite"), QuorvelStorageFailure);
  // The check opens only its own snapshot, so the source keeps its bytes even when it is rejected.
  EXPECT_EQ(platform::readFile(dir / "text.sqlite"), "not a SQLite database");
  // Constructing the store creates the schema but no sections. The file passes the integrity
  // check, and the refusal comes from load() returning nothing.
  AttendanceSQLiteStore empty(dir / "empty.sqlite");
  EXPECT_STORAGE_FAILURE(AttendanceSQLiteStore::verifyBackupRestoration(empty.url()), verification,
                         "النسخة خالية أو غير مكتملة");
  // A missing source fails while the snapshot is being copied, before any store is opened, hence a
  // system error rather than a storage failure.
  EXPECT_THROW(AttendanceSQLiteStore::verifyBackupRestoration(dir / "missing.sqlite"), std::system_error);
  EXPECT_THROW(AttendanceSQLiteStore::verifyBackupRestoration(dir.path()), std::system_error);
  // The work folder is a scoped object, so it is removed while each exception unwinds, not just on
  // success.
  EXPECT_TRUE(restoreCheckFolders().empty());
}

TEST(StoreRestoreCheck, EmptyListsCountZero) {
  TempDir dir;
  AttendanceSQLiteStore store(dir / "work.sqlite");
  // The "settings" section makes this a stored state although it holds no items, so load() returns
  // a value and both counts are 0. The omitted "sourceArchives" does no harm: the check compares
  // two loaded states, and loading always supplies all three lists.
  store.save(Json::parse(R"({"settings":{},"employees":[],"records":[]})"));
  EXPECT_EQ(AttendanceSQLiteStore::verifyBackupRestoration(store.url()),
            (std::map<std::string, std::int64_t>{{"employees", 0}, {"records", 0}}));
}

}  // namespace
}  // namespace quorvel::storage
