// Integrity check, online backup copy and the restore check.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <system_error>

#include "platform/FileWrite.h"
#include "platform/SystemError.h"
#include "platform/WorkFolder.h"
#include "storage/SQLiteStateStore.h"
#include "storage/StoreConnection.h"

namespace quorvel::storage {

namespace {

constexpr int kBackupPagesPerStep = 256;
constexpr int kBackupBusyPauseMs = 50;
// The 100th busy or locked step in a row ends the copy, so at most 99 pauses follow one another.
constexpr int kBackupBusyLimit = 100;

std::filesystem::path withSuffix(const std::filesystem::path& path, const char* suffix) {
  return std::filesystem::path(path.string() + suffix);
}

// What a backup leaves behind on every way out: open connections closed (the backup object first), then
// the temporary copy and its companions deleted.
struct BackupScratch {
  std::filesystem::path temporary;
  platform::SQLiteDatabase source;
  platform::SQLiteDatabase copy;

  ~BackupScratch() {
    copy.reset();
    source.reset();
    platform::removeFileQuietly(temporary);
    platform::removeFileQuietly(withSuffix(temporary, "-wal"));
    platform::removeFileQuietly(withSuffix(temporary, "-shm"));
    platform::removeFileQuietly(withSuffix(temporary, "-journal"));
  }
};

// Steps the online backup to its end. Returns the last step's result: SQLITE_DONE when the copy is whole,
// SQLITE_BUSY or SQLITE_LOCKED after the last busy step in a row, else the error that ended it.
int copyPages(sqlite3_backup* backup) {
  int busyInARow = 0;
  for (;;) {
    const int result = sqlite3_backup_step(backup, kBackupPagesPerStep);
    if (result == SQLITE_BUSY || result == SQLITE_LOCKED) {
      if (++busyInARow >= kBackupBusyLimit) return result;
      sqlite3_sleep(kBackupBusyPauseMs);
      continue;
    }
    busyInARow = 0;
    if (result != SQLITE_OK) return result;
  }
}

// A copy that failed for lack of room on its disk fails as the system's "no space" (ENOSPC, or EDQUOT for a
// full quota), so that every caller names it as a full disk. SQLite reports it as SQLITE_FULL, or as an
// I/O error whose system errno is one of the two; `result` is the failed call's (extended) result code.
void throwWhenNoSpace(int result, sqlite3* copy, const std::filesystem::path& folder) {
  const int systemError = copy != nullptr ? sqlite3_system_errno(copy) : 0;
  const bool full = (result & 0xFF) == SQLITE_FULL;
  if (!full && !(((result & 0xFF) == SQLITE_IOERR) && (systemError == ENOSPC || systemError == EDQUOT))) return;
  throw std::system_error(systemError == EDQUOT ? EDQUOT : ENOSPC, std::generic_category(),
                          "backup copy into " + folder.string() + ": " + sqlite3_errstr(result));
}

std::int64_t countObjects(const Json& state, const char* key) {
  const auto it = state.find(key);
  if (it == state.end() || !it->is_array()) return 0;
  for (const auto& element : *it) {
    if (!element.is_object()) return 0;
  }
  return static_cast<std::int64_t>(it->size());
}

}  // namespace

void AttendanceSQLiteStore::verifyIntegrity() const { withConnection(checkIntegrity); }

void AttendanceSQLiteStore::checkIntegrity(StoreConnection& connection) {
  {
    auto integrity = connection.prepare("PRAGMA integrity_check");
    if (sqlite3_step(integrity.get()) != SQLITE_ROW || integrity.columnIsNull(0) || integrity.columnText(0) != "ok") {
      throw QuorvelStorageFailure::verification("integrity_check");
    }
  }
  auto foreignKeys = connection.prepare("PRAGMA foreign_key_check");
  if (sqlite3_step(foreignKeys.get()) != SQLITE_DONE) throw QuorvelStorageFailure::verification("foreign_key_check");
}

void AttendanceSQLiteStore::backup(const std::filesystem::path& to) const {
  if (!isInitialized()) throw QuorvelStorageFailure::invalidState("القاعدة خالية");
  // A copy renamed onto the live database would drop its journal and replace it under its readers.
  std::error_code sameError;
  if (std::filesystem::equivalent(to, url_, sameError)) {
    throw QuorvelStorageFailure::invalidState("وجهة النسخة الاحتياطية هي القاعدة نفسها");
  }

  const auto folder = to.parent_path().empty() ? std::filesystem::path(".") : to.parent_path();
  platform::createDirectories(folder, 0700);
  platform::restrictFolderToOwner(folder);

  BackupScratch scratch;
  scratch.temporary = folder / ("." + platform::newUuidString() + ".sqlite");

  int status = SQLITE_OK;
  scratch.source = platform::SQLiteDatabase::open(url_, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX, status);
  if (status != SQLITE_OK || !scratch.source) throw QuorvelStorageFailure::sqlite("تعذر فتح القاعدة للنسخ");

  // The copy is owner-only from its first byte; SQLite gives its journal files the same permissions.
  {
    const int fd = ::open(scratch.temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0 && (errno == ENOSPC || errno == EDQUOT))
      platform::throwLastSystemError("create " + scratch.temporary.string());
    if (fd < 0) throw QuorvelStorageFailure::sqlite("تعذر إنشاء النسخة الاحتياطية");
    ::close(fd);
  }
  scratch.copy = platform::SQLiteDatabase::open(scratch.temporary, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, status);
  if (status != SQLITE_OK || !scratch.copy) throw QuorvelStorageFailure::sqlite("تعذر إنشاء النسخة الاحتياطية");

  {
    platform::SQLiteBackup online(sqlite3_backup_init(scratch.copy.get(), "main", scratch.source.get(), "main"));
    if (!online) throw QuorvelStorageFailure::sqlite(scratch.copy.errorMessage());
    const int last = copyPages(online.get());
    const int finished = online.finish();
    throwWhenNoSpace(last, scratch.copy.get(), folder);
    throwWhenNoSpace(finished, scratch.copy.get(), folder);
    if (last != SQLITE_DONE || finished != SQLITE_OK) throw QuorvelStorageFailure::sqlite("نسخة SQLite غير مكتملة");
  }

  char* error = nullptr;
  if (sqlite3_exec(scratch.copy.get(), "PRAGMA wal_checkpoint(TRUNCATE)", nullptr, nullptr, &error) != SQLITE_OK) {
    std::string message = error != nullptr ? std::string(error) : scratch.copy.errorMessage();
    sqlite3_free(error);
    throwWhenNoSpace(sqlite3_extended_errcode(scratch.copy.get()), scratch.copy.get(), folder);
    throw QuorvelStorageFailure::sqlite(std::move(message));
  }
  scratch.copy.reset();
  scratch.source.reset();

  try {
    const AttendanceSQLiteStore copy(scratch.temporary);
    copy.verifyIntegrity();
    if (!copy.isInitialized()) throw QuorvelStorageFailure::verification("نسخة دون بيانات");
  } catch (const QuorvelStorageFailure& failure) {
    // Opening the copy makes its journal files beside it, which a full disk refuses with SQLite's own text.
    if (failure.kind() == QuorvelStorageFailure::Case::sqlite && failure.message() == sqlite3_errstr(SQLITE_FULL)) {
      throwWhenNoSpace(SQLITE_FULL, nullptr, folder);
    }
    throw;
  }
  (void)::chmod(scratch.temporary.c_str(), 0600);

  // A -wal left beside the destination by an earlier reader that crashed would be replayed onto the new
  // copy when it is next opened; it belongs to the file being replaced, so it goes first.
  platform::removeFileQuietly(withSuffix(to, "-wal"));
  platform::removeFileQuietly(withSuffix(to, "-shm"));
  if (std::rename(scratch.temporary.c_str(), to.c_str()) != 0) {
    throw QuorvelStorageFailure::sqlite("تعذّر اعتماد النسخة الاحتياطية دون مساس بالنسخة السابقة");
  }
  platform::syncFolder(folder);
}

std::map<std::string, std::int64_t> AttendanceSQLiteStore::verifyBackupRestoration(
    const std::filesystem::path& from, const std::filesystem::path& workParent) {
  // A given parent is the caller's, which the application's end may remove while this runs: it is not made
  // again (that would leave a copy of the data behind).
  const platform::ScopedFolder workFolder =
      workParent.empty() ? platform::ScopedFolder(platform::temporaryDirectory(), "Quorvel-Restore-Check-")
                         : platform::ScopedFolder(workParent, "Quorvel-Restore-Check-", platform::MissingParent::fail);
  const std::filesystem::path& folder = workFolder.path();

  const auto snapshot = folder / "snapshot.sqlite";
  platform::copyFileExclusive(from, snapshot, 0600);
  if (::chmod(snapshot.c_str(), 0600) != 0) {
    throw std::system_error(errno, std::generic_category(), "chmod " + snapshot.string());
  }

  const AttendanceSQLiteStore copy(snapshot);
  copy.verifyIntegrity();
  const auto first = copy.load();
  if (!first) throw QuorvelStorageFailure::verification("النسخة خالية أو غير مكتملة");

  const AttendanceSQLiteStore restored(folder / "restored.sqlite");
  restored.save(*first);
  restored.verifyIntegrity();
  const auto second = restored.load();
  if (!second || *second != *first) {
    throw QuorvelStorageFailure::verification("لم تتطابق البيانات بعد الاستعادة التجريبية");
  }
  return {{"employees", countObjects(*first, "employees")}, {"records", countObjects(*first, "records")}};
}

}  // namespace quorvel::storage
