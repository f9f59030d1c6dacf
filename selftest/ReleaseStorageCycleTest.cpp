/*
 * Runs the whole cycle against real files in temporary folders, once to success and once with its
 * database path blocked. The success case reopens the database afterwards and checks the stored
 * content, not just the printed line.
 */
#include "selftest/ReleaseStorageCycle.h"
#include "export/PDFWorkerResources.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "storage/SQLiteStateStore.h"
#include "tests/support/TestSupport.h"

namespace quorvel::selftest {
namespace {

namespace fs = std::filesystem;

TEST(ReleaseStorageCycle, PassesInAFreshFolderAndLeavesItsTwoFiles) {
  test::TempDir dir;
  const fs::path folder = dir / "cycle";
  testing::internal::CaptureStdout();
  // The folder does not exist yet, so a pass also needs it to be created during the run.
  ReleaseStorageCycle::run(folder);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "RELEASE_STORAGE_CYCLE_OK\n");
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"release-cycle-backup.sqlite", "release-cycle.sqlite"}));
  const auto final = storage::AttendanceSQLiteStore(folder / "release-cycle.sqlite").load();
  ASSERT_TRUE(final);
  EXPECT_EQ((*final)["records"][0]["departure"], "13:45");
  EXPECT_EQ((*final)["sourceArchives"], platform::Json::array());
  // First save, edit, clearing, restore and archive removal make the five; the backup and the
  // loads must add none.
  EXPECT_EQ(storage::AttendanceSQLiteStore(folder / "release-cycle.sqlite").revision(), 5);  // five saves
}

TEST(ReleaseStorageCycle, AFailedCheckIsTheWorkerResourceFailure) {
  EXPECT_STREQ(pdfexport::PDFWorkerResourceFailure::unavailable().what(),
               "تعذر الوصول إلى ملفات النسخة المشغّلة. يُرجى إغلاق التطبيق وفتح النسخة المثبتة مجددًا، ثم إعادة التصدير.");
  // A database that cannot hold the cycle's edit: every save is refused, and the store's own error passes.
  test::TempDir dir;
  const fs::path folder = dir / "cycle";
  // A directory occupies the database's path, so SQLite cannot open it as a file.
  fs::create_directories(folder / "release-cycle.sqlite");
  EXPECT_THROW(ReleaseStorageCycle::run(folder), storage::QuorvelStorageFailure);
}

}  // namespace
}  // namespace quorvel::selftest
