/*
 * Takes one on-disk database through saves, a backup and a restore, checking what later loads
 * return. State moves as whole JSON documents: a step loads one, changes it in memory and saves it
 * back. The helpers turn a missing or misshapen document into the same exception as a wrong value,
 * so run is a straight list of steps. Their order matters: the backup must be taken after the edit
 * and before the records are cleared.
 */
#include "selftest/ReleaseStorageCycle.h"

#include <nlohmann/json.hpp>

#include "export/PDFWorkerResources.h"

#include "platform/JsonCodec.h"
#include "platform/Process.h"
#include "storage/SQLiteStateStore.h"

namespace quorvel::selftest {

namespace {

using platform::Json;
using storage::AttendanceSQLiteStore;

void check(bool condition) {
  if (!condition) throw pdfexport::PDFWorkerResourceFailure::unavailable();
}

// The key's value when it is an array whose every element is an object; else the check fails.
const Json& arrayOfObjects(const Json& state, const char* key) {
  const auto it = state.find(key);
  check(it != state.end() && it->is_array());
  for (const auto& element : *it) check(element.is_object());
  return *it;
}

Json loadRequired(const AttendanceSQLiteStore& store) {
  auto state = store.load();
  check(state.has_value());
  return std::move(*state);
}

// An empty list, or a first departure that is missing or no string, gives false; a records value
// of the wrong shape throws instead.
bool firstDepartureIs(const Json& state, const char* departure) {
  const Json& records = arrayOfObjects(state, "records");
  if (records.empty()) return false;
  const auto it = records.front().find("departure");
  return it != records.front().end() && it->is_string() && *it == departure;
}

Json cycleState() {
  return Json::parse(R"({
    "settings": {"school": "جهة اختبار"},
    "employees": [{"id": "synthetic-cycle", "name": "سجل اصطناعي"}],
    "records": [{"employeeId": "synthetic-cycle", "date": "2026-10-05", "status": "present", "departure": "13:30"}],
    "sourceArchives": [{"id": "synthetic-archive", "grid": "synthetic CSV content"}]
  })");
}

}  // namespace

void ReleaseStorageCycle::run(const std::filesystem::path& folder) {
  const auto database = folder / "release-cycle.sqlite";
  const auto backupCopy = folder / "release-cycle-backup.sqlite";

  const AttendanceSQLiteStore a(database);
  a.save(cycleState());
  Json s1 = loadRequired(a);
  check(arrayOfObjects(s1, "records").size() == 1);
  // The size check above makes index 0 valid. 13:45 differs from the 13:30 first saved, so later
  // checks can tell the edit from the original.
  s1["records"][0]["departure"] = "13:45";
  a.save(s1);

  const AttendanceSQLiteStore b(database);
  Json s2 = loadRequired(b);
  check(firstDepartureIs(s2, "13:45"));

  b.backup(backupCopy);
  (void)AttendanceSQLiteStore::verifyBackupRestoration(backupCopy);

  s2["records"] = Json::array();
  b.save(s2);

  const Json afterClearing = loadRequired(AttendanceSQLiteStore(database));
  check(arrayOfObjects(afterClearing, "records").empty());
  check(arrayOfObjects(afterClearing, "sourceArchives").size() == 1);

  Json s3 = loadRequired(AttendanceSQLiteStore(backupCopy));
  // Restores by saving the backup's state over the cleared one; 13:45 can return only from the
  // copy.
  b.save(s3);
  s3["sourceArchives"] = Json::array();
  b.save(s3);

  const Json final = loadRequired(AttendanceSQLiteStore(database));
  check(firstDepartureIs(final, "13:45"));
  check(arrayOfObjects(final, "sourceArchives").empty());

  b.verifyIntegrity();
  platform::writeStatusLine(platform::Stream::output, "RELEASE_STORAGE_CYCLE_OK");
}

}  // namespace quorvel::selftest
