// The storage steps of start-up: display-free, so that they are tested as the start meets them.
#include "app/AttendanceAppDelegate.h"
#include "bridge/PageFailure.h"
#include "bridge/StageFiles.h"

namespace quorvel::app {

namespace {

constexpr const char* kActiveDataset = bridge::StateDatabase::activeDataset;
constexpr const char* kStartCopyFailed = "تعذّر إنشاء النسخة الاحتياطية عند بدء التشغيل: ";
constexpr const char* kDataStillUsable =
    "\nالبيانات سليمة ويمكن العمل عليها، وستُعاد محاولة النسخ الاحتياطي عند موعده التالي.";

}  // namespace

AttendanceAppDelegate::StorageStart AttendanceAppDelegate::prepareStorage() {
  StorageStart outcome;
  std::optional<storage::AttendanceSQLiteStore> store;
  try {
    folder_.initializeDirectories();
    folder_.cleanAbandonedPDFPreviews();
    folder_.cleanAbandonedRestoreChecks();
    // No patch of this run is open yet: every stage file here is one a killed run left behind.
    if (const int removed = bridge::removeStaleStageFiles(folder_.appDirectory()); removed > 0) {
      folder_.log("Removed " + std::to_string(removed) + " stale stage files of interrupted staged patches");
    }
    store.emplace(database_.preparedStorage(kActiveDataset));
    store->verifyIntegrity();
  } catch (const std::exception& error) {
    outcome.failure = bridge::pageFailureText(error);
    return outcome;
  }
  // The database opened and passed its check: a copy that cannot be made now leaves it as sound as it was.
  try {
    database_.snapshot(*store, false, kActiveDataset);
  } catch (const std::exception& error) {
    outcome.copyWarning = bridge::pageFailureText(error, kStartCopyFailed) + kDataStillUsable;
  }
  return outcome;
}

}  // namespace quorvel::app
