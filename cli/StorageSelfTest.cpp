/*
 * Builds known states, passes them through a store in a given folder and throws at the first
 * mismatch; the two mode functions turn a throw into an exit status. The order in runStorageChecks
 * matters: the small state is backed up before the stress state replaces it, and the patch and
 * paged read then work on the stress state. The stress records use no clock or random input, so
 * their counts and first record are known beforehand.
 */
#include "cli/StorageSelfTest.h"

#include <ctime>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/Digest.h"
#include "platform/FileIO.h"
#include "platform/FileWrite.h"
#include "platform/JsonCodec.h"
#include "platform/Process.h"
#include "platform/WorkFolder.h"
#include "selftest/LegacyUpgradeAcceptance.h"
#include "selftest/ReleaseStorageCycle.h"
#include "storage/SQLiteStateStore.h"

namespace quorvel::cli {

namespace {

using platform::Json;
using storage::AttendanceSQLiteStore;
using storage::QuorvelStorageFailure;
namespace fs = std::filesystem;

constexpr int kStressDays = 520;
constexpr int kStressEmployees = 41;
constexpr std::size_t kStressRecords = kStressDays * kStressEmployees;  // 21,320
constexpr std::time_t kStressFirstDay = 1600000000;                     // 2020-09-13 UTC

void check(bool condition, const char* text) {
  if (!condition) throw QuorvelStorageFailure::verification(text);
}

// One employee and one record are small enough to compare whole with ==, and the Arabic text shows
// that non-ASCII characters survive the round trip.
Json baseState() {
  return Json::parse(R"({
    "settings": {"school": "اختبار تقني"},
    "employees": [{"id": "test-1", "name": "اسم اصطناعي"}],
    "records": [{"employeeId": "test-1", "date": "2026-10-01", "status": "present"}],
    "sourceArchives": [],
    "dailySchedules": {}
  })");
}

// Gives the UTC date `day` days after the first: day 0 is 2020-09-13, day 1 is 2020-09-14 and day
// 519, the last, is 2022-02-14. UTC has no summer time, so adding 86400 seconds moves one date on.
std::string dayText(int day) {
  const std::time_t moment = kStressFirstDay + static_cast<std::time_t>(day) * 86400;
  std::tm utc{};
  ::gmtime_r(&moment, &utc);
  char buffer[16];
  return std::string(buffer, std::strftime(buffer, sizeof buffer, "%Y-%m-%d", &utc));
}

// The order is by day, then by employee, so the first record is synthetic-1 on 2020-09-13 with
// status present. Employees 11, 22 and 33 are absent on each day, which makes 3 * 520 = 1,560
// absent records.
Json stressRecords() {
  Json records = Json::array();
  for (int day = 0; day < kStressDays; ++day) {
    const std::string date = dayText(day);
    for (int n = 1; n <= kStressEmployees; ++n) {
      records.push_back({{"employeeId", "synthetic-" + std::to_string(n)},
                         {"date", date},
                         {"status", n % 11 == 0 ? "absent" : "present"},
                         {"arrival", "07:00"},
                         {"departure", "13:30"}});
    }
  }
  return records;
}

Json stressState(Json records) {
  Json employees = Json::array();
  for (int n = 1; n <= kStressEmployees; ++n)
    employees.push_back({{"id", "synthetic-" + std::to_string(n)}, {"name", "اختبار آلي"}});
  return {{"settings", {{"school", "synthetic"}}},
          {"employees", std::move(employees)},
          {"records", std::move(records)},
          {"sourceArchives", Json::array()}};
}

// Zero stands for no state, a missing key, a value that is not an array, or an array with even one
// non-object in it, so each of these fails a comparison with the expected count.
std::size_t objectCount(const std::optional<Json>& state, const char* key) {
  if (!state) return 0;
  const auto it = state->find(key);
  if (it == state->end() || !it->is_array()) return 0;
  for (const auto& element : *it) {
    if (!element.is_object()) return 0;
  }
  return it->size();
}

}  // namespace

Json storageStressState() { return stressState(stressRecords()); }

void runStorageChecks(const fs::path& folder) {
  const AttendanceSQLiteStore work(folder / "work.sqlite");
  const Json base = baseState();

  work.save(base);
  work.verifyIntegrity();
  const auto loaded = work.load();
  check(loaded && *loaded == base, "فشل قراءة قاعدة بيانات العمل");

  const fs::path checkCopy = folder / "Backups" / "check.sqlite";
  work.backup(checkCopy);
  // The digest is taken before the restore check, so comparing it afterwards shows whether that
  // check changed the copy's bytes.
  const std::string digest = platform::sha256Hex(platform::readFile(checkCopy));
  const auto counts = AttendanceSQLiteStore::verifyBackupRestoration(checkCopy);
  constexpr const char* kIsolation = "فشل عزل اختبار الاستعادة عن بيانات العمل واللقطة الأصلية";
  const auto records = counts.find("records");
  check(records != counts.end() && records->second == 1, kIsolation);
  check(platform::sha256Hex(platform::readFile(checkCopy)) == digest, kIsolation);
  const auto reloaded = work.load();
  check(reloaded && *reloaded == base, kIsolation);

  const fs::path corrupt = folder / "corrupt.sqlite";
  platform::writeFileAtomically(corrupt, "not a SQLite database");
  // A flag carries the result out of the try block: a check() inside it would have its own
  // exception caught by the same handler.
  bool refused = false;
  try {
    (void)AttendanceSQLiteStore::verifyBackupRestoration(corrupt);
  } catch (const std::exception&) {
    refused = true;
  }
  check(refused, "لم تُرفض اللقطة التالفة");

  const auto reopened = AttendanceSQLiteStore(checkCopy).load();
  check(reopened && *reopened == base, "فشل استعادة النسخة الاحتياطية");

  Json records0 = stressRecords();
  // Copied before the array is moved away, because the patch below needs this record's employee
  // and date.
  const Json firstRecord = records0.front();
  work.save(stressState(std::move(records0)));
  work.verifyIntegrity();
  const auto stress = work.load();
  // The exact count also shows that save() replaced the earlier state: a kept base record would
  // give 21,321.
  check(stress && objectCount(stress, "records") == kStressRecords &&
            objectCount(stress, "employees") == kStressEmployees,
        "فشل حمل تخزين 21 ألف حركة اصطناعية");

  const fs::path stressCopy = folder / "Backups" / "stress.sqlite";
  work.backup(stressCopy);
  check(objectCount(AttendanceSQLiteStore(stressCopy).load(), "records") == kStressRecords,
        "فشل نسخ واستعادة الحركات عند الضغط");

  const AttendanceSQLiteStore stage(folder / "patch-test.sqlite");
  Json patched = firstRecord;
  patched["status"] = "absent";
  // The key joins employee id and date with the character 0x1F, here synthetic-1 and 2020-09-13.
  // It has to match the stored record, since the count checked at the end leaves no room for an
  // extra one.
  stage.stagePatchChunk({{"items", Json::array({Json{{"kind", "records"},
                                                     {"key", firstRecord["employeeId"].get<std::string>() + '\x1F' +
                                                                 firstRecord["date"].get<std::string>()},
                                                     {"position", 0},
                                                     {"value", patched}}})}});
  const std::int64_t revision = work.revision();
  check(work.applyStagedPatch(stage.url(), revision, true) == revision + 1, "لم يُعتمد الحفظ الجزئي");

  constexpr const char* kPaged = "فشل تحديث حركة واحدة دون حذف الحركات القديمة";
  // Position 0 must now hold the patched record, whose status was present in the stress set.
  const Json page = work.readPage("records", 0, 2);
  check(page.size() == 2, kPaged);
  const auto status = page[0].find("status");
  check(status != page[0].end() && status->is_string() && *status == "absent", kPaged);
  const Json header = work.pagedHeader();
  const auto headerCounts = header.find("counts");
  check(headerCounts != header.end() && headerCounts->is_object(), kPaged);
  for (const auto& [kind, count] : headerCounts->items()) check(count.is_number_integer(), kPaged);
  const auto recordCount = headerCounts->find("records");
  // Still 21,320: the patch changed one record and neither added nor dropped any.
  check(recordCount != headerCounts->end() && *recordCount == kStressRecords, kPaged);

  selftest::ReleaseStorageCycle::run(folder);
}

void runStorageSelfTest() {
  fs::path folder;
  try {
    folder = platform::createWorkFolder(platform::temporaryDirectory(), "Quorvel-Storage-Smoke-");
    runStorageChecks(folder);
  } catch (const std::exception& failure) {
    // An empty path means that the folder was never created, so there is nothing to remove.
    if (!folder.empty()) platform::removeTree(folder);
    platform::writeStatusLine(platform::Stream::error, std::string("STORAGE_SELF_TEST_FAILED: ") + failure.what());
    platform::exitProcess(2);
  }
  platform::writeStatusLine(platform::Stream::output,
                            "STORAGE_SELF_TEST_OK multi_year_rows=21320 incremental_delta=OK");
  platform::removeTree(folder);
  platform::exitProcess(0);
}

// A missing operand and a throwing suite both fall through to the shared failure line and exit 4.
void runUpgradeSelfTest(const std::optional<fs::path>& fixtureFolder) {
  if (fixtureFolder) {
    try {
      selftest::LegacyUpgradeAcceptance::run(*fixtureFolder);
      platform::exitProcess(0);
    } catch (const std::exception&) {
    }
  }
  platform::writeStatusLine(platform::Stream::error, "LEGACY_SQLITE_UPGRADE_FAILED");
  platform::exitProcess(4);
}

}  // namespace quorvel::cli
