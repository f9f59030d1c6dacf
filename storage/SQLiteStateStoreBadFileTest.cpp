// Files that are not healthy state databases, opened as the state database and given to the restore
// check: each gives its error, is left as it was, and nothing crashes.
#include <gtest/gtest.h>

#include <functional>

#include "platform/FileIO.h"
#include "platform/FileWrite.h"
#include "storage/SQLiteStateStore.h"
#include "storage/StoreTestSupport.h"
#include "tests/support/TestSupport.h"

namespace quorvel::storage {
namespace {

namespace fs = std::filesystem;
using namespace storage::test;
using quorvel::test::TempDir;

// A healthy database with enough rows to span many pages, folded into one file.
void writeHealthyDatabase(const fs::path& file) {
  // The store lives only in this function, so it is gone before the caller measures or cuts the
  // file.
  AttendanceSQLiteStore store(file);
  Json state = smallState();
  // The employee is the same in each row, so the date carries the index to tell rows apart. The
  // 60-character filler alone comes to 180,000 characters.
  for (int i = 0; i < 3000; ++i)
    state["records"].push_back({{"employeeId", "E"}, {"date", std::to_string(i)}, {"n", std::string(60, 'x')}});
  store.save(state);
}

// The bytes of the file, or a listing of the folder.
std::string snapshotOf(const fs::path& path) {
  // A folder cannot be read as bytes, so its entry names stand in for them. An empty folder gives
  // "folder:", and a stray file inside would lengthen that text.
  if (fs::is_directory(path)) {
    std::string listing = "folder:";
    for (const auto& entry : fs::directory_iterator(path)) listing += entry.path().filename().string() + ";";
    return listing;
  }
  return platform::readFile(path);
}

// A default Outcome means success. A file-system error also has no kind, so systemError is what
// separates it from success.
struct Outcome {
  std::optional<QuorvelStorageFailure::Case> kind;  // nothing: the operation succeeded
  std::string message;                              // the failure's message, "*" for any
  bool systemError = false;                         // a file-system error instead
};

template <typename Operation>
Outcome outcomeOf(Operation operation) {
  // Only these two families of exception become an Outcome; another type passes through and fails
  // the test.
  try {
    operation();
    return {};
  } catch (const QuorvelStorageFailure& failure) {
    return {failure.kind(), failure.message()};
  } catch (const std::system_error&) {
    return {std::nullopt, "", true};
  }
}

TEST(StoreBadFiles, EachGivesItsErrorAndIsLeftAsItWas) {
  using C = QuorvelStorageFailure::Case;
  struct Case {
    std::string name;
    std::function<void(const fs::path&)> make;
    Outcome open;     // AttendanceSQLiteStore on the file, then load()
    Outcome restore;  // verifyBackupRestoration on the file
    // True only for the empty file, where a successful open writes the schema and so must change
    // the bytes.
    bool openChangesFile;
  };
  const std::vector<Case> cases = {
      {"empty file (SQLite's empty database: it gets the schema)",
       [](const fs::path& p) { platform::writeFileAtomically(p, ""); },
       {},
       {C::verification, "النسخة خالية أو غير مكتملة"},
       true},
      {"21 bytes of text",
       [](const fs::path& p) { platform::writeFileAtomically(p, "not a SQLite database"); },
       {C::sqlite, "file is not a database"},
       {C::sqlite, "file is not a database"},
       false},
      {"truncated database",
       [](const fs::path& p) {
         // Cutting to half keeps the start of the file, with SQLite's header, but loses later
         // pages. Which error text follows depends on the page that is missed first, so the
         // expected message is "*".
         writeHealthyDatabase(p);
         fs::resize_file(p, fs::file_size(p) / 2);
       },
       {C::sqlite, "*"},
       {C::sqlite, "*"},
       false},
      {"user_version 2",
       [](const fs::path& p) { query(p, "CREATE TABLE t(x); PRAGMA user_version=2;"); },
       {C::verification, "إصدار قاعدة البيانات أحدث من إصدار التطبيق أو غير قابل للقراءة"},
       {C::verification, "إصدار قاعدة البيانات أحدث من إصدار التطبيق أو غير قابل للقراءة"},
       false},
      {"version 1 without its state tables",
       [](const fs::path& p) { query(p, "CREATE TABLE other(x); PRAGMA user_version=1;"); },
       {C::verification, "قاعدة SQLite ناقصة البنية؛ أوقف التشغيل بدلاً من إنشاء جداول فارغة"},
       {C::verification, "قاعدة SQLite ناقصة البنية؛ أوقف التشغيل بدلاً من إنشاء جداول فارغة"},
       false},
      {"a folder",
       [](const fs::path& p) { fs::create_directory(p); },
       {C::sqlite, "unable to open database file"},
       {std::nullopt, "", true},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path file = dir / "bad.sqlite";
    c.make(file);
    const std::string before = snapshotOf(file);

    // The restore check goes first because opening may write to the file. In this order one
    // snapshot serves both comparisons, even for the empty file.
    const Outcome restore = outcomeOf([&] { AttendanceSQLiteStore::verifyBackupRestoration(file); });
    EXPECT_EQ(restore.kind, c.restore.kind) << restore.message;
    if (c.restore.message != "*") {
      EXPECT_EQ(restore.message, c.restore.message);
    }
    EXPECT_EQ(restore.systemError, c.restore.systemError);
    EXPECT_EQ(snapshotOf(file), before);

    // The store is a temporary that is destroyed inside the lambda, so the checks below see the
    // file after it is closed. The loaded state itself is not examined.
    const Outcome open = outcomeOf([&] { AttendanceSQLiteStore(file).load(); });
    EXPECT_EQ(open.kind, c.open.kind) << open.message;
    if (c.open.message != "*") {
      EXPECT_EQ(open.message, c.open.message);
    }
    if (!c.openChangesFile) {
      EXPECT_EQ(snapshotOf(file), before);
    }
    // Holds for failed opens as well as the successful one: no write-ahead log may stay beside the
    // file.
    EXPECT_FALSE(fs::exists(file.string() + "-wal"));
  }
}

}  // namespace
}  // namespace quorvel::storage
